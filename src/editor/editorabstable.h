#ifndef FOLVARA_EDITORABSTABLE_H
#define FOLVARA_EDITORABSTABLE_H

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include "editorabstablecell.h"

// The explicit grid of a table, in which every row x column position is one cell, built from the
// HTML the rich-text document exports for a table. Cells are split here by inserting columns or
// rows and widening the spans around, and the grid is written back as HTML.
//
// Input that does not fit the grid and any inconsistency met during a split leave the grid
// unusable: every further operation is refused, get_error() tells why, and the caller keeps its
// table as it was.
class EditorAbsTable : public QObject {
    Q_OBJECT

public:
    EditorAbsTable(int x, int y, QString tableText, QObject *parent = nullptr);
    ~EditorAbsTable() override;

    bool is_valid() const;
    QString get_error() const;

    int get_columns() const;
    int get_rows() const;
    int get_header_rows() const;
    // The cell at a position inside the grid; outside it a null cell.
    EditorAbsTableCell get_cell(int x, int y) const;

    // 0 when the span is absent or not a number; -1 when the position is not in a sound grid.
    int get_cell_colspan(int x, int y);
    int get_cell_rowspan(int x, int y);

    // Each returns false, and changes nothing the caller should use, when the split is refused.
    bool split_single_cell_by_horisontal(int x, int y, int div);
    bool split_merged_cell_by_horisontal(int x, int y);
    bool split_single_cell_by_vertical(int x1, int x2, int y, int div);
    bool split_merged_cell_by_vertical(int x1, int x2, int y);

    QString get_table();

private:
    void create_cells_array(int x, int y);
    void clear_table();
    void clear_supercell_size_is_modify();
    void convert_table_to_internal(QString tableText);
    int get_cell_col_or_row_span(int x, int y, QString propName);
    void insert_column(int insX);
    void insert_row(int insY);
    void print_internal_table();

    bool inside(int x, int y) const;
    bool fail(const QString &message);
    // A table read that does not fit the grid, with what is wrong in it.
    bool bad_structure(const QString &cause);
    // Every position is filled and each spanning cell covers exactly the positions that refer
    // to it.
    bool grid_is_consistent();

    int columns;
    int rows;
    // The first rows, which the document writes as the table's header and repeats on every
    // printed page.
    int headerRows;
    QMap<QString, QString> htmlProperty;
    QVector<QVector<EditorAbsTableCell>> cells;

    QString errorText;
};

#endif
