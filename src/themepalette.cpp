/*
 * Builds the light and dark palettes from fixed colours and does the contrast arithmetic for text
 * drawn on a palette. light() and dark() fill a Colours and hand it to make(), which spreads it
 * over the three colour groups. The arithmetic builds up in layers: channel() feeds luminance(),
 * luminance() feeds contrast(), and readable_on() and dimmed_text() try one colour after another
 * against contrast(). Results depend on the arguments alone, except in application_dimmed_text(),
 * which keeps its last answer in function statics.
 */
#include "themepalette.h"

#include <QGuiApplication>
#include <QtMath>

#include <algorithm>

namespace {

// One theme before it is spread over the colour groups. A default QColor is invalid, so a field
// added here has to be set in both light() and dark() and passed on in make().
struct Colours {
    QColor window, windowText, base, alternateBase, text, button, buttonText, brightText;
    QColor highlight, highlightedText, inactiveHighlight, inactiveHighlightedText;
    QColor link, linkVisited, toolTipBase, toolTipText, placeholder, disabledText;
    QColor light, midlight, mid, dark, shadow;
};

// Disabled takes disabledText for its three text roles and the window colour as its base, so that
// a disabled field sinks into the window. Inactive differs from Active in the two selection roles
// alone.
QPalette make(const Colours &c) {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, disabled ? c.disabledText : c.windowText);
        palette.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, disabled ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.buttonText);
        palette.setColor(group, QPalette::BrightText, c.brightText);
        palette.setColor(group, QPalette::Highlight,
                         group == QPalette::Inactive ? c.inactiveHighlight : c.highlight);
        palette.setColor(group, QPalette::HighlightedText,
                         group == QPalette::Inactive ? c.inactiveHighlightedText
                                                     : c.highlightedText);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.linkVisited);
        palette.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        palette.setColor(group, QPalette::ToolTipText, c.toolTipText);
        palette.setColor(group, QPalette::PlaceholderText, c.placeholder);
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Midlight, c.midlight);
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, c.shadow);
    }
    return palette;
}

// Undoes the sRGB curve for one channel of 0 to 255, because luminance adds up light and not
// stored values: 128 gives about 0.216, not 0.5. Values up to 10 fall on the straight part near
// black.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

// A share of 0 gives from, 1 gives to; alpha is dropped and the result is opaque. From 26 to 255
// at 0.5 is 140.5, rounded to 141.
QColor mix(const QColor &from, const QColor &to, double share) {
    auto blend = [share](int a, int b) { return qRound(a + (b - a) * share); };
    return QColor(blend(from.red(), to.red()), blend(from.green(), to.green()),
                  blend(from.blue(), to.blue()));
}

} // namespace

QPalette ThemePalette::light() {
    Colours c;
    c.window = QColor(0xef, 0xef, 0xef);
    c.windowText = QColor(0x1a, 0x1a, 0x1a);
    c.base = QColor(0xff, 0xff, 0xff);
    c.alternateBase = QColor(0xf5, 0xf5, 0xf5);
    c.text = QColor(0x1a, 0x1a, 0x1a);
    c.button = QColor(0xef, 0xef, 0xef);
    c.buttonText = QColor(0x1a, 0x1a, 0x1a);
    c.brightText = QColor(0xff, 0xff, 0xff);
    c.highlight = QColor(0x1f, 0x66, 0xb3);
    c.highlightedText = QColor(0xff, 0xff, 0xff);
    c.inactiveHighlight = QColor(0xc9, 0xd9, 0xec);
    c.inactiveHighlightedText = QColor(0x1a, 0x1a, 0x1a);
    c.link = QColor(0x0b, 0x57, 0xd0);
    c.linkVisited = QColor(0x6a, 0x2d, 0xa8);
    c.toolTipBase = QColor(0xff, 0xff, 0xdc);
    c.toolTipText = QColor(0x00, 0x00, 0x00);
    c.placeholder = QColor(0x6b, 0x6b, 0x6b);
    c.disabledText = QColor(0x80, 0x80, 0x80);
    // These five run from lightest to darkest, with the button colour between midlight and mid.
    // Styles shade raised and sunken edges by that order, so keep it when changing a value.
    c.light = QColor(0xff, 0xff, 0xff);
    c.midlight = QColor(0xf7, 0xf7, 0xf7);
    c.mid = QColor(0xb8, 0xb8, 0xb8);
    c.dark = QColor(0x9f, 0x9f, 0x9f);
    c.shadow = QColor(0x76, 0x76, 0x76);
    return make(c);
}

QPalette ThemePalette::dark() {
    Colours c;
    c.window = QColor(0x35, 0x35, 0x35);
    c.windowText = QColor(0xe8, 0xe8, 0xe8);
    c.base = QColor(0x24, 0x24, 0x24);
    c.alternateBase = QColor(0x2e, 0x2e, 0x2e);
    c.text = QColor(0xe8, 0xe8, 0xe8);
    c.button = QColor(0x3c, 0x3c, 0x3c);
    c.buttonText = QColor(0xe8, 0xe8, 0xe8);
    c.brightText = QColor(0xff, 0x6b, 0x6b);
    c.highlight = QColor(0x2f, 0x6f, 0xbf);
    c.highlightedText = QColor(0xff, 0xff, 0xff);
    c.inactiveHighlight = QColor(0x40, 0x45, 0x4d);
    c.inactiveHighlightedText = QColor(0xe8, 0xe8, 0xe8);
    c.link = QColor(0x8a, 0xb4, 0xf8);
    c.linkVisited = QColor(0xc5, 0x8a, 0xf9);
    c.toolTipBase = QColor(0x2b, 0x2b, 0x2b);
    c.toolTipText = QColor(0xe8, 0xe8, 0xe8);
    c.placeholder = QColor(0xa0, 0xa0, 0xa0);
    c.disabledText = QColor(0x8c, 0x8c, 0x8c);
    c.light = QColor(0x50, 0x50, 0x50);
    c.midlight = QColor(0x45, 0x45, 0x45);
    c.mid = QColor(0x2a, 0x2a, 0x2a);
    c.dark = QColor(0x20, 0x20, 0x20);
    c.shadow = QColor(0x14, 0x14, 0x14);
    return make(c);
}

// The weights add up to 1, which makes white exactly 1. Alpha has no part in it: a translucent
// colour is measured as if it were opaque.
double ThemePalette::luminance(const QColor &color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) +
           0.0722 * channel(rgb.blue());
}

// The 0.05 keeps the division defined for black: white on black is 1.05 / 0.05 = 21.
double ThemePalette::contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool ThemePalette::is_dark(const QPalette &palette) {
    return luminance(palette.color(QPalette::Window)) <
           luminance(palette.color(QPalette::WindowText));
}

QColor ThemePalette::readable_on(const QColor &color, const QColor &background, double ratio) {
    if (contrast(color, background) >= ratio)
        return color;
    // Towards the end that can stand out most from this background.
    const bool lighter = contrast(Qt::white, background) >= contrast(Qt::black, background);
    QColor moved = color.toHsl();
    // A grey has hue -1 here, which fromHsl() accepts, so greys stay grey.
    const int hue = moved.hslHue();
    const int saturation = moved.hslSaturation();
    for (int lightness = moved.lightness(); lighter ? lightness <= 255 : lightness >= 0;
         lighter ? ++lightness : --lightness) {
        moved = QColor::fromHsl(hue, saturation, lightness, color.alpha());
        if (contrast(moved, background) >= ratio)
            return moved.toRgb();
    }
    // Reached when even the end of the scale misses the ratio; the end colour is then the best
    // there is, so callers may get less than they asked for.
    return lighter ? QColor(255, 255, 255, color.alpha()) : QColor(0, 0, 0, color.alpha());
}

QColor ThemePalette::dimmed_text(const QPalette &palette) {
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // With room to spare: the thin strokes of small glyphs never quite take their colour.
    const double wanted = textContrast + 1.0;
    // In the light theme (text 26, base 255) a share of 0.35 gives grey 106 at about 5.4:1, just
    // short of the wanted 5.5, so 0.30 with grey 95 at about 6.4:1 is taken.
    for (double share = 0.5; share > 0; share -= 0.05) {
        const QColor dimmed = mix(text, base, share);
        if (contrast(dimmed, base) >= wanted)
            return dimmed;
    }
    return readable_on(text, base, textContrast);
}

QColor ThemePalette::application_dimmed_text() {
    static qint64 paletteKey = -1;
    static QColor dimmed;
    const QPalette palette = QGuiApplication::palette();
    // A palette's cacheKey changes when the palette does, so a change of theme is noticed here
    // without any signal. The statics have no lock: call this from the GUI thread.
    if (palette.cacheKey() != paletteKey) {
        paletteKey = palette.cacheKey();
        dimmed = dimmed_text(palette);
    }
    return dimmed;
}
