/*
 * Holds one branch of the tree: it owns its children through unique pointers, while each child
 * points back to its parent without owning it. Adding, taking out and putting back children keep
 * both directions in step, so walks upward for paths, parent ids and row numbers agree with the
 * lists below. A position that is refused leaves the branch unchanged and is answered with false
 * or null. Views are not told of changes made here; that is left to the caller.
 */
#include "treeitem.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "main.h"

// Sets only the upward pointer. The parent does not learn of the new item, so whoever creates one
// with a parent must also store it among that parent's children.
TreeItem::TreeItem(const QMap<QString, QString> &data, TreeItem *parent)
    : parentItem(parent)
    , fieldsTable(data) {}

TreeItem::~TreeItem() {
    // A deep tree is taken apart here, one level at a time: were each branch to destroy its own
    // children, a tree as deep as it is long would overflow the stack.
    std::vector<std::unique_ptr<TreeItem>> pending = std::move(childItems);
    while (!pending.empty()) {
        std::unique_ptr<TreeItem> item = std::move(pending.back());
        // Popped before the children are pushed, since afterwards the last slot would be one of
        // them.
        pending.pop_back();
        for (std::unique_ptr<TreeItem> &child : item->childItems)
            pending.push_back(std::move(child));
        // Moving the children out leaves null pointers in the vector. They must go before item is
        // destroyed at the end of this pass, because its own destructor runs the same loop and
        // would dereference them.
        item->childItems.clear();
    }
}

TreeItem *TreeItem::child(int number) const {
    if (number < 0 || number >= childCount())
        return nullptr;
    return childItems[static_cast<size_t>(number)].get();
}

int TreeItem::childCount() const {
    return static_cast<int>(childItems.size());
}

// Searches the parent's list by address, so the cost grows with the number of siblings. An item
// without a parent counts as number 0.
int TreeItem::childNumber() const {
    if (parentItem == nullptr)
        return 0;
    const auto &siblings = parentItem->childItems;
    const auto it =
        std::find_if(siblings.cbegin(), siblings.cend(),
                     [this](const std::unique_ptr<TreeItem> &c) { return c.get() == this; });
    return static_cast<int>(it - siblings.cbegin());
}

TreeItem *TreeItem::parent() const {
    return parentItem;
}

QVariant TreeItem::data(const QString &name) const {
    // Computed on each call, so it follows the notes without being stored: "Books" with 3 notes
    // reads "Books [3]", and with none just "Books".
    if (name == "dynamicname") {
        const QString plainName = fieldsTable.value("name");
        const int count = recordsTable.size();
        if (count > 0)
            return plainName + " [" + QString::number(count) + "]";
        return plainName;
    }

    const auto it = fieldsTable.constFind(name);
    if (it == fieldsTable.cend())
        critical_error("In TreeItem data getting with unavailable name '" + name + "'");
    return it.value();
}

void TreeItem::setData(const QString &name, const QVariant &value) {
    // Only these three fields may be written after construction; another name ends the whole
    // process. The map given to the constructor is not checked this way.
    if (name != "id" && name != "name" && name != "ctime") {
        qDebug().noquote() << "Set undestand field " + name + " to item of branch tree";
        exit(1);
    }
    fieldsTable.insert(name, value.toString());
}

QMap<QString, QString> TreeItem::get_all_fields() const {
    return fieldsTable;
}

QString TreeItem::get_id() const {
    const auto it = fieldsTable.constFind("id");
    if (it == fieldsTable.cend())
        critical_error("In TreeItem data getting field with unavailable name 'id'");
    return it.value();
}

QString TreeItem::get_parent_id() const {
    if (parentItem == nullptr)
        return QString();
    return parentItem->get_id();
}

bool TreeItem::insertChildren(int position, int count, int columns) {
    Q_UNUSED(columns)
    if (position < 0 || position > childCount())
        return false;

    // Each new item goes in at the same position and pushes the earlier ones back, which makes no
    // difference as they are all alike. They start without any field, so an id has to be set
    // before get_id is used on them.
    for (int i = 0; i < count; ++i)
        childItems.insert(childItems.begin() + position,
                          std::make_unique<TreeItem>(QMap<QString, QString>(), this));
    return true;
}

bool TreeItem::addChildren() {
    childItems.push_back(std::make_unique<TreeItem>(QMap<QString, QString>(), this));
    return true;
}

bool TreeItem::removeChildren(int position, int count) {
    if (position < 0 || count < 0 || position + count > childCount())
        return false;

    // Erasing the owning pointers destroys the children with their subtrees and notes; take_child
    // is the way to keep one.
    childItems.erase(childItems.begin() + position, childItems.begin() + position + count);
    return true;
}

std::unique_ptr<TreeItem> TreeItem::take_child(int position) {
    if (position < 0 || position >= childCount())
        return nullptr;
    std::unique_ptr<TreeItem> child = std::move(childItems[static_cast<size_t>(position)]);
    // The slot holds a null pointer after the move and must be erased, as the other methods
    // dereference every child.
    childItems.erase(childItems.begin() + position);
    // Cut off from the old parent, the branch is the root of its own subtree until insert_child
    // sets a new parent.
    child->parentItem = nullptr;
    return child;
}

void TreeItem::insert_child(int position, std::unique_ptr<TreeItem> child) {
    position = std::clamp(position, 0, childCount());
    child->parentItem = this;
    childItems.insert(childItems.begin() + position, std::move(child));
}

bool TreeItem::swap_with_sibling(int offset) {
    if (parentItem == nullptr)
        return false;
    const int position = childNumber();
    const int other = position + offset;
    if (other < 0 || other >= parentItem->childCount())
        return false;
    // Only the owning pointers change places. Both items stay at their addresses, so pointers to
    // them remain good while their child numbers change.
    std::swap(parentItem->childItems[static_cast<size_t>(position)],
              parentItem->childItems[static_cast<size_t>(other)]);
    return true;
}

bool TreeItem::move_up() {
    return swap_with_sibling(-1);
}

bool TreeItem::move_dn() {
    return swap_with_sibling(1);
}

QStringList TreeItem::get_path() const {
    return get_path_as_field("id");
}

// Climbs from this item to the root and prepends each value, so the root comes first and this item
// last. A missing field gives an empty element, unlike get_id, which reports it as an error.
QStringList TreeItem::get_path_as_field(const QString &field) const {
    QStringList path;
    for (const TreeItem *item = this; item != nullptr; item = item->parentItem)
        path.prepend(item->fieldsTable.value(field));
    return path;
}

QList<QStringList> TreeItem::get_all_children_path() const {
    QList<QStringList> paths;
    collect_children_path(paths);
    return paths;
}

// Lists each child before its own descendants: children A and C, with B under A, give the paths of
// A, B, C. The item it starts from is not included.
void TreeItem::collect_children_path(QList<QStringList> &paths) const {
    for (const std::unique_ptr<TreeItem> &c : childItems) {
        paths.append(c->get_path());
        c->collect_children_path(paths);
    }
}

void TreeItem::recordtable_init(QDomElement element) {
    recordsTable.init(element);
}

int TreeItem::recordtable_getrowcount() const {
    return recordsTable.size();
}

QDomDocument TreeItem::recordtable_export_data_to_dom() const {
    return recordsTable.export_data_to_dom();
}

void TreeItem::recordtable_clear() {
    recordsTable.clear();
}

// The table stays part of this item: the pointer is good only as long as the item lives, and the
// caller must not delete it.
RecordTableData *TreeItem::recordtable_gettabledata() {
    return &recordsTable;
}

const RecordTableData *TreeItem::recordtable_gettabledata() const {
    return &recordsTable;
}
