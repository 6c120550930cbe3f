/*
 * Carries a settings file from one layout to another, guided by flat lists that hold name, type
 * and default value for each parameter. set_config_file() has to come first, as update_version()
 * works on the settings object it opens. The merge itself is in update_settings_version(): stored
 * values replace the defaults of the old table, pass into the new table where names match, and the
 * result replaces the whole content of the settings. A parameter whose type changed goes to a
 * resolver, which for update_version() reports an error.
 */
#include "appconfigupdater.h"

#include <QDebug>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include "main.h"
#include "settingsvalue.h"

namespace {

using Entry = QMap<QString, QString>;
using EntryTable = QMap<QString, Entry>;

// Bounds the walk through a table; rows after the hundredth are not visited.
constexpr int maxTableRows = 100;

// Calls visit(name, type, defaultValue) for each row up to the end row or the row limit.
template <class Visit>
void for_each_row(const QStringList &table, Visit visit) {
    for (int row = 0; row < maxTableRows; ++row) {
        const int first = row * 3;
        // A table without an end row stops here. With 7 items, row 2 would need items 6 to 8, and
        // 8 is past the end.
        if (first + 2 >= table.size())
            break;
        const QString &name = table.at(first);
        const QString &type = table.at(first + 1);
        const QString &value = table.at(first + 2);
        // Only three zeros together end the table, so an ordinary int row with the default "0" is
        // still visited.
        if (name == "0" && type == "0" && value == "0")
            break;
        visit(name, type, value);
    }
}

Entry make_entry(const QString &type, const QString &value) {
    Entry entry;
    entry["type"] = type;
    entry["value"] = value;
    return entry;
}

} // namespace

AppConfigUpdater::AppConfigUpdater(QObject *parent)
    : QObject(parent)
    , conf(nullptr) {}

AppConfigUpdater::~AppConfigUpdater() {
    delete conf;
}

void AppConfigUpdater::set_config_file(QString fileName) {
    // QSettings takes a missing file for an empty one, and an update would then work from defaults
    // alone.
    if (!QFileInfo::exists(fileName))
        critical_error("appconfigupdater::set_config_file() - File " + fileName + " not found.");

    // On the first call conf is null, which delete accepts. On a later one the old object writes
    // out its pending changes as it goes.
    delete conf;
    conf = new QSettings(fileName, QSettings::IniFormat);
}

void AppConfigUpdater::update_version(int versionFrom, int versionTo, QStringList baseTable,
                                      QStringList finalTable) {
    update_settings_version(*conf, versionFrom, versionTo, baseTable, finalTable, BoolForm::Words,
                            [this](int from, int to, const QString &name, const QString &fromType,
                                   const QString &fromValue, const QString &toType,
                                   const QString &toValue) {
                                return update_version_allowcollision(from, to, name, fromType,
                                                                     fromValue, toType, toValue);
                            });

    // The caller's own settings object re-reads the file once the chain is done.
    conf->sync();
}

// Converts nothing: a parameter that changes its type between two layouts is reported as an error
// with all its details.
QString AppConfigUpdater::update_version_allowcollision(int versionFrom, int versionTo,
                                                        QString name, QString fromType,
                                                        QString fromValue, QString toType,
                                                        QString toValue) {
    report_collision(versionFrom, versionTo, name, fromType, fromValue, toType, toValue);
}

void AppConfigUpdater::report_collision(int versionFrom, int versionTo, const QString &name,
                                        const QString &fromType, const QString &fromValue,
                                        const QString &toType, const QString &toValue) {
    critical_error("Error while update config version \nFrom: " + QString::number(versionFrom) +
                   "\nTo: " + QString::number(versionTo) + "\nName: " + name +
                   "\nFrom type: " + fromType + "\nFrom value: " + fromValue +
                   "\nTo type: " + toType + "\nTo value: " + toValue);
}

// Works out the new layout in memory first and alters the settings only after the check of the
// names. If both tables have a QString "lang" and the file holds "ru", "ru" is kept even when the
// new default is "en". A name found only in the new table gets its default, and one found only in
// the old table is dropped.
void AppConfigUpdater::update_settings_version(QSettings &settings, int versionFrom, int versionTo,
                                               const QStringList &baseTable,
                                               const QStringList &finalTable, BoolForm boolForm,
                                               const CollisionResolver &resolveCollision) {
    EntryTable fromTable;
    for_each_row(baseTable, [&](const QString &name, const QString &type, const QString &value) {
        // A key absent from the settings counts as holding the old table's default, so that value
        // is carried over and not the new default.
        const QString current =
            settings.contains(name) ? settings_value_text(settings, name) : value;
        fromTable[name] = make_entry(type, current);
    });

    EntryTable toTable;
    QStringList controlList;
    for_each_row(finalTable, [&](const QString &name, const QString &type, const QString &value) {
        toTable[name] = make_entry(type, value);
        controlList << name;
    });

    qDebug() << "From table" << fromTable;
    qDebug() << "To table" << toTable;

    for (auto it = toTable.begin(); it != toTable.end(); ++it) {
        const QString &name = it.key();
        Entry &entry = it.value();
        qDebug().noquote() << "To name:" << name;
        qDebug().noquote() << "To type:" << entry["type"];
        qDebug().noquote() << "To value:" << entry["value"];

        const auto old = fromTable.constFind(name);
        if (old != fromTable.constEnd()) {
            qDebug() << "Line2:" << old.value();
            qDebug().noquote() << "From type:" << old.value()["type"];
            qDebug().noquote() << "From value:" << old.value()["value"];

            // With equal types the old value wins. Otherwise the resolver sees both sides, and
            // what it returns becomes the new value.
            if (old.value()["type"] == entry["type"])
                entry["value"] = old.value()["value"];
            else
                entry["value"] =
                    resolveCollision(versionFrom, versionTo, name, old.value()["type"],
                                     old.value()["value"], entry["type"], entry["value"]);
        }

        // Takes out one occurrence only: a name listed twice in the final table has a single entry
        // in toTable, so its second mention stays and fails the check below.
        controlList.removeOne(name);
    }

    // Stands before clear(), so a faulty table is reported while the stored values are still in
    // place.
    if (!controlList.isEmpty()) {
        qDebug() << "Can not compute parameter" << controlList;
        critical_error("Error while update config from " + QString::number(versionFrom) + " to " +
                       QString::number(versionTo));
    }

    // Keys that no table names go too: the file holds exactly the new layout afterwards.
    settings.clear();

    // The type of the row decides the form written: an int "7" becomes the number 7, and text that
    // is no number becomes 0. With BoolForm::Words only the text "true" gives true, so "1" gives
    // false; in the other form a bool is stored as a whole number.
    for (auto it = toTable.cbegin(); it != toTable.cend(); ++it) {
        const QString &type = it.value()["type"];
        const QString &value = it.value()["value"];

        if (type == "QString")
            settings.setValue(it.key(), value);
        else if (type == "int")
            settings.setValue(it.key(), value.toInt());
        else if (type == "bool" && boolForm == BoolForm::Words)
            settings.setValue(it.key(), value == "true");
        else if (type == "bool")
            settings.setValue(it.key(), value.toInt());
    }

    // Comes after the loop because a "version" row carried over from the old table would have put
    // the old number back.
    settings.setValue("version", versionTo);
}
