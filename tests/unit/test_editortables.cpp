/*
 * Exercises the editor's table commands through its tool buttons: creating a table, adding and
 * removing rows and columns, merging cells and splitting them. Apart from the creation test, each
 * test puts a table straight into the document, places the cursor or a selection in it, runs a
 * command and compares the table or the exported HTML with what is expected. Dialogs are answered
 * by steps queued in a ModalScript, which must be filled before the click that opens them. After a
 * split that went through, the tests look the table up in the document again instead of relying on
 * an earlier pointer.
 */
#include <QCheckBox>
#include <QInputDialog>
#include <QSet>
#include <QSpinBox>
#include <QTextList>
#include <QTextTable>

#include "editortestsupport.h"
#include "modalscript.h"

namespace {

// Fixture that starts each test with an editable note of one short paragraph and no table. The
// helpers work on the live document, so they see whatever the last command left there.
class EditorTables : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The word gives the tests positions outside any table: 1 and 2 lie inside it, and a table
        // inserted at the end comes after them.
        open_note("<html><body><p>start</p></body></html>");
    }

    // A plain table at the end of the text, each cell holding its "row.column".
    QTextTable *insert_table(int rows, int columns) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        QTextTableFormat format;
        format.setBorder(1);
        QTextTable *table = cursor.insertTable(rows, columns, format);
        // The text records where a cell was created, so after rows or columns move it tells which
        // cell ended up where. For example, "0.1" found at column 2 shows that a column was put in
        // before it.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(
                    QString("%1.%2").arg(r).arg(c));
        return table;
    }

    // Looks through the direct children of the root frame, so a table nested in a cell is not
    // counted. A wrong count is recorded as a failure but does not stop the test, because the
    // fatal assertions cannot be used in a function that returns a value. The result is null when
    // there is no table.
    QTextTable *only_table() const {
        QTextTable *found = nullptr;
        int count = 0;
        for (QTextFrame *frame : document()->rootFrame()->childFrames())
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                found = table;
                ++count;
            }
        EXPECT_EQ(count, 1);
        return found;
    }

    // Needs a table in the document, as the pointer is used without a check. For a merged cell any
    // row and column it covers will do, since they all resolve to the same cell.
    void cursor_in_cell(int row, int column) {
        place_cursor(only_table()->cellAt(row, column).firstCursorPosition().position());
    }

    // Selects from the first to the last position of the cell. Paragraph breaks come back as
    // U+2029 and not as a newline, so a cell with several paragraphs has to be compared with that
    // character.
    static QString cell_text(QTextTable *table, int row, int column) {
        QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
        cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }

    // Every row of the table is covered exactly once by its cells.
    static ::testing::AssertionResult rectangular(QTextTable *table) {
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                // A spanning cell is returned for each position it covers, so its start and spans
                // must enclose the position asked for. With a cell at 0,0 that is two columns
                // wide, position 0,1 passes because column 0 is not past 1 and 0 + 2 is greater
                // than 1.
                const QTextTableCell cell = table->cellAt(r, c);
                if (!cell.isValid() || cell.row() > r || cell.column() > c ||
                    cell.row() + cell.rowSpan() <= r || cell.column() + cell.columnSpan() <= c)
                    return ::testing::AssertionFailure() << "position " << r << "," << c;
            }
        return ::testing::AssertionSuccess();
    }

    // Counts cells by their start position. A merged cell gives the same start for each position
    // it covers and so enters the set once: a table of 2 x 3 with its top row merged has six
    // positions but four cells.
    static int distinct_cells(QTextTable *table) {
        QSet<int> starts;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c)
                starts.insert(table->cellAt(r, c).firstCursorPosition().position());
        return starts.size();
    }

    // Builds the step that answers the split dialog. The numbers are captured by value because the
    // step runs after this function has returned. A spin box is filled in if it is there; for a
    // cell that already spans columns the dialog has no "numSplitH".
    static ModalScript::Step split_answer(int horizontal, int vertical) {
        return [horizontal, vertical](QWidget *window) {
            EXPECT_EQ(window->windowTitle(), "Split cell");
            if (auto *spin = window->findChild<QSpinBox *>("numSplitH"))
                spin->setValue(horizontal);
            if (auto *spin = window->findChild<QSpinBox *>("numSplitV"))
                spin->setValue(vertical);
            click_dialog_button(window, QDialogButtonBox::Ok);
        };
    }

    // Builds the step that answers the dialog asking how many rows or columns to add. The value
    // has to be set before accept(), which closes the dialog.
    static ModalScript::Step count_answer(int n) {
        return [n](QWidget *window) {
            auto *dialog = qobject_cast<QInputDialog *>(window);
            ASSERT_NE(dialog, nullptr);
            dialog->setIntValue(n);
            dialog->accept();
        };
    }
};

TEST_F(EditorTables, CreateOffersDefaultsAndGivesTheNewTableFormat) {
    ModalScript script;
    script.then([](QWidget *window) {
        EXPECT_EQ(window->windowTitle(), "Create a new table");
        QList<QSpinBox *> spins = window->findChildren<QSpinBox *>();
        // Leaves just this step when it fails, not the test, so the lookups by name below are not
        // reached with a spin box missing.
        ASSERT_EQ(spins.size(), 3);
        EXPECT_EQ(window->findChild<QSpinBox *>("spinColumns")->value(), 2);
        EXPECT_EQ(window->findChild<QSpinBox *>("spinRows")->value(), 2);
        EXPECT_EQ(window->findChild<QSpinBox *>("spinWidth")->value(), 100);
        // Changing one value away from its default shows that the dialog's numbers reach the
        // table: 3 columns, with the rows still at the default 2.
        window->findChild<QSpinBox *>("spinColumns")->setValue(3);
        click_dialog_button(window, QDialogButtonBox::Ok);
    });
    place_cursor(2);
    tool("createtable")->click();

    QTextTable *table = only_table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    const QTextTableFormat format = table->format();
    // The 100 from the dialog's width box is a percentage of the available width, not pixels.
    EXPECT_EQ(format.width(), QTextLength(QTextLength::PercentageLength, 100));
    EXPECT_EQ(format.alignment(), Qt::AlignHCenter);
    EXPECT_EQ(format.border(), 1);
    EXPECT_EQ(format.borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(format.padding(), 0);
    EXPECT_EQ(format.cellPadding(), 0);
    EXPECT_EQ(format.cellSpacing(), -1);
    // The cursor must end up inside the new table, so that typing or another table command applies
    // to it at once.
    EXPECT_EQ(text_area()->textCursor().currentTable(), table);

    // The format survives the note's file.
    ASSERT_TRUE(editor->save_textarea());
    // Reads the file back from the note's directory, so it checks what was written and not the
    // document in memory.
    const QString saved = QString::fromUtf8(read_file(noteDir + "/text.html"));
    EXPECT_TRUE(saved.contains("cellspacing=\"-1\"")) << qPrintable(saved);
    EXPECT_TRUE(saved.contains("align=\"center\"")) << qPrintable(saved);
}

TEST_F(EditorTables, CancelledOrReadOnlyCommandsChangeNothing) {
    insert_table(2, 2);
    const QString before = document()->toHtml();
    {
        ModalScript script;
        // One step for each of the three commands clicked below, used in that order: create, add
        // rows, split.
        script.then([](QWidget *window) { click_dialog_button(window, QDialogButtonBox::Cancel); })
            .then([](QWidget *window) { click_dialog_button(window, QDialogButtonBox::Cancel); })
            .then([](QWidget *window) { click_dialog_button(window, QDialogButtonBox::Cancel); });
        // Adding rows and splitting open their dialogs only with the cursor in a table, so without
        // this the last two steps would not be used.
        cursor_in_cell(0, 0);
        tool("createtable")->click();
        tool("table_add_row")->click();
        tool("table_split_cell")->click();
    }
    EXPECT_EQ(document()->toHtml(), before);

    // Outside a table nothing is asked and nothing changes.
    place_cursor(1);
    for (const char *name : {"table_remove_row", "table_remove_col", "table_add_row",
                             "table_add_col", "table_merge_cells", "table_split_cell"})
        tool(name)->click();
    EXPECT_EQ(document()->toHtml(), before);

    editor->set_textarea_editable(false);
    cursor_in_cell(0, 0);
    // The tools are disabled then; the commands refuse on their own too.
    ModalScript none;
    // A click on a disabled button does nothing, so the slots are called directly through member
    // pointers. The cursor is in a cell, which leaves the read-only state as the reason for
    // nothing to change.
    for (auto command : {&Editor::on_createtable_clicked, &Editor::on_table_remove_row_clicked,
                         &Editor::on_table_remove_col_clicked, &Editor::on_table_add_row_clicked,
                         &Editor::on_table_add_col_clicked, &Editor::on_table_merge_cells_clicked,
                         &Editor::on_table_split_cell_clicked})
        (editor.get()->*command)();
    EXPECT_EQ(document()->toHtml(), before);
}

TEST_F(EditorTables, RemoveRowOfCellSpanningRowsRemovesItsTopRow) {
    QTextTable *table = insert_table(3, 2);
    // The merged cell covers rows 0 and 1 of column 0. The cursor is asked for row 1 but lands in
    // the cell that starts at row 0, so row 0 is the one removed and "1.1" moves up to the top.
    table->mergeCells(0, 0, 2, 1);
    cursor_in_cell(1, 0);
    tool("table_remove_row")->click();
    ASSERT_EQ(table->rows(), 2);
    EXPECT_EQ(cell_text(table, 0, 1), "1.1");
    EXPECT_EQ(cell_text(table, 1, 1), "2.1");

    // Removing column 1 leaves the former column 0, whose last row still reads "2.0".
    cursor_in_cell(0, 1);
    tool("table_remove_col")->click();
    ASSERT_EQ(table->columns(), 1);
    EXPECT_EQ(cell_text(table, 1, 0), "2.0");
}

TEST_F(EditorTables, AddRowsAtTheLastRowAppendsAndColumnsFollowTheCell) {
    QTextTable *table = insert_table(2, 2);
    ModalScript script;
    // The first answer is for the rows and the second for the column, matching the order of the
    // clicks.
    script.then(count_answer(2)).then(count_answer(1));
    cursor_in_cell(1, 1);
    tool("table_add_row")->click();
    // Two rows are added below the cursor's row 1, which is the last: 2 + 2 = 4, with "1.1"
    // staying in place and rows 2 and 3 empty.
    ASSERT_EQ(table->rows(), 4);
    EXPECT_EQ(cell_text(table, 1, 1), "1.1");
    EXPECT_EQ(cell_text(table, 3, 1), "");

    cursor_in_cell(0, 0);
    tool("table_add_col")->click();
    ASSERT_EQ(table->columns(), 3);
    // The new column goes in right after the cursor's column 0, pushing "0.1" from column 1 to
    // column 2.
    EXPECT_EQ(cell_text(table, 0, 1), "");
    EXPECT_EQ(cell_text(table, 0, 2), "0.1");
    EXPECT_EQ(script.seen, QStringList({"Append rows to table", "Append columns to table"}));
}

TEST_F(EditorTables, MergeSelectedCells) {
    QTextTable *table = insert_table(2, 2);
    // A selection that crosses a cell boundary takes in whole cells, so the two start positions
    // are enough to select both cells of the top row.
    select(table->cellAt(0, 0).firstCursorPosition().position(),
           table->cellAt(0, 1).firstCursorPosition().position());
    tool("table_merge_cells")->click();
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_TRUE(rectangular(table));
}

TEST_F(EditorTables, SplitIntoTwoByThreeKeepsTableRectangularAndUndoesInOneStep) {
    insert_table(2, 2);
    // Taken after the table is inserted, so that the single undo below must bring back the table
    // and not remove it.
    const QString before = document()->toHtml();
    ModalScript script;
    script.then(split_answer(2, 3));
    cursor_in_cell(0, 0);
    tool("table_split_cell")->click();

    QTextTable *table = only_table();
    ASSERT_NE(table, nullptr);
    // Two parts side by side add one column and three parts on top of each other add two rows: 2 +
    // 1 = 3 columns and 2 + 2 = 4 rows.
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 4);
    EXPECT_TRUE(rectangular(table));
    // Six parts of the split cell and the three others, widened or lengthened around it.
    EXPECT_EQ(distinct_cells(table), 9);
    // The text stays in the first part. The neighbour "0.1" moves to column 2 and stretches over
    // the three new rows, while "1.0" moves down to row 3 and stretches over the two new columns.
    EXPECT_EQ(cell_text(table, 0, 0), "0.0");
    EXPECT_EQ(cell_text(table, 0, 2), "0.1");
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 3);
    EXPECT_EQ(table->cellAt(3, 0).columnSpan(), 2);
    EXPECT_EQ(cell_text(table, 3, 0), "1.0");

    text_area()->undo();
    EXPECT_EQ(document()->toHtml(), before);
}

TEST_F(EditorTables, SplitWideCellWithoutTickingKeepsTheStructure) {
    QTextTable *table = insert_table(2, 3);
    // The merged cell fills the top row, so the dialog offers a checkbox for undoing the column
    // span in place of a number of parts.
    table->mergeCells(0, 0, 1, 3);
    ModalScript script;
    script.then([](QWidget *window) {
        auto *check = window->findChild<QCheckBox *>("checkboxFixHSplit");
        ASSERT_NE(check, nullptr);
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(window->findChild<QSpinBox *>("numSplitH"), nullptr);
        click_dialog_button(window, QDialogButtonBox::Ok);
    });
    cursor_in_cell(0, 0);
    tool("table_split_cell")->click();
    table = only_table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 3);
    // The wide cell and the three below it.
    EXPECT_EQ(distinct_cells(table), 4);
}

TEST_F(EditorTables, SplitTickedMergedCellGivesSingleCells) {
    QTextTable *table = insert_table(3, 3);
    table->mergeCells(0, 0, 2, 2);
    ModalScript script;
    script.then([](QWidget *window) {
        // Each checkbox breaks up one direction of the span; with both ticked the 2 x 2 cell falls
        // back into four cells of one position each.
        window->findChild<QCheckBox *>("checkboxFixHSplit")->setChecked(true);
        window->findChild<QCheckBox *>("checkboxFixVSplit")->setChecked(true);
        click_dialog_button(window, QDialogButtonBox::Ok);
    });
    cursor_in_cell(1, 1);
    tool("table_split_cell")->click();
    table = only_table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 3);
    // Merging had left 9 - 3 = 6 cells; the split brings back the full nine on the same 3 x 3
    // grid.
    EXPECT_EQ(distinct_cells(table), 9);
    // The merge gathered the four texts into the cell; the split leaves them in its first part.
    EXPECT_TRUE(cell_text(table, 0, 0).startsWith("0.0")) << qPrintable(cell_text(table, 0, 0));
    EXPECT_EQ(cell_text(table, 1, 1), "");
    EXPECT_EQ(cell_text(table, 2, 2), "2.2");
    EXPECT_TRUE(rectangular(table));
}

TEST_F(EditorTables, SplitRefusesSeveralCellsAndUnreadableTables) {
    QTextTable *table = insert_table(2, 2);
    const QString before = document()->toHtml();
    ModalScript script;
    // Two message boxes are expected, one for each refused split below.
    script.then([](QWidget *window) { click_box_button(window, "OK"); }).then([](QWidget *window) {
        click_box_button(window, "OK");
    });
    // Spans both cells of column 0, which a split does not accept.
    select(table->cellAt(0, 0).firstCursorPosition().position(),
           table->cellAt(1, 0).firstCursorPosition().position());
    tool("table_split_cell")->click();
    EXPECT_EQ(document()->toHtml(), before);

    // A control character is written into the exported markup as it is, which no XML reader
    // accepts.
    table->cellAt(1, 1).firstCursorPosition().insertText(QString(QChar(0x01)));
    // The inserted character has changed the document, so the second refusal needs its own state
    // to compare with.
    const QString unreadable = document()->toHtml();
    cursor_in_cell(0, 0);
    tool("table_split_cell")->click();
    EXPECT_EQ(document()->toHtml(), unreadable);
    ASSERT_EQ(script.seen.size(), 2);
    EXPECT_EQ(script.seen[0], "Split cell: Select a single cell.");
    // Compares the beginning alone, as the detail after the parenthesis is not pinned down here.
    EXPECT_TRUE(script.seen[1].startsWith(
        "Split cell: Detect bad table structure: the table text cannot be read ("))
        << qPrintable(script.seen[1]);
}

} // namespace

namespace {

// The blocks of every cell, by their text, so that an empty paragraph the document's HTML export
// would leave out is seen too.
QString cell_blocks(QTextTable *table) {
    // Lists the cells in row order with each block in braces. A cell at 1,0 with an empty
    // paragraph before "c" gives "[1,0:{}{c}]".
    QString text;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Skips positions that a spanning cell covers from elsewhere, so each cell is written
            // once, at its start.
            if (cell.row() != r || cell.column() != c)
                continue;
            text += QString("[%1,%2:").arg(r).arg(c);
            // The iterator also stops at frames nested in the cell, such as an inner table. These
            // have no valid block and are written as "#".
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
                text += it.currentBlock().isValid() ? "{" + it.currentBlock().text() + "}" : "#";
            text += "]";
        }
    return text;
}

// A split into 1 x 1 changes nothing, so the document is left as it was: the header row, an
// empty paragraph at the start of a cell and the undo history included.
TEST_F(EditorTables, SplitByOneLeavesTheDocumentAlone) {
    // The first document has a header row, a cell spanning rows and a list; the second has a cell
    // spanning columns and text around the table. In both, the cell at 1,0 is a single one.
    for (const char *html :
         {"<html><body><table border=\"1\" cellspacing=\"-1\" width=\"50%\"><thead><tr>"
          "<th>h</th><th>i</th></tr></thead><tr><td>a</td><td rowspan=\"2\"><b>b</b></td></tr>"
          "<tr><td><ul><li>l</li><li>m</li></ul></td></tr></table></body></html>",
          "<html><body><p>x</p><table border=\"1\"><tr><td colspan=\"2\">a</td></tr><tr>"
          "<td>c</td><td>d</td></tr></table><p>y</p></body></html>"}) {
        SCOPED_TRACE(html);
        // Replaces the whole content, so each round has one table again, as only_table() expects.
        text_area()->setHtml(html);
        // An empty first paragraph, as typing Enter at the start of the cell leaves it.
        only_table()->cellAt(1, 0).firstCursorPosition().insertBlock();
        const QString before = document()->toHtml();
        const QString blocks = cell_blocks(only_table());
        // Counted after the paragraph is inserted, so that edit is part of the expected history
        // and any step added by the split would show.
        const int undoSteps = document()->availableUndoSteps();
        ModalScript script;
        script.then(split_answer(1, 1));
        cursor_in_cell(1, 0);
        tool("table_split_cell")->click();
        EXPECT_EQ(script.seen.size(), 1);
        EXPECT_EQ(document()->toHtml(), before);
        EXPECT_EQ(cell_blocks(only_table()), blocks);
        EXPECT_EQ(document()->availableUndoSteps(), undoSteps);
    }
}

// A table holding lists, as the document writes them, splits; the header row stays the header
// and the lists stay in their cells.
TEST_F(EditorTables, SplitTableWithListsAndHeader) {
    text_area()->setHtml(
        "<html><body><table border=\"1\"><thead><tr><th>h</th><th>i</th></tr></thead><tr>"
        "<td><ul><li>l</li><li>m</li></ul></td><td><ol><li>n</li></ol></td></tr></table>"
        "</body></html>");
    // Empty paragraphs between others, as Enter leaves them.
    QTextCursor typing = only_table()->cellAt(0, 1).lastCursorPosition();
    // Builds the paragraphs "i", an empty one and "j" in the second header cell, which the split
    // must keep although it is not the cell being split.
    typing.insertBlock();
    typing.insertBlock();
    typing.insertText("j");
    {
        ModalScript script;
        script.then(split_answer(2, 2));
        cursor_in_cell(0, 0);
        tool("table_split_cell")->click();
        EXPECT_EQ(script.seen, QStringList({"Split cell"}));
    }

    QTextTable *table = only_table();
    ASSERT_NE(table, nullptr);
    // The table starts with two columns and two rows, and a split into 2 x 2 adds one of each.
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_TRUE(rectangular(table));
    // The split header cell's parts are header rows too.
    EXPECT_EQ(table->format().headerRowCount(), 2);
    EXPECT_EQ(cell_text(table, 0, 0), "h");
    EXPECT_EQ(cell_text(table, 0, 2), QString("i\u2029\u2029j"));
    // The unsplit header cell grows to cover both header rows, and the row with the lists moves
    // down to row 2.
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
    const QTextTableCell listCell = table->cellAt(2, 0);
    EXPECT_EQ(listCell.columnSpan(), 2);
    QTextCursor inList = listCell.firstCursorPosition();
    ASSERT_NE(inList.currentList(), nullptr);
    // Both items must still belong to one list, not to two lists of one item each.
    EXPECT_EQ(inList.currentList()->count(), 2);
    ASSERT_NE(table->cellAt(2, 2).firstCursorPosition().currentList(), nullptr);

    // Splits the result once more, now in the cell with the numbered list, to show that a table
    // produced by a split can itself be split. Two parts side by side add a column, 3 + 1 = 4, and
    // leave the two header rows as they were.
    ModalScript again;
    again.then(split_answer(2, 1));
    cursor_in_cell(2, 2);
    tool("table_split_cell")->click();
    EXPECT_EQ(again.seen, QStringList({"Split cell"}));
    EXPECT_EQ(only_table()->columns(), 4);
    EXPECT_EQ(only_table()->format().headerRowCount(), 2);
}

} // namespace
