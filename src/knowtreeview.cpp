/*
 * Runs move drags from a tree view with a picture of the dragged rows. startDrag replaces the base
 * class's version, which would remove the selected rows after a move, and passes the selection's
 * data to run_move_drag. That call blocks until the drag ends and ignores its result.
 */
#include "knowtreeview.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

KnowTreeView::KnowTreeView(QWidget *parent)
    : QTreeView(parent) {}

KnowTreeView::~KnowTreeView() = default;

bool KnowTreeView::dropping() const {
    return state() == DraggingState;
}

void KnowTreeView::startDrag(Qt::DropActions supportedActions) {
    if (!(supportedActions & Qt::MoveAction))
        return;
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    QMimeData *data = model()->mimeData(selected);
    if (data != nullptr)
        run_move_drag(this, data, selected);
}

void run_move_drag(QAbstractItemView *view, QMimeData *data, const QModelIndexList &rows) {
    // The labels of the dragged rows, one under the other, as the pointer carries them.
    QStringList labels;
    for (const QModelIndex &index : rows)
        if (labels.size() < 5)
            labels << index.data(Qt::DisplayRole).toString();
    // Seven rows give five labels and this line; five rows give no such line.
    if (rows.size() > labels.size())
        labels << QStringLiteral("…");
    const QFontMetrics metrics(view->font());
    int width = 0;
    for (const QString &label : std::as_const(labels))
        width = std::max(width, metrics.horizontalAdvance(label));
    const int lineHeight = metrics.height();
    // The 8 extra pixels leave 4 on each side: a label 150 wide gives 158, one 900 wide is elided
    // and gives 408.
    QPixmap pixmap(std::min(width, 400) + 8, lineHeight * labels.size() + 4);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed on.
        QPainter painter(&pixmap);
        painter.setFont(view->font());
        painter.setPen(view->palette().color(QPalette::Text));
        for (int i = 0; i < labels.size(); ++i)
            painter.drawText(QRect(4, 2 + i * lineHeight, pixmap.width() - 8, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(labels.at(i), Qt::ElideRight, 400));
    }

    auto *drag = new QDrag(view);
    drag->setMimeData(data);
    drag->setPixmap(pixmap);
    // Negative values put the picture below and right of the pointer.
    drag->setHotSpot(QPoint(-8, -8));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}
