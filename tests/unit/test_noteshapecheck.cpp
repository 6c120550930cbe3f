// Which note texts are laid out as formatted text and which are refused, for each shape that
// makes the layout slow: each just within its limit and just beyond it.

#include <gtest/gtest.h>

#include "noteshapecheck.h"

namespace {

using Problem = NoteShapeCheck::Problem;

// Builds its texts from the limits that NoteShapeCheck publishes, so the cases move with the
// constants instead of holding copies of them. Two helpers multiply and nest pieces of HTML, and
// one table pairs each resulting text with the Problem that check() must return for it. The
// remaining tests take the size test that needs no text, the reasons given to the user, and the
// shortened plain text. No window or file is involved, and the tests share no state.
QString repeated(const QString &piece, qsizetype times) {
    return piece.repeated(times);
}

// The two tags are not compared with each other, which lets a case open with <SPAN> and close with
// </span>. For "<b>", "</b>" and a depth of 2 the result is <b><b>x</b></b>.
QString nested(const QString &open, const QString &close, int depth) {
    return repeated(open, depth) + "x" + repeated(close, depth);
}

struct ShapeCase {
    const char *what;
    QString html;
    Problem expected;
};

TEST(NoteShapeCheckTest, EachShapeIsRefusedJustBeyondItsLimit) {
    const int pictures = NoteShapeCheck::maxPictures;
    const int lines = NoteShapeCheck::maxLines;
    const int depth = NoteShapeCheck::maxElementNesting;
    const int tables = NoteShapeCheck::maxTableOrListNesting;
    const int cells = NoteShapeCheck::maxTableCells;
    const qsizetype block = NoteShapeCheck::maxBlockCharacters;
    // A picture counts as pictureCharacters characters of its paragraph. The division rounds down,
    // so inBlock pictures stay within the block limit and one more passes it, whether or not the
    // limit is a multiple.
    const qsizetype inBlock = block / NoteShapeCheck::pictureCharacters;
    const qsizetype size = NoteShapeCheck::maxSize;
    const QString picture = "<p><img src=\"image1.png\" /></p>";
    // Twenty cells a row: the table cases repeat it cells / 20 times, which meets the limit
    // exactly only while maxTableCells is a multiple of 20.
    const QString row = "<tr>" + repeated("<td>c</td>", 20) + "</tr>";

    // The sizes are worked out to land on the limit itself. The comment marks <!-- and --> take 7
    // characters, so a filling of size - 7 makes a text of exactly maxSize. In preformatted text
    // the part after the last line end counts as a line too, so lines - 1 line ends reach maxLines
    // and one more passes it.
    const ShapeCase cases[] = {
        {"pictures, one a paragraph", repeated(picture, pictures), Problem::None},
        {"one picture more", repeated(picture, pictures + 1), Problem::TooManyPictures},
        {"pictures in one paragraph", "<p>" + repeated("<img src=\"a.png\">", inBlock),
         Problem::None},
        {"one picture more in that paragraph", "<p>" + repeated("<img src=\"a.png\">", inBlock + 1),
         Problem::BlockTooLong},
        {"paragraphs", repeated("<p>line</p>\n", lines), Problem::None},
        {"one paragraph more", repeated("<p>line</p>\n", lines + 1), Problem::TooManyLines},
        {"line breaks are lines", repeated("<p>x</p>", lines / 2) + repeated("x<br />", lines / 2),
         Problem::None},
        {"one line break more",
         repeated("<p>x</p>", lines / 2) + repeated("x<br />", lines / 2 + 1),
         Problem::TooManyLines},
        {"preformatted lines", "<pre>" + repeated("x\n", lines - 1) + "</pre>", Problem::None},
        {"one preformatted line more", "<pre>" + repeated("x\n", lines) + "</pre>",
         Problem::TooManyLines},
        {"preformatted lines are blocks of their own",
         "<pre>" + repeated(QString(39, 'x') + "\n", lines - 1) + "</pre>", Problem::None},
        {"a preformatted line too long", "<pre>x\n" + QString(block + 1, 'x') + "\nx</pre>",
         Problem::BlockTooLong},
        {"line ends outside preformatted text are spaces",
         "<p>" + repeated("x\n", lines * 2) + "</p>", Problem::None},
        {"line breaks do not end their paragraph",
         "<p>" + repeated(QString(20, 'w') + "<br>", block / 20 + 1), Problem::BlockTooLong},
        {"a paragraph", "<p>" + QString(block, 'w') + "</p>", Problem::None},
        {"a paragraph one character longer", "<p>" + QString(block + 1, 'w') + "</p>",
         Problem::BlockTooLong},
        {"the whole size", "<!--" + QString(size - 7, 'x') + "-->", Problem::None},
        {"one character more", "<!--" + QString(size - 6, 'x') + "-->", Problem::TooLarge},
        {"nested spans", nested("<span style=\"color:#ff0000;\">", "</span>", depth),
         Problem::None},
        {"one nested span more", nested("<span style=\"color:#ff0000;\">", "</span>", depth + 1),
         Problem::ElementsTooDeep},
        {"unclosed bold", repeated("<b>", depth + 1), Problem::ElementsTooDeep},
        {"unknown elements", nested("<x-note>", "</x-note>", depth + 1), Problem::ElementsTooDeep},
        {"end tags in another case", nested("<SPAN>", "</span>", depth) + "<span>", Problem::None},
        {"spans one after another", repeated("<span>x</span>", 100000), Problem::None},
        {"an end tag ends what was left open in it", repeated("<div><span>x</div>", 2 * depth),
         Problem::None},
        {"empty elements", repeated("<a name=\"x\" /><hr><br><meta>", depth), Problem::None},
        {"paragraphs and items end each other", repeated("<p>x<li>y<td>z", 3 * depth / 2),
         Problem::None},
        {"tags in a comment", "<!--" + repeated("<span>", 2 * depth) + "-->", Problem::None},
        {"nested tables", nested("<table><tr><td>", "</td></tr></table>", tables), Problem::None},
        {"one nested table more", nested("<table><tr><td>", "</td></tr></table>", tables + 1),
         Problem::TablesOrListsTooDeep},
        {"unclosed lists", repeated("<ul><li>", tables + 1), Problem::TablesOrListsTooDeep},
        {"stray end tags allow no deeper tables",
         repeated("</table>", 500) + repeated("<table>", tables + 1),
         Problem::TablesOrListsTooDeep},
        {"table cells", "<table>" + repeated(row, cells / 20) + "</table>", Problem::None},
        {"one table cell more", "<table>" + repeated(row, cells / 20) + "<tr><td>c</td></tr>",
         Problem::TooManyTableCells},
    };
    for (const ShapeCase &c : cases) {
        // Puts the name of the case into a failure's message; EXPECT_EQ then lets the cases after
        // it run as well.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NoteShapeCheck::check(c.html), c.expected);
    }
}

TEST(NoteShapeCheckTest, AFileBeyondTheSizeIsRefusedUnread) {
    // Only a number is passed, so the answer is had before a text is loaded. The limit itself is
    // still allowed.
    EXPECT_EQ(NoteShapeCheck::check_size(NoteShapeCheck::maxSize), Problem::None);
    EXPECT_EQ(NoteShapeCheck::check_size(NoteShapeCheck::maxSize + 1), Problem::TooLarge);
}

TEST(NoteShapeCheckTest, EveryProblemHasItsOwnReason) {
    QStringList reasons;
    // The values are listed by hand: a Problem added to the enum is checked here only once it is
    // added to this list.
    for (Problem p : {Problem::TooLarge, Problem::BlockTooLong, Problem::TablesOrListsTooDeep,
                      Problem::ElementsTooDeep, Problem::TooManyPictures, Problem::TooManyLines,
                      Problem::TooManyTableCells}) {
        const QString reason = NoteShapeCheck::reason(p);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reasons.contains(reason)) << qPrintable(reason);
        reasons << reason;
    }
    EXPECT_EQ(NoteShapeCheck::reason(Problem::None), QString());
}

TEST(NoteShapeCheckTest, TheShownPlainTextIsTheBeginningInShortLines) {
    const QString text =
        "short\n" + QString(2500, 'a') + "\n" + QString(NoteShapeCheck::shownPlainCharacters, 'b');
    // The 2500 letters are broken into 1000, 1000 and 500, so the b's begin at lines[4].
    const QString shown = NoteShapeCheck::shown_plain_text(text);
    const QStringList lines = shown.split('\n');
    EXPECT_EQ(lines[0], "short");
    EXPECT_EQ(lines[1], QString(1000, 'a'));
    EXPECT_EQ(lines[3], QString(500, 'a'));
    EXPECT_EQ(lines[4], QString(1000, 'b'));
    for (const QString &line : lines)
        EXPECT_LE(line.size(), NoteShapeCheck::shownPlainLineLength);
    // The limit counts the text's own line ends but not the inserted ones. Two of its own fall
    // within the beginning, which leaves shownPlainCharacters - 2 letters. This comparison also
    // covers the lines not looked at singly.
    EXPECT_EQ(QString(shown).remove('\n'),
              QString(text).remove('\n').left(NoteShapeCheck::shownPlainCharacters - 2));
}

} // namespace
