#include "monospacefont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

QFont MonospaceFont::choose() {
    return choose(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QFont MonospaceFont::choose(const QFont &preferred) {
    if (is_monospaced(preferred))
        return preferred;

    QFont candidate = preferred;
    const auto drawsMonospaced = [&candidate](const QString &family) {
        candidate.setFamilies({family});
        // A family that is not installed falls back to some other font, which is not it.
        return QFontInfo(candidate).family().compare(family, Qt::CaseInsensitive) == 0 &&
               is_monospaced(candidate);
    };

    // Families that say they are fixed pitch first, then those named as monospaced.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families)
        if (QFontDatabase::isFixedPitch(family) && drawsMonospaced(family))
            return candidate;
    for (const QString &family : families)
        if (family.contains("mono", Qt::CaseInsensitive) && drawsMonospaced(family))
            return candidate;
    return preferred;
}

bool MonospaceFont::is_monospaced(const QFont &font) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('W'));
    if (width <= 0)
        return false;
    for (const QChar c : QStringLiteral("iIl1.:mM0_ "))
        if (std::abs(metrics.horizontalAdvance(c) - width) > 0.01)
            return false;
    return true;
}
