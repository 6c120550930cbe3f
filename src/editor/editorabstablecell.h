#ifndef FOLVARA_EDITORABSTABLECELL_H
#define FOLVARA_EDITORABSTABLECELL_H

#include <QMap>
#include <QString>

// One position of the explicit cell grid used to split table cells. A plain value: the cell's
// start-tag attributes and its inner HTML are kept as uninterpreted text.
class EditorAbsTableCell {
public:
    enum CELL_TYPE { IS_NULL_CELL = 0, IS_NORMAL_CELL = 1, IS_SUPER_CELL = 2, IS_SUB_CELL = 3 };

    EditorAbsTableCell();
    explicit EditorAbsTableCell(QString init_value);

    void set_value(QString value);
    QString get_value() const;

    void set_html_property(QString propName, QString propValue);
    QString get_html_property(QString propName) const;
    QMap<QString, QString> get_html_property_map() const;

    void clear();

    void set_cell_type(int type);
    int get_cell_type() const;

    void set_ref_super_cell_xy(int x, int y);
    void set_ref_super_cell_x(int x);
    void set_ref_super_cell_y(int y);
    int get_ref_super_cell_x() const;
    int get_ref_super_cell_y() const;

    // Only meaningful on a super cell; on any other cell the call is refused with a warning, so
    // that a grid fault never ends the program.
    void set_supercell_size_is_modify(bool flag);
    bool get_supercell_size_is_modify() const;

    void print_cell() const;
    // The cell as print_cell() writes it, without the trailing space.
    QString cell_print_text() const;

private:
    QMap<QString, QString> htmlProperty;
    QString value;
    int cellType;
    int refSuperCellX;
    int refSuperCellY;
    bool superCellSizeIsModify;
};

#endif
