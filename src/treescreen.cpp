#include "treescreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "appconfig.h"
#include "clipboardbranch.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "metaeditor.h"
#include "recordtablescreen.h"
#include "treeitem.h"

namespace {

const char branchClipboardFormat[] = "folvara/branch";

// While a command changes the tree no other command may start.
class MainWindowDisabled {
public:
    MainWindowDisabled()
        : window(find_object<QWidget>("mainwindow")) {
        window->setDisabled(true);
    }
    ~MainWindowDisabled() { window->setEnabled(true); }

    MainWindowDisabled(const MainWindowDisabled &) = delete;
    MainWindowDisabled &operator=(const MainWindowDisabled &) = delete;

private:
    QWidget *window;
};

QString take_new_id() {
    const QString id = QString::number(folvaraconfig.get_lastidnum());
    folvaraconfig.inc_lastidnum();
    return id;
}

} // namespace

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
    , actionPasteSubbranch(nullptr) {
    setup_actions();
    setup_ui();
    init_knowtree();
    setup_signals();
    assembly();

    knowTree->setContextMenuPolicy(Qt::CustomContextMenu);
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

    knowTree = new QTreeView(this);
    knowTree->setObjectName("knowtree");
    knowTree->setMinimumSize(150, 400);
    knowTree->setWordWrap(true);
    knowTree->setSelectionMode(QAbstractItemView::SingleSelection);
    knowTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TreeScreen::init_knowtree() {
    // A base file that cannot be read ends the program inside the loader.
    knowTreeModel = load_knowtree_file(folvaraconfig.get_folvadir()).release();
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
    QString reason;
    const QString dataDirectory = folvaraconfig.get_folvadir();
    knowtreeUnsaved = !save_knowtree_file(*knowTreeModel, dataDirectory, &reason);
    if (knowtreeUnsaved)
        QMessageBox::critical(
            this, tr("Base not saved"),
            tr("The base file could not be saved:\n%1\n\n%2\n\nThe tree stays "
               "as shown; the next change or Quit tries again.")
                .arg(QDir::toNativeSeparators(knowtree_file_name(dataDirectory)), reason));
    return !knowtreeUnsaved;
}

bool TreeScreen::knowtree_unsaved() const {
    return knowtreeUnsaved;
}

void TreeScreen::update_selected_branch() {
    const QModelIndexList selected = knowTree->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        knowTree->update(index);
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
    // The note being left is written before its branch's table is put away; a note that could
    // not be written stays open with its edit.
    if (!find_object<MetaEditor>("editorview")->save_textarea_full())
        return;

    // The invisible root holds no notes the base file would keep: without a branch there is no
    // table to show or add to.
    TreeItem *item = index.isValid() ? knowTreeModel->getItem(index) : nullptr;
    find_object<RecordTableScreen>("recordtableview")
        ->set_tabledata(item != nullptr && item->parent() != nullptr
                            ? item->recordtable_gettabledata()
                            : nullptr);

    knowTree->resizeColumnToContents(0);
}

void TreeScreen::on_customContextMenuRequested(const QPoint &pos) {
    qDebug() << "In TreeScreen::on_customContextMenuRequested";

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

    find_object<TreeScreen>("treeview")->save_knowtree();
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

    save_knowtree();
}

// The commands below come with the branch editing work; their actions are already in place.

void TreeScreen::edit_branch() {}

void TreeScreen::del_branch(QString mode) {
    Q_UNUSED(mode)
}

void TreeScreen::del_one_branch(QModelIndex index) {
    Q_UNUSED(index)
}

void TreeScreen::cut_branch() {}

void TreeScreen::copy_branch() {}

void TreeScreen::paste_branch() {}

void TreeScreen::paste_subbranch() {}

void TreeScreen::add_branch_to_clipboard(ClipboardBranch *branch_clipboard_data, QStringList path,
                                         bool is_root) {
    Q_UNUSED(branch_clipboard_data)
    Q_UNUSED(path)
    Q_UNUSED(is_root)
}

void TreeScreen::paste_branch_smart(bool is_branch) {
    Q_UNUSED(is_branch)
}
