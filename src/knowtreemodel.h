#ifndef FOLVARA_KNOWTREEMODEL_H
#define FOLVARA_KNOWTREEMODEL_H

#include <QByteArrayView>
#include <QDomDocument>
#include <QDomElement>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "treemodel.h"

class ClipboardBranch;
class QMimeData;
class RecordTableData;
struct CLIPB_TREE_ONE_LINE;
class TreeItem;

// The knowledge tree: built from the base file's document, turned back into its elements.
class KnowTreeModel : public TreeModel {
    Q_OBJECT

public:
    // An empty tree: only the root exists.
    explicit KnowTreeModel(QObject *parent = nullptr);
    // The tree of a parsed base file. The headers are not used.
    KnowTreeModel(const QStringList &headers, QDomDocument domModel, QObject *parent = nullptr);
    ~KnowTreeModel() override;

    // Puts a tree built elsewhere (a root with id "0" and its branches) in place of the current
    // one; views see a model reset.
    void setup_model(std::unique_ptr<TreeItem> newRoot);
    // The same with the directory_hash() of every non-empty note directory name of the new tree,
    // in any order and parted into lists in any way, as its reading made them: a large tree's
    // notes are then not gone through again.
    void setup_model(std::unique_ptr<TreeItem> newRoot,
                     std::vector<std::vector<quint64>> directoryHashes);
    static quint64 directory_hash(QByteArrayView dir);

    // The content element with the subtree below root, in a document of its own.
    QDomElement export_fullmodeldata_to_dom(TreeItem *root) const;

    // Must not be called with the root item, which has no index.
    QModelIndex get_index_by_item(TreeItem *item) const;
    TreeItem *get_item_by_id(const QString &id) const;
    QModelIndex indexChildren(const QModelIndex &parent, int n) const;
    int get_all_record_count() const;

    // A new branch as the last child of the index's item (the root for an invalid index).
    void add_new_child_branch(const QModelIndex &index, QString id, QString name);
    // A new branch as the last child of the parent of the index's item: a new sibling goes to
    // the end of the sibling list.
    void add_new_sibling_branch(const QModelIndex &index, QString id, QString name);
    // The unannounced core of both: appends the branch as the last child of parent.
    void add_new_branch(TreeItem *parent, QString id, QString name);

    // A branch built outside the tree (by an import) as the last child of the index's item (the
    // root for an invalid index); its index. take_branch takes such a branch out again whole.
    QModelIndex add_built_branch(const QModelIndex &parent, std::unique_ptr<TreeItem> branch);
    std::unique_ptr<TreeItem> take_branch(const QModelIndex &index);

    // The clipboard's subtree as the last child of the index's item (the root for an invalid
    // index), with new note directories. A subtree that was cut is moved: each branch and note
    // keeps its id unless the base has that id already, so that links to its notes still lead
    // to them; a copy gets new ids. The id of the pasted top branch. All or
    // nothing: when a note cannot be written, each such note is named in failedNotes (title,
    // then why), every directory written is removed again, the tree is unchanged and the
    // result is empty.
    QString paste_new_child_branch(const QModelIndex &index, const ClipboardBranch *subbranch,
                                   QStringList *failedNotes = nullptr);
    // The same as the last child of the parent of the index's item.
    QString paste_new_sibling_branch(const QModelIndex &index, const ClipboardBranch *subbranch,
                                     QStringList *failedNotes = nullptr);

    // Whether more than one note of the base as loaded names this directory. Notes made later
    // always get a directory of their own, so only these can share one.
    bool directory_is_shared(const QString &dir) const;
    // How many notes of the tree name this directory now (a walk over every note).
    int count_notes_naming(const QString &dir) const;
    // Whether the note at row of table is the first, in the tree's order, to name its
    // directory: the one that owns it when several do.
    bool is_first_to_name_directory(const RecordTableData *table, int row) const;

    // Swaps the branch with the sibling above or below; the persistent indexes follow their
    // branches. The moved branch's new index, or an invalid index when nothing moved.
    QModelIndex move_up_branch(const QModelIndex &index);
    QModelIndex move_dn_branch(const QModelIndex &index);

    // Moves keep everything a branch and its notes are: ids, creation times and directories go
    // along, nothing is copied and no file is touched. They change the tree only; the pane that
    // listens to branch_moved and records_moved saves the base file and shows the result.
    enum class MoveOutcome { Moved, AlreadyThere, Refused };

    // Whether the branch may go below newParent (the root for an invalid index): never into
    // itself or its own subtree.
    bool can_move_branch(const QModelIndex &branch, const QModelIndex &newParent) const;
    // Moves the branch with its subtree to row of newParent (-1: after its last child), row
    // counted as the parent's children are before the move. Refused, with nothing changed,
    // for the root or a place inside its own subtree. moved gets the branch's new index.
    MoveOutcome move_branch(const QModelIndex &branch, const QModelIndex &newParent, int row = -1,
                            QModelIndex *moved = nullptr);

    // Moves the notes at rows of the table (a branch's table of this tree) to the end of the
    // target branch's table, in the order of their rows. Refused for the invisible root, a table
    // that is not of this tree and rows outside it; nothing happens when the target is the
    // table's own branch. newRows gets the notes' rows in the target.
    MoveOutcome move_records(RecordTableData *from, QList<int> rows, const QModelIndex &target,
                             QList<int> *newRows = nullptr);

    // The branch holding this table, or null; the table is only compared, never followed.
    TreeItem *item_of_table(const RecordTableData *table) const;

    // Drag and drop: branches are dragged within the tree, notes from the note list onto a
    // branch (onto it, not between branches). Both only ever move.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // What the note list puts into a drag of its notes.
    static QMimeData *records_mime_data(const RecordTableData *table, const QList<int> &rows);
    static QString records_mime_type();

signals:
    void branch_moved(const QModelIndex &index);
    // The moved notes' rows in the target branch's table.
    void records_moved(const QModelIndex &target, const QList<int> &rows);

private:
    // A dragged branch that still is where the drag found it.
    QModelIndex dragged_branch(const QMimeData *data) const;
    // The table and rows of dragged notes that the table still holds, or false.
    bool dragged_records(const QMimeData *data, RecordTableData **table, QList<int> *rows) const;

    // Direction 1 is up, -1 is down.
    QModelIndex move_updn_branch(const QModelIndex &index, int direction);

    // The written notes of each clipboard branch, by its id in the clipboard.
    using WrittenNotes = QHash<QString, QList<QMap<QString, QString>>>;

    QString paste_subbranch(const QModelIndex &parentIndex, const ClipboardBranch *subbranch,
                            QStringList *failedNotes);
    // Writes the notes of the clipboard branch and of those below it; false when one failed.
    // A note whose id is in freeIds keeps it, and takes it out of freeIds.
    bool write_pasted_notes(const QString &branchId, const ClipboardBranch *subbranch,
                            const QList<CLIPB_TREE_ONE_LINE> &idTree, WrittenNotes &written,
                            QStringList &failedNotes, QSet<QString> &freeIds) const;
    QString paste_subbranch_recurse(TreeItem *item, const QString &startBranchId,
                                    const ClipboardBranch *subbranch,
                                    const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                    const WrittenNotes &written, QSet<QString> &freeIds);
    // The ids of the clipboard's branches and notes that no branch or note of the base has.
    QSet<QString> free_clipboard_ids(const ClipboardBranch *subbranch,
                                     const QList<CLIPB_TREE_ONE_LINE> &idTree) const;

    void find_shared_directories();
    void drop_shared_directories();
    static std::vector<quint64> hashes_met_twice(const std::vector<std::vector<quint64>> &hashes);
    // Sets sharedDirectories from the names of the tree as it is now.
    void name_shared_directories(const std::vector<quint64> &twice) const;
    // Taken in when a note first asks: the hashes met twice, found on another thread.
    mutable QFuture<std::vector<quint64>> sharedHashesFound;
    mutable QSet<QString> sharedDirectories;

    void setupModelData(const QDomDocument &dommodel, TreeItem *parent);
    void parse_node_element(QDomElement domElement, TreeItem *parent);
    void parse_tree_to_dom(QDomDocument &doc, QDomElement &xmlData, const TreeItem *currItem) const;
};

#endif // FOLVARA_KNOWTREEMODEL_H
