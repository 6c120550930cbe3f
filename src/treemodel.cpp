/*
 * Maps Qt's rows and indexes onto the tree of branches, whose root it owns. Each index carries a
 * plain pointer to its item, and getItem turns it back, with the invalid index standing for the
 * root. Changes to rows check their arguments first, then announce the change, make it on the item
 * and close the announcement. Branches can also be found by their path of ids, which does not
 * depend on row numbers.
 */
#include "treemodel.h"

#include <QBrush>
#include <QDebug>

#include <algorithm>
#include <utility>
#include <vector>

#include "exitleftovers.h"
#include "main.h"
#include "themepalette.h"
#include "treeitem.h"

TreeModel::TreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , rootItem(create_root_item()) {}

TreeModel::~TreeModel() {
    // Ownership leaves rootItem here, before the members are destroyed. Without the flag, the
    // destruction of rootItem takes the whole tree apart.
    if (leaveItemsToExit)
        ExitLeftovers::keep(std::shared_ptr<const TreeItem>(std::move(rootItem)));
}

void TreeModel::leave_items_to_process_exit() {
    leaveItemsToExit = true;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const {
    // Checked before getItem, which would answer an invalid index with the root item.
    if (!index.isValid())
        return QVariant();

    const TreeItem *item = getItem(index);
    if (item == nullptr)
        return QVariant();

    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return item->data("dynamicname");

    // A branch with notes in the palette's text colour, one without in a quieter one that still
    // reads on the palette's base, whether the theme is light or dark.
    if (role == Qt::ForegroundRole && item->recordtable_getrowcount() == 0)
        return QBrush(ThemePalette::application_dimmed_text());

    return QVariant();
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    Q_UNUSED(section)
    Q_UNUSED(orientation)
    Q_UNUSED(role)
    return QString("");
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();

    const TreeItem *parentItem = getItem(parent);
    if (parentItem == nullptr)
        return QModelIndex();

    TreeItem *childItem = parentItem->child(row);
    if (childItem == nullptr)
        return QModelIndex();
    // The index holds the item's bare address and does not keep it alive, so it must not be used
    // once the item is destroyed.
    return createIndex(row, column, childItem);
}

QModelIndex TreeModel::parent(const QModelIndex &index) const {
    if (!index.isValid())
        return QModelIndex();

    const TreeItem *childItem = getItem(index);
    if (childItem == nullptr)
        return QModelIndex();

    TreeItem *parentItem = childItem->parent();
    // Top-level branches report an invalid parent, because the root has no index of its own.
    if (parentItem == nullptr || parentItem == rootItem.get())
        return QModelIndex();
    // The row of an index is its place among its own siblings, so the parent's number is looked up
    // in the grandparent's list.
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int TreeModel::rowCount(const QModelIndex &parent) const {
    // An invalid parent gives the root, so the count is then that of the top-level branches.
    const TreeItem *parentItem = getItem(parent);
    return parentItem == nullptr ? 0 : parentItem->childCount();
}

int TreeModel::columnCount(const QModelIndex &parent) const {
    Q_UNUSED(parent)
    return 1;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const {
    // The invisible root is not drawn; Qt 6 item models give it no flags.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole)
        return false;

    TreeItem *item = getItem(index);
    if (item == nullptr)
        return false;
    item->setData("name", value.toString());
    return true;
}

bool TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                              int role) {
    Q_UNUSED(section)
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;

    rootItem->setData("name", value.toString());
    return true;
}

bool TreeModel::insertRows(int position, int rows, const QModelIndex &parent) {
    TreeItem *parentItem = getItem(parent);
    // Announcing rows that are then not inserted would leave every view out of step with the
    // model, so a position the item refuses is refused here first.
    if (parentItem == nullptr || rows < 1 || position < 0 || position > parentItem->childCount())
        return false;

    // Qt takes the first and last row, both included: 3 rows at position 2 are announced as 2 to
    // 4.
    beginInsertRows(parent, position, position + rows - 1);
    // The new branches have no fields yet and show an empty name until one is set.
    const bool success = parentItem->insertChildren(position, rows, columnCount());
    endInsertRows();
    return success;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex &parent) {
    TreeItem *parentItem = getItem(parent);
    // The whole range must exist: with 5 children, 2 rows from position 3 pass and 3 rows are
    // refused.
    if (parentItem == nullptr || rows < 1 || position < 0 ||
        position + rows > parentItem->childCount())
        return false;

    beginRemoveRows(parent, position, position + rows - 1);
    // Destroys the branches with everything below them; take_row hands a branch over instead.
    const bool success = parentItem->removeChildren(position, rows);
    endRemoveRows();
    return success;
}

std::unique_ptr<TreeItem> TreeModel::take_row(int position, const QModelIndex &parent) {
    TreeItem *parentItem = getItem(parent);
    if (parentItem == nullptr || position < 0 || position >= parentItem->childCount())
        return nullptr;

    // Announced while the branch is still in place, as Qt requires, so that views can still look
    // at the row that is about to go.
    beginRemoveRows(parent, position, position);
    std::unique_ptr<TreeItem> item = parentItem->take_child(position);
    endRemoveRows();
    return item;
}

void TreeModel::put_row(int position, const QModelIndex &parent, std::unique_ptr<TreeItem> item) {
    TreeItem *parentItem = getItem(parent);
    // The item was passed by value, so when there is no parent to take it, it is destroyed on
    // return.
    if (parentItem == nullptr || item == nullptr)
        return;

    // Clamped before the announcement, so that the row told to the views is the one insert_child
    // uses: position 9 among 4 children becomes 4.
    position = std::clamp(position, 0, parentItem->childCount());
    beginInsertRows(parent, position, position);
    parentItem->insert_child(position, std::move(item));
    endInsertRows();
}

TreeItem *TreeModel::getItem(const QModelIndex &index) const {
    if (!index.isValid())
        return rootItem.get();

    auto *item = static_cast<TreeItem *>(index.internalPointer());
    if (item == nullptr)
        qDebug() << "Detect bad castind to TreeItem in getItem() method ";
    return item;
}

// Goes down one level for each id and takes the first child that matches: the path "0", "5", "12"
// leads to branch 5 under the root and then to 12 under it. An empty path or one with a single
// element gives the root. An id not found at its level gives null.
TreeItem *TreeModel::resolve_path(const QStringList &path) const {
    TreeItem *current = rootItem.get();
    // The first element stands for the root and is not compared.
    for (int i = 1; i < path.size(); ++i) {
        TreeItem *found = nullptr;
        for (int n = 0; n < current->childCount(); ++n) {
            TreeItem *c = current->child(n);
            if (c->get_all_fields().value("id") == path.at(i)) {
                found = c;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        current = found;
    }
    return current;
}

// Treats an unknown path as a critical error; isItemValid asks the same question without raising
// one.
TreeItem *TreeModel::getItem(const QStringList &path) const {
    TreeItem *item = resolve_path(path);
    if (item == nullptr)
        critical_error("Detect bad path in getItem() method " + path.join(","));
    return item;
}

bool TreeModel::isItemValid(const QStringList &path) const {
    return resolve_path(path) != nullptr;
}

TreeItem *TreeModel::root_item() const {
    return rootItem.get();
}

std::unique_ptr<TreeItem> TreeModel::create_root_item() {
    QMap<QString, QString> fields;
    fields.insert("id", "0");
    fields.insert("name", "");
    return std::make_unique<TreeItem>(fields);
}

void TreeModel::replace_root(std::unique_ptr<TreeItem> newRoot) {
    beginResetModel();
    // Destroys the old tree, so item pointers taken from it earlier are no longer good. The new
    // root must not be null, because resolve_path uses it unchecked.
    rootItem = std::move(newRoot);
    endResetModel();
}
