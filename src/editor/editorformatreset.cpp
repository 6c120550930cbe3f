/*
 * Takes formatting off the selection of a text area, or off the cursor's paragraph when nothing is
 * selected. reset() asks the predicates about the cursor, opens one edit block, turns headings
 * into paragraphs, applies the default font, then either resets the paragraph formats or remembers
 * them. Selected text outside tables leaves the document as HTML and returns without its style
 * attributes; a selection that meets a table is reformatted in place.
 */
#include "editorformatreset.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>

#include <algorithm>

#include "editorparagraphs.h"

EditorFormatReset::EditorFormatReset(QTextEdit *area)
    : area(area) {}

void EditorFormatReset::replace_paragraph_format(int from, int to, const QTextBlockFormat &format) {
    // A block format of its own replaces everything, list membership included.
    QTextCursor cursor(area->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.setBlockFormat(format);
}

void EditorFormatReset::reset_paragraphs(int from, int to) {
    QTextBlockFormat plain;
    plain.setLeftMargin(0);
    plain.setAlignment(Qt::AlignLeft);
    replace_paragraph_format(from, to, plain);
}

bool EditorFormatReset::reset(const QFont &defaultFont) {

    // Read before the first edit, because set_heading_level below removes the heading that
    // inHeading looks for. The two line flags are used again further down.
    const bool flagCursorOnEmptyLine = is_cursor_on_empty_line();
    const bool flagCursorOnSpaceLine = is_cursor_on_space_line();
    const bool inHeading = EditorParagraphs::heading_level(area->textCursor().block()) > 0;

    // Leaves before the edit block opens, so a cursor in the middle of a word in an ordinary
    // paragraph adds no undo step.
    if (!area->textCursor().hasSelection() && !flagCursorOnEmptyLine && !flagCursorOnSpaceLine &&
        !inHeading)
        return false;

    QTextDocument *document = area->document();
    QTextCursor editBlock = area->textCursor();
    // Edit blocks nest within a document: the one set_heading_level opens joins this one, so the
    // whole reset is undone in one step. The code below has no return before endEditBlock, which a
    // new branch must respect.
    editBlock.beginEditBlock();

    // Headings are paragraph formats the selection's own markup would bring back.
    EditorParagraphs::set_heading_level(area->textCursor(), 0);

    area->setCurrentFont(defaultFont);

    const bool resetParagraphs =
        is_block_select() || flagCursorOnEmptyLine || flagCursorOnSpaceLine;

    // The paragraphs of a selection that does not cover them whole keep their format, also
    // through the HTML round trip below, which would bring in paragraphs of its own.
    // Their formats carry their list membership.
    QList<QTextBlockFormat> keptParagraphs;

    if (resetParagraphs) {
        const QTextCursor cursor = area->textCursor();
        reset_paragraphs(cursor.selectionStart(), cursor.selectionEnd());
    } else {
        // The headings are already plain paragraphs here, so the formats remembered bring no
        // heading level or heading margins back.
        const QTextCursor cursor = area->textCursor();
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            keptParagraphs << block.blockFormat();
            if (block == last)
                break;
        }
    }

    if (flagCursorOnSpaceLine) {
        QTextCursor cursor = area->textCursor();
        cursor.movePosition(QTextCursor::StartOfLine);
        area->setTextCursor(cursor);
    }

    QTextCursor cursor = area->textCursor();
    if (cursor.hasSelection() && selection_touches_table(cursor)) {
        // Taking out and putting back a selection that reaches into a table would rebuild the
        // table inside its last cell.
        reset_character_formats(cursor);
    } else if (cursor.hasSelection()) {
        QString html = cursor.selection().toHtml();
        // Fonts, colours and weights sit in the style attributes, while link and list tags stay.
        // Quotes in the text itself are escaped in the HTML, so typed words that look like such an
        // attribute do not match.
        static const QRegularExpression styleAttribute("style=\"[^\"]*\"");
        html.remove(styleAttribute);

        const int from = cursor.selectionStart();
        cursor.removeSelectedText();
        cursor.insertHtml(html);
        const int to = cursor.position();
        area->setTextCursor(cursor);

        if (resetParagraphs) {
            // insertHtml brings paragraph formats of its own, so the reset made before the round
            // trip is repeated on the new text.
            reset_paragraphs(from, to);
        } else {
            // Formats go back in document order: three remembered paragraphs give their formats to
            // the first three from here on, and the loop stops if the document ends sooner.
            QTextBlock block = document->findBlock(from);
            for (const QTextBlockFormat &kept : std::as_const(keptParagraphs)) {
                if (!block.isValid())
                    break;
                QTextCursor(block).setBlockFormat(kept);
                block = block.next();
            }
        }
    }

    editBlock.endEditBlock();
    return true;
}

bool EditorFormatReset::selection_touches_table(const QTextCursor &selection) const {
    QTextDocument *document = area->document();
    const QTextBlock last = document->findBlock(selection.selectionEnd());
    for (QTextBlock block = document->findBlock(selection.selectionStart()); block.isValid();
         block = block.next()) {
        if (QTextCursor(block).currentTable() != nullptr)
            return true;
        if (block == last)
            break;
    }
    return false;
}

void EditorFormatReset::reset_character_formats(const QTextCursor &selection) {
    // A selection from one cell into another selects the block of cells between them.
    if (selection.hasComplexSelection()) {
        int firstRow = 0;
        int rows = 0;
        int firstColumn = 0;
        int columns = 0;
        selection.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
        QTextTable *table = selection.currentTable();
        // With firstRow 1 and rows 2 this visits rows 1 and 2. A merged cell is met once for each
        // place it covers, and resetting it again changes nothing.
        for (int row = firstRow; table != nullptr && row < firstRow + rows; ++row) {
            for (int column = firstColumn; column < firstColumn + columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                reset_character_formats(cell.firstPosition(), cell.lastPosition());
            }
        }
        return;
    }
    reset_character_formats(selection.selectionStart(), selection.selectionEnd());
}

void EditorFormatReset::reset_character_formats(int start, int end) {
    QTextDocument *document = area->document();
    const QTextBlock last = document->findBlock(end);

    QTextCursor cursor(document);
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the range: with start 5 and end 20, a fragment at 3 of length 7
            // is reset from 5 to 10.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            // A picture is a character with a format of its own: without it the picture is gone.
            if (!fragment.isValid() || from >= to || fragment.charFormat().isImageFormat())
                continue;

            // Links stay links, as they do when the markup loses its styles.
            const QTextCharFormat old = fragment.charFormat();
            QTextCharFormat plain;
            if (old.isAnchor()) {
                plain.setAnchor(true);
                plain.setAnchorHref(old.anchorHref());
                plain.setAnchorNames(old.anchorNames());
            }
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            cursor.setCharFormat(plain);
        }
        if (block == last)
            break;
    }
}

// Both ends must lie on a paragraph edge, either edge. With "abc" at 0 to 3 and "def" at 4 to 7,
// selections 0 to 7 and 3 to 7 pass and 1 to 7 does not. Without a selection both ends are the
// cursor, so a cursor at the edge of a heading passes too.
bool EditorFormatReset::is_block_select() {
    const QTextCursor cursor = area->textCursor();

    QTextCursor start(area->document());
    start.setPosition(cursor.selectionStart());
    QTextCursor stop(area->document());
    stop.setPosition(cursor.selectionEnd());

    return (start.atBlockStart() || start.atBlockEnd()) &&
           (stop.atBlockStart() || stop.atBlockEnd());
}

bool EditorFormatReset::is_cursor_on_empty_line() {
    if (!area->textCursor().atBlockStart())
        return false;

    QTextCursor cursor = area->textCursor();
    cursor.select(QTextCursor::LineUnderCursor);
    return cursor.selectedText().isEmpty();
}

bool EditorFormatReset::is_cursor_on_space_line() {
    if (area->textCursor().hasSelection())
        return false;

    QTextCursor cursor = area->textCursor();
    // The line is the one laid out on screen, not the paragraph. simplified() drops spaces and
    // tabs, so an empty line passes as well.
    cursor.select(QTextCursor::LineUnderCursor);
    return cursor.selectedText().simplified().isEmpty();
}
