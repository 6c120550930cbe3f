#include "recordtablemodel.h"

#include <QDebug>

#include <algorithm>
#include <functional>

#include "knowtreemodel.h"
#include "recordtabledata.h"

RecordTableModel::RecordTableModel(QObject *pobj)
    : QAbstractListModel(pobj)
    , emptyTable(new RecordTableData(this))
    , table(emptyTable) {}

RecordTableModel::~RecordTableModel() = default;

QVariant RecordTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= table->size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return table->get_field("name", index.row());
    // Rows are of one height and are not measured, so a title wider than the pane is cut at its
    // edge: the tooltip shows it whole. A tooltip reads markup, so the title is escaped rich text.
    if (role == Qt::ToolTipRole)
        return "<p>" + table->get_field("name", index.row()).toHtmlEscaped() + "</p>";
    return QVariant();
}

bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= table->size() || role != Qt::EditRole)
        return false;
    table->set_field("name", value.toString(), index.row());
    emit dataChanged(index, index);
    return true;
}

QModelIndex RecordTableModel::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column != 0 || parent.isValid() || row >= table->size())
        return QModelIndex();
    return createIndex(row, column);
}

int RecordTableModel::rowCount(const QModelIndex &parent) const {
    // A list has no rows below its rows.
    if (parent.isValid())
        return 0;
    return table->size();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    // The stand-in belongs to no branch: its notes could go nowhere.
    if (index.isValid() && table != emptyTable)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QStringList RecordTableModel::mimeTypes() const {
    return {KnowTreeModel::records_mime_type()};
}

QMimeData *RecordTableModel::mimeData(const QModelIndexList &indexes) const {
    if (table == emptyTable)
        return nullptr;
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return nullptr;
    return KnowTreeModel::records_mime_data(table, rows);
}

Qt::DropActions RecordTableModel::supportedDragActions() const {
    return Qt::MoveAction;
}

RecordTableModel *RecordTableModel::getmodel() {
    return this;
}

void RecordTableModel::set_tabledata(RecordTableData *rtData) {
    beginResetModel();
    disconnect(tableWatch);
    table = rtData != nullptr ? rtData : emptyTable;
    if (table != emptyTable)
        tableWatch = connect(table, &QObject::destroyed, this, &RecordTableModel::table_destroyed);
    endResetModel();
}

void RecordTableModel::table_destroyed() {
    // The table is gone already: nothing may read it, not even while the views are told.
    table = emptyTable;
    beginResetModel();
    endResetModel();
}

RecordTableData *RecordTableModel::get_tabledata() {
    return table;
}

bool RecordTableModel::has_tabledata() const {
    return table != emptyTable;
}

void RecordTableModel::update_row(int pos) {
    if (pos < 0 || pos >= table->size())
        return;
    emit dataChanged(index(pos, 0), index(pos, 0));
}

void RecordTableModel::update() {
    qDebug() << "recordtablemodel::update() : Reset";
    beginResetModel();
    endResetModel();
}

void RecordTableModel::removeRowsByList(QVector<int> delIdx, bool keepDirectories) {
    // From the bottom up, so that the rows still to go keep their numbers.
    std::sort(delIdx.begin(), delIdx.end(), std::greater<int>());
    delIdx.erase(std::unique(delIdx.begin(), delIdx.end()), delIdx.end());

    for (const int row : std::as_const(delIdx)) {
        if (row < 0 || row >= table->size())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        if (keepDirectories)
            table->detach_record(row);
        else
            table->delete_record(row);
        endRemoveRows();
    }
}

void RecordTableModel::moveup(int pos) {
    if (pos <= 0 || pos >= table->size())
        return;
    beginMoveRows(QModelIndex(), pos, pos, QModelIndex(), pos - 1);
    table->moveup(pos);
    endMoveRows();
}

void RecordTableModel::movedn(int pos) {
    if (pos < 0 || pos + 1 >= table->size())
        return;
    // Moving a row down by one is announced as placing it after its lower neighbour.
    beginMoveRows(QModelIndex(), pos, pos, QModelIndex(), pos + 2);
    table->movedn(pos);
    endMoveRows();
}
