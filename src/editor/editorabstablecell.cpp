/*
 * Stores one grid position: its inner text, its start-tag attributes, a type and the coordinates
 * of a super cell. Nothing here checks that these agree, so the code that fills the grid has to
 * keep them in step. Both constructors go through clear(), so a cell starts as a null cell that
 * refers to 0,0. Only the size-is-modify flag depends on the type, which therefore has to be set
 * to super cell first.
 */
#include "editorabstablecell.h"

#include <QDebug>

EditorAbsTableCell::EditorAbsTableCell() {
    clear();
}

EditorAbsTableCell::EditorAbsTableCell(QString init_value) {
    clear();
    value = init_value;
}

void EditorAbsTableCell::set_value(QString value) {
    this->value = value;
}

QString EditorAbsTableCell::get_value() const {
    return value;
}

void EditorAbsTableCell::set_html_property(QString propName, QString propValue) {
    htmlProperty.insert(propName, propValue);
}

// An absent attribute and one stored empty both read as an empty string.
QString EditorAbsTableCell::get_html_property(QString propName) const {
    return htmlProperty.value(propName);
}

QMap<QString, QString> EditorAbsTableCell::get_html_property_map() const {
    return htmlProperty;
}

void EditorAbsTableCell::clear() {
    htmlProperty.clear();
    value.clear();
    cellType = IS_NULL_CELL;
    refSuperCellX = 0;
    refSuperCellY = 0;
    superCellSizeIsModify = false;
}

// Changes the type alone; the reference, the attributes and the flag keep their earlier values.
void EditorAbsTableCell::set_cell_type(int type) {
    cellType = type;
}

int EditorAbsTableCell::get_cell_type() const {
    return cellType;
}

void EditorAbsTableCell::set_ref_super_cell_xy(int x, int y) {
    refSuperCellX = x;
    refSuperCellY = y;
}

void EditorAbsTableCell::set_ref_super_cell_x(int x) {
    refSuperCellX = x;
}

void EditorAbsTableCell::set_ref_super_cell_y(int y) {
    refSuperCellY = y;
}

int EditorAbsTableCell::get_ref_super_cell_x() const {
    return refSuperCellX;
}

int EditorAbsTableCell::get_ref_super_cell_y() const {
    return refSuperCellY;
}

void EditorAbsTableCell::set_supercell_size_is_modify(bool flag) {
    if (cellType != IS_SUPER_CELL) {
        qWarning() << "Try set flag size_is_modify to not supercell";
        return;
    }
    superCellSizeIsModify = flag;
}

bool EditorAbsTableCell::get_supercell_size_is_modify() const {
    if (cellType != IS_SUPER_CELL) {
        qWarning() << "Try get flag size_is_modify from not supercell";
        return false;
    }
    return superCellSizeIsModify;
}

QString EditorAbsTableCell::cell_print_text() const {
    // The letters follow the order of CELL_TYPE, and a type outside it prints as a question mark.
    // A super cell with colspan 2, rowspan 1, reference 0,0 and the text "ab" gives
    // S[2,1](0,0)ab...
    static const char letters[] = {'O', 'N', 'S', 'U'};
    const QChar letter =
        cellType >= 0 && cellType <= IS_SUB_CELL ? QChar(letters[cellType]) : QChar('?');
    QString content = value.simplified().left(5);
    content = content.leftJustified(5, '.');
    return QString("%1[%2,%3](%4,%5)%6")
        .arg(letter)
        .arg(get_html_property("colspan"), get_html_property("rowspan"))
        .arg(refSuperCellX)
        .arg(refSuperCellY)
        .arg(content);
}

void EditorAbsTableCell::print_cell() const {
    qDebug().noquote() << cell_print_text();
}
