/*
 * Gives typed access to the settings in conf.ini through one QSettings object. The constructor
 * insists on the file, opens it, brings an older layout up to date and syncs; the destructor syncs
 * once more. Getters either require a value through get_parameter, which turns to critical_error
 * when it is empty, or accept a fallback. Setters change the values held by conf, and they reach
 * the disk with a sync, also when QSettings asks for its own delayed write, which eventFilter
 * takes over so that a failure is noticed.
 */
#include "appconfig.h"

#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <limits>

#include "appconfigupdater.h"
#include "globalparameters.h"
#include "main.h"
#include "settingsvalue.h"

// Initialised with a constant, so it already reads false before any constructor of a global object
// has run, and code at start or exit can ask it without touching folvaraconfig.
bool AppConfig::globalInstanceAlive = false;

AppConfig::AppConfig(QObject *parent)
    : QObject(parent) {
    qDebug() << "In AppConfig constructor";

    fileName = globalParameters.getWorkDirectory() + "/conf.ini";

    if (!QFileInfo::exists(fileName))
        critical_error("File " + fileName + " not found.");

    // Has to come before the version update, which reads the file's version through conf.
    open_settings();

    update_version_process();

    // The updater is given the file's path and not conf, so this sync lets conf pick up what
    // changed in the file, besides writing what is still pending.
    conf->sync();

    // Only the global object moves the flag; another instance over the same file leaves it alone.
    if (this == &folvaraconfig)
        globalInstanceAlive = true;
}

// conf is a child of this object and still exists here, because QObject deletes its children only
// after this body has run.
AppConfig::~AppConfig() {
    qDebug() << "Save folvara config file";
    if (!sync())
        qWarning().noquote() << "The settings could not be saved to" << fileName;

    if (this == &folvaraconfig)
        globalInstanceAlive = false;
}

bool AppConfig::global_instance_alive() {
    return globalInstanceAlive;
}

QString AppConfig::get_text(const QString &key, const QString &fallback) {
    return settings_value_text(*conf, key, fallback);
}

// An empty value counts as missing just like an absent key, so this suits only settings that must
// never be empty.
QString AppConfig::get_parameter(QString name) {
    const QString value = get_text(name);
    if (value.isEmpty())
        critical_error("In config not found parameter " + name);
    return value;
}

// The key's presence is tested as well as its text, because an absent key can read the same as an
// empty text; without that test an empty value would never be stored for the first time.
void AppConfig::store_session_value(const QString &key, const QString &text) {
    // The session is stored at every quit and again as the window goes: a value that stands as
    // it is leaves the file alone, so that nothing is written, and synced to the disk, twice.
    if (conf->contains(key) && get_text(key) == text)
        return;
    conf->setValue(key, text);
}

// Also used by sync to replace conf, so the filter is installed here and every new object gets it.
void AppConfig::open_settings() {
    conf = new QSettings(fileName, QSettings::IniFormat, this);
    // The write that QSettings makes on its own after a change would fail unseen.
    conf->installEventFilter(this);
}

// Returns whether this write succeeded and keeps the answer for write_failing. After an earlier
// error conf points to a new object, so no caller may hold on to the old pointer across this call.
bool AppConfig::sync() {
    // QSettings keeps its first error for good. A fresh object over the same file shares the
    // values not yet written (and tries them at once), and its status tells of this write alone.
    if (conf->status() != QSettings::NoError) {
        QSettings *previous = conf;
        previous->removeEventFilter(this);
        open_settings();
        // It may be the object whose own write is running right now.
        previous->deleteLater();
    }
    conf->sync();
    // A line that could not be read (a hand-edited file) is no failed write.
    writeFailing = conf->status() == QSettings::AccessError;
    return !writeFailing;
}

// Tells the result of the latest sync and does not try the disk again.
bool AppConfig::write_failing() const {
    return writeFailing;
}

bool AppConfig::eventFilter(QObject *watched, QEvent *event) {
    if (watched != conf || event->type() != QEvent::UpdateRequest)
        return QObject::eventFilter(watched, event);

    // Told once: while the disk stays full, every later change fails alike.
    const bool wasFailing = writeFailing;
    // The earlier state is read before sync overwrites it. With writes that go well, fail, fail,
    // go well and fail, the signal is sent twice: at the first failure and at the one after the
    // recovery.
    if (!sync() && !wasFailing) {
        qWarning().noquote() << "The settings could not be saved to" << fileName;
        emit write_failed(fileName);
    }
    // True keeps the event from QSettings, which would otherwise sync once more by itself.
    return true;
}

void AppConfig::check_required_parameters() {
    // Read once at start, so that a key missing from a hand-edited file ends the program before
    // anything is typed, not at the first save.
    static const char *const required[] = {
        "folvadir",    "trashdir",      "trashsize",         "trashmaxfilecount",       "lastidnum",
        "lastnotenum", "lastprefixnum", "interfacelanguage", "addnewrecord_expand_info"};
    for (const char *name : required)
        get_parameter(name);

    // A limit read as 0 switches the trash off, deleting every note as it is deleted; a counter
    // that cannot be counted on ends the program at the first save, losing that note.
    const struct {
        const char *name;
        quint64 largest;
    } limits[] = {{"trashsize", std::numeric_limits<unsigned int>::max()},
                  {"trashmaxfilecount", std::numeric_limits<int>::max()}};
    // The upper bounds are what toUInt and toInt in the matching getters can hold; a larger number
    // would be converted to 0 there. Both bounds count as allowed, so 1 is the smallest limit.
    for (const auto &limit : limits) {
        const QString name = limit.name;
        if (!holds_number(name, 1, limit.largest))
            critical_error(tr("In config the parameter %1 has the value \"%2\"; it must be a "
                              "whole number above 0.")
                               .arg(name, get_text(name)));
    }

    // One below the 64-bit maximum, because inc_counter refuses the maximum itself: a counter
    // accepted here can be raised at least once.
    const quint64 largestCounter = std::numeric_limits<qint64>::max() - 1;
    for (const QString name : {"lastnotenum", "lastidnum", "lastprefixnum"}) {
        if (!holds_number(name, 0, largestCounter))
            critical_error(tr("In config the counter %1 has the value \"%2\"; it must be a whole "
                              "number from 0 to %3.")
                               .arg(name, get_text(name), QString::number(largestCounter)));
    }
}

// "007" passes the pattern and counts as 7, while "+7" and "7.5" fail. A number of 25 digits
// passes the pattern too, but toULongLong then clears ok, so it is refused instead of being read
// as 0.
bool AppConfig::holds_number(const QString &key, quint64 smallest, quint64 largest) {
    // Decimal digits only: what a number conversion also takes (a sign, spaces) would become
    // part of a directory name or a trash prefix.
    static const QRegularExpression digits("^[0-9]+$");
    const QString text = get_text(key);
    bool ok = digits.match(text).hasMatch();
    const quint64 value = ok ? text.toULongLong(&ok) : 0;
    return ok && value >= smallest && value <= largest;
}

// A link to a directory counts as one, since QFileInfo follows it; a path that does not exist
// gives false.
static bool is_readable_directory(const QString &dirName) {
    const QFileInfo info(dirName);
    return info.isDir() && info.isReadable();
}

QString AppConfig::get_folvadir() {
    return get_parameter("folvadir");
}

// Unlike get_folvadir, this hands back an empty text when nothing is set, without turning to
// critical_error.
QString AppConfig::get_folvadir_if_set() {
    return get_text("folvadir");
}

// On false the stored value is unchanged, so the caller can go on with the old directory.
bool AppConfig::set_folvadir(QString dirName) {
    if (!is_readable_directory(dirName))
        return false;
    conf->setValue("folvadir", dirName);
    return true;
}

// Stores the path without the check in set_folvadir, so an earlier value can be put back even if
// its directory can't be read at the moment.
void AppConfig::restore_folvadir(const QString &dirName) {
    conf->setValue("folvadir", dirName);
}

QString AppConfig::get_trashdir() {
    return get_parameter("trashdir");
}

bool AppConfig::set_trashdir(QString dirName) {
    if (!is_readable_directory(dirName))
        return false;
    conf->setValue("trashdir", dirName);
    return true;
}

unsigned int AppConfig::get_trashsize() {
    return get_parameter("trashsize").toUInt();
}

// 0 is refused because check_required_parameters would not accept it at the next start.
bool AppConfig::set_trashsize(unsigned int mbSize) {
    if (mbSize == 0)
        return false;
    conf->setValue("trashsize", mbSize);
    return true;
}

int AppConfig::get_trashmaxfilecount() {
    return get_parameter("trashmaxfilecount").toInt();
}

// An absent key, a text that is no number and a negative count all give the default; 0 is a valid
// count and is returned as it is.
int AppConfig::get_trashbasecopies() {
    bool ok = false;
    const int count = get_text("trashbasecopies").toInt(&ok);
    return ok && count >= 0 ? count : defaultTrashBaseCopies;
}

bool AppConfig::set_trashbasecopies(int count) {
    if (count < 0)
        return false;
    conf->setValue("trashbasecopies", count);
    return true;
}

QString AppConfig::get_theme() {
    return get_text("theme", "system");
}

void AppConfig::set_theme(const QString &theme) {
    conf->setValue("theme", theme);
}

// Refuses 0 and below for the same reason as set_trashsize: the check of the required parameters
// demands at least 1.
bool AppConfig::set_trashmaxfilecount(int count) {
    if (count <= 0)
        return false;
    conf->setValue("trashmaxfilecount", count);
    return true;
}

bool AppConfig::get_cutbranchconfirm() {
    return conf->value("cutbranchconfirm", false).toBool();
}

// Both values are valid, so the result is always true.
bool AppConfig::set_cutbranchconfirm(bool confirm) {
    conf->setValue("cutbranchconfirm", confirm);
    return true;
}

bool AppConfig::get_printdebugmessages() {
    return conf->value("printdebugmessages", false).toBool();
}

bool AppConfig::set_printdebugmessages(bool isPrint) {
    conf->setValue("printdebugmessages", isPrint);
    return true;
}

QString AppConfig::get_interfacelanguage() {
    const QString language = get_parameter("interfacelanguage");
    qDebug().noquote() << "Get interface language" << language;
    return language;
}

// The text is stored unchecked and must not be empty, because get_interfacelanguage treats an
// empty value as a missing parameter.
bool AppConfig::set_interfacelanguage(QString language) {
    conf->setValue("interfacelanguage", language);
    return true;
}

qint64 AppConfig::get_lastnotenum() {
    return get_parameter("lastnotenum").toLongLong();
}

qint64 AppConfig::get_lastidnum() {
    return get_parameter("lastidnum").toLongLong();
}

qint64 AppConfig::get_lastprefixnum() {
    return get_parameter("lastprefixnum").toLongLong();
}

void AppConfig::inc_counter(const QString &key) {
    // Counted in 64 bits: a counter never wraps onto the names of older notes in use.
    bool ok = false;
    const qint64 value = get_parameter(key).toLongLong(&ok);
    // At the maximum, value + 1 would overflow a signed number, which C++ leaves undefined, so the
    // counter stops before the addition.
    if (!ok || value == std::numeric_limits<qint64>::max())
        critical_error("In config the counter " + key + " has the value " + get_text(key) +
                       ", which can not be counted on");
    // Written as plain decimal text, so leading zeros from a hand-edited file go: "007" becomes
    // "8".
    conf->setValue(key, QString::number(value + 1));
}

void AppConfig::inc_lastnotenum() {
    inc_counter("lastnotenum");
}

void AppConfig::inc_lastidnum() {
    inc_counter("lastidnum");
}

void AppConfig::inc_lastprefixnum() {
    inc_counter("lastprefixnum");
}

// Pads with zeros on the left to ten characters: 42 becomes "0000000042", while a counter of
// twelve digits keeps all twelve.
QString AppConfig::get_counter_as_line(const QString &key) {
    // Longer texts stay whole: cutting them would make two different counters look alike.
    return get_parameter(key).rightJustified(10, '0', false);
}

QString AppConfig::get_lastnotenum_as_line() {
    return get_counter_as_line("lastnotenum");
}

QString AppConfig::get_lastprefixnum_as_line() {
    return get_counter_as_line("lastprefixnum");
}

QString AppConfig::get_addnewrecord_expand_info() {
    return get_parameter("addnewrecord_expand_info");
}

// Only "0" and "1" are accepted; any other text is taken as an error of the calling code and goes
// to critical_error instead of being returned as a failure.
void AppConfig::set_addnewrecord_expand_info(QString state) {
    if (state != "0" && state != "1")
        critical_error("Set unavailable value for addnewrecord_expand_info " + state);
    conf->setValue("addnewrecord_expand_info", state);
}

// The text holds x, y, width and height. "10,20,800,600" is used as it stands, and items after the
// fourth are ignored. One bad item discards the whole geometry, so good and default values are
// never mixed.
QRect AppConfig::get_mainwingeometry() {
    QStringList items = get_text("mainwingeometry", "0,0,500,400").split(",", Qt::KeepEmptyParts);
    // A hand-edited value with too few items would leave the window without a defined place.
    if (items.size() < 4)
        items = QStringList{"0", "0", "500", "400"};

    // Values no screen has would overflow the window's arithmetic: such a geometry is the
    // default one.
    constexpr int limit = 1000000;
    int values[4] = {0, 0, 500, 400};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = items.at(i).trimmed().toInt(&ok);
        // x and y may be negative, as they are on a screen left of or above the main one; width
        // and height, the items 2 and 3, must be above 0. So "-800,0,500,400" is accepted and
        // "0,0,0,400" gives the default.
        if (!ok || value < -limit || value > limit || (i >= 2 && value <= 0))
            return QRect(0, 0, 500, 400);
        values[i] = value;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

void AppConfig::set_mainwingeometry(int x, int y, int w, int h) {
    qDebug() << "Save new main window geometry";
    store_session_value("mainwingeometry", QString("%1,%2,%3,%4").arg(x).arg(y).arg(w).arg(h));
}

QList<int> AppConfig::get_vspl_size_list() {
    return get_splitter_size_list("vspl");
}

void AppConfig::set_vspl_size_list(QList<int> list) {
    set_splitter_size_list("vspl", list);
}

QList<int> AppConfig::get_hspl_size_list() {
    return get_splitter_size_list("hspl");
}

void AppConfig::set_hspl_size_list(QList<int> list) {
    set_splitter_size_list("hspl", list);
}

QList<int> AppConfig::get_findsplitter_size_list() {
    return get_splitter_size_list("findsplitter");
}

void AppConfig::set_findsplitter_size_list(QList<int> list) {
    set_splitter_size_list("findsplitter", list);
}

// Each splitter has its own key, made from its name: "vspl" reads "vspl_size_list". An item that
// is no number becomes 0, and the number of items is not checked, so the list can be longer or
// shorter than the splitter's panes.
QList<int> AppConfig::get_splitter_size_list(QString name) {
    const QStringList items = get_text(name + "_size_list", "100,100").split(",");
    QList<int> sizes;
    sizes.reserve(items.size());
    for (const QString &item : items)
        sizes.append(item.toInt());
    return sizes;
}

// The counterpart of get_splitter_size_list with the same key: sizes 171 and 487 are stored as
// "171,487".
void AppConfig::set_splitter_size_list(QString name, QList<int> list) {
    QStringList items;
    items.reserve(list.size());
    for (int size : list)
        items.append(QString::number(size));
    store_session_value(name + "_size_list", items.join(","));
}

// Without a stored position the list has the single entry "1". Empty parts are kept, so the
// entries stay at their places in the path.
QStringList AppConfig::get_tree_position() {
    return get_text("tree_position", "1").split(",", Qt::KeepEmptyParts);
}

void AppConfig::set_tree_position(QStringList list) {
    store_session_value("tree_position", list.join(","));
}

// Empty parts are skipped here, because splitting an empty text would otherwise give a list with
// one empty id instead of an empty list.
QStringList AppConfig::get_expanded_branches() {
    return get_text("expanded_branches", "").split(",", Qt::SkipEmptyParts);
}

void AppConfig::set_expanded_branches(QStringList ids) {
    store_session_value("expanded_branches", ids.join(","));
}

int AppConfig::get_recordtable_position() {
    return get_text("recordtable_position", "0").toInt();
}

void AppConfig::set_recordtable_position(int pos) {
    store_session_value("recordtable_position", QString::number(pos));
}

int AppConfig::get_findscreen_wordregard() {
    return get_text("findscreen_wordregard", "0").toInt();
}

void AppConfig::set_findscreen_wordregard(int pos) {
    conf->setValue("findscreen_wordregard", pos);
}

int AppConfig::get_findscreen_howextract() {
    return get_text("findscreen_howextract", "0").toInt();
}

void AppConfig::set_findscreen_howextract(int pos) {
    conf->setValue("findscreen_howextract", pos);
}

// The field's name is appended to the key without a separator: "tags" reads
// "findscreen_find_intags", the form used in the parameter tables. The setter has to build the key
// in the same way.
bool AppConfig::get_findscreen_find_in_field(QString fieldName) {
    return conf->value("findscreen_find_in" + fieldName, false).toBool();
}

void AppConfig::set_findscreen_find_in_field(QString fieldName, bool isChecked) {
    conf->setValue("findscreen_find_in" + fieldName, isChecked);
}

bool AppConfig::get_findscreen_show() {
    return conf->value("findscreen_show", false).toBool();
}

void AppConfig::set_findscreen_show(bool isShow) {
    conf->setValue("findscreen_show", isShow);
}

// 0 stands for a file without a version entry, and a text that is no number reads as 0 too;
// update_version_process leaves both alone.
int AppConfig::get_config_version() {
    if (!conf->contains("version"))
        return 0;
    return get_text("version").toInt();
}

void AppConfig::set_config_version(int version) {
    conf->setValue("version", version);
}

void AppConfig::update_version_process() {
    const QString fileName = globalParameters.getWorkDirectory() + "/conf.ini";
    const int fromVersion = get_config_version();

    // Nothing to do for a file without a usable version or for one already at or above the current
    // version.
    if (fromVersion < 1 || fromVersion >= currentVersion)
        return;

    // Gives the full layout of a version, end mark included. The default branch serves version 6,
    // so a later version needs its own case here or it would be given table 6.
    auto table = [this](int version) {
        switch (version) {
        case 1:
            return get_parameter_table_1(true);
        case 2:
            return get_parameter_table_2(true);
        case 3:
            return get_parameter_table_3(true);
        case 4:
            return get_parameter_table_4(true);
        case 5:
            return get_parameter_table_5(true);
        default:
            return get_parameter_table_6(true);
        }
    };

    AppConfigUpdater updater;
    updater.set_config_file(fileName);
    // Goes up one version at a time, so each step needs only two neighbouring layouts: a file at
    // version 3 is taken from 3 to 4, then from 4 to 5, and so on up to currentVersion.
    for (int version = fromVersion; version < currentVersion; ++version)
        updater.update_version(version, version + 1, table(version), table(version + 1));
}

// The mark is three strings long, like a regular entry, so the table can still be walked in steps
// of three up to its end.
static void append_end_signature(QStringList &table, bool withEndSignature) {
    if (withEndSignature)
        table << "0"
              << "0"
              << "0";
}

// The table is one flat list, so each entry must keep exactly three strings; one left out would
// shift everything after it. Later versions call this with false and add their entries before the
// mark.
QStringList AppConfig::get_parameter_table_1(bool withEndSignature) {
    QStringList table;

    // Key, type, default: the layout of the first version of the file.
    table << "addnewrecord_expand_info"
          << "int"
          << "1";
    table << "findscreen_find_inname"
          << "bool"
          << "true";
    table << "findscreen_find_intags"
          << "bool"
          << "true";
    table << "findscreen_find_intext"
          << "bool"
          << "true";
    table << "findscreen_howextract"
          << "int"
          << "1";
    table << "findscreen_show"
          << "bool"
          << "false";
    table << "findscreen_wordregard"
          << "int"
          << "1";
    table << "findsplitter_size_list"
          << "QString"
          << "517,141";
    table << "hspl_size_list"
          << "QString"
          << "237,621";
    table << "lastidnum"
          << "int"
          << "3537";
    table << "lastnotenum"
          << "int"
          << "3119";
    table << "lastprefixnum"
          << "int"
          << "7540";
    table << "mainwingeometry"
          << "QString"
          << "155,24,864,711";
    table << "recordtable_position"
          << "int"
          << "0";
    table << "folvadir"
          << "QString"
          << "/opt/folvara/data";
    table << "trashdir"
          << "QString"
          << "/opt/folvara/trash";
    table << "trashmaxfilecount"
          << "int"
          << "200";
    table << "trashsize"
          << "int"
          << "5";
    table << "tree_position"
          << "QString"
          << "0,1818,1819";
    table << "vspl_size_list"
          << "QString"
          << "171,487";
    table << "findscreen_find_inauthor"
          << "bool"
          << "true";
    table << "findscreen_find_inurl"
          << "bool"
          << "false";

    append_end_signature(table, withEndSignature);
    return table;
}

// Starts from the previous table without its end mark, so that the only mark comes after the new
// entry. The following tables are chained in the same way, and a change to an early table
// therefore shows in all later ones.
QStringList AppConfig::get_parameter_table_2(bool withEndSignature) {
    QStringList table = get_parameter_table_1(false);
    table << "cutbranchconfirm"
          << "bool"
          << "true";
    append_end_signature(table, withEndSignature);
    return table;
}

QStringList AppConfig::get_parameter_table_3(bool withEndSignature) {
    QStringList table = get_parameter_table_2(false);
    table << "printdebugmessages"
          << "bool"
          << "false";
    append_end_signature(table, withEndSignature);
    return table;
}

// This step adds two keys at once, both ahead of the single end mark.
QStringList AppConfig::get_parameter_table_4(bool withEndSignature) {
    QStringList table = get_parameter_table_3(false);
    table << "interfacelanguage"
          << "QString"
          << "en";
    table << "programm"
          << "QString"
          << "folvara";
    append_end_signature(table, withEndSignature);
    return table;
}

// The default comes from the same constant that get_trashbasecopies falls back on, so an updated
// file and one lacking the key give the same count.
QStringList AppConfig::get_parameter_table_5(bool withEndSignature) {
    QStringList table = get_parameter_table_4(false);
    table << "trashbasecopies"
          << "int" << QString::number(defaultTrashBaseCopies);
    append_end_signature(table, withEndSignature);
    return table;
}

// The default matches the fallback in get_theme, so the theme is the same whether or not the key
// has been added.
QStringList AppConfig::get_parameter_table_6(bool withEndSignature) {
    QStringList table = get_parameter_table_5(false);
    table << "theme"
          << "QString"
          << "system";
    append_end_signature(table, withEndSignature);
    return table;
}
