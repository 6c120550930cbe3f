#include "treescreen.h"

#include "knowtreemodel.h"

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
    , actionPasteSubbranch(nullptr) {}

TreeScreen::~TreeScreen() = default;

void TreeScreen::save_knowtree() {}
void TreeScreen::update_selected_branch() {}
QModelIndex TreeScreen::get_current_item_index() {
    return QModelIndex();
}
void TreeScreen::set_cursor_to_index(QModelIndex) {}
void TreeScreen::expand_all_subbranch() {}
void TreeScreen::collapse_all_subbranch() {}
void TreeScreen::expand_or_collapse_recurse(QModelIndex, bool) {}
void TreeScreen::move_up_branch() {}
void TreeScreen::move_dn_branch() {}
void TreeScreen::on_knowtree_clicked(const QModelIndex &) {}
void TreeScreen::on_customContextMenuRequested(const QPoint &) {}
void TreeScreen::ins_subbranch() {}
void TreeScreen::ins_branch() {}
void TreeScreen::edit_branch() {}
void TreeScreen::del_branch(QString) {}
void TreeScreen::del_one_branch(QModelIndex) {}
void TreeScreen::cut_branch() {}
void TreeScreen::copy_branch() {}
void TreeScreen::paste_branch() {}
void TreeScreen::paste_subbranch() {}
void TreeScreen::setup_actions() {}
void TreeScreen::setup_ui() {}
void TreeScreen::setup_signals() {}
void TreeScreen::assembly() {}
void TreeScreen::init_knowtree() {}
void TreeScreen::move_updn_branch(int) {}
bool TreeScreen::move_check_enable() {
    return true;
}
void TreeScreen::tree_empty_control() {}
void TreeScreen::ins_branch_smart(bool) {}
void TreeScreen::ins_branch_process(QModelIndex, QString, bool) {}
void TreeScreen::add_branch_to_clipboard(ClipboardBranch *, QStringList, bool) {}
void TreeScreen::paste_branch_smart(bool) {}
int TreeScreen::selected_count() const {
    return 0;
}
bool TreeScreen::single_selection_or_tell(const QString &) {
    return true;
}
