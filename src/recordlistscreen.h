#ifndef FOLVARA_RECORDLISTSCREEN_H
#define FOLVARA_RECORDLISTSCREEN_H

#include <QListView>
#include <QPoint>

class QMouseEvent;

// The list of a branch's notes. Selected notes are dragged out of it onto a branch of the tree,
// which moves them; the list never removes dragged rows itself.
class RecordListScreen : public QListView {
    Q_OBJECT

public:
    explicit RecordListScreen(QWidget *parent = nullptr);
    ~RecordListScreen() override;

protected:
    using QListView::startDrag;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Called once per press when the mouse moved far enough to start a drag.
    virtual void startDrag();
    void startDrag(Qt::DropActions supportedActions) override;

    QPoint mouseStartPos;
    bool isStartDrag = false;
};

#endif // FOLVARA_RECORDLISTSCREEN_H
