/*
 * Takes key presses before the text area handles them and turns a few into edits of lists, tables
 * and pasted text. The constructor installs the event filter, and key_pressed() answers for each
 * press on an editable area: true consumes the key, false lets the text area type it. Tab is
 * offered to the list first and to the table second, so it stays an ordinary tab elsewhere.
 */
#include "editortextkeys.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include "editorlists.h"
#include "editortextarea.h"

EditorTextKeys::EditorTextKeys(EditorTextArea *area)
    : QObject(area)
    , area(area) {
    area->installEventFilter(this);
}

bool EditorTextKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched == area && event->type() == QEvent::KeyPress && !area->isReadOnly() &&
        (area->textInteractionFlags() & Qt::TextEditable))
        return key_pressed(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool EditorTextKeys::key_pressed(QKeyEvent *event) {
    // Enter on the number pad carries the keypad flag; without this mask Ctrl+Enter there would
    // not equal ControlModifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();

    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier)
        return tab_pressed(true);
    if (key == Qt::Key_Backtab && (modifiers == Qt::ShiftModifier || modifiers == Qt::NoModifier))
        return tab_pressed(false);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::ControlModifier)
        return EditorLists::toggle_checked(area->textCursor().block());
    if (key == Qt::Key_V && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        area->paste_plain_text();
        return true;
    }
    return false;
}

bool EditorTextKeys::tab_pressed(bool forward) {
    // A list in a table cell is the nearer structure.
    if (EditorLists::change_level(area->textCursor(), forward ? 1 : -1))
        return true;
    return move_to_cell(forward);
}

bool EditorTextKeys::move_to_cell(bool forward) {
    QTextCursor cursor = area->textCursor();
    QTextTable *table = cursor.currentTable();
    if (table == nullptr)
        return false;

    // Cells in reading order, each cell once at its top-left position (a merged cell covers
    // others).
    const QTextTableCell current = table->cellAt(cursor);
    // With three columns, row 1 column 2 has index 5.
    int index = current.row() * table->columns() + current.column();
    const int count = table->rows() * table->columns();
    QTextTableCell target;
    for (index += forward ? 1 : -1; index >= 0 && index < count; index += forward ? 1 : -1) {
        const QTextTableCell cell =
            table->cellAt(index / table->columns(), index % table->columns());
        // A merged cell reports its top-left position wherever it is hit: one spanning columns 0
        // and 1 of row 0 matches at index 0 and is skipped at index 1.
        if (cell.row() * table->columns() + cell.column() == index) {
            target = cell;
            break;
        }
    }
    if (!target.isValid()) {
        // Shift+Tab in the first cell stays there.
        if (!forward)
            return true;
        table->appendRows(1);
        target = table->cellAt(table->rows() - 1, 0);
    }
    area->setTextCursor(target.firstCursorPosition());
    return true;
}
