#ifndef FOLVARA_APPCONFIGUPDATER_H
#define FOLVARA_APPCONFIGUPDATER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

// Brings a settings file from one layout version to the next, driven by parameter tables of
// (key, type, default) rows. The step logic is shared with the editor settings, which store
// their bools as integers.
class AppConfigUpdater : public QObject {
    Q_OBJECT

public:
    explicit AppConfigUpdater(QObject *parent = nullptr);
    ~AppConfigUpdater() override;

    void set_config_file(QString fileName);
    void update_version(int versionFrom, int versionTo, QStringList baseTable,
                        QStringList finalTable);

    enum class BoolForm { Words, Integers };

    // Decides the new value of a key whose type differs between the two tables.
    using CollisionResolver = std::function<QString(
        int versionFrom, int versionTo, const QString &name, const QString &fromType,
        const QString &fromValue, const QString &toType, const QString &toValue)>;

    // One migration step on an open settings object. The caller decides whether to sync.
    static void update_settings_version(QSettings &settings, int versionFrom, int versionTo,
                                        const QStringList &baseTable, const QStringList &finalTable,
                                        BoolForm boolForm,
                                        const CollisionResolver &resolveCollision);

    // The fatal report of a type change that no step knows how to convert.
    [[noreturn]] static void report_collision(int versionFrom, int versionTo, const QString &name,
                                              const QString &fromType, const QString &fromValue,
                                              const QString &toType, const QString &toValue);

private:
    QString update_version_allowcollision(int versionFrom, int versionTo, QString name,
                                          QString fromType, QString fromValue, QString toType,
                                          QString toValue);

    QSettings *conf;
};

#endif // FOLVARA_APPCONFIGUPDATER_H
