#ifndef FOLVARA_THEMEAPPLIER_H
#define FOLVARA_THEMEAPPLIER_H

#include <QString>

// Puts the theme of the settings on the running program at once: the desktop's own style and
// colours, or the Fusion style with the program's light or dark colours. Whichever it is, the
// keyboard focus is drawn so that it can be seen. The desktop's style and colours are taken
// when a theme is first put on, so that going back to the system theme restores them.
class ThemeApplier {
public:
    enum class Theme { System, Light, Dark };

    // The values of the theme setting: "system", "light", "dark"; anything else is the system
    // theme.
    static Theme from_setting(const QString &text);
    static QString to_setting(Theme theme);

    static void apply(Theme theme);
    // The theme last put on; the system one before any.
    static Theme current();

private:
    static bool systemKnown;
    static Theme applied;
};

#endif // FOLVARA_THEMEAPPLIER_H
