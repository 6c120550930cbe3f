#ifndef FOLVARA_TREESCREEN_H
#define FOLVARA_TREESCREEN_H

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "afterwritesteps.h"
#include "knowtreefile.h"
#include "knowtreewriter.h"
#include "trasharrival.h"

class QAction;
class QToolBar;
class QTreeView;
class QVBoxLayout;
class ClipboardBranch;
class KnowTreeModel;
class KnowTreeView;
class RecordTableData;
class TreeItem;

// The tree pane: the knowledge tree in the view "knowtree" with a tool line above it. It owns
// the tree model, is the only place that loads and saves the base file, and hands the note
// table of the current branch to the note list whenever the current branch changes.
class TreeScreen : public QWidget {
    Q_OBJECT

public:
    explicit TreeScreen(QWidget *parent = nullptr);
    ~TreeScreen() override;

    // Rewrites the whole base file from the model and waits for it, for commands that go on
    // only once the file no longer names what they take away. A failure is shown in a box and
    // leaves the tree as shown, marked unsaved; the next save writes it all again.
    bool save_knowtree();
    // The same without waiting: the file is written in a thread of its own (KnowTreeWriter)
    // from a snapshot of the tree, and changes made while it is written are gathered into one
    // write right after. A failure is shown in a box once it is known.
    void save_knowtree_soon();
    // Saves soon, and runs step once the write that carries the change has ended: saved tells
    // whether the base file on disk holds it (a failure has been shown in a box). For what may
    // only follow a base file that no longer names what was taken away, such as moving the
    // files of deleted notes into the trash.
    void save_knowtree_then(AfterWriteSteps::Step step);
    // Waits for the write in progress and for what follows it. True when the base file holds
    // the tree as shown.
    bool finish_knowtree_writes();
    // Something of the tree is not in the base file yet: a write failed, or one is running or
    // due.
    bool knowtree_unsaved() const;
    // A write is running: the base file is about to change by this program's own hand.
    bool knowtree_writing() const;
    // For tests that look at the file right after a change: every write is waited for at once.
    static bool waitForWrites;

    // What the base file was when it was last read or written here.
    const KnowTreeDiskState &disk_state() const { return diskState; }
    void set_disk_state(KnowTreeDiskState state) { diskState = std::move(state); }
    // Writes the base file in place of a version changed elsewhere since it was last read or
    // written here: the tree merged with that version. True when it was written; else reason
    // says why.
    std::function<bool(QString *reason)> writeMergedBase;

    // Puts another tree in place of the shown one. The current branch and note stay current
    // where they still exist (else the nearest branch above), and expanded branches stay so.
    void replace_tree(std::unique_ptr<TreeItem> root);

    // Repaints the selected branches, whose label and colour follow their note count.
    void update_selected_branch();

    // The current branch of the view; invalid when there is none.
    QModelIndex get_current_item_index();

    // Makes the index current, with the selection cleared and set to it.
    void set_cursor_to_index(QModelIndex index);

    // Owned by this pane (as its Qt child); set while the pane is built.
    KnowTreeModel *knowTreeModel;

    // Fault injection for tests: called when a delete or cut of branches or notes has written
    // the base file (or failed to) and has not yet moved the note directories to the trash.
    static void (*deleteBetweenStepsHook)();
    // How long the moves of deleted notes into the trash may hold the thread in one turn.
    static int moveSliceMs;

protected:
    // Another button than the left one on a branch's arrow picks the branch for the context
    // menu; it does not open or close it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void expand_all_subbranch();
    void collapse_all_subbranch();
    void expand_or_collapse_recurse(QModelIndex index, bool mode);
    void move_up_branch();
    void move_dn_branch();
    // Asks where the current branch goes and moves it there with its subtree and notes.
    void move_to_branch();
    void on_knowtree_clicked(const QModelIndex &index);
    void on_customContextMenuRequested(const QPoint &pos);

    // Branch commands.
    void ins_subbranch();
    void ins_branch();
    void edit_branch();
    void del_branch(QString mode = "delete");
    void cut_branch();
    void copy_branch();
    void paste_branch();
    void paste_subbranch();

private:
    void setup_actions();
    void setup_ui();
    void setup_signals();
    void assembly();
    void init_knowtree();

    void move_updn_branch(int direction);
    bool move_check_enable();

    // After a move by command or by drag and drop: the moved branch or notes are shown in
    // their new place and the base file is saved once.
    void show_moved_branch(const QModelIndex &index);
    void show_moved_records(const QModelIndex &target, const QList<int> &rows);
    // Notes to select when the note list next shows this table, the open one current.
    struct PendingSelection {
        const RecordTableData *table = nullptr;
        QList<int> rows;
        int current = -1;
    };
    PendingSelection pendingSelection;

    // After a delete or a cut: an empty tree gets one branch "Rename me", which is not made
    // current.
    Q_INVOKABLE void tree_empty_control();

    // Asks for a name and inserts a sibling (is_branch true) or a sub-branch of the current one.
    void ins_branch_smart(bool is_branch);
    // Inserts a branch with a new id next to (is_branch true) or below the index, makes it
    // current and saves the base file.
    void ins_branch_process(QModelIndex index, QString name, bool is_branch);

    // The note directories of the branch and its subtree, deepest branches first.
    QStringList branch_directories(const QModelIndex &index) const;
    // Once each, without those that notes outside the list still name.
    QStringList unshared_directories(const QStringList &directories) const;
    // Takes the branch and its subtree out of the tree and hands it over; its directories stay
    // for the trash.
    std::unique_ptr<TreeItem> del_one_branch(QModelIndex index);

    // A deleted branch, held until the trash has its files. Its parent is known by id: it may
    // itself go while the base file is written.
    struct TakenBranch {
        bool underRoot = true;
        QString parentId;
        int row = 0;
        std::unique_ptr<TreeItem> item;
        QStringList directories; // to move, deepest branches first
        QSet<QString> moved;     // in the trash now
        bool refused = false;
        QString refusal;
    };
    // The branches whose files the trash refused go back where they were, without the notes
    // whose files it did take; the base file is saved again and a box tells. The index of the
    // first of them, or an invalid index when none came back.
    QModelIndex put_back_refused(std::vector<TakenBranch> &taken);
    // What a branch delete or cut does once the base file no longer names its branches: their
    // directories go into the trash, and what the trash refuses comes back. After a failed
    // write the directories stay: the file on disk still names them.
    // The moves of a large branch go a few milliseconds at a time between the events: the base
    // file no longer names what is still to move, so a kill meanwhile leaves only directories
    // that nothing names.
    struct BranchDeletion {
        std::vector<TakenBranch> taken;
        QList<TrashArrival> arrivals;
        // Where the moves stand.
        size_t branch = 0;
        qsizetype directory = 0;
        bool moving = false;
    };
    void finish_branch_delete(const std::shared_ptr<BranchDeletion> &deletion, bool saved);
    // Moves directories until the slice of time is over; false when some are left.
    bool move_deleted_directories(BranchDeletion &deletion);

    // The current branch (the whole tree when there is none) onto the clipboard. False, with
    // the clipboard unchanged, when the command was refused or a note could not be read. A
    // cut marks the copy as one, so that its paste keeps the ids.
    bool copy_branch_to_clipboard(bool cut = false);
    // False, after a box naming the note, when a note of the branch cannot be read whole.
    bool add_branch_to_clipboard(ClipboardBranch *branch_clipboard_data, QStringList path,
                                 bool is_root);
    void paste_branch_smart(bool is_branch);

    // How many branches are selected.
    int selected_count() const;
    // With two or more selected branches: the box "You've selected N" + request, and false.
    bool single_selection_or_tell(const QString &request);

    QToolBar *toolsLine;
    KnowTreeView *knowTree;
    QVBoxLayout *treeScreenLayout;

    QAction *actionExpandAllSubbranch;
    QAction *actionCollapseAllSubbranch;
    QAction *actionInsBranch;
    QAction *actionInsSubbranch;
    QAction *actionEditBranch;
    QAction *actionDelBranch;
    QAction *actionMoveUpBranch;
    QAction *actionMoveDnBranch;
    QAction *actionCutBranch;
    QAction *actionCopyBranch;
    QAction *actionPasteBranch;
    QAction *actionPasteSubbranch;
    QAction *actionMoveToBranch;

    // The width of the column is measured again only after what the view shows has changed: a
    // plain change of branch must not measure thousands of visible branches.
    void mark_column_width_stale();
    bool columnWidthStale = true;

    // The background write of the base file.
    void start_knowtree_write();
    void knowtree_written(const KnowTreeWriter::Result &result);
    // What a finished write leaves: the state of the file, the trash's count.
    void take_in_write(const KnowTreeWriter::Result &result);
    void show_unsaved_box(const QString &reason);
    KnowTreeWriter *knowtreeWriter;
    // A change came while a write was running.
    bool knowtreeWriteDue = false;
    // The writes started so far, and what waits for one of them.
    quint64 knowtreeWritesStarted = 0;
    AfterWriteSteps afterWrite;

    bool knowtreeUnsaved = false;
    KnowTreeDiskState diskState;

    // The branch whose notes the list shows. After a failed save on a branch switch the tree
    // goes back to it.
    void return_to_shown_branch();
    QPersistentModelIndex shownBranch;
    bool returningToShownBranch = false;
};

#endif // FOLVARA_TREESCREEN_H
