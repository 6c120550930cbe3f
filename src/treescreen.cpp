#include "treescreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "actionshortcut.h"
#include "appconfig.h"
#include "basereadprogress.h"
#include "clipboardbranch.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreesnapshot.h"
#include "knowtreeview.h"
#include "main.h"
#include "mainwindow.h"
#include "metaeditor.h"
#include "movetobranchdialog.h"
#include "newnames.h"
#include "recordtablescreen.h"
#include "trasharrival.h"
#include "trashmonitoring.h"
#include "treeitem.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char branchClipboardFormat[] = "folvara/branch";

// While a command changes the tree no other command may start. Disabling the window takes the
// keyboard focus away; it goes back where it was, so the user can go on with the keys.
class MainWindowDisabled {
public:
    MainWindowDisabled()
        : window(find_object<QWidget>("mainwindow"))
        , focus(window->focusWidget()) {
        window->setDisabled(true);
    }
    ~MainWindowDisabled() {
        window->setEnabled(true);
        // Also while a dialog just closed and the window is not active yet: the window then
        // gives it the focus once it is.
        if (focus != nullptr && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
    }

    MainWindowDisabled(const MainWindowDisabled &) = delete;
    MainWindowDisabled &operator=(const MainWindowDisabled &) = delete;

private:
    QWidget *window;
    QPointer<QWidget> focus;
};

// Takes out of the branch and its subtree the notes whose directories are in the trash now;
// how many.
int detach_moved_notes(TreeItem *top, const QSet<QString> &moved) {
    if (moved.isEmpty())
        return 0;
    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
    int gone = 0;
    // A tree as deep as it is long is walked without recursion.
    QList<TreeItem *> pending{top};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
        RecordTableData *table = item->recordtable_gettabledata();
        for (int row = table->size() - 1; row >= 0; --row) {
            if (moved.contains(baseDirectory + table->get_field("dir", row))) {
                table->detach_record(row);
                ++gone;
            }
        }
    }
    return gone;
}

QString take_new_id() {
    const QString id = NewNames::take_id();
    return id;
}

} // namespace

void (*TreeScreen::deleteBetweenStepsHook)() = nullptr;
bool TreeScreen::waitForWrites = false;
int TreeScreen::moveSliceMs = 8;

TreeScreen::TreeScreen(QWidget *parent)
    : QWidget(parent)
    , knowTreeModel(nullptr)
    , toolsLine(nullptr)
    , knowTree(nullptr)
    , treeScreenLayout(nullptr)
    , actionExpandAllSubbranch(nullptr)
    , actionCollapseAllSubbranch(nullptr)
    , actionInsBranch(nullptr)
    , actionInsSubbranch(nullptr)
    , actionEditBranch(nullptr)
    , actionDelBranch(nullptr)
    , actionMoveUpBranch(nullptr)
    , actionMoveDnBranch(nullptr)
    , actionCutBranch(nullptr)
    , actionCopyBranch(nullptr)
    , actionPasteBranch(nullptr)
    , actionPasteSubbranch(nullptr)
    , actionMoveToBranch(nullptr)
    , knowtreeWriter(new KnowTreeWriter(this)) {
    setup_actions();
    setup_ui();
    init_knowtree();
    setup_signals();
    assembly();

    knowTree->setContextMenuPolicy(Qt::CustomContextMenu);
    knowTree->viewport()->installEventFilter(this);
}

TreeScreen::~TreeScreen() {
    // The view goes before the model; no hand-over may run while the window comes apart.
    knowTree->selectionModel()->disconnect(this);
}

void TreeScreen::setup_actions() {
    const auto make_action = [this](const QString &text, const QString &statusTip,
                                    const QString &iconFile) {
        return create_action(this, text, statusTip, iconFile);
    };

    actionExpandAllSubbranch = make_action(tr("Expand all sub items"), tr("Expand all sub items"),
                                           "resource/pic/expand_all_subbranch.svg");
    connect(actionExpandAllSubbranch, &QAction::triggered, this, &TreeScreen::expand_all_subbranch);

    actionCollapseAllSubbranch =
        make_action(tr("Collapse all sub items"), tr("Collapse all sub items"),
                    "resource/pic/collapse_all_subbranch.svg");
    connect(actionCollapseAllSubbranch, &QAction::triggered, this,
            &TreeScreen::collapse_all_subbranch);

    actionMoveUpBranch =
        make_action(tr("Move item up"), tr("Move item up"), "resource/pic/move_up.svg");
    connect(actionMoveUpBranch, &QAction::triggered, this, &TreeScreen::move_up_branch);

    actionMoveDnBranch =
        make_action(tr("Move item down"), tr("Move item down"), "resource/pic/move_dn.svg");
    connect(actionMoveDnBranch, &QAction::triggered, this, &TreeScreen::move_dn_branch);

    actionInsSubbranch =
        make_action(tr("Insert a new sub item"), tr("Insert a new sub item into selected"),
                    "resource/pic/add_subbranch.svg");
    connect(actionInsSubbranch, &QAction::triggered, this, &TreeScreen::ins_subbranch);

    actionInsBranch =
        make_action(tr("Insert a new sibling item"), tr("Insert a new sibling item after selected"),
                    "resource/pic/add_branch.svg");
    connect(actionInsBranch, &QAction::triggered, this, &TreeScreen::ins_branch);

    actionEditBranch = make_action(tr("Edit item name"), tr("Edit name of selected item"),
                                   "resource/pic/note_edit.svg");
    connect(actionEditBranch, &QAction::triggered, this, &TreeScreen::edit_branch);

    actionDelBranch = make_action(tr("Delete item"), tr("Delete selected item and all sub items"),
                                  "resource/pic/note_delete.svg");
    connect(actionDelBranch, &QAction::triggered, this, [this] { del_branch("delete"); });

    actionCutBranch = make_action(tr("Cut item"), tr("Cut item including sub items"), "");
    connect(actionCutBranch, &QAction::triggered, this, &TreeScreen::cut_branch);

    actionCopyBranch = make_action(tr("Copy item"), tr("Copy item including sub items"), "");
    connect(actionCopyBranch, &QAction::triggered, this, &TreeScreen::copy_branch);

    actionPasteBranch = make_action(tr("Paste item"), tr("Paste sibling item after selected"), "");
    connect(actionPasteBranch, &QAction::triggered, this, &TreeScreen::paste_branch);

    actionPasteSubbranch =
        make_action(tr("Paste as sub item"), tr("Paste item as sub item for selected"), "");
    connect(actionPasteSubbranch, &QAction::triggered, this, &TreeScreen::paste_subbranch);

    actionMoveToBranch =
        make_action(tr("Move to branch..."),
                    tr("Move the item with its sub items and notes to another place"), "");
    connect(actionMoveToBranch, &QAction::triggered, this, &TreeScreen::move_to_branch);
}

void TreeScreen::setup_ui() {
    toolsLine = new QToolBar(this);
    toolsLine->setIconSize(QSize(16, 16));

    insert_action_as_button(toolsLine, actionInsSubbranch);
    insert_action_as_button(toolsLine, actionInsBranch);
    insert_action_as_button(toolsLine, actionEditBranch);
    insert_action_as_button(toolsLine, actionDelBranch);
    toolsLine->addSeparator();
    insert_action_as_button(toolsLine, actionExpandAllSubbranch);
    insert_action_as_button(toolsLine, actionCollapseAllSubbranch);
    toolsLine->addSeparator();
    insert_action_as_button(toolsLine, actionMoveUpBranch);
    insert_action_as_button(toolsLine, actionMoveDnBranch);

    knowTree = new KnowTreeView(this);
    knowTree->setObjectName("knowtree");
    knowTree->setAccessibleName(tr("Branches"));
    knowTree->setMinimumSize(150, 400);
    knowTree->setWordWrap(true);
    // Every row is one line high (the column is as wide as its names). Rows of heights of their
    // own would be measured, text laid out, for every row above the one the cursor moves to or
    // a paint starts at: most of a second in a tree of a hundred thousand branches.
    knowTree->setUniformRowHeights(true);
    knowTree->setSelectionMode(QAbstractItemView::SingleSelection);
    knowTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Branches are dragged to another place and notes from the note list onto a branch; both
    // move, a line or a frame shows where.
    knowTree->setDragDropMode(QAbstractItemView::DragDrop);
    knowTree->setDefaultDropAction(Qt::MoveAction);
    knowTree->setDropIndicatorShown(true);

    give_shortcut(actionEditBranch, QKeySequence(Qt::Key_F2), knowTree);
    give_shortcut(actionDelBranch, QKeySequence(Qt::Key_Delete), knowTree);
    give_shortcut(actionInsSubbranch, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
}

void TreeScreen::init_knowtree() {
    // A base file that cannot be read ends the program inside the loader. A long read is shown.
    const QString dataDirectory = folvaraconfig.get_folvadir();
    BaseReadProgress progress(knowtree_file_name(dataDirectory));
    knowTreeModel = load_knowtree_file(dataDirectory, &progress, &diskState).release();
    knowTreeModel->setParent(this);

    knowTree->setModel(knowTreeModel);
    // A branch is renamed only through the edit command.
    knowTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TreeScreen::setup_signals() {
    connect(knowTree, &QWidget::customContextMenuRequested, this,
            &TreeScreen::on_customContextMenuRequested);
    connect(knowTree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TreeScreen::on_knowtree_clicked);
    connect(knowTree, &QAbstractItemView::doubleClicked, this, &TreeScreen::edit_branch);
    connect(knowtreeWriter, &KnowTreeWriter::written, this, &TreeScreen::knowtree_written);
    connect(knowTreeModel, &KnowTreeModel::branch_moved, this, &TreeScreen::show_moved_branch);
    connect(knowTreeModel, &KnowTreeModel::records_moved, this, &TreeScreen::show_moved_records);

    connect(knowTree, &QTreeView::expanded, this, &TreeScreen::mark_column_width_stale);
    connect(knowTree, &QTreeView::collapsed, this, &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::rowsInserted, this,
            &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::rowsRemoved, this,
            &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::rowsMoved, this,
            &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::dataChanged, this,
            &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::layoutChanged, this,
            &TreeScreen::mark_column_width_stale);
    connect(knowTreeModel, &QAbstractItemModel::modelReset, this,
            &TreeScreen::mark_column_width_stale);
}

void TreeScreen::mark_column_width_stale() {
    columnWidthStale = true;
}

void TreeScreen::assembly() {
    treeScreenLayout = new QVBoxLayout();
    treeScreenLayout->setObjectName("treescreen_QVBoxLayout");
    treeScreenLayout->addWidget(toolsLine);
    treeScreenLayout->addWidget(knowTree);
    setLayout(treeScreenLayout);
    treeScreenLayout->setContentsMargins(0, 2, 0, 0);
}

bool TreeScreen::save_knowtree() {
    // A write in progress ends first; this one writes everything changed since.
    if (knowtreeWriter->running())
        take_in_write(knowtreeWriter->wait());
    knowtreeWriteDue = false;

    QString reason;
    const QString dataDirectory = folvaraconfig.get_folvadir();
    // A version written elsewhere since the last read or write is merged in first, never
    // written over.
    if (writeMergedBase && diskState.changed_elsewhere(knowtree_file_name(dataDirectory)))
        knowtreeUnsaved = !writeMergedBase(&reason);
    else
        knowtreeUnsaved = !save_knowtree_file(*knowTreeModel, dataDirectory, &reason, &diskState);
    if (knowtreeUnsaved)
        show_unsaved_box(reason);
    // This write carries every change so far: what waited for an earlier one follows now. A
    // step that changes the tree again (notes the trash refused come back) is waited for too.
    afterWrite.end_all(!knowtreeUnsaved);
    if (knowtreeUnsaved)
        return false;
    return finish_knowtree_writes() || save_knowtree();
}

void TreeScreen::show_unsaved_box(const QString &reason) {
    QMessageBox::critical(
        this, tr("Base not saved"),
        tr("The base file could not be saved:\n%1\n\n%2\n\nThe tree stays "
           "as shown; the next change or Quit tries again.")
            .arg(QDir::toNativeSeparators(knowtree_file_name(folvaraconfig.get_folvadir())),
                 reason));
}

void TreeScreen::save_knowtree_soon() {
    if (knowtreeWriter->running()) {
        knowtreeWriteDue = true;
        return;
    }
    start_knowtree_write();
    if (waitForWrites && knowtreeWriter->running())
        knowtree_written(knowtreeWriter->wait());
}

void TreeScreen::save_knowtree_then(AfterWriteSteps::Step step) {
    // The next write to start is the first that carries the change: one running now was
    // started before it.
    afterWrite.add(knowtreeWritesStarted + 1, std::move(step));
    save_knowtree_soon();
}

void TreeScreen::start_knowtree_write() {
    knowtreeWriteDue = false;
    // A merge written but not shown yet is taken in by the saving that waits.
    if (diskState.takeInPending) {
        save_knowtree();
        return;
    }
    const QString fileName = knowtree_file_name(folvaraconfig.get_folvadir());
    qDebug() << "Base file write begun";
    ++knowtreeWritesStarted;
    // The trash name is formed here: the trash's counter and its list belong to this thread.
    knowtreeWriter->start(KnowTreeSnapshot(*knowTreeModel), fileName, diskState.stamp,
                          trashmonitoring.directory(),
                          form_trash_name(QFileInfo(fileName).fileName()));
}

void TreeScreen::take_in_write(const KnowTreeWriter::Result &result) {
    // The earliest copy of the base that the trash lets go now, and what was kept of the base
    // as it was before this write, are let go in another thread: freeing a hundred megabytes
    // can hold this one for a tenth of a second.
    QStringList letGo;
    if (!result.trashName.isEmpty()) {
        trashmonitoring.baseCopyRemover = [&letGo](const QString &copy) { letGo << copy; };
        trashmonitoring.add_file(result.trashName);
        trashmonitoring.baseCopyRemover = nullptr;
    }
    KnowTreeDiskState previous;
    if (result.outcome == KnowTreeWriter::Outcome::Saved) {
        previous = std::exchange(diskState, result.state);
        knowtreeUnsaved = false;
    } else {
        knowtreeUnsaved = true;
    }
    KnowTreeWriter::let_go_elsewhere(std::move(previous), letGo, waitForWrites);
}

void TreeScreen::knowtree_written(const KnowTreeWriter::Result &result) {
    qDebug() << "Base file write ended";
    take_in_write(result);
    switch (result.outcome) {
    case KnowTreeWriter::Outcome::Saved:
        // Steps first: what they change goes into the next write with the changes gathered.
        afterWrite.ended(knowtreeWritesStarted, true);
        if (knowtreeWriteDue && !knowtreeWriter->running())
            save_knowtree_soon();
        return;
    case KnowTreeWriter::Outcome::ChangedElsewhere:
        // The merge is made here, with every change since, and written at once.
        save_knowtree();
        return;
    case KnowTreeWriter::Outcome::Failed:
        // The changes gathered meanwhile wait for the next change or Quit, as this one does.
        knowtreeWriteDue = false;
        show_unsaved_box(result.reason);
        // No write is coming for the changes gathered either: the file on disk still names
        // what they took away.
        afterWrite.end_all(false);
        return;
    }
}

bool TreeScreen::finish_knowtree_writes() {
    for (;;) {
        if (knowtreeWriter->running())
            take_in_write(knowtreeWriter->wait());
        if (knowtree_unsaved())
            return false;
        if (afterWrite.empty())
            return true;
        // The file holds the tree as shown, so every change waited for is on disk; what the
        // steps change is waited for in turn.
        afterWrite.end_all(true);
    }
}

bool TreeScreen::knowtree_unsaved() const {
    return knowtreeUnsaved || knowtreeWriteDue || knowtreeWriter->running();
}

bool TreeScreen::knowtree_writing() const {
    return knowtreeWriter->running();
}

void TreeScreen::replace_tree(std::unique_ptr<TreeItem> root) {
    const QModelIndex current = get_current_item_index();
    const QStringList path =
        current.isValid() ? knowTreeModel->getItem(current)->get_path() : QStringList();
    auto *noteList = find_object<RecordTableScreen>("recordtableview");
    QString noteId;
    const int row = noteList->get_first_selection_pos();
    if (current.isValid() && row >= 0) {
        const RecordTableData *table = knowTreeModel->getItem(current)->recordtable_gettabledata();
        if (row < table->size())
            noteId = table->get_field("id", row);
    }
    QSet<QString> expanded;
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int i = 0; i < knowTreeModel->rowCount(parent); ++i) {
            const QModelIndex child = knowTreeModel->index(i, 0, parent);
            if (knowTree->isExpanded(child)) {
                expanded.insert(knowTreeModel->getItem(child)->get_id());
                pending.push_back(child);
            }
        }
    }

    // The old tables go with the old tree; the note list lets go of them by itself.
    knowTreeModel->setup_model(std::move(root));
    pendingSelection = PendingSelection();

    pending = {QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int i = 0; i < knowTreeModel->rowCount(parent); ++i) {
            const QModelIndex child = knowTreeModel->index(i, 0, parent);
            if (expanded.contains(knowTreeModel->getItem(child)->get_id())) {
                knowTree->expand(child);
                pending.push_back(child);
            }
        }
    }

    // The branch of the path, or the deepest branch on it that is left.
    TreeItem *item = knowTreeModel->root_item();
    for (int i = 1; i < path.size(); ++i) {
        TreeItem *next = nullptr;
        for (int c = 0; c < item->childCount() && next == nullptr; ++c)
            if (item->child(c)->get_id() == path[i])
                next = item->child(c);
        if (next == nullptr)
            break;
        item = next;
    }
    if (item == knowTreeModel->root_item()) {
        if (item->childCount() == 0) {
            if (find_object<MetaEditor>("editorview")->save_textarea_full())
                noteList->set_tabledata(nullptr);
            return;
        }
        item = item->child(0);
    }
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int r = 0; !noteId.isEmpty() && r < table->size(); ++r)
        if (table->get_field("id", r) == noteId) {
            pendingSelection = PendingSelection{table, {r}, r};
            break;
        }
    set_cursor_to_index(knowTreeModel->get_index_by_item(item));
    mark_column_width_stale();
}

void TreeScreen::update_selected_branch() {
    const QModelIndexList selected = knowTree->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        knowTree->update(index);
    // The labels carry the note count.
    mark_column_width_stale();
}

QModelIndex TreeScreen::get_current_item_index() {
    return knowTree->selectionModel()->currentIndex();
}

void TreeScreen::set_cursor_to_index(QModelIndex index) {
    // A branch restored or jumped to is shown: its ancestors open.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        knowTree->expand(parent);
    knowTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void TreeScreen::on_knowtree_clicked(const QModelIndex &index) {
    if (returningToShownBranch)
        return;
    // The note being left is written before its branch's table is put away; a note that could
    // not be written stays open with its edit, and the tree goes back to its branch once the
    // click or key that moved the cursor is handled.
    if (!find_object<MetaEditor>("editorview")->save_textarea_full()) {
        QTimer::singleShot(0, this, &TreeScreen::return_to_shown_branch);
        return;
    }
    shownBranch = index;

    // The invisible root holds no notes the base file would keep: without a branch there is no
    // table to show or add to.
    TreeItem *item = index.isValid() ? knowTreeModel->getItem(index) : nullptr;
    RecordTableData *table =
        item != nullptr && item->parent() != nullptr ? item->recordtable_gettabledata() : nullptr;
    auto *noteList = find_object<RecordTableScreen>("recordtableview");
    if (table != nullptr && table == pendingSelection.table)
        noteList->set_tabledata(table, pendingSelection.rows, pendingSelection.current);
    else
        noteList->set_tabledata(table);
    pendingSelection = PendingSelection();

    if (columnWidthStale) {
        knowTree->resizeColumnToContents(0);
        columnWidthStale = false;
    }
}

void TreeScreen::return_to_shown_branch() {
    // Its notes are shown already: making it current again must not try the failed save once
    // more.
    returningToShownBranch = true;
    knowTree->selectionModel()->setCurrentIndex(shownBranch, QItemSelectionModel::ClearAndSelect);
    returningToShownBranch = false;
}

bool TreeScreen::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // The open note's latest text is written before anything moves; a text that cannot be
    // written stops the drop (the editor has told why).
    if (watched == knowTree->viewport() && type == QEvent::Drop &&
        !find_object<MetaEditor>("editorview")->save_textarea_full()) {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    if (watched != knowTree->viewport() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);

    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = knowTree->indexAt(pos);
    if (mouse->button() == Qt::LeftButton || !index.isValid())
        return QWidget::eventFilter(watched, event);

    // The branch's label starts after its indentation, where the arrow is.
    const QRect label = knowTree->visualRect(index);
    const bool onIndentation =
        knowTree->isRightToLeft() ? pos.x() > label.right() : pos.x() < label.left();
    if (!onIndentation)
        return QWidget::eventFilter(watched, event);

    // The tree view would open or close the branch for any button, and leave another branch
    // current for the menu. Left unaccepted, the press still brings the context menu.
    if (type == QEvent::MouseButtonPress)
        knowTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    mouse->ignore();
    return true;
}

void TreeScreen::on_customContextMenuRequested(const QPoint &pos) {
    qDebug() << "In TreeScreen::on_customContextMenuRequested";

    // The menu acts on the branch under the pointer, made current first. Where it cannot become
    // current (the open note could not be saved), the menu would act on another: none is shown.
    const QModelIndex under = knowTree->indexAt(pos);
    if (under.isValid() && under != get_current_item_index()) {
        knowTree->selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
        if (get_current_item_index() != under)
            return;
    }

    QMenu menu(this);
    menu.addAction(actionInsSubbranch);
    menu.addAction(actionInsBranch);
    menu.addAction(actionEditBranch);
    menu.addAction(actionDelBranch);
    menu.addSeparator();
    menu.addAction(actionExpandAllSubbranch);
    menu.addAction(actionCollapseAllSubbranch);
    menu.addSeparator();
    menu.addAction(actionMoveUpBranch);
    menu.addAction(actionMoveDnBranch);
    menu.addAction(actionMoveToBranch);
    menu.addSeparator();
    menu.addAction(actionCutBranch);
    menu.addAction(actionCopyBranch);
    menu.addAction(actionPasteBranch);
    menu.addAction(actionPasteSubbranch);

    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    const bool branchOnClipboard =
        clipboard != nullptr && clipboard->hasFormat(branchClipboardFormat);
    actionPasteBranch->setEnabled(branchOnClipboard);
    actionPasteSubbranch->setEnabled(branchOnClipboard);

    menu.exec(knowTree->viewport()->mapToGlobal(pos));
}

void TreeScreen::expand_all_subbranch() {
    const QModelIndexList selected = knowTree->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        expand_or_collapse_recurse(index, true);
}

void TreeScreen::collapse_all_subbranch() {
    const QModelIndexList selected = knowTree->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        expand_or_collapse_recurse(index, false);
}

void TreeScreen::expand_or_collapse_recurse(QModelIndex index, bool mode) {
    knowTree->setExpanded(index, mode);

    for (int i = 0;; ++i) {
        const QModelIndex child = knowTreeModel->index(i, 0, index);
        if (!child.isValid())
            break;
        expand_or_collapse_recurse(child, mode);
    }
}

void TreeScreen::move_up_branch() {
    move_updn_branch(1);
}

void TreeScreen::move_dn_branch() {
    move_updn_branch(-1);
}

void TreeScreen::move_updn_branch(int direction) {
    if (!move_check_enable())
        return;

    const QModelIndex index = get_current_item_index();
    const QModelIndex moved = direction == 1 ? knowTreeModel->move_up_branch(index)
                                             : knowTreeModel->move_dn_branch(index);

    if (moved.isValid())
        knowTree->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::ClearAndSelect);

    find_object<TreeScreen>("treeview")->save_knowtree_soon();
}

void TreeScreen::move_to_branch() {
    if (!move_check_enable())
        return;
    const QPersistentModelIndex index = get_current_item_index();
    if (!index.isValid())
        return;

    // The open note's latest text is written before its branch moves; a text that cannot be
    // written keeps everything where it is.
    if (!find_object<MetaEditor>("editorview")->save_textarea_full())
        return;

    MoveToBranchDialog dialog(knowTreeModel,
                              tr("Move the item \"%1\" with its sub items and notes to:")
                                  .arg(knowTreeModel->getItem(index)->data("name").toString()),
                              this);
    dialog.set_moving_branch(index);
    if (dialog.exec() != QDialog::Accepted || !index.isValid())
        return;

    if (knowTreeModel->move_branch(index, dialog.target()) == KnowTreeModel::MoveOutcome::Refused) {
        QMessageBox box(this);
        box.setWindowTitle(tr("Unavailable action"));
        box.setText(tr("An item can not be moved into itself or into one of its sub items."));
        box.addButton(tr("OK"), QMessageBox::AcceptRole);
        box.exec();
    }
}

void TreeScreen::show_moved_branch(const QModelIndex &index) {
    // During a drop the dragging is not over yet: what follows, a box on a failed save among
    // it, comes once it is.
    if (knowTree->dropping()) {
        const QPersistentModelIndex moved = index;
        QTimer::singleShot(0, this, [this, moved] {
            if (moved.isValid())
                show_moved_branch(moved);
        });
        return;
    }
    set_cursor_to_index(index);
    save_knowtree_soon();
}

void TreeScreen::show_moved_records(const QModelIndex &target, const QList<int> &rows) {
    if (knowTree->dropping()) {
        const QPersistentModelIndex moved = target;
        QTimer::singleShot(0, this, [this, moved, rows] {
            if (moved.isValid())
                show_moved_records(moved, rows);
        });
        return;
    }

    RecordTableData *table = knowTreeModel->getItem(target)->recordtable_gettabledata();
    // The note the editor shows stays the current one when it moved: it is not opened again.
    const QString openDirectory = find_object<MetaEditor>("editorview")->get_work_directory();
    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
    int current = rows.isEmpty() ? -1 : rows.first();
    for (const int row : rows)
        if (baseDirectory + table->get_all_fields(row).value("dir") == openDirectory)
            current = row;

    pendingSelection = {table, rows, current};
    set_cursor_to_index(target);
    // Already the current branch: the note list takes the table again.
    if (pendingSelection.table != nullptr)
        on_knowtree_clicked(get_current_item_index());
    save_knowtree_soon();
}

bool TreeScreen::move_check_enable() {
    return single_selection_or_tell(tr(" items.\nPlease select single item for moving."));
}

void TreeScreen::tree_empty_control() {
    const int count = knowTreeModel->rowCount();
    qDebug() << "treescreen::tree_empty_control() : Tree branch count " << count;

    if (count == 0) {
        qDebug() << "treescreen::tree_empty_control() : Tree empty, create blank branch";
        ins_branch_process(QModelIndex(), tr("Rename me"), false);
    }
}

int TreeScreen::selected_count() const {
    return knowTree->selectionModel()->selectedIndexes().size();
}

bool TreeScreen::single_selection_or_tell(const QString &request) {
    const int count = selected_count();
    if (count < 2)
        return true;

    QMessageBox box(this);
    box.setWindowTitle(tr("Unavailable action"));
    box.setText(tr("You've selected ") + QString::number(count) + request);
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.exec();
    return false;
}

void TreeScreen::ins_branch() {
    qDebug() << "In ins_branch()";
    ins_branch_smart(true);
}

void TreeScreen::ins_subbranch() {
    qDebug() << "In ins_subbranch()";
    ins_branch_smart(false);
}

void TreeScreen::ins_branch_smart(bool is_branch) {
    if (!single_selection_or_tell(
            tr(" items.\nPlease select single item for enabling insert operation.")))
        return;

    bool ok = false;
    const QString name =
        is_branch ? QInputDialog::getText(this, tr("Create new item"), tr("Item name:"),
                                          QLineEdit::Normal, "", &ok)
                  : QInputDialog::getText(this, tr("Create new sub item"), tr("Sub item name:"),
                                          QLineEdit::Normal, "", &ok);
    if (!ok || name.isEmpty())
        return;

    ins_branch_process(get_current_item_index(), name, is_branch);
}

void TreeScreen::ins_branch_process(QModelIndex index, QString name, bool is_branch) {
    const MainWindowDisabled disabled;

    const QString id = take_new_id();

    QModelIndex setto;
    if (is_branch) {
        // Without a current branch the new sibling lands at the top level.
        const QModelIndex parentIndex = index.parent();
        knowTreeModel->add_new_sibling_branch(index, id, name);
        setto = knowTreeModel->index(knowTreeModel->rowCount(parentIndex) - 1, 0, parentIndex);
    } else {
        knowTreeModel->add_new_child_branch(index, id, name);
        setto = knowTreeModel->indexChildren(index, knowTreeModel->rowCount(index) - 1);
    }

    knowTree->selectionModel()->setCurrentIndex(setto, QItemSelectionModel::ClearAndSelect);

    save_knowtree_soon();
}

void TreeScreen::edit_branch() {
    qDebug() << "In edit_branch()";

    if (!single_selection_or_tell(
            tr(" items.\nPlease select single item for enabling edit operation.")))
        return;

    // The invisible root has no name to give.
    const QModelIndex index = get_current_item_index();
    if (!index.isValid())
        return;
    TreeItem *item = knowTreeModel->getItem(index);

    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Edit item name"), tr("Item name:"), QLineEdit::Normal,
                              item->data("name").toString(), &ok);
    if (!ok || name.isEmpty())
        return;

    const MainWindowDisabled disabled;
    item->setData("name", name);
    knowTree->update(index);
    save_knowtree_soon();
}

void TreeScreen::del_branch(QString mode) {
    qDebug() << "In del_branch()";

    {
        const MainWindowDisabled disabled;
        const QSignalBlocker blocker(find_object<QWidget>("mainwindow"));

        const QModelIndexList selected = knowTree->selectionModel()->selectedIndexes();
        QStringList names;
        // The question is rich text: the names are shown as typed.
        for (const QModelIndex &index : selected)
            names << knowTreeModel->getItem(index)->data("name").toString().toHtmlEscaped();

        bool goOn = true;
        if (mode != "cut" || folvaraconfig.get_cutbranchconfirm()) {
            QMessageBox box(this);
            box.setTextFormat(Qt::RichText);
            QString acceptText;
            if (mode == "cut") {
                box.setWindowTitle(tr("Cut item"));
                box.setText(tr("Are you sure you wish to cut item <b>") + names.join(", ") +
                            tr("</b> and all sub items?"));
                acceptText = tr("Cut");
            } else {
                box.setWindowTitle(tr("Delete item(s)"));
                box.setText(tr("Are you sure you wish to delete item(s) <b>") + names.join(", ") +
                            tr("</b> and all sub items?"));
                acceptText = tr("Delete");
            }
            QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
            const QAbstractButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
            // Enter alone never deletes.
            box.setDefaultButton(cancel);
            box.setEscapeButton(cancel);
            box.exec();
            goOn = box.clickedButton() == accept;
        }

        // The latest text of the open note is written first, so that it reaches the trash with
        // its note; a text that cannot be written stays in the editor, and nothing is deleted.
        MetaEditor *editor = find_object<MetaEditor>("editorview");
        if (goOn && !editor->save_textarea_full())
            goOn = false;

        QList<QPersistentModelIndex> ordered;
        QList<QStringList> branchDirectories;
        QStringList directories;
        QList<TrashArrival> arrivals;
        if (goOn) {
            // A branch inside another selected one goes with that one.
            for (const QModelIndex &index : selected) {
                bool inside = false;
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                    inside = inside || selected.contains(up);
                if (!inside)
                    ordered << QPersistentModelIndex(index);
            }
            // No branch goes before the branches below it.
            std::stable_sort(
                ordered.begin(), ordered.end(),
                [this](const QPersistentModelIndex &a, const QPersistentModelIndex &b) {
                    return knowTreeModel->getItem(a)->get_path().size() >
                           knowTreeModel->getItem(b)->get_path().size();
                });

            qDebug() << "Path for delete";
            for (const QPersistentModelIndex &index : std::as_const(ordered))
                qDebug() << knowTreeModel->getItem(index)->get_path();

            // Whether the trash can take every file is known before anything changes: a delete
            // that stopped half-way would leave directories that nothing names.
            for (const QPersistentModelIndex &index : std::as_const(ordered)) {
                branchDirectories << branch_directories(index);
                directories << branchDirectories.last();
            }
            directories = unshared_directories(directories);

            // Each deleted subtree's story reaches the trash before the subtree leaves the base.
            for (const QPersistentModelIndex &index : std::as_const(ordered))
                arrivals << TrashArrival::for_branch(knowTreeModel->getItem(index));

            QString trashProblem;
            if (!trash_can_take(directories, &trashProblem) ||
                !write_trash_descriptions(arrivals, folvaraconfig.get_folvadir() + "/base",
                                          &trashProblem)) {
                QMessageBox box(this);
                box.setIcon(QMessageBox::Warning);
                box.setWindowTitle(tr("Item not deleted"));
                box.setText(tr("The files of the item can not be moved into the trash:\n%1\n\n"
                               "Nothing was deleted.")
                                .arg(trashProblem));
                box.addButton(tr("OK"), QMessageBox::AcceptRole);
                box.exec();
                goOn = false;
            }
        }

        if (goOn) {
            // The note list and the editor let go of a table that is about to go, before the
            // view moves the current branch: the current branch may lie deep inside a deleted
            // subtree, where the view would not announce the change.
            const TreeItem *current = knowTreeModel->getItem(get_current_item_index());
            bool currentDeleted = false;
            for (const QPersistentModelIndex &index : std::as_const(ordered)) {
                const TreeItem *deleted = knowTreeModel->getItem(index);
                for (const TreeItem *up = current; up != nullptr; up = up->parent())
                    if (up == deleted)
                        currentDeleted = true;
            }
            if (currentDeleted)
                find_object<RecordTableScreen>("recordtableview")->set_tabledata(nullptr);

            // Each branch is held whole until its files are in the trash, with the directories
            // it is to move (each once, none that another note still names).
            QSet<QString> toMove(directories.cbegin(), directories.cend());
            std::vector<TakenBranch> taken;
            for (int i = 0; i < ordered.size(); ++i) {
                const QPersistentModelIndex &index = ordered.at(i);
                if (!index.isValid())
                    continue;
                TakenBranch branch;
                branch.underRoot = !index.parent().isValid();
                branch.parentId = knowTreeModel->getItem(index.parent())->get_id();
                branch.row = index.row();
                for (const QString &directory : branchDirectories.at(i))
                    if (toMove.remove(directory))
                        branch.directories << directory;
                branch.item = del_one_branch(index);
                if (branch.item != nullptr)
                    taken.push_back(std::move(branch));
            }

            // The open note's text is saved; the editor lets go of a note that is gone.
            if (directories.contains(editor->get_work_directory()))
                editor->clear_all();

            qDebug() << "Delete finish";
            // The base file stops naming the directories before they move: a crash in between
            // leaves directories that nothing names, never a base that names missing ones. The
            // file is written in its own thread; the moves follow once it is on disk.
            if (currentDeleted)
                on_knowtree_clicked(get_current_item_index());
            auto deletion = std::make_shared<BranchDeletion>();
            deletion->taken = std::move(taken);
            deletion->arrivals = std::move(arrivals);
            save_knowtree_then(
                [this, deletion](bool saved) { finish_branch_delete(deletion, saved); });
        }
    }

    tree_empty_control();
}

bool TreeScreen::move_deleted_directories(BranchDeletion &deletion) {
    QElapsedTimer slice;
    slice.start();
    bool tried = false;
    for (; deletion.branch < deletion.taken.size(); ++deletion.branch, deletion.directory = 0) {
        TakenBranch &branch = deletion.taken[deletion.branch];
        for (; deletion.directory < branch.directories.size(); ++deletion.directory) {
            // At least one directory a turn, so that the moves always end.
            if (tried && !waitForWrites && slice.elapsed() >= moveSliceMs)
                return false;
            tried = true;
            const QString &directory = branch.directories.at(deletion.directory);
            const QMap<QString, QString> names =
                trash_names_of(deletion.arrivals, QFileInfo(directory).fileName());
            // After a refusal the rest of the branch is left as it is: it comes back.
            if (!remove_directory_to_trash(directory, &branch.refusal, &names)) {
                branch.refused = true;
                break;
            }
            branch.moved.insert(directory);
        }
    }
    return true;
}

void TreeScreen::finish_branch_delete(const std::shared_ptr<BranchDeletion> &deletion, bool saved) {
    if (!deletion->moving) {
        qDebug() << "Save new tree finish";
        if (deleteBetweenStepsHook != nullptr)
            deleteBetweenStepsHook();
    }

    std::vector<TakenBranch> &taken = deletion->taken;
    QList<TrashArrival> &arrivals = deletion->arrivals;
    QModelIndex firstKept;
    QSet<QString> keptWhole;
    // While the base file cannot be written the directories stay: the file on disk still names
    // them. Once moving, the file on disk no longer names them, whatever later writes meet.
    if (saved || deletion->moving) {
        deletion->moving = true;
        if (!move_deleted_directories(*deletion)) {
            // The rest follows on a later turn; a wait for the writes (Quit) takes it at once.
            afterWrite.add(0, [this, deletion](bool) { finish_branch_delete(deletion, true); });
            QTimer::singleShot(0, this, [this] { afterWrite.ended(0, true); });
            return;
        }
        for (const TakenBranch &branch : taken) {
            if (!branch.refused || branch.item == nullptr)
                continue;
            if (branch.moved.isEmpty()) {
                keptWhole.insert(branch.item->get_id());
                continue;
            }
            // A branch kept in part: its story tells only the notes that went, or a restore
            // would bring back a second copy of those that stayed.
            QSet<QString> movedDirs;
            for (const QString &directory : branch.moved)
                movedDirs.insert(QFileInfo(directory).fileName());
            for (TrashArrival &arrival : arrivals)
                if (arrival.story().branch.fields.value("id") == branch.item->get_id())
                    arrival.keep_only(movedDirs);
        }
        firstKept = put_back_refused(taken);
    }

    // The branch is gone from the base either way (a base file not written now is at the next
    // save): its story stays, and files left behind are taken from their directories at a
    // restore. A branch that came back whole has no story to tell.
    for (TrashArrival &arrival : arrivals) {
        if (keptWhole.contains(arrival.story().branch.fields.value("id")))
            arrival.withdraw();
        else
            arrival.commit();
    }

    if (firstKept.isValid())
        set_cursor_to_index(firstKept);
}

QStringList TreeScreen::branch_directories(const QModelIndex &index) const {
    QStringList directories;
    if (!index.isValid())
        return directories;

    const TreeItem *item = knowTreeModel->getItem(index);
    QList<QStringList> paths = item->get_all_children_path();
    std::stable_sort(paths.begin(), paths.end(), [](const QStringList &a, const QStringList &b) {
        return a.size() > b.size();
    });

    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
    const auto collect = [&directories, &baseDirectory](const TreeItem *branch) {
        const RecordTableData *table = branch->recordtable_gettabledata();
        for (int i = 0; i < table->size(); ++i) {
            const QString dir = table->get_all_fields(i).value("dir");
            // A name from the base file that is no plain directory name would lead the trash
            // to base/ itself or outside it.
            if (!is_plain_name(dir)) {
                qDebug().noquote() << "Note" << i << "has no directory of its own (dir" << dir
                                   << "), nothing removed from disk";
                continue;
            }
            directories << baseDirectory + dir;
        }
    };

    for (const QStringList &path : std::as_const(paths)) {
        const TreeItem *sub = knowTreeModel->getItem(path);
        qDebug() << "Delete subbranch, id:" << sub->get_id()
                 << "name:" << sub->data("name").toString();
        collect(sub);
    }
    qDebug() << "Delete rootbranch, id:" << item->get_id()
             << "name:" << item->data("name").toString();
    collect(item);
    return directories;
}

QStringList TreeScreen::unshared_directories(const QStringList &directories) const {
    // A directory that a note outside the deleted ones still names stays with that note.
    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
    QStringList result;
    QSet<QString> seen;
    for (const QString &directory : directories) {
        if (seen.contains(directory))
            continue;
        seen.insert(directory);
        const QString dir = directory.mid(baseDirectory.size());
        if (knowTreeModel->directory_is_shared(dir) &&
            knowTreeModel->count_notes_naming(dir) > directories.count(directory)) {
            qDebug().noquote() << "Directory" << directory << "is named by another note, kept";
            continue;
        }
        result << directory;
    }
    return result;
}

std::unique_ptr<TreeItem> TreeScreen::del_one_branch(QModelIndex index) {
    if (!index.isValid()) {
        qDebug() << "Index non valid";
        return nullptr;
    }
    qDebug() << "Index valid, row" << index.row();
    return knowTreeModel->take_row(index.row(), index.parent());
}

QModelIndex TreeScreen::put_back_refused(std::vector<TakenBranch> &taken) {
    QStringList kept;
    TreeItem *first = nullptr;
    // Put back in the reverse order of their taking, each lands on its old row.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        if (!it->refused)
            continue;
        TreeItem *item = it->item.get();
        const int gone = detach_moved_notes(item, it->moved);
        const QString name = item->data("name").toString();
        kept.prepend(gone == 0 ? tr("\"%1\": %2").arg(name, it->refusal)
                               : tr("\"%1\" (notes already in the trash: %2): %3")
                                     .arg(name, QString::number(gone), it->refusal));
        // A parent that went meanwhile leaves the branch at the top of the tree.
        TreeItem *parent = it->underRoot ? nullptr : knowTreeModel->get_item_by_id(it->parentId);
        const QModelIndex parentIndex =
            parent == nullptr ? QModelIndex() : knowTreeModel->get_index_by_item(parent);
        const int rows =
            parent == nullptr ? knowTreeModel->root_item()->childCount() : parent->childCount();
        knowTreeModel->put_row(std::min(it->row, rows), parentIndex, std::move(it->item));
        first = item;
    }
    if (first == nullptr)
        return QModelIndex();

    save_knowtree_soon();
    show_list_box(this, tr("Items kept"),
                  tr("The trash did not take all the files of these items, so they are kept, "
                     "with every note whose files are still in the base directory:"),
                  kept);
    return knowTreeModel->get_index_by_item(first);
}

void TreeScreen::cut_branch() {
    // The copy saves the open note and refuses a selection of several branches. A branch whose
    // copy is not whole stays where it is.
    if (copy_branch_to_clipboard(true))
        del_branch("cut");
}

void TreeScreen::copy_branch() {
    copy_branch_to_clipboard();
}

bool TreeScreen::copy_branch_to_clipboard(bool cut) {
    qDebug() << "In copy_branch()";

    // The copy carries the text as the user sees it.
    find_object<MetaEditor>("editorview")->save_textarea_full();

    if (selected_count() >= 2) {
        QMessageBox box(this);
        box.setWindowTitle(tr("Unavailable action"));
        box.setText(tr("Please select a single item for copy."));
        box.addButton(tr("OK"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }

    const TreeItem *item = knowTreeModel->getItem(get_current_item_index());
    const QStringList path = item->get_path();
    const QList<QStringList> subPaths = item->get_all_children_path();
    qDebug() << "Branch copy to buffer";

    auto clipboard = std::make_unique<ClipboardBranch>();
    if (!add_branch_to_clipboard(clipboard.get(), path, true))
        return false;
    for (const QStringList &subPath : subPaths)
        if (!add_branch_to_clipboard(clipboard.get(), subPath, false))
            return false;

    clipboard->set_cut(cut);
    clipboard->print();
    QApplication::clipboard()->setMimeData(clipboard.release(), QClipboard::Clipboard);
    return true;
}

bool TreeScreen::add_branch_to_clipboard(ClipboardBranch *branch_clipboard_data, QStringList path,
                                         bool is_root) {
    TreeItem *item = knowTreeModel->getItem(path);
    const QMap<QString, QString> branchFields = item->get_all_fields();
    const QString branchId = item->get_id();
    branch_clipboard_data->add_branch(is_root ? QString("-1") : item->get_parent_id(),
                                      branchFields);

    const RecordTableData *table = item->recordtable_gettabledata();
    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base/";
    for (int i = 0; i < table->size(); ++i) {
        const QMap<QString, QString> stored = table->get_all_fields(i);
        const QString dir = stored.value("dir");
        const QString file = stored.value("file");
        const QString noteDirectory = baseDirectory + dir;

        // A copy that leaves out a note would lose it when the copy is a cut; the program
        // would also end on a text it cannot read. Both are found before anything is taken.
        QString problem;
        if (!note_file_is_inside(folvaraconfig.get_folvadir() + "/base", dir, file)) {
            problem = tr("the note has no directory of its own");
        } else if (!QFileInfo(noteDirectory).isDir()) {
            problem = tr("the directory %1 is missing").arg(noteDirectory);
        } else {
            QFile text(noteDirectory + "/" + file);
            if (!text.open(QIODevice::ReadOnly))
                problem = tr("the file %1 can not be read").arg(text.fileName());
            const QFileInfoList pictures =
                QDir(noteDirectory).entryInfoList(QStringList{"*.png"}, QDir::Files);
            for (const QFileInfo &picture : pictures) {
                QFile pictureFile(picture.absoluteFilePath());
                if (problem.isEmpty() && !pictureFile.open(QIODevice::ReadOnly))
                    problem = tr("the file %1 can not be read").arg(pictureFile.fileName());
            }
        }
        if (!problem.isEmpty()) {
            QMessageBox box(this);
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(tr("Cannot copy item"));
            box.setTextFormat(Qt::PlainText);
            box.setText(tr("The note \"%1\" of the item \"%2\" can not be read: %3.\nThe item "
                           "stays where it is and nothing was copied.")
                            .arg(stored.value("name"), item->data("name").toString(), problem));
            box.addButton(tr("OK"), QMessageBox::AcceptRole);
            box.exec();
            return false;
        }

        branch_clipboard_data->add_record(branchId, table->get_record_exemplar(i),
                                          get_files_from_directory(noteDirectory, "*.png"));
    }
    return true;
}

void TreeScreen::paste_branch() {
    qDebug() << "In paste_branch";
    paste_branch_smart(true);
}

void TreeScreen::paste_subbranch() {
    qDebug() << "In paste_subbranch";
    paste_branch_smart(false);
}

void TreeScreen::paste_branch_smart(bool is_branch) {
    const QMimeData *mimeData = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (mimeData == nullptr || !mimeData->hasFormat(branchClipboardFormat))
        return;

    if (!single_selection_or_tell(
            tr(" items.\nPlease select single item for enabling paste operation.")))
        return;

    // Data of the format that is not this program's container, or a container with no branch,
    // gives nothing to paste.
    const auto *subbranch = qobject_cast<const ClipboardBranch *>(mimeData);
    if (subbranch == nullptr || subbranch->get_id_tree().isEmpty())
        return;

    const MainWindowDisabled disabled;
    subbranch->print();
    subbranch->print_id_tree();

    const QModelIndex index = get_current_item_index();
    QStringList failed;
    const QString pastedId =
        is_branch ? knowTreeModel->paste_new_sibling_branch(index, subbranch, &failed)
                  : knowTreeModel->paste_new_child_branch(index, subbranch, &failed);
    if (pastedId.isEmpty()) {
        // Nothing was pasted; the clipboard keeps the item for another try.
        show_list_box(this, tr("Item not pasted"),
                      tr("These notes could not be written into %1, so nothing of the item was "
                         "pasted. It stays on the clipboard for another try.")
                          .arg(QDir::toNativeSeparators(folvaraconfig.get_folvadir() + "/base")),
                      failed);
        return;
    }

    const TreeItem *pasted = knowTreeModel->get_item_by_id(pastedId);
    find_object<MainWindow>("mainwindow")->set_tree_position(pasted->get_path());

    save_knowtree_soon();
}
