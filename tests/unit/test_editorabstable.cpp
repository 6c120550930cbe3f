/*
 * Checks how EditorAbsTable reads a table's markup into a grid of cells, refuses bad structures,
 * splits cells and writes the table back. Short tables are wrapped by exported() to look like a
 * selection taken from a rich-text document, then read with the column and row counts the test
 * gives. grid_is_sound() checks the structure and shape() condenses it into one string, so a test
 * can compare a whole layout after a read or a split. The real-HTML tests send tables through a
 * QTextDocument, the grid and a second document. Tests that replace Qt's message handler, which is
 * global to the process, put it back.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "editorabstable.h"

namespace {

// The document around a table as the rich-text document exports a selection holding it.
QString exported(const QString &table) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
           "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
           "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
           "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head><body>\n" +
           table + "</body></html>";
}

// toInt() gives 0 for a missing or non-numeric value, so these, "0" and negative spans all count
// as 1. The "0" does occur: split_merged_cell_by_horisontal() leaves colspan "0" on its parts.
int span_size(const EditorAbsTableCell &cell, const char *name) {
    const int span = cell.get_html_property(name).toInt();
    return span < 1 ? 1 : span;
}

// The grid invariants, checked from the outside: every position is filled, every spanning cell
// covers exactly the sub cells that refer to it, and only normal and super cells carry anything.
::testing::AssertionResult grid_is_sound(const EditorAbsTable &grid) {
    const int columns = grid.get_columns();
    const int rows = grid.get_rows();
    // Counts, by column and then row, how many cells claim a position. A normal cell adds one for
    // itself, a super cell one for each position of its rectangle, and a sub cell nothing.
    QVector<QVector<int>> owners(columns, QVector<int>(rows, 0));
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            const EditorAbsTableCell cell = grid.get_cell(x, y);
            const int type = cell.get_cell_type();
            if (type == EditorAbsTableCell::IS_NORMAL_CELL) {
                if (span_size(cell, "colspan") != 1 || span_size(cell, "rowspan") != 1)
                    return ::testing::AssertionFailure()
                           << "normal cell with a span at " << x << "," << y;
                ++owners[x][y];
            } else if (type == EditorAbsTableCell::IS_SUPER_CELL) {
                const int w = span_size(cell, "colspan");
                const int h = span_size(cell, "rowspan");
                // This has to come before the loops below, which index owners and the grid by the
                // span. A colspan of 2 in the last of 3 columns gives 2 + 2 > 3 and stops here.
                if (x + w > columns || y + h > rows)
                    return ::testing::AssertionFailure()
                           << "span beyond the grid at " << x << "," << y;
                for (int i = x; i < x + w; ++i)
                    for (int j = y; j < y + h; ++j) {
                        ++owners[i][j];
                        if (i == x && j == y)
                            continue;
                        const EditorAbsTableCell sub = grid.get_cell(i, j);
                        if (sub.get_cell_type() != EditorAbsTableCell::IS_SUB_CELL ||
                            sub.get_ref_super_cell_x() != x || sub.get_ref_super_cell_y() != y)
                            return ::testing::AssertionFailure()
                                   << "position " << i << "," << j << " is not a sub cell of " << x
                                   << "," << y;
                    }
            } else if (type == EditorAbsTableCell::IS_SUB_CELL) {
                if (!cell.get_html_property_map().isEmpty() || !cell.get_value().isEmpty())
                    return ::testing::AssertionFailure()
                           << "sub cell with content at " << x << "," << y;
            } else {
                return ::testing::AssertionFailure() << "null cell at " << x << "," << y;
            }
        }
    // A sub cell adds nothing for itself, so one that lies under no super cell shows up here with
    // 0 owners.
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            if (owners[x][y] != 1)
                return ::testing::AssertionFailure() << "position " << x << "," << y
                                                     << " belongs to " << owners[x][y] << " cells";
    return ::testing::AssertionSuccess();
}

// One letter per position, rows separated by "/": N normal, S super, U sub.
QString shape(const EditorAbsTable &grid) {
    QString text;
    for (int y = 0; y < grid.get_rows(); ++y) {
        if (y > 0)
            text += "/";
        // The cell type serves as an index into the letters, so the enum must count null, normal,
        // super, sub from 0; O marks a null position. A cell two rows high in column 0 beside two
        // plain cells gives "SN/UN".
        for (int x = 0; x < grid.get_columns(); ++x)
            text += QString("ONSU").at(grid.get_cell(x, y).get_cell_type());
    }
    return text;
}

// One table with the size the grid is told to expect. With an empty error the table must be read
// and have this shape; with an error set the shape is not looked at, so those cases leave it
// empty.
struct ReadCase {
    const char *name;
    int columns;
    int rows;
    QString table;
    // What the refusal names, or nothing when the table is read.
    QString error;
    const char *shape;
};

QString bad(const QString &cause) {
    return "Detect bad table structure: " + cause;
}

class GridReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GridReading, ReadsOrRefuses) {
    const ReadCase &c = GetParam();
    EditorAbsTable grid(c.columns, c.rows, exported(c.table));
    ASSERT_EQ(grid.is_valid(), c.error.isEmpty()) << qPrintable(grid.get_error());
    if (!c.error.isEmpty()) {
        EXPECT_EQ(grid.get_error().toStdString(), c.error.toStdString());
        // A refused grid must still answer calls: a split returns false and a colspan reads as -1.
        EXPECT_FALSE(grid.split_single_cell_by_horisontal(0, 0, 2));
        EXPECT_EQ(grid.get_cell_colspan(0, 0), -1);
        return;
    }
    EXPECT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), c.shape);
}

// How the rich-text document writes a list item: an empty style, then the real one.
const char *const qtListItem =
    "<li style=\"\" style=\" margin-top:12px; margin-bottom:0px;\">a</li>";

// The line and column in the two mismatch cases count in the text that exported() makes. For
// TruncatedMarkup the 26 characters up to "b" are followed by the closing body tag, which ends at
// column 33; for UnclosedInnerElement the closing td tag after "a" ends at column 24. In
// RowspanSkipsCoveredPosition "a" takes column 0 of both rows, so "c" moves to column 1 and the
// shape is "SN/UN".
INSTANTIATE_TEST_SUITE_P(
    Cases, GridReading,
    ::testing::Values(
        ReadCase{"RowspanSkipsCoveredPosition", 2, 2,
                 "<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
                 "", "SN/UN"},
        ReadCase{"NonNumericSpanIsOne", 2, 1,
                 "<table><tr><td colspan=\"x\">a</td><td rowspan=\"-4\">b</td></tr></table>", "",
                 "NN"},
        ReadCase{"NestedTableCountsOnce", 2, 1,
                 "<table><tr><td><table><tr><td>1</td><td>2</td><td>3</td></tr></table></td>"
                 "<td>b</td></tr></table>",
                 "", "NN"},
        ReadCase{"ListInCell", 2, 1,
                 QString("<table><tr><td><ul>") + qtListItem + qtListItem +
                     "</ul></td><td>b</td></tr></table>",
                 "", "NN"},
        ReadCase{"ListInNestedTableAndHeader", 1, 2,
                 QString("<table><thead><tr><td><ol>") + qtListItem +
                     "</ol></td></tr></thead><tr><td><table><tr><td><ul>" + qtListItem +
                     "</ul></td></tr></table></td></tr></table>",
                 "", "N/N"},
        // The last of the repeated spans counts, as the document's own reader takes it.
        ReadCase{"RepeatedSpanOnCell", 2, 2,
                 "<table><tr><td colspan=\"2\" rowspan=\"1\" colspan=\"1\" rowspan=\"2\">a</td>"
                 "<td>b</td></tr><tr><td>c</td></tr></table>",
                 "", "SN/UN"},
        ReadCase{"RepeatedAttributeQuotedEitherWay", 1, 2,
                 "<table><tr><td colspan = '2' rowspan=\"2\"\ncolspan='1'>a</td></tr><tr></tr>"
                 "</table>",
                 "", "S/U"},
        ReadCase{"TooManyCellsInRow", 2, 1,
                 "<table><tr><td>a</td><td>b</td><td>c</td></tr></table>",
                 bad("row 1 has more cells than the table has columns (2)"), ""},
        ReadCase{"TooManyRows", 1, 1, "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>",
                 bad("the table has more than 1 rows"), ""},
        ReadCase{"ColspanBeyondGrid", 2, 1,
                 "<table><tr><td>a</td><td colspan=\"2\">b</td></tr></table>",
                 bad("the cell in row 1, column 2 spans beyond the table"), ""},
        ReadCase{"RowspanBeyondGrid", 1, 2,
                 "<table><tr><td rowspan=\"3\">a</td></tr><tr></tr></table>",
                 bad("the cell in row 1, column 1 spans beyond the table"), ""},
        ReadCase{"HugeSpan", 1, 1, "<table><tr><td colspan=\"2147483647\">a</td></tr></table>",
                 bad("the cell in row 1, column 1 spans beyond the table"), ""},
        ReadCase{"OverlappingSpans", 2, 2,
                 "<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td colspan=\"2\">c</td>"
                 "</tr></table>",
                 bad("the cell in row 2, column 1 overlaps another cell in row 2, column 2"), ""},
        ReadCase{"PositionsLeftEmpty", 2, 2, "<table><tr><td>a</td><td>b</td></tr></table>",
                 bad("no cell covers row 2, column 1"), ""},
        ReadCase{"CellOutsideRow", 1, 1, "<table><td>a</td></table>",
                 bad("a cell stands outside a row"), ""},
        ReadCase{"RowOutsideTable", 1, 1, "<tr><td>a</td></tr>",
                 bad("a row stands outside the table"), ""},
        ReadCase{"TruncatedMarkup", 2, 1, "<table><tr><td>a</td><td>b",
                 bad("the table text cannot be read (Opening and ending tag mismatch., line 5, "
                     "column 33)"),
                 ""},
        ReadCase{"UnclosedInnerElement", 1, 1, "<table><tr><td><p>a</td></tr></table>",
                 bad("the table text cannot be read (Opening and ending tag mismatch., line 5, "
                     "column 24)"),
                 ""},
        ReadCase{"SelfClosingCell", 1, 1, "<table><tr><td/></tr></table>",
                 bad("the end of the cell in row 1, column 1 is not written as </td>"), ""},
        ReadCase{"NoTable", 1, 1, "<p>a</p>", bad("the text holds no table"), ""},
        ReadCase{"EmptyGrid", 0, 0, "<table></table>", "Detect bad table structure", ""}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(GridReading, CellContentKeptExactlyAndSpansTaken) {
    // The value must come back letter for letter, with the leading line break, the entities and
    // the repeated style attribute as they were. The character written as \U0001F600 takes two
    // QString units, so positions counted in whole characters would cut the text after it in the
    // wrong place.
    const QString inner =
        "\n<p style=\" margin-top:0px;\">a\u00a0b \u0436 \U0001F600 &lt;&amp;&gt;<br />x</p>"
        "<ul><li style=\"\" style=\"margin:1px\">i</li></ul>";
    const QString nested = "<table border=\"2\"><tr><td>in</td></tr></table>";
    EditorAbsTable grid(2, 2,
                        exported("<table><tr><td rowspan=\"2\" width=\"30\">" + inner +
                                 "</td><td>" + nested + "</td></tr><tr><td></td></tr></table>"));
    ASSERT_TRUE(grid.is_valid()) << qPrintable(grid.get_error());
    EXPECT_EQ(grid.get_cell(0, 0).get_value(), inner);
    EXPECT_EQ(grid.get_cell(0, 0).get_html_property("width"), "30");
    EXPECT_EQ(grid.get_cell(1, 0).get_value(), nested);
    EXPECT_EQ(grid.get_cell(1, 1).get_value(), "");
    EXPECT_EQ(grid.get_cell(0, 1).get_ref_super_cell_x(), 0);
    EXPECT_EQ(grid.get_cell(0, 1).get_ref_super_cell_y(), 0);
    EXPECT_EQ(grid.get_cell_rowspan(0, 0), 2);
    // Asked at a covered position, the call gives the span of the super cell. A super cell without
    // a colspan attribute reads as 0 and a normal cell as 1, so 0 is no sign of a refused grid;
    // that is -1.
    EXPECT_EQ(grid.get_cell_rowspan(0, 1), 2);
    EXPECT_EQ(grid.get_cell_colspan(0, 0), 0);
    EXPECT_EQ(grid.get_cell_colspan(1, 1), 1);
}

TEST(GridWriting, AttributesInNameOrderAndRoundTrip) {
    // The attributes here are out of name order; the grid writes them sorted, each followed by a
    // space, so the order in the source does not show in the result.
    const QString table = "<table width=\"100%\" border=\"1\" align=\"center\"><tr>"
                          "<td style=\"a:b\" colspan=\"2\">x</td></tr><tr><td>y</td>"
                          "<td width=\"5\" bgcolor=\"#fff\">z</td></tr></table>";
    EditorAbsTable grid(2, 2, exported(table));
    ASSERT_TRUE(grid.is_valid()) << qPrintable(grid.get_error());
    const QString written = grid.get_table();
    EXPECT_EQ(written, "<table align=\"center\" border=\"1\" width=\"100%\" ><tr>"
                       "<td colspan=\"2\" style=\"a:b\" >x</td></tr><tr><td >y</td>"
                       "<td bgcolor=\"#fff\" width=\"5\" >z</td></tr></table>");

    EditorAbsTable again(2, 2, exported(written));
    ASSERT_TRUE(again.is_valid()) << qPrintable(again.get_error());
    EXPECT_EQ(again.get_table(), written);
}

TEST(GridWriting, AttributeValuesCannotBreakTheMarkup) {
    EditorAbsTable grid(
        1, 1,
        exported("<table><tr><td style=\"font-family:&quot;A&amp;B&quot;\">x</td></tr></table>"));
    ASSERT_TRUE(grid.is_valid());
    // Reading decodes the entities and writing has to encode them again: a bare quote around the
    // font name would end the style attribute early, and the rest would be taken for further
    // markup.
    EXPECT_EQ(grid.get_cell(0, 0).get_html_property("style"), "font-family:\"A&B\"");
    const QString written = grid.get_table();
    EXPECT_TRUE(written.contains("style=\"font-family:&quot;A&amp;B&quot;\""))
        << qPrintable(written);
    EditorAbsTable again(1, 1, exported(written));
    ASSERT_TRUE(again.is_valid());
    EXPECT_EQ(again.get_cell(0, 0).get_html_property("style"), "font-family:\"A&B\"");
}

// Cells "a" and "b" over "c" and "d". get_cell() takes the column first, so "b" is (1,0) and "c"
// is (0,1).
QString plain_2x2() {
    return exported("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
}

TEST(GridSplit, SingleCellSideBySideIntoThree) {
    EditorAbsTable grid(2, 2, plain_2x2());
    ASSERT_TRUE(grid.split_single_cell_by_horisontal(0, 0, 3)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
    // The split adds two columns. "b" and "d" move from column 1 to 3, and "c", below the split
    // cell, is widened to colspan 3 so that its row still fills four columns.
    EXPECT_EQ(shape(grid), "NNNN/SUUN");
    EXPECT_EQ(grid.get_cell(0, 0).get_value(), "a");
    EXPECT_EQ(grid.get_cell(1, 0).get_value(), "");
    EXPECT_EQ(grid.get_cell(2, 0).get_value(), "");
    EXPECT_EQ(grid.get_cell(3, 0).get_value(), "b");
    EXPECT_EQ(grid.get_cell(0, 1).get_html_property("colspan"), "3");
    EXPECT_EQ(grid.get_cell(0, 1).get_value(), "c");
    EXPECT_EQ(grid.get_cell(3, 1).get_value(), "d");
    EXPECT_EQ(grid.get_table(), "<table ><tr><td >a</td><td ></td><td ></td><td >b</td></tr>"
                                "<tr><td colspan=\"3\" >c</td><td >d</td></tr></table>");
}

TEST(GridSplit, RowspanCellSideBySide) {
    EditorAbsTable grid(
        2, 2,
        exported("<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>"));
    ASSERT_TRUE(grid.split_single_cell_by_horisontal(0, 0, 2)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
    // Both halves keep the height of 2, so each has its own super cell on top and below it a sub
    // cell that refers to the one in the same column.
    EXPECT_EQ(shape(grid), "SSN/UUN");
    EXPECT_EQ(grid.get_cell(1, 0).get_html_property("rowspan"), "2");
    EXPECT_EQ(grid.get_cell(1, 1).get_ref_super_cell_x(), 1);
    EXPECT_EQ(grid.get_cell(0, 1).get_ref_super_cell_x(), 0);
}

TEST(GridSplit, MergedCellHorizontallyThenVertically) {
    EditorAbsTable grid(
        4, 2,
        exported("<table><tr><td colspan=\"3\" rowspan=\"2\">m</td><td>b</td></tr><tr><td>c</td>"
                 "</tr></table>"));
    ASSERT_TRUE(grid.is_valid()) << qPrintable(grid.get_error());
    // The merged cell is 3 by 2. This split takes the width apart and leaves three parts of
    // rowspan 2; their colspan is set to "0" instead of being removed.
    ASSERT_TRUE(grid.split_merged_cell_by_horisontal(0, 0)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), "SSSN/UUUN");
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(grid.get_cell(x, 0).get_html_property("colspan"), "0");
        EXPECT_EQ(grid.get_cell(x, 0).get_html_property("rowspan"), "2");
    }
    // The arguments are the first column, the last column and the row: all three parts are split
    // at once, which leaves 4 by 2 normal cells. The text "m" stays in the top left one.
    ASSERT_TRUE(grid.split_merged_cell_by_vertical(0, 2, 0)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), "NNNN/NNNN");
    EXPECT_EQ(grid.get_cell(0, 0).get_value(), "m");
    EXPECT_EQ(grid.get_cell(3, 1).get_value(), "c");
}

TEST(GridSplit, SingleCellsIntoRowsWidenTheRest) {
    EditorAbsTable grid(
        3, 2,
        exported("<table><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td>"
                 "<td>e</td></tr></table>"));
    // The wide cell is split into rows as a whole: its new part keeps the width.
    ASSERT_TRUE(grid.split_single_cell_by_vertical(0, 0, 0, 3)) << qPrintable(grid.get_error());
    // Three parts need two new rows. "b", beside the split cell, grows to rowspan 3, and the row
    // of "c" moves from 1 to 3.
    ASSERT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), "SUS/SUU/SUU/NNN");
    EXPECT_EQ(grid.get_cell(0, 1).get_html_property("colspan"), "2");
    EXPECT_EQ(grid.get_cell(2, 0).get_html_property("rowspan"), "3");
    EXPECT_EQ(grid.get_cell(0, 3).get_value(), "c");
}

TEST(GridSplit, RefusedSplitsReportTheirReason) {
    EditorAbsTable grid(2, 2, plain_2x2());
    // A normal cell cannot be split as a merged one. The refusal makes the whole grid invalid, not
    // just this call fail, so the wide and outside cases start from new grids.
    EXPECT_FALSE(grid.split_merged_cell_by_horisontal(1, 1));
    EXPECT_EQ(grid.get_error(), "Cell (1,1) can not split by horisontal, this is not supercell "
                                "with colspan>2");
    EXPECT_FALSE(grid.is_valid());

    EditorAbsTable wide(2, 1, exported("<table><tr><td colspan=\"2\">a</td></tr></table>"));
    EXPECT_FALSE(wide.split_single_cell_by_horisontal(0, 0, 2));
    EXPECT_EQ(wide.get_error(), "Cell (0,0) can not split by horisontal to 2 parts. Method "
                                "split_single_cell_by_horisontal().");

    EditorAbsTable outside(2, 2, plain_2x2());
    EXPECT_FALSE(outside.split_single_cell_by_vertical(0, 5, 0, 2));
    EXPECT_FALSE(outside.split_merged_cell_by_vertical(0, 0, 0));
}

// The rows the document writes in <thead> repeat on every printed page; a split keeps them
// there, and the parts of a header cell split into rows stay in the header.
TEST(GridHeader, HeaderRowsKeptThroughSplits) {
    const QString table = "<table><thead><tr><td>h1</td><td>h2</td></tr></thead><tr><td>a</td>"
                          "<td>b</td></tr></table>";
    EditorAbsTable plain(2, 2, exported(table));
    ASSERT_TRUE(plain.is_valid()) << qPrintable(plain.get_error());
    EXPECT_EQ(plain.get_header_rows(), 1);
    EXPECT_EQ(plain.get_table(), "<table ><thead><tr><td >h1</td><td >h2</td></tr></thead><tr>"
                                 "<td >a</td><td >b</td></tr></table>");

    EditorAbsTable header(2, 2, exported(table));
    // Splitting "h1" into 3 adds two rows inside the header, which grows from 1 to 3 rows; "h2"
    // gets rowspan 3, and the header is closed only after its last row.
    ASSERT_TRUE(header.split_single_cell_by_vertical(0, 0, 0, 3));
    EXPECT_EQ(header.get_header_rows(), 3);
    EXPECT_TRUE(header.get_table().startsWith(
        "<table ><thead><tr><td >h1</td><td rowspan=\"3\" >h2</td></tr><tr><td ></td></tr><tr>"
        "<td ></td></tr></thead><tr><td >a</td>"))
        << qPrintable(header.get_table());

    EditorAbsTable body(2, 2, exported(table));
    ASSERT_TRUE(body.split_single_cell_by_vertical(1, 1, 1, 2));
    ASSERT_TRUE(body.split_single_cell_by_horisontal(0, 0, 2));
    EXPECT_EQ(body.get_header_rows(), 1);
    EXPECT_EQ(body.get_table().count("<thead>"), 1);

    // A header that does not start the table is not one the document writes; its rows are read
    // as plain rows.
    EditorAbsTable late(1, 2,
                        exported("<table><tr><td>a</td></tr><thead><tr><td>h</td></tr></thead>"
                                 "</table>"));
    ASSERT_TRUE(late.is_valid());
    EXPECT_EQ(late.get_header_rows(), 0);
}

// The handler is a plain function and gets no pointer to its user's data, so the list to fill is
// handed over through this global. Null means that nothing is kept.
QStringList *debugLines = nullptr;

void keep_debug_line(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtDebugMsg && debugLines != nullptr)
        debugLines->append(message);
}

// The grid's trace goes to the debug stream, which prints only when asked to, never straight to
// the standard output.
TEST(GridDebugOutput, GridPrintedThroughTheDebugStream) {
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    // Text still waiting in the buffer must go to the real output now; flushed later it would land
    // in the file and fail the test.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    ASSERT_GE(dup2(captured.handle(), STDOUT_FILENO), 0);

    QStringList lines;
    debugLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(keep_debug_line);
    {
        EditorAbsTable grid(2, 2, plain_2x2());
        grid.split_single_cell_by_horisontal(0, 0, 2);
        EditorAbsTableCell("c").print_cell();
    }
    qInstallMessageHandler(previous);
    debugLines = nullptr;
    // Flushed before the descriptor goes back, so that anything the grid printed reaches the file;
    // otherwise it would escape the size check below.
    std::fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);

    EXPECT_EQ(QFile(captured.fileName()).size(), 0);
    // An entry is the type letter, colspan and rowspan, the position of the super cell, and the
    // value, filled up with dots to five places here. After the split of "a" the second row holds
    // "c" with colspan 2, its sub cell pointing to (0,1), and "d".
    EXPECT_TRUE(lines.contains("S[2,](0,0)c.... U[,](0,1)..... N[,](0,0)d.... "))
        << qPrintable(lines.join("\n"));
    EXPECT_TRUE(lines.contains("O[,](0,0)c...."));
}

// Goes depth first and adds a table before looking inside it, so an outer table stands before its
// nested ones and the first entry is never an inner table.
void collect_tables(QTextFrame *frame, QList<QTextTable *> &tables) {
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables.append(table);
        collect_tables(child, tables);
    }
}

// Every table of an HTML text, as the document holds it after a paste, goes through the grid
// as a split takes it: read, written back and read by the document again, with its size and
// text kept. Tables met before (in `seen`) are not tried again.
void check_real_tables(const QString &html, const QString &where, QSet<QString> &seen, int &tried) {
    QTextDocument document;
    document.setHtml(html);
    QList<QTextTable *> tables;
    collect_tables(document.rootFrame(), tables);
    for (QTextTable *table : tables) {
        // The selection runs from one position before the first cell to one after the last, so it
        // takes in the table as a whole and not just a range inside it.
        QTextCursor whole(&document);
        whole.setPosition(table->firstCursorPosition().position() - 1);
        whole.setPosition(table->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);
        const QTextDocumentFragment selection = whole.selection();
        const QString exported = selection.toHtml();
        // Compared as exported, not as pasted: different sources can lead to the same export, and
        // trying that again would prove nothing new.
        if (seen.contains(exported))
            continue;
        seen.insert(exported);
        ++tried;

        EditorAbsTable grid(table->columns(), table->rows(), exported);
        ASSERT_TRUE(grid.is_valid()) << qPrintable(where) << ": " << qPrintable(grid.get_error());
        EXPECT_EQ(grid.get_header_rows(), table->format().headerRowCount()) << qPrintable(where);

        QTextDocument rewritten;
        QTextCursor(&rewritten).insertHtml(grid.get_table());
        QList<QTextTable *> again;
        collect_tables(rewritten.rootFrame(), again);
        ASSERT_FALSE(again.isEmpty()) << qPrintable(where);
        EXPECT_EQ(again[0]->rows(), table->rows()) << qPrintable(where);
        EXPECT_EQ(again[0]->columns(), table->columns()) << qPrintable(where);
        EXPECT_EQ(again[0]->format().headerRowCount(), table->format().headerRowCount())
            << qPrintable(where);
        // Runs of white space are evened out, so paragraph breaks around the table may differ
        // while the words and their order may not.
        EXPECT_EQ(rewritten.toPlainText().simplified(), selection.toPlainText().simplified())
            << qPrintable(where);
    }
}

// Real HTML taken from a package's documentation: a cell holding a list, which the document
// writes with a repeated attribute on every first item.
TEST(GridRealHtml, TableWithListFromDocumentation) {
    const QString html =
        "<html><body><table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\"><tr>"
        "<td colspan=\"1\" bgcolor=\"#eecfa1\" align=\"center\"><center><b>API Indexes</b>"
        "</center></td></tr><tr><td bgcolor=\"#fffacd\"><ul><li><a href=\"APIchunk0.html\">"
        "Alphabetic</a></li><li><a href=\"APIconstructors.html\">Constructors</a></li><li>"
        "<a href=\"APIfunctions.html\">Functions/Types</a></li><li><a href=\"APIfiles.html\">"
        "Modules</a></li><li><a href=\"APIsymbols.html\">Symbols</a></li></ul></td></tr></table>"
        "<table border=\"1\"><thead><tr><th>Option</th><th>Meaning</th></tr></thead><tr>"
        "<td><code>-o</code></td><td><ol><li>first</li><li>second</li></ol><p></p></td></tr>"
        "</table></body></html>";
    QSet<QString> seen;
    int tried = 0;
    check_real_tables(html, "fixture", seen, tried);
    EXPECT_EQ(tried, 2);
}

// Every table of the HTML documentation installed on this machine; skipped where there is none.
void drop_message(QtMsgType, const QMessageLogContext &, const QString &) {}

// The outermost tables of an HTML page, each as a user would copy it out of the page.
QStringList outer_tables(const QString &page) {
    // The white space or ">" after the name keeps longer tag names from matching; the capture is
    // "/" for a closing tag and empty for an opening one.
    static const QRegularExpression tag("<(/?)table[\\s>]",
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    // Counts the tables still open. For an outer table holding one inner table it goes 1, 2, 1, 0,
    // and the text is cut once, at 0, from the outer start. A closing tag at depth 0 is ignored,
    // and a table that is never closed yields nothing.
    int depth = 0;
    qsizetype start = 0;
    for (auto it = tag.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).isEmpty()) {
            if (depth++ == 0)
                start = match.capturedStart();
        } else if (depth > 0 && --depth == 0) {
            tables.append(page.mid(start, match.capturedEnd() - start));
        }
    }
    return tables;
}

// Every table of the HTML documentation installed on this machine; skipped where there is none.
TEST(GridRealHtml, InstalledDocumentationTables) {
    // The trace of thousands of tables, each with its whole text, would only bury a failure.
    const QtMessageHandler previous = qInstallMessageHandler(drop_message);
    // The handler is put back by a destructor, because the test can leave early, by the return
    // after a failure or by GTEST_SKIP().
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    QSet<QString> pasted;
    QSet<QString> seen;
    int tried = 0;
    QDirIterator files("/usr/share/doc", {"*.html", "*.htm"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The pages of a manual share their navigation tables: each is pasted once.
        for (const QString &table : outer_tables(QString::fromUtf8(file.readAll()))) {
            if (pasted.contains(table))
                continue;
            pasted.insert(table);
            check_real_tables("<html><body>" + table + "</body></html>", path, seen, tried);
            // A failed assertion inside check_real_tables() ends only that call; without this
            // check the loop would go on through the remaining pages.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "no HTML documentation with tables under /usr/share/doc";
    std::cerr << "tables tried: " << tried << "\n";
}

TEST(GridCell, SizeFlagOnlyOnSuperCells) {
    EditorAbsTableCell cell("v");
    EXPECT_EQ(cell.get_value(), "v");
    cell.set_cell_type(EditorAbsTableCell::IS_NORMAL_CELL);
    // Setting the flag on a normal cell has no effect; the type has to be super first.
    cell.set_supercell_size_is_modify(true);
    EXPECT_FALSE(cell.get_supercell_size_is_modify());
    cell.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
    cell.set_supercell_size_is_modify(true);
    EXPECT_TRUE(cell.get_supercell_size_is_modify());
    cell.set_html_property("colspan", "2");
    cell.set_ref_super_cell_xy(3, 4);
    EXPECT_EQ(cell.cell_print_text(), "S[2,](3,4)v....");
    // clear() resets the type and the reference as well as the properties. A property that is not
    // set reads as an empty string.
    cell.clear();
    EXPECT_EQ(cell.get_cell_type(), EditorAbsTableCell::IS_NULL_CELL);
    EXPECT_TRUE(cell.get_html_property_map().isEmpty());
    EXPECT_EQ(cell.get_html_property("colspan"), "");
    EXPECT_EQ(cell.get_ref_super_cell_x(), 0);
}

} // namespace
