/*
 * Asks for a place in the knowledge tree and gives it back as a model index. The constructor makes
 * the widgets first, since connecting and laying them out needs them; the caller then places the
 * pick with set_moving_branch or set_start and reads target() once the dialog was accepted. The Ok
 * button and a double click in the tree both end in accept(), which closes the dialog only for a
 * pick that passes its checks.
 */
#include "movetobranchdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "knowtreemodel.h"

MoveToBranchDialog::MoveToBranchDialog(KnowTreeModel *model, const QString &question,
                                       QWidget *parent)
    : QDialog(parent)
    , model(model)
    , questionLabel(nullptr)
    , tree(nullptr)
    , topLevel(nullptr)
    , buttons(nullptr) {
    setup_ui(question);
    setup_signals();
    assembly();
}

void MoveToBranchDialog::setup_ui(const QString &question) {
    setWindowTitle(tr("Move to branch"));

    questionLabel = new QLabel(question, this);
    // Without this the label would detect the format itself, and a question with tags in it could
    // show as rich text.
    questionLabel->setTextFormat(Qt::PlainText);
    questionLabel->setWordWrap(true);

    tree = new QTreeView(this);
    tree->setObjectName("movetobranch_tree");
    tree->setAccessibleName(tr("Branches"));
    tree->setModel(model);
    tree->header()->hide();
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(false);
    tree->setAcceptDrops(false);
    tree->setMinimumSize(300, 300);
    questionLabel->setBuddy(tree);

    // Only a branch can go to the top level.
    topLevel = new QCheckBox(tr("To the &top level"), this);
    topLevel->setObjectName("movetobranch_toplevel");
    topLevel->setAccessibleName(tr("To the top level"));
    topLevel->hide();

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Move"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

void MoveToBranchDialog::setup_signals() {
    connect(buttons, &QDialogButtonBox::accepted, this, &MoveToBranchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MoveToBranchDialog::reject);
    connect(tree, &QAbstractItemView::doubleClicked, this, &MoveToBranchDialog::accept);
    // Ticking the box greys the tree but leaves its current index alone, so the earlier pick
    // counts again once the box is unticked.
    connect(topLevel, &QCheckBox::toggled, tree, &QWidget::setDisabled);
}

void MoveToBranchDialog::assembly() {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(questionLabel);
    layout->addWidget(tree);
    layout->addWidget(topLevel);
    layout->addWidget(buttons);
    setLayout(layout);
    tree->setFocus(Qt::OtherFocusReason);
}

void MoveToBranchDialog::set_moving_branch(const QModelIndex &branch) {
    movingBranch = branch;
    topLevel->show();
    // A branch that already stands at the top level has no parent to start on, so the box is
    // ticked instead, which also disables the tree through the toggled signal.
    if (branch.parent().isValid())
        set_start(branch.parent());
    else
        topLevel->setChecked(true);
}

void MoveToBranchDialog::set_start(const QModelIndex &index) {
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tree->expand(parent);
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid())
        tree->scrollTo(index);
}

QModelIndex MoveToBranchDialog::target() const {
    if (movingBranch.isValid() && topLevel->isChecked())
        return QModelIndex();
    return tree->selectionModel()->currentIndex();
}

void MoveToBranchDialog::accept() {
    // The same rule as in target(): the box counts only while movingBranch is valid. The two must
    // stay in step, or the caller would read another place than the one checked here.
    const bool toTop = movingBranch.isValid() && topLevel->isChecked();
    const QModelIndex picked = toTop ? QModelIndex() : tree->selectionModel()->currentIndex();
    if (!toTop && !picked.isValid()) {
        tell(tr("Please select the item to move to."));
        return;
    }
    // An invalid picked gets here only when it means the top level, as an empty pick has returned
    // above. Without a moving branch there is no subtree to check.
    if (movingBranch.isValid() && !model->can_move_branch(movingBranch, picked)) {
        tell(tr("An item can not be moved into itself or into one of its sub items."));
        return;
    }
    QDialog::accept();
}

void MoveToBranchDialog::tell(const QString &text) {
    QMessageBox box(this);
    box.setWindowTitle(tr("Unavailable action"));
    box.setText(text);
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.exec();
    tree->setFocus(Qt::OtherFocusReason);
}
