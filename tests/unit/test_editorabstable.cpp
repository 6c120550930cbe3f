#include <QString>

#include <gtest/gtest.h>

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

int span_size(const EditorAbsTableCell &cell, const char *name) {
    const int span = cell.get_html_property(name).toInt();
    return span < 1 ? 1 : span;
}

// The grid invariants, checked from the outside: every position is filled, every spanning cell
// covers exactly the sub cells that refer to it, and only normal and super cells carry anything.
::testing::AssertionResult grid_is_sound(const EditorAbsTable &grid) {
    const int columns = grid.get_columns();
    const int rows = grid.get_rows();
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
        for (int x = 0; x < grid.get_columns(); ++x)
            text += QString("ONSU").at(grid.get_cell(x, y).get_cell_type());
    }
    return text;
}

struct ReadCase {
    const char *name;
    int columns;
    int rows;
    QString table;
    bool valid;
    const char *shape;
};

class GridReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GridReading, ReadsOrRefuses) {
    const ReadCase &c = GetParam();
    EditorAbsTable grid(c.columns, c.rows, exported(c.table));
    ASSERT_EQ(grid.is_valid(), c.valid) << qPrintable(grid.get_error());
    if (!c.valid) {
        EXPECT_EQ(grid.get_error(), "Detect bad table structure");
        EXPECT_FALSE(grid.split_single_cell_by_horisontal(0, 0, 2));
        EXPECT_EQ(grid.get_cell_colspan(0, 0), -1);
        return;
    }
    EXPECT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), c.shape);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridReading,
    ::testing::Values(
        ReadCase{"RowspanSkipsCoveredPosition", 2, 2,
                 "<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
                 true, "SN/UN"},
        ReadCase{"NonNumericSpanIsOne", 2, 1,
                 "<table><tr><td colspan=\"x\">a</td><td rowspan=\"-4\">b</td></tr></table>", true,
                 "NN"},
        ReadCase{"NestedTableCountsOnce", 2, 1,
                 "<table><tr><td><table><tr><td>1</td><td>2</td><td>3</td></tr></table></td>"
                 "<td>b</td></tr></table>",
                 true, "NN"},
        ReadCase{"TooManyCellsInRow", 2, 1,
                 "<table><tr><td>a</td><td>b</td><td>c</td></tr></table>", false, ""},
        ReadCase{"TooManyRows", 1, 1, "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>",
                 false, ""},
        ReadCase{"ColspanBeyondGrid", 2, 1,
                 "<table><tr><td>a</td><td colspan=\"2\">b</td></tr></table>", false, ""},
        ReadCase{"RowspanBeyondGrid", 1, 2,
                 "<table><tr><td rowspan=\"3\">a</td></tr><tr></tr></table>", false, ""},
        ReadCase{"HugeSpan", 1, 1, "<table><tr><td colspan=\"2147483647\">a</td></tr></table>",
                 false, ""},
        ReadCase{"OverlappingSpans", 2, 2,
                 "<table><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td colspan=\"2\">c</td>"
                 "</tr></table>",
                 false, ""},
        ReadCase{"PositionsLeftEmpty", 2, 2, "<table><tr><td>a</td><td>b</td></tr></table>", false,
                 ""},
        ReadCase{"CellOutsideRow", 1, 1, "<table><td>a</td></table>", false, ""},
        ReadCase{"TruncatedMarkup", 2, 1, "<table><tr><td>a</td><td>b", false, ""},
        ReadCase{"UnclosedInnerElement", 1, 1, "<table><tr><td><p>a</td></tr></table>", false, ""},
        ReadCase{"SelfClosingCell", 1, 1, "<table><tr><td/></tr></table>", false, ""},
        ReadCase{"NoTable", 1, 1, "<p>a</p>", false, ""},
        ReadCase{"EmptyGrid", 0, 0, "<table></table>", false, ""}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(GridReading, CellContentKeptExactlyAndSpansTaken) {
    const QString inner =
        "\n<p style=\" margin-top:0px;\">a\u00a0b \u0436 \U0001F600 &lt;&amp;&gt;<br />x</p>";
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
    EXPECT_EQ(grid.get_cell_rowspan(0, 1), 2);
    EXPECT_EQ(grid.get_cell_colspan(0, 0), 0);
    EXPECT_EQ(grid.get_cell_colspan(1, 1), 1);
}

TEST(GridWriting, AttributesInNameOrderAndRoundTrip) {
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
    EXPECT_EQ(grid.get_cell(0, 0).get_html_property("style"), "font-family:\"A&B\"");
    const QString written = grid.get_table();
    EXPECT_TRUE(written.contains("style=\"font-family:&quot;A&amp;B&quot;\""))
        << qPrintable(written);
    EditorAbsTable again(1, 1, exported(written));
    ASSERT_TRUE(again.is_valid());
    EXPECT_EQ(again.get_cell(0, 0).get_html_property("style"), "font-family:\"A&B\"");
}

QString plain_2x2() {
    return exported("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
}

TEST(GridSplit, SingleCellSideBySideIntoThree) {
    EditorAbsTable grid(2, 2, plain_2x2());
    ASSERT_TRUE(grid.split_single_cell_by_horisontal(0, 0, 3)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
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
    ASSERT_TRUE(grid.split_merged_cell_by_horisontal(0, 0)) << qPrintable(grid.get_error());
    ASSERT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), "SSSN/UUUN");
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(grid.get_cell(x, 0).get_html_property("colspan"), "0");
        EXPECT_EQ(grid.get_cell(x, 0).get_html_property("rowspan"), "2");
    }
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
    ASSERT_TRUE(grid_is_sound(grid));
    EXPECT_EQ(shape(grid), "SUS/SUU/SUU/NNN");
    EXPECT_EQ(grid.get_cell(0, 1).get_html_property("colspan"), "2");
    EXPECT_EQ(grid.get_cell(2, 0).get_html_property("rowspan"), "3");
    EXPECT_EQ(grid.get_cell(0, 3).get_value(), "c");
}

TEST(GridSplit, RefusedSplitsReportTheirReason) {
    EditorAbsTable grid(2, 2, plain_2x2());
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

TEST(GridCell, SizeFlagOnlyOnSuperCells) {
    EditorAbsTableCell cell("v");
    EXPECT_EQ(cell.get_value(), "v");
    cell.set_cell_type(EditorAbsTableCell::IS_NORMAL_CELL);
    cell.set_supercell_size_is_modify(true);
    EXPECT_FALSE(cell.get_supercell_size_is_modify());
    cell.set_cell_type(EditorAbsTableCell::IS_SUPER_CELL);
    cell.set_supercell_size_is_modify(true);
    EXPECT_TRUE(cell.get_supercell_size_is_modify());
    cell.set_html_property("colspan", "2");
    cell.set_ref_super_cell_xy(3, 4);
    EXPECT_EQ(cell.cell_print_text(), "S[2,](3,4)v....");
    cell.clear();
    EXPECT_EQ(cell.get_cell_type(), EditorAbsTableCell::IS_NULL_CELL);
    EXPECT_TRUE(cell.get_html_property_map().isEmpty());
    EXPECT_EQ(cell.get_html_property("colspan"), "");
    EXPECT_EQ(cell.get_ref_super_cell_x(), 0);
}

} // namespace
