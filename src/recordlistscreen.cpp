#include "recordlistscreen.h"

#include <QApplication>
#include <QMouseEvent>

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
