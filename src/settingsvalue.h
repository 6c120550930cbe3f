#ifndef FOLVARA_SETTINGSVALUE_H
#define FOLVARA_SETTINGSVALUE_H

#include <QString>

class QSettings;

// The value of a settings key as text. QSettings hands back an unquoted value with commas
// (a hand-edited "a=1,2,3") as a list; it is joined back with "," so that readers see the text
// that stands in the file.
QString settings_value_text(const QSettings &settings, const QString &key,
                            const QString &fallback = QString());

#endif // FOLVARA_SETTINGSVALUE_H
