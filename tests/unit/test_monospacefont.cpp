// The font for code-like text: monospaced as drawn, whatever fontconfig says of the family.

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QList>

#include <gtest/gtest.h>

#include "monospacefont.h"

namespace {

// What the user sees: a run of narrow letters as long as a run of wide ones.
bool looks_monospaced(const QFont &font) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QString(10, 'i')) ==
               metrics.horizontalAdvance(QString(10, 'W')) &&
           metrics.horizontalAdvance(QString(10, '.')) ==
               metrics.horizontalAdvance(QString(10, 'm'));
}

QFont installed(const QString &family, int pointSize = 11) {
    QFont font(family, pointSize);
    return QFontInfo(font).family() == family ? font : QFont();
}

} // namespace

TEST(MonospaceFontTest, TellsMonospacedFamiliesByHowTheyDraw) {
    struct Case {
        QString family;
        bool monospaced;
    };
    // Noto Sans Mono is monospaced though fontconfig does not call it fixed pitch; it is there
    // where the usual desktop fonts are installed.
    const QList<Case> cases{
        {"DejaVu Sans Mono", true}, {"DejaVu Sans", false}, {"Noto Sans Mono", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.family));
        const QFont font = installed(c.family);
        if (font.family() != c.family)
            continue; // not installed here
        EXPECT_EQ(looks_monospaced(font), c.monospaced);
        EXPECT_EQ(MonospaceFont::is_monospaced(font), c.monospaced);
        // The chosen font keeps a preferred family that draws monospaced.
        EXPECT_EQ(QFontInfo(MonospaceFont::choose(font)).family() == c.family, c.monospaced);
    }
}

TEST(MonospaceFontTest, AProportionalPreferredFontGivesWayToAMonospacedOneOfItsSize) {
    const QFont proportional = installed("DejaVu Sans", 13);
    ASSERT_EQ(proportional.family(), "DejaVu Sans");
    const QFont chosen = MonospaceFont::choose(proportional);
    EXPECT_TRUE(looks_monospaced(chosen)) << qPrintable(QFontInfo(chosen).family());
    EXPECT_EQ(chosen.pointSize(), 13);

    const QFont desktop = MonospaceFont::choose();
    EXPECT_TRUE(looks_monospaced(desktop)) << qPrintable(QFontInfo(desktop).family());
}
