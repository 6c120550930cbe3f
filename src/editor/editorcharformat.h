#ifndef FOLVARA_EDITORCHARFORMAT_H
#define FOLVARA_EDITORCHARFORMAT_H

#include <QColor>
#include <QTextFormat>

#include <functional>

class QTextCharFormat;
class QTextEdit;

// The character tools (bold, italic, underline, strike-through, the colours) change the
// selection; without one, the word the cursor stands inside and also what is typed next, so
// that the tool's look, which shows the format for typing, and the text agree. Outside a word,
// and at its start or end, only what is typed next changes.
class EditorCharFormat {
public:
    // Decides the change from the format it would undo: the selection's, else the word's, else
    // the format for typing.
    using Toggle = std::function<void(QTextCharFormat &change, const QTextCharFormat &current)>;
    static void toggle(QTextEdit *area, const Toggle &toggle);

    // Sets a brush property (the text or the highlight colour); an invalid colour removes it,
    // which gives the text its automatic colour again.
    static void set_brush(QTextEdit *area, QTextFormat::Property property, const QColor &color);
};

#endif // FOLVARA_EDITORCHARFORMAT_H
