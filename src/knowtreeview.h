#ifndef FOLVARA_KNOWTREEVIEW_H
#define FOLVARA_KNOWTREEVIEW_H

#include <QTreeView>

// The tree view of the tree pane. A branch dragged to another place is moved by the model's
// drop alone: the view never removes the rows it dragged afterwards, as an item view does after
// a move, which would take the moved branch with all its notes out of the tree.
class KnowTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit KnowTreeView(QWidget *parent = nullptr);
    ~KnowTreeView() override;

    // While a drop onto the view is handled.
    bool dropping() const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// Runs a move drag of the data from the view, with the picture of the dragged rows; Esc or a
// drop where nothing can go leaves everything as it was. Takes the data.
void run_move_drag(QAbstractItemView *view, QMimeData *data, const QModelIndexList &rows);

#endif // FOLVARA_KNOWTREEVIEW_H
