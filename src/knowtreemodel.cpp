#include "knowtreemodel.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QMimeData>
#include <QtConcurrent>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "appconfig.h"
#include "clipboardbranch.h"
#include "filehelpers.h"
#include "main.h"
#include "newnames.h"
#include "notelink.h"
#include "notelocator.h"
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

const char branchMoveFormat[] = "folvara/move-branch";
const char recordsMoveFormat[] = "folvara/move-records";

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

void KnowTreeModel::setup_model(std::unique_ptr<TreeItem> newRoot,
                                std::vector<std::vector<quint64>> directoryHashes) {
    replace_root(std::move(newRoot));
    drop_shared_directories();
    // The hashes are the search's own: it needs nothing of the tree and runs while the window is
    // set up. The names are taken from the tree once a note asks.
    sharedHashesFound = QtConcurrent::run(
        [hashes = std::move(directoryHashes)] { return hashes_met_twice(hashes); });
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

QModelIndex KnowTreeModel::add_built_branch(const QModelIndex &parent,
                                            std::unique_ptr<TreeItem> branch) {
    TreeItem *parentItem = getItem(parent);
    const int row = parentItem->childCount();
    beginInsertRows(parent, row, row);
    parentItem->insert_child(row, std::move(branch));
    endInsertRows();
    return index(row, 0, parent);
}

std::unique_ptr<TreeItem> KnowTreeModel::take_branch(const QModelIndex &index) {
    if (!index.isValid())
        return nullptr;
    const QModelIndex parentIndex = index.parent();
    beginRemoveRows(parentIndex, index.row(), index.row());
    std::unique_ptr<TreeItem> taken = getItem(parentIndex)->take_child(index.row());
    endRemoveRows();
    return taken;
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
    QSet<QString> freeIds;
    if (subbranch->is_cut())
        freeIds = free_clipboard_ids(subbranch, idTree);
    if (!write_pasted_notes(topId, subbranch, idTree, written, failed, freeIds)) {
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
    const QString pastedId =
        paste_subbranch_recurse(parent, topId, subbranch, idTree, written, freeIds);
    endInsertRows();
    return pastedId;
}

QSet<QString> KnowTreeModel::free_clipboard_ids(const ClipboardBranch *subbranch,
                                                const QList<CLIPB_TREE_ONE_LINE> &idTree) const {
    // Only ids a link could name are kept: a hand-edited base may hold anything there.
    QSet<QString> ids;
    const auto take = [&ids](const QString &id) {
        if (id != "0" && !NoteLink::note_id(NoteLink::href_for(id)).isEmpty())
            ids.insert(id);
    };
    for (const CLIPB_TREE_ONE_LINE &line : idTree) {
        take(line.branch_id);
        for (const CLIPB_ONE_RECORD_STRUCT &record : subbranch->get_branch_records(line.branch_id))
            take(record.fields.value("id"));
    }
    if (ids.isEmpty())
        return ids;
    // Branches and notes draw their ids from one counter, so neither kind may have it.
    ids.subtract(NoteLocator(this).existing(ids));
    NoteLocator::for_each_branch(root_item(),
                                 [&ids](TreeItem *branch) { ids.remove(branch->get_id()); });
    return ids;
}

bool KnowTreeModel::write_pasted_notes(const QString &branchId, const ClipboardBranch *subbranch,
                                       const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                       WrittenNotes &written, QStringList &failedNotes,
                                       QSet<QString> &freeIds) const {
    // Each note is tried, so that the user learns of every one that cannot be written.
    bool all = true;
    const QList<CLIPB_ONE_RECORD_STRUCT> records = subbranch->get_branch_records(branchId);
    QList<QMap<QString, QString>> &notes = written[branchId];
    for (const CLIPB_ONE_RECORD_STRUCT &record : records) {
        const QMap<QString, QString> &fields = record.fields;
        qDebug() << "Add table record " + fields.value("name");
        QString reason;
        QMap<QString, QString> stored = RecordTableData::write_new_note(
            fields.value("name"), fields.value("author"), fields.value("url"), fields.value("tags"),
            fields.value("text"), QString(), record.files, &reason);
        if (stored.isEmpty()) {
            failedNotes << "\"" + fields.value("name") + "\": " + reason;
            all = false;
            continue;
        }
        if (freeIds.remove(fields.value("id")))
            stored.insert("id", fields.value("id"));
        notes << stored;
    }

    for (const CLIPB_TREE_ONE_LINE &line : idTree) {
        if (line.branch_id != branchId)
            continue;
        for (const QString &subId : line.subbranches_id)
            all =
                write_pasted_notes(subId, subbranch, idTree, written, failedNotes, freeIds) && all;
        break;
    }
    return all;
}

QString KnowTreeModel::paste_subbranch_recurse(TreeItem *item, const QString &startBranchId,
                                               const ClipboardBranch *subbranch,
                                               const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                               const WrittenNotes &written,
                                               QSet<QString> &freeIds) {
    qDebug() << "In paste_subbranch_recurse()";

    const QString name = subbranch->get_branch_fields_by_id(startBranchId).value("name");

    const QString id = freeIds.remove(startBranchId) ? startBranchId : NewNames::take_id();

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
            paste_subbranch_recurse(newItem, subId, subbranch, idTree, written, freeIds);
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

namespace {

// The tables of a tree cut into at most count slices of about as many notes each, in tree order.
std::vector<std::vector<const RecordTableData *>> tables_in_slices(const TreeItem *root,
                                                                   unsigned count) {
    std::vector<const RecordTableData *> tables;
    qint64 notes = 0;
    for_each_table(root, [&tables, &notes](const RecordTableData *table) {
        if (table->size() > 0) {
            tables.push_back(table);
            notes += table->size();
        }
        return true;
    });
    std::vector<std::vector<const RecordTableData *>> slices(1);
    const qint64 perSlice = notes / count + 1;
    qint64 inSlice = 0;
    for (const RecordTableData *table : tables) {
        if (inSlice >= perSlice && slices.size() < count) {
            slices.emplace_back();
            inSlice = 0;
        }
        slices.back().push_back(table);
        inSlice += table->size();
    }
    return slices;
}

// Runs work(slice index) for every slice, the first in this thread and the others in threads
// of their own.
template <typename Work>
void in_parallel(size_t count, Work work) {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < count; ++i)
        threads.emplace_back([&work, i] { work(i); });
    work(0);
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

quint64 KnowTreeModel::directory_hash(QByteArrayView dir) {
    return quint64(qHashBits(dir.data(), size_t(dir.size()), 0x9e3779b9u)) << 32 ^
           quint64(qHashBits(dir.data(), size_t(dir.size()), 0x85ebca6bu));
}

void KnowTreeModel::find_shared_directories() {
    drop_shared_directories();
    // Looked through at every start: with a million notes a set of every name would take most
    // of a second and tens of megabytes. Each slice of the tables hashes its names in a thread
    // of its own.
    constexpr unsigned mostThreads = 8;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads);
    const auto slices = tables_in_slices(rootItem.get(), threads);
    std::vector<std::vector<quint64>> hashes(slices.size());
    in_parallel(slices.size(), [&slices, &hashes](size_t i) {
        for (const RecordTableData *table : slices[i])
            for (int row = 0; row < table->size(); ++row) {
                const QByteArrayView dir = table->dir_utf8(row);
                if (!dir.isEmpty())
                    hashes[i].push_back(directory_hash(dir));
            }
    });
    name_shared_directories(hashes_met_twice(hashes));
}

void KnowTreeModel::drop_shared_directories() {
    // A search still running for a tree replaced meanwhile is let run; its result is not taken.
    sharedHashesFound = QFuture<std::vector<quint64>>();
    sharedDirectories.clear();
}

std::vector<quint64>
KnowTreeModel::hashes_met_twice(const std::vector<std::vector<quint64>> &hashes) {
    // The hashes are parted by their top bits into as many buckets as there are threads, each
    // looked through for the hashes met twice in a table open to probing, sized for it: no sort
    // of a million hashes. Each bucket's thread goes through all the lists for its own hashes:
    // reading them again costs less than parting them into lists of their own.
    constexpr unsigned mostThreads = 8;
    const size_t count = std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads);
    const auto bucket_of = [count](quint64 hash) { return size_t((hash >> 32) * count >> 32); };
    std::vector<std::vector<quint64>> twiceIn(count);
    in_parallel(count, [&hashes, &twiceIn, &bucket_of](size_t bucket) {
        size_t size = 0;
        for (const std::vector<quint64> &list : hashes)
            for (const quint64 hash : list)
                size += bucket_of(hash) == bucket;
        size_t slotCount = 16;
        while (slotCount < 2 * size)
            slotCount *= 2;
        const size_t mask = slotCount - 1;
        // Zero marks a free slot; a hash of zero is counted beside the table.
        std::vector<quint64> seen(slotCount, 0);
        bool zeroSeen = false;
        for (const std::vector<quint64> &list : hashes)
            for (const quint64 hash : list) {
                if (bucket_of(hash) != bucket)
                    continue;
                if (hash == 0) {
                    if (zeroSeen)
                        twiceIn[bucket].push_back(0);
                    zeroSeen = true;
                    continue;
                }
                size_t at = size_t(hash) & mask;
                while (seen[at] != 0 && seen[at] != hash)
                    at = (at + 1) & mask;
                if (seen[at] == hash)
                    twiceIn[bucket].push_back(hash);
                else
                    seen[at] = hash;
            }
    });
    std::vector<quint64> twice;
    for (const std::vector<quint64> &found : twiceIn)
        twice.insert(twice.end(), found.begin(), found.end());
    std::sort(twice.begin(), twice.end());
    twice.erase(std::unique(twice.begin(), twice.end()), twice.end());
    return twice;
}

void KnowTreeModel::name_shared_directories(const std::vector<quint64> &twice) const {
    sharedDirectories.clear();
    if (twice.empty())
        return;
    // A hash met twice is checked against the names themselves, so that two names of one hash
    // are never taken for one.
    QHash<QByteArray, int> named;
    for_each_table(rootItem.get(), [&twice, &named](const RecordTableData *table) {
        for (int row = 0; row < table->size(); ++row) {
            const QByteArrayView dir = table->dir_utf8(row);
            if (!dir.isEmpty() &&
                std::binary_search(twice.begin(), twice.end(), directory_hash(dir)))
                ++named[dir.toByteArray()];
        }
        return true;
    });
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        if (it.value() > 1)
            sharedDirectories.insert(QString::fromUtf8(it.key()));
    if (!sharedDirectories.isEmpty())
        qWarning().noquote()
            << "Note directories named by more than one note:"
            << QStringList(sharedDirectories.cbegin(), sharedDirectories.cend()).join(", ");
}

bool KnowTreeModel::directory_is_shared(const QString &dir) const {
    if (sharedHashesFound.isValid()) {
        const std::vector<quint64> twice = sharedHashesFound.result();
        sharedHashesFound = QFuture<std::vector<quint64>>();
        name_shared_directories(twice);
    }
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

bool KnowTreeModel::can_move_branch(const QModelIndex &branch, const QModelIndex &newParent) const {
    const TreeItem *item = branch.isValid() ? getItem(branch) : nullptr;
    const TreeItem *parent = getItem(newParent);
    if (item == nullptr || parent == nullptr || item->parent() == nullptr)
        return false;
    return !parent->is_within(item);
}

KnowTreeModel::MoveOutcome KnowTreeModel::move_branch(const QModelIndex &branch,
                                                      const QModelIndex &newParent, int row,
                                                      QModelIndex *moved) {
    if (!can_move_branch(branch, newParent))
        return MoveOutcome::Refused;

    TreeItem *item = getItem(branch);
    TreeItem *from = item->parent();
    TreeItem *to = getItem(newParent);
    const QModelIndex fromIndex = branch.parent();
    const int fromRow = item->childNumber();
    if (row < 0 || row > to->childCount())
        row = to->childCount();

    if (from == to && (row == fromRow || row == fromRow + 1)) {
        if (moved != nullptr)
            *moved = branch;
        return MoveOutcome::AlreadyThere;
    }

    // Announced as a move, the view keeps the branch's current and expanded state and those of
    // everything below it.
    if (!beginMoveRows(fromIndex, fromRow, fromRow, newParent, row))
        return MoveOutcome::Refused;
    std::unique_ptr<TreeItem> taken = from->take_child(fromRow);
    to->insert_child(from == to && row > fromRow ? row - 1 : row, std::move(taken));
    endMoveRows();

    const QModelIndex newIndex = get_index_by_item(item);
    if (moved != nullptr)
        *moved = newIndex;
    emit branch_moved(newIndex);
    return MoveOutcome::Moved;
}

TreeItem *KnowTreeModel::item_of_table(const RecordTableData *table) const {
    QList<TreeItem *> pending{rootItem.get()};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        if (item->recordtable_gettabledata() == table)
            return item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.append(item->child(i));
    }
    return nullptr;
}

KnowTreeModel::MoveOutcome KnowTreeModel::move_records(RecordTableData *from, QList<int> rows,
                                                       const QModelIndex &target,
                                                       QList<int> *newRows) {
    TreeItem *source = item_of_table(from);
    TreeItem *destination = target.isValid() ? getItem(target) : nullptr;
    // The invisible root holds no notes the base file would keep.
    if (source == nullptr || destination == nullptr || source->parent() == nullptr)
        return MoveOutcome::Refused;

    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty() || rows.first() < 0 || rows.last() >= from->size())
        return MoveOutcome::Refused;
    if (destination == source)
        return MoveOutcome::AlreadyThere;

    // Taken from the bottom up, so that the rows still to go keep their numbers.
    QList<CompactRecord> taken;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        taken.prepend(from->take_record(*it));

    RecordTableData *to = destination->recordtable_gettabledata();
    QList<int> placed;
    for (CompactRecord &record : taken) {
        to->append_record(std::move(record));
        placed << to->size() - 1;
    }

    // Both branches' labels carry their note counts.
    const QModelIndex sourceIndex = get_index_by_item(source);
    emit dataChanged(sourceIndex, sourceIndex);
    emit dataChanged(target, target);

    if (newRows != nullptr)
        *newRows = placed;
    emit records_moved(target, placed);
    return MoveOutcome::Moved;
}

Qt::ItemFlags KnowTreeModel::flags(const QModelIndex &index) const {
    // The top level takes dropped branches too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return TreeModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList KnowTreeModel::mimeTypes() const {
    return {branchMoveFormat, recordsMoveFormat};
}

QMimeData *KnowTreeModel::mimeData(const QModelIndexList &indexes) const {
    // One branch at a time, named by its path, which says where it is when the drop comes.
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        auto *data = new QMimeData();
        data->setData(branchMoveFormat, getItem(index)->get_path().join('\n').toUtf8());
        return data;
    }
    return nullptr;
}

QMimeData *KnowTreeModel::records_mime_data(const RecordTableData *table, const QList<int> &rows) {
    // The table is named by its address: the drop only compares it with the tables of the
    // tree. The ids of the notes at their rows make sure that the notes are still there.
    QStringList lines{QString::number(reinterpret_cast<quintptr>(table), 16)};
    for (const int row : rows)
        if (row >= 0 && row < table->size())
            lines << QString::number(row) + " " + table->get_all_fields(row).value("id");
    auto *data = new QMimeData();
    data->setData(recordsMoveFormat, lines.join('\n').toUtf8());
    return data;
}

QString KnowTreeModel::records_mime_type() {
    return recordsMoveFormat;
}

Qt::DropActions KnowTreeModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions KnowTreeModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QModelIndex KnowTreeModel::dragged_branch(const QMimeData *data) const {
    if (data == nullptr || !data->hasFormat(branchMoveFormat))
        return QModelIndex();
    const QStringList path = QString::fromUtf8(data->data(branchMoveFormat)).split('\n');
    if (path.size() < 2 || !isItemValid(path))
        return QModelIndex();
    return get_index_by_item(getItem(path));
}

bool KnowTreeModel::dragged_records(const QMimeData *data, RecordTableData **table,
                                    QList<int> *rows) const {
    if (data == nullptr || !data->hasFormat(recordsMoveFormat))
        return false;
    const QStringList lines = QString::fromUtf8(data->data(recordsMoveFormat)).split('\n');
    bool ok = false;
    const quintptr address = lines.value(0).toULongLong(&ok, 16);
    if (!ok || lines.size() < 2)
        return false;

    // Only compared with the tables of the tree, never followed.
    TreeItem *found = item_of_table(reinterpret_cast<const RecordTableData *>(address));
    if (found == nullptr)
        return false;
    RecordTableData *source = found->recordtable_gettabledata();

    QList<int> result;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(' ');
        const int row = parts.value(0).toInt(&ok);
        if (!ok || parts.size() != 2 || row < 0 || row >= source->size() ||
            source->get_all_fields(row).value("id") != parts.at(1))
            return false;
        result << row;
    }
    *table = source;
    *rows = result;
    return true;
}

bool KnowTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                    int column, const QModelIndex &parent) const {
    Q_UNUSED(column)
    if (action != Qt::MoveAction)
        return false;

    const QModelIndex branch = dragged_branch(data);
    if (branch.isValid())
        return can_move_branch(branch, parent);

    // Notes go onto a branch other than their own, not between branches.
    RecordTableData *table = nullptr;
    QList<int> rows;
    if (row != -1 || !parent.isValid() || !dragged_records(data, &table, &rows))
        return false;
    return getItem(parent)->recordtable_gettabledata() != table;
}

bool KnowTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                 const QModelIndex &parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;

    const QModelIndex branch = dragged_branch(data);
    if (branch.isValid())
        return move_branch(branch, parent, row) == MoveOutcome::Moved;

    RecordTableData *table = nullptr;
    QList<int> rows;
    if (!dragged_records(data, &table, &rows))
        return false;
    return move_records(table, rows, parent) == MoveOutcome::Moved;
}
