#ifndef FOLVARA_MONOSPACEFONT_H
#define FOLVARA_MONOSPACEFONT_H

#include <QFont>

// The font for text that reads as code, such as a note's HTML: every character as wide as the
// next. What counts is how the font draws, not what it says of itself: fontconfig marks some
// monospaced families as not fixed pitch (Noto Sans Mono, which Debian's desktops make the
// "monospace" font), and a desktop's fixed font may fall back to a proportional one where no
// monospaced family is installed under the name asked for.
class MonospaceFont {
public:
    // The preferred font when it draws monospaced, else the first installed family that does, at
    // the preferred font's size; the preferred font itself when none does.
    static QFont choose();
    static QFont choose(const QFont &preferred);

    // Whether narrow and wide letters, digits, punctuation and the space all advance alike.
    static bool is_monospaced(const QFont &font);
};

#endif // FOLVARA_MONOSPACEFONT_H
