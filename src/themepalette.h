#ifndef FOLVARA_THEMEPALETTE_H
#define FOLVARA_THEMEPALETTE_H

#include <QColor>
#include <QPalette>

// The colours of the program's own light and dark themes, and the contrast arithmetic that keeps
// text readable in any palette, also a dark one the desktop brings: every text colour the
// program chooses itself is measured against its background, as a reader's eye needs at least
// 4.5:1, and pictures that must be told apart from their background at least 3:1.
class ThemePalette {
public:
    static constexpr double textContrast = 4.5;
    static constexpr double graphicContrast = 3.0;

    // Both with every role and colour group set, so that nothing of the desktop's palette shows
    // through.
    static QPalette light();
    static QPalette dark();

    // Relative luminance from 0 (black) to 1 (white), of the colour as it shows on the screen.
    static double luminance(const QColor &color);
    // From 1 (the same) to 21 (black on white), the same either way round.
    static double contrast(const QColor &a, const QColor &b);
    // Light text on a dark window.
    static bool is_dark(const QPalette &palette);

    // The colour with its lightness moved away from the background, in small steps and keeping
    // its hue, until it stands out by the ratio; as it is when it already does. On a dark
    // background it becomes lighter, on a light one darker.
    static QColor readable_on(const QColor &color, const QColor &background, double ratio);

    // A quieter text colour for what is there but holds nothing (a branch without notes): halfway
    // from the text colour to the base, but never below the contrast a text needs, with room to
    // spare for thin strokes.
    static QColor dimmed_text(const QPalette &palette);
    // The same for the application's palette, worked out once for each palette: a view asks for
    // it with every row it draws.
    static QColor application_dimmed_text();
};

#endif // FOLVARA_THEMEPALETTE_H
