/*
 * Switches the whole application between the light, dark and desktop themes by setting its style
 * and palette. The first apply notes the desktop's style and palette before changing either, and
 * later calls return to them, so a QApplication must exist by then.
 */
#include "themeapplier.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "focusvisiblestyle.h"
#include "themepalette.h"

namespace {

QString &system_style_name() {
    static QString name;
    return name;
}

QPalette &system_palette() {
    static QPalette palette;
    return palette;
}

} // namespace

bool ThemeApplier::systemKnown = false;
ThemeApplier::Theme ThemeApplier::applied = ThemeApplier::Theme::System;

ThemeApplier::Theme ThemeApplier::from_setting(const QString &text) {
    // Any other text, even "Dark" or an empty one, means the desktop's theme.
    if (text == QLatin1String("light"))
        return Theme::Light;
    if (text == QLatin1String("dark"))
        return Theme::Dark;
    return Theme::System;
}

QString ThemeApplier::to_setting(Theme theme) {
    switch (theme) {
    case Theme::Light:
        return QStringLiteral("light");
    case Theme::Dark:
        return QStringLiteral("dark");
    default:
        return QStringLiteral("system");
    }
}

void ThemeApplier::apply(Theme theme) {
    // Only the first call may do this: later ones would read back the style and palette set below.
    if (!systemKnown) {
        systemKnown = true;
        system_style_name() = QApplication::style()->name();
        system_palette() = QApplication::palette();
    }

    const QString styleName = theme == Theme::System ? system_style_name() : QString("Fusion");
    QStyle *base = QStyleFactory::create(styleName);
    // create returns null for a style name it does not know.
    if (base == nullptr)
        base = QStyleFactory::create(QStringLiteral("Fusion"));
    // The application takes the style and deletes the one before.
    QApplication::setStyle(new FocusVisibleStyle(base));

    switch (theme) {
    case Theme::Light:
        QApplication::setPalette(ThemePalette::light());
        break;
    case Theme::Dark:
        QApplication::setPalette(ThemePalette::dark());
        break;
    default:
        // The desktop's colours stay its own, free to follow a change of the desktop's theme,
        // until another theme has replaced them.
        if (applied != Theme::System)
            QApplication::setPalette(system_palette());
        break;
    }
    // Set last, because the test above needs the theme before: going from dark to System restores
    // the palette, a first System leaves it alone.
    applied = theme;
}

ThemeApplier::Theme ThemeApplier::current() {
    return applied;
}
