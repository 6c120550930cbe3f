#ifndef FOLVARA_KNOWTREEMODEL_H
#define FOLVARA_KNOWTREEMODEL_H

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "treemodel.h"

class ClipboardBranch;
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

    // The clipboard's subtree as the last child of the index's item (the root for an invalid
    // index), with new ids and new note directories. The id of the pasted top branch. All or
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

private:
    // Direction 1 is up, -1 is down.
    QModelIndex move_updn_branch(const QModelIndex &index, int direction);

    // The written notes of each clipboard branch, by its id in the clipboard.
    using WrittenNotes = QHash<QString, QList<QMap<QString, QString>>>;

    QString paste_subbranch(const QModelIndex &parentIndex, const ClipboardBranch *subbranch,
                            QStringList *failedNotes);
    // Writes the notes of the clipboard branch and of those below it; false when one failed.
    bool write_pasted_notes(const QString &branchId, const ClipboardBranch *subbranch,
                            const QList<CLIPB_TREE_ONE_LINE> &idTree, WrittenNotes &written,
                            QStringList &failedNotes) const;
    QString paste_subbranch_recurse(TreeItem *item, const QString &startBranchId,
                                    const ClipboardBranch *subbranch,
                                    const QList<CLIPB_TREE_ONE_LINE> &idTree,
                                    const WrittenNotes &written);

    void find_shared_directories();
    QSet<QString> sharedDirectories;

    void setupModelData(const QDomDocument &dommodel, TreeItem *parent);
    void parse_node_element(QDomElement domElement, TreeItem *parent);
    void parse_tree_to_dom(QDomDocument &doc, QDomElement &xmlData, const TreeItem *currItem) const;
};

#endif // FOLVARA_KNOWTREEMODEL_H
