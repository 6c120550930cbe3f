/*
 * Lets selected notes be dragged out of the list as a move. Every mouse event also goes on to
 * QListView, whose own drag detection calls startDrag(supportedActions); that has the model pack
 * the selection and hands both to run_move_drag. The press position and isStartDrag serve the
 * separate, longer threshold that calls the empty startDrag() hook.
 */
#include "recordlistscreen.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "knowtreeview.h"

RecordListScreen::RecordListScreen(QWidget *parent)
    : QListView(parent) {}

RecordListScreen::~RecordListScreen() = default;

void RecordListScreen::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton)
        mouseStartPos = event->position().toPoint();
    QListView::mousePressEvent(event);
}

void RecordListScreen::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) {
        const int distance = (event->position().toPoint() - mouseStartPos).manhattanLength();
        if (distance >= 2 * QApplication::startDragDistance() && !isStartDrag) {
            isStartDrag = true;
            startDrag();
        }
    }
    QListView::mouseMoveEvent(event);
}

void RecordListScreen::mouseReleaseEvent(QMouseEvent *event) {
    isStartDrag = false;
    QListView::mouseReleaseEvent(event);
}

void RecordListScreen::startDrag() {}

void RecordListScreen::startDrag(Qt::DropActions supportedActions) {
    if (!(supportedActions & Qt::MoveAction))
        return;
    QModelIndexList selected = selectedIndexes();
    // The selection comes in no promised order; run_move_drag gets the rows from top to bottom.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    if (selected.isEmpty())
        return;
    QMimeData *data = model()->mimeData(selected);
    if (data != nullptr)
        run_move_drag(this, data, selected);
}
