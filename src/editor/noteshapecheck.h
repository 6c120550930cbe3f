#ifndef FOLVARA_NOTESHAPECHECK_H
#define FOLVARA_NOTESHAPECHECK_H

#include <QCoreApplication>
#include <QString>
#include <QStringView>

// Tells whether a note's HTML can be laid out as formatted text in about a second, and why not
// when it cannot. A note that cannot is shown read-only as plain text, with the reason above it:
// the last note is opened again at every start, so a note that hangs the layout would hang
// every start.
//
// Laying out costs far more than reading, and grows faster than the text in some shapes: text
// layout recurses once per nested table or list, the HTML reader slows with the depth of any
// nesting, a block is laid out whole (its pictures and line breaks with it), and every block,
// table cell and picture has its own cost. One linear pass over the tags measures these shapes
// against limits that a large ordinary note stays well within.
class NoteShapeCheck {
    Q_DECLARE_TR_FUNCTIONS(NoteShapeCheck)

public:
    enum class Problem {
        None,
        TooLarge,
        BlockTooLong,
        TablesOrListsTooDeep,
        ElementsTooDeep,
        TooManyPictures,
        TooManyLines,
        TooManyTableCells,
    };

    // HTML text, in bytes of the file or characters of the text.
    static constexpr qint64 maxSize = 2 * 1024 * 1024;
    // Characters of one block; a picture counts as this many characters of its block.
    static constexpr qsizetype maxBlockCharacters = 200000;
    static constexpr qsizetype pictureCharacters = 800;
    // Nested tables, lists, quotes.
    static constexpr int maxTableOrListNesting = 100;
    // Elements inside each other, whatever they are.
    static constexpr int maxElementNesting = 1000;
    static constexpr int maxPictures = 2000;
    // Paragraphs and other blocks, line breaks, and lines of preformatted text.
    static constexpr int maxLines = 15000;
    static constexpr int maxTableCells = 3000;

    // How much of a refused note is shown, in lines of at most this length.
    static constexpr qsizetype shownPlainCharacters = 500000;
    static constexpr qsizetype shownPlainLineLength = 1000;

    // A file of this size is refused before it is read.
    static Problem check_size(qint64 bytes);
    static Problem check(QStringView html);

    // The text shown above a refused note; empty for None.
    static QString reason(Problem problem);

    // The beginning of a text, broken into lines short enough to lay out at once.
    static QString shown_plain_text(QStringView text);
};

#endif // FOLVARA_NOTESHAPECHECK_H
