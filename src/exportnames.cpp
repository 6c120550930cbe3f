#include "exportnames.h"

#include <QChar>
#include <QRegularExpression>

namespace {

// What FAT, NTFS and the path syntax of every system refuse in a name.
bool refused(char32_t c) {
    static const QString chars = QStringLiteral("/\\:*?\"<>|");
    if (c < 0x20 || c == 0x7f)
        return true;
    if (c < 0x80)
        return chars.contains(QChar(char16_t(c)));
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // direction overrides, zero-width characters: names that lie
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Windows takes these as devices whatever follows them after spaces or a dot; the length of
// the device name, 0 for none.
qsizetype device_name_length(const QString &stem) {
    static const QRegularExpression device(
        QStringLiteral(
            "^(con|prn|aux|nul|conin\\$|conout\\$|(com|lpt)[0-9\\x{b9}\\x{b2}\\x{b3}])$"),
        QRegularExpression::CaseInsensitiveOption);
    QString head = stem.section('.', 0, 0);
    while (head.endsWith(' '))
        head.chop(1);
    return device.match(head).hasMatch() ? head.size() : 0;
}

void cut_to_bytes(QString &name, int bytes) {
    while (name.toUtf8().size() > bytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
}

void trim_dots_and_spaces(QString &name) {
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == '.' || name.at(start) == ' '))
        ++start;
    name.remove(0, start);
    while (name.endsWith('.') || name.endsWith(' '))
        name.chop(1);
}

} // namespace

QString ExportNames::safe_stem(const QString &title, const QString &fallback) {
    const QString composed = title.normalized(QString::NormalizationForm_C);
    QString name;
    name.reserve(composed.size());
    for (const char32_t c : composed.toUcs4()) {
        if (refused(c))
            name += QChar(' ');
        else
            name += QString::fromUcs4(&c, 1);
    }
    name = name.simplified();
    cut_to_bytes(name, longestStemBytes);
    // A leading dot hides a file; trailing dots and spaces are dropped by Windows, which then
    // finds another file than the one named.
    trim_dots_and_spaces(name);
    if (name.isEmpty())
        name = fallback;
    if (const qsizetype device = device_name_length(name); device > 0)
        name.insert(device, '_');
    return name;
}

QString ExportNames::comparison_key(const QString &name) {
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString ExportNames::reserve(const QString &folder, const QString &stem, const QString &suffix) {
    QSet<QString> &names = taken[folder];
    QString name = stem + suffix;
    for (int n = 2; names.contains(comparison_key(name)); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    names.insert(comparison_key(name));
    return name;
}

void ExportNames::take(const QString &folder, const QString &name) {
    taken[folder].insert(comparison_key(name));
}
