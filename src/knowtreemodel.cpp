#include "knowtreemodel.h"

#include <QDebug>

#include <utility>

#include "appconfig.h"
#include "clipboardbranch.h"
#include "filehelpers.h"
#include "main.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

TreeItem *find_by_id(TreeItem *item, const QString &id) {
    const QMap<QString, QString> fields = item->get_all_fields();
    const auto it = fields.constFind("id");
    if (it != fields.cend() && it.value() == id)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (TreeItem *found = find_by_id(item->child(i), id))
            return found;
    return nullptr;
}

int count_records(const TreeItem *item) {
    int count = item->recordtable_getrowcount();
    for (int i = 0; i < item->childCount(); ++i)
        count += count_records(item->child(i));
    return count;
}

} // namespace

KnowTreeModel::KnowTreeModel(QObject *parent)
    : TreeModel(parent) {}

KnowTreeModel::KnowTreeModel(const QStringList &headers, QDomDocument domModel, QObject *parent)
    : TreeModel(parent) {
    Q_UNUSED(headers)
    setupModelData(domModel, rootItem.get());
    find_shared_directories();
}

KnowTreeModel::~KnowTreeModel() = default;

void KnowTreeModel::setup_model(std::unique_ptr<TreeItem> newRoot) {
    replace_root(std::move(newRoot));
    find_shared_directories();
}

void KnowTreeModel::setupModelData(const QDomDocument &dommodel, TreeItem *parent) {
    const QDomElement content = dommodel.documentElement().firstChildElement("content");
    const QDomElement firstNode = content.firstChildElement("node");
    if (firstNode.isNull()) {
        qDebug() << "Unable load xml tree, first content node not found.";
        return;
    }
    parse_node_element(firstNode, parent);
}

void KnowTreeModel::parse_node_element(QDomElement domElement, TreeItem *parent) {
    // Notes are read only when the element is a recordtable: the first child element of a
    // node, or for the root the first node, which holds none.
    parent->recordtable_init(domElement);

    for (QDomElement element = domElement; !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() != "node")
            continue;

        parent->addChildren();
        TreeItem *child = parent->child(parent->childCount() - 1);
        child->setData("id", element.attribute("id"));
        child->setData("name", element.attribute("name"));

        parse_node_element(element.firstChildElement(), child);
    }
}

QDomElement KnowTreeModel::export_fullmodeldata_to_dom(TreeItem *root) const {
    QDomDocument doc;
    QDomElement content = doc.createElement("content");
    parse_tree_to_dom(doc, content, root);
    return content;
}

void KnowTreeModel::parse_tree_to_dom(QDomDocument &doc, QDomElement &xmlData,
                                      const TreeItem *currItem) const {
    if (currItem->recordtable_getrowcount() > 0) {
        const QDomDocument records = currItem->recordtable_export_data_to_dom();
        const QDomElement recordTable = records.documentElement();
        if (recordTable.isNull())
            qDebug() << "No convert QDomDocument to element for recordtable";
        else
            xmlData.appendChild(doc.importNode(recordTable, true));
    }

    for (int i = 0; i < currItem->childCount(); ++i) {
        const TreeItem *child = currItem->child(i);
        const QMap<QString, QString> fields = child->get_all_fields();

        QDomElement node = doc.createElement("node");
        node.setAttribute("name", fields.value("name"));
        node.setAttribute("id", fields.value("id"));
        xmlData.appendChild(node);

        parse_tree_to_dom(doc, node, child);
    }
}

QModelIndex KnowTreeModel::get_index_by_item(TreeItem *item) const {
    return createIndex(item->childNumber(), 0, item);
}

TreeItem *KnowTreeModel::get_item_by_id(const QString &id) const {
    return find_by_id(rootItem.get(), id);
}

QModelIndex KnowTreeModel::indexChildren(const QModelIndex &parent, int n) const {
    if (!parent.isValid()) {
        qDebug() << "In indexChildren() unavailable model index";
        return QModelIndex();
    }

    const TreeItem *parentItem = getItem(parent);
    if (parentItem == nullptr || n < 0 || n >= parentItem->childCount()) {
        qDebug() << "In indexChildren() unavailable children number";
        return QModelIndex();
    }

    if (parentItem->child(n) == nullptr) {
        qDebug() << "In indexChildren() empty child element";
        return QModelIndex();
    }

    return index(n, 0, parent);
}

int KnowTreeModel::get_all_record_count() const {
    return count_records(rootItem.get());
}

void KnowTreeModel::add_new_child_branch(const QModelIndex &index, QString id, QString name) {
    TreeItem *parent = getItem(index);
    beginInsertRows(index, parent->childCount(), parent->childCount());
    add_new_branch(parent, id, name);
    endInsertRows();
}

void KnowTreeModel::add_new_sibling_branch(const QModelIndex &index, QString id, QString name) {
    const QModelIndex parentIndex = index.parent();
    TreeItem *parent = getItem(parentIndex);
    beginInsertRows(parentIndex, parent->childCount(), parent->childCount());
    add_new_branch(parent, id, name);
    endInsertRows();
}

void KnowTreeModel::add_new_branch(TreeItem *parent, QString id, QString name) {
    parent->addChildren();
    TreeItem *current = parent->child(parent->childCount() - 1);
    current->setData("id", id);
    current->setData("name", name);
}

QString KnowTreeModel::paste_new_child_branch(const QModelIndex &index,
                                              const ClipboardBranch *subbranch,
                                              QStringList *failedNotes) {
    return paste_subbranch(index, subbranch, failedNotes);
}

QString KnowTreeModel::paste_new_sibling_branch(const QModelIndex &index,
                                                const ClipboardBranch *subbranch,
                                                QStringList *failedNotes) {
    return paste_subbranch(index.parent(), subbranch, failedNotes);
}

QString KnowTreeModel::paste_subbranch(const QModelIndex &parentIndex,
                                       const ClipboardBranch *subbranch, QStringList *failedNotes) {
    qDebug() << "In paste_subbranch()";

    // Built once: the tree grows with the square of the number of branches.
    const QList<CLIPB_TREE_ONE_LINE> idTree = subbranch->get_id_tree();
    if (idTree.isEmpty())
        critical_error("In paste_subbranch() the clipboard holds no branch");
    const QString topId = idTree.first().branch_id;

    // Every note is written before the tree changes: a paste that cannot write them all keeps
    // none, so that the base never holds a branch that lost some of its notes.
    WrittenNotes written;
    QStringList failed;
    if (!write_pasted_notes(topId, subbranch, idTree, written, failed)) {
        const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
        for (const QList<QMap<QString, QString>> &notes : std::as_const(written))
            for (const QMap<QString, QString> &fields : notes)
                remove_directory(baseDirectory + fields.value("dir"));
        if (failedNotes != nullptr)
            *failedNotes = failed;
        return QString();
    }

    TreeItem *parent = getItem(parentIndex);
    beginInsertRows(parentIndex, parent->childCount(), parent->childCount());
    const QString pastedId = paste_subbranch_recurse(parent, topId, subbranch, idTree, written);
    endInsertRows();
    return pastedId;
}

bool KnowTreeModel::write_pasted_notes(const QString &branchId, const ClipboardBranch *subbranch,
                                       const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                       WrittenNotes &written, QStringList &failedNotes) const {
    // Each note is tried, so that the user learns of every one that cannot be written.
    bool all = true;
    const QList<CLIPB_ONE_RECORD_STRUCT> records = subbranch->get_branch_records(branchId);
    QList<QMap<QString, QString>> &notes = written[branchId];
    for (const CLIPB_ONE_RECORD_STRUCT &record : records) {
        const QMap<QString, QString> &fields = record.fields;
        qDebug() << "Add table record " + fields.value("name");
        QString reason;
        const QMap<QString, QString> stored = RecordTableData::write_new_note(
            fields.value("name"), fields.value("author"), fields.value("url"), fields.value("tags"),
            fields.value("text"), QString(), record.files, &reason);
        if (stored.isEmpty()) {
            failedNotes << "\"" + fields.value("name") + "\": " + reason;
            all = false;
            continue;
        }
        notes << stored;
    }

    for (const CLIPB_TREE_ONE_LINE &line : idTree) {
        if (line.branch_id != branchId)
            continue;
        for (const QString &subId : line.subbranches_id)
            all = write_pasted_notes(subId, subbranch, idTree, written, failedNotes) && all;
        break;
    }
    return all;
}

QString KnowTreeModel::paste_subbranch_recurse(TreeItem *item, const QString &startBranchId,
                                               const ClipboardBranch *subbranch,
                                               const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                               const WrittenNotes &written) {
    qDebug() << "In paste_subbranch_recurse()";

    const QString name = subbranch->get_branch_fields_by_id(startBranchId).value("name");

    const QString id = QString::number(folvaraconfig.get_lastidnum());
    folvaraconfig.inc_lastidnum();

    add_new_branch(item, id, name);
    // The new branch is the last child; a search of the whole tree by id would cost a walk
    // over every branch for each pasted one.
    TreeItem *newItem = item->child(item->childCount() - 1);
    RecordTableData *table = newItem->recordtable_gettabledata();
    for (const QMap<QString, QString> &fields : written.value(startBranchId))
        table->insert_written_record(0, 0, fields);

    for (const CLIPB_TREE_ONE_LINE &line : idTree) {
        if (line.branch_id != startBranchId)
            continue;
        for (const QString &subId : line.subbranches_id)
            paste_subbranch_recurse(newItem, subId, subbranch, idTree, written);
        break;
    }

    return id;
}

namespace {

// Every note table of the tree in its order (depth first, a branch before its children),
// without recursion: a base may nest its branches very deep.
template <typename Visit>
void for_each_table(const TreeItem *root, Visit visit) {
    QList<const TreeItem *> pending{root};
    while (!pending.isEmpty()) {
        const TreeItem *item = pending.takeLast();
        if (!visit(item->recordtable_gettabledata()))
            return;
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.append(item->child(i));
    }
}

} // namespace

void KnowTreeModel::find_shared_directories() {
    sharedDirectories.clear();
    // Views into the notes' own fields, which stay in place during the walk: a base of a
    // hundred thousand notes is looked through at every start without a copy of each name.
    QSet<QByteArrayView> seen;
    for_each_table(rootItem.get(), [this, &seen](const RecordTableData *table) {
        for (int row = 0; row < table->size(); ++row) {
            const QByteArrayView dir = table->dir_utf8(row);
            if (dir.isEmpty())
                continue;
            if (seen.contains(dir))
                sharedDirectories.insert(QString::fromUtf8(dir));
            else
                seen.insert(dir);
        }
        return true;
    });
    if (!sharedDirectories.isEmpty())
        qWarning().noquote()
            << "Note directories named by more than one note:"
            << QStringList(sharedDirectories.cbegin(), sharedDirectories.cend()).join(", ");
}

bool KnowTreeModel::directory_is_shared(const QString &dir) const {
    return sharedDirectories.contains(dir);
}

int KnowTreeModel::count_notes_naming(const QString &dir) const {
    const QByteArray key = dir.toUtf8();
    int count = 0;
    for_each_table(rootItem.get(), [&key, &count](const RecordTableData *table) {
        for (int row = 0; row < table->size(); ++row)
            if (table->dir_utf8(row) == key)
                ++count;
        return true;
    });
    return count;
}

bool KnowTreeModel::is_first_to_name_directory(const RecordTableData *table, int row) const {
    const QByteArray key = table->dir_utf8(row).toByteArray();
    bool first = true;
    for_each_table(rootItem.get(), [&](const RecordTableData *candidate) {
        for (int i = 0; i < candidate->size(); ++i) {
            if (candidate->dir_utf8(i) == key) {
                first = candidate == table && i == row;
                return false;
            }
        }
        return true;
    });
    return first;
}

QModelIndex KnowTreeModel::move_up_branch(const QModelIndex &index) {
    return move_updn_branch(index, 1);
}

QModelIndex KnowTreeModel::move_dn_branch(const QModelIndex &index) {
    return move_updn_branch(index, -1);
}

QModelIndex KnowTreeModel::move_updn_branch(const QModelIndex &index, int direction) {
    if (!index.isValid())
        return QModelIndex();

    const QModelIndex parentIndex = index.parent();
    const int row = index.row();
    const int neighbourRow = row - direction;
    if (neighbourRow < 0 || neighbourRow >= rowCount(parentIndex))
        return QModelIndex();

    TreeItem *item = getItem(index);

    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
    const bool moved = direction == 1 ? item->move_up() : item->move_dn();
    if (moved) {
        // The persistent indexes of the two rows (the view's current index, its expanded
        // branches) follow their branches to their new rows.
        const QModelIndexList from = {createIndex(row, 0, item),
                                      createIndex(neighbourRow, 0, item->parent()->child(row))};
        const QModelIndexList to = {createIndex(neighbourRow, 0, item),
                                    createIndex(row, 0, item->parent()->child(row))};
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({QPersistentModelIndex(parentIndex)});

    if (!moved)
        return QModelIndex();
    return index.sibling(neighbourRow, index.column());
}
