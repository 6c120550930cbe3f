// Feeds arbitrary text into the table cell grid, followed by random splits and writes.
//
// Input: byte 0 and 1 give the grid's columns and rows (1..8), bytes 2..13 six operations of two
// bytes each (kind and split count, then position), and the rest is the table text. A grid that
// accepted its input must stay sound through every split, and what it writes must read back to
// the same cells.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

#include "editorabstable.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// With an external document type, as the rich-text document writes it, the reader leaves entity
// references it does not know to that type instead of failing; the re-read must do the same.
QString wrapped(const QString &table) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
           "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><body>" +
           table + "</body></html>";
}

// The cells of two grids agree in type, reference, span attributes and content.
bool same_cells(const EditorAbsTable &a, const EditorAbsTable &b) {
    if (a.get_columns() != b.get_columns() || a.get_rows() != b.get_rows())
        return false;
    for (int x = 0; x < a.get_columns(); ++x)
        for (int y = 0; y < a.get_rows(); ++y) {
            const EditorAbsTableCell p = a.get_cell(x, y);
            const EditorAbsTableCell q = b.get_cell(x, y);
            if (p.get_cell_type() != q.get_cell_type() || p.get_value() != q.get_value() ||
                p.get_html_property("colspan") != q.get_html_property("colspan") ||
                p.get_html_property("rowspan") != q.get_html_property("rowspan"))
                return false;
            if (p.get_cell_type() == EditorAbsTableCell::IS_SUB_CELL &&
                (p.get_ref_super_cell_x() != q.get_ref_super_cell_x() ||
                 p.get_ref_super_cell_y() != q.get_ref_super_cell_y()))
                return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The grid traces every step, itself included, through the debug stream.
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr size_t header = 14;
    if (size < header)
        return 0;
    const int columns = 1 + data[0] % 8;
    const int rows = 1 + data[1] % 8;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + header), qsizetype(size - header));
    // A document type may declare entities or attribute defaults that a re-read without it
    // would not know.
    const bool canReread = !text.contains("<!ENTITY") && !text.contains("<!ATTLIST");

    EditorAbsTable grid(columns, rows, text);
    for (size_t op = 0; op < 6; ++op) {
        const uint8_t kind = data[2 + 2 * op];
        const uint8_t where = data[3 + 2 * op];
        // Positions may lie one beyond the grid, to try the bounds checks too.
        const int x = where % 16 % (grid.get_columns() + 1);
        const int y = where / 16 % (grid.get_rows() + 1);
        const int div = 1 + (kind >> 3) % 4;
        switch (kind % 6) {
        case 0:
            grid.split_single_cell_by_horisontal(x, y, div);
            break;
        case 1:
            grid.split_merged_cell_by_horisontal(x, y);
            break;
        case 2:
            grid.split_single_cell_by_vertical(x, x + (kind >> 5) % 3, y, div);
            break;
        case 3:
            grid.split_merged_cell_by_vertical(x, x + (kind >> 5) % 3, y);
            break;
        case 4:
            grid.get_cell_colspan(x, y);
            grid.get_cell_rowspan(x, y);
            break;
        default:
            break;
        }
        const QString written = grid.get_table();
        if (grid.is_valid() && canReread) {
            EditorAbsTable again(grid.get_columns(), grid.get_rows(), wrapped(written));
            if (!again.is_valid() || !same_cells(grid, again) || again.get_table() != written)
                std::abort();
        }
        if (!grid.is_valid())
            break;
    }
    return 0;
}
