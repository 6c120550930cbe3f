#ifndef FOLVARA_MOVETOBRANCHDIALOG_H
#define FOLVARA_MOVETOBRANCHDIALOG_H

#include <QDialog>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

class KnowTreeModel;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QTreeView;

// Picks where notes or a branch move to: the knowledge tree with the current place open and
// picked. A moving branch may also go to the top level, and never into its own subtree: such a
// pick is refused with a message and the dialog stays open.
class MoveToBranchDialog : public QDialog {
    Q_OBJECT

public:
    MoveToBranchDialog(KnowTreeModel *model, const QString &question, QWidget *parent = nullptr);

    // The branch that moves, which also starts the pick at its parent.
    void set_moving_branch(const QModelIndex &branch);
    // The branch the pick starts on, its ancestors opened.
    void set_start(const QModelIndex &index);

    // The picked branch, or the invalid index for the top level.
    QModelIndex target() const;

public slots:
    void accept() override;

private:
    void setup_ui(const QString &question);
    void setup_signals();
    void assembly();

    void tell(const QString &text);

    KnowTreeModel *model;
    QPersistentModelIndex movingBranch;

    QLabel *questionLabel;
    QTreeView *tree;
    QCheckBox *topLevel;
    QDialogButtonBox *buttons;
};

#endif // FOLVARA_MOVETOBRANCHDIALOG_H
