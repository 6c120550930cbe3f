/*
 * Converts a setting to text by its stored type: a list of 1, 2 and 3 becomes "1,2,3".
 */
#include "settingsvalue.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

QString settings_value_text(const QSettings &settings, const QString &key,
                            const QString &fallback) {
    const QVariant value = settings.value(key, fallback);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(",");
    return value.toString();
}
