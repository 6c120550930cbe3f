/*
 * Paints a paged document as white sheets on a dark ground and turns zooming, dragging and
 * resizing into scroll positions. Painting and resizeEvent work from the same scale, spacing and
 * page size, so their sums must stay in step, or the last page could not be scrolled fully into
 * view. Zooming goes through updateLayout, which refreshes both. The first show replaces the
 * starting scale with one that fits the width.
 */
#include "previewview.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextDocument>

namespace {

const qreal zoomStep = 0.2;

} // namespace

qreal mmToInches(qreal mm) {
    return mm * 0.039370147;
}

int inchesToPixels(float inches, const QPaintDevice *device) {
    return qRound(device->logicalDpiY() * inches);
}

PreviewView::PreviewView(QTextDocument *document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , doc(document)
    , scale(1.0)
    , interPageSpacing(30) {
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);

    viewport()->setBackgroundRole(QPalette::Dark);
}

qreal PreviewView::get_scale() const {
    return scale;
}

void PreviewView::zoomIn() {
    scale += zoomStep;
    updateLayout();
}

void PreviewView::zoomOut() {
    // Below the smallest step the scale would reach zero and then turn negative: nothing shown,
    // or a mirrored page.
    if (scale - zoomStep >= zoomStep / 2)
        scale -= zoomStep;
    updateLayout();
}

void PreviewView::updateLayout() {
    // The handler ignores its event, so null is enough to have the scroll ranges worked out anew.
    resizeEvent(nullptr);
    viewport()->update();
}

void PreviewView::mousePressEvent(QMouseEvent *event) {
    mousePressPos = event->position().toPoint();
    scrollBarValuesOnMousePress.rx() = horizontalScrollBar()->value();
    scrollBarValuesOnMousePress.ry() = verticalScrollBar()->value();
    event->accept();
}

void PreviewView::mouseReleaseEvent(QMouseEvent *event) {
    mousePressPos = QPoint();
    event->accept();
}

void PreviewView::mouseMoveEvent(QMouseEvent *event) {
    if (mousePressPos.isNull()) {
        event->ignore();
        return;
    }

    const QPoint position = event->position().toPoint();
    // Counted from the press, not from the last move, so a drag past the end of the range loses
    // nothing on the way back. Pressed at y 200 with the bar at 50, a move to y 180 sets 50 - 180
    // + 200 = 70.
    horizontalScrollBar()->setValue(scrollBarValuesOnMousePress.x() - position.x() +
                                    mousePressPos.x());
    verticalScrollBar()->setValue(scrollBarValuesOnMousePress.y() - position.y() +
                                  mousePressPos.y());
    horizontalScrollBar()->update();
    verticalScrollBar()->update();
    event->accept();
}

void PreviewView::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());

    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.translate(interPageSpacing, interPageSpacing);

    const int pages = doc->pageCount();
    for (int i = 0; i < pages; ++i) {
        painter.save();
        painter.scale(scale, scale);

        paintPage(&painter, i);

        painter.restore();
        // After restore, so outside the scaling: the gap stays the same at any zoom. A page 1000
        // high at scale 0.5 puts the next one 530 pixels lower.
        painter.translate(0, interPageSpacing + doc->pageSize().height() * scale);
    }
}

void PreviewView::paintPage(QPainter *painter, int page) {
    const QSizeF pgSize = doc->pageSize();

    painter->setPen(Qt::black);
    painter->setBrush(Qt::white);
    painter->drawRect(QRectF(QPointF(0, 0), pgSize));
    painter->setBrush(Qt::NoBrush);

    // Text without a colour of its own is drawn in the palette's text colour; on paper that is
    // black whatever the desktop's colours are.
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);

    // The layout is one tall strip: shifting it up by the pages before brings this page's slice
    // onto the sheet just drawn, and the clip keeps its neighbours off.
    painter->translate(0, -page * pgSize.height());
    const QRectF pageRect(QPointF(0, page * pgSize.height()), pgSize);
    ctx.clip = pageRect;
    painter->setClipRect(pageRect, Qt::IntersectClip);

    doc->documentLayout()->draw(painter, ctx);
}

void PreviewView::resizeEvent(QResizeEvent *) {
    const QSize viewportSize = viewport()->size();
    const QSizeF pgSize = doc->pageSize();
    const int pages = doc->pageCount();

    // Three pages 1000 high at scale 0.5 take 1500 + 4 * 30 = 1620 pixels, so a viewport 600 high
    // scrolls from 0 to 1020. When everything fits, the maximum would be negative and Qt makes the
    // range 0 to 0.
    const QSize size(qRound(pgSize.width() * scale + 2 * interPageSpacing),
                     qRound(pages * pgSize.height() * scale + (pages + 1) * interPageSpacing));

    horizontalScrollBar()->setRange(0, size.width() - viewportSize.width());
    horizontalScrollBar()->setPageStep(viewportSize.width());

    verticalScrollBar()->setRange(0, size.height() - viewportSize.height());
    verticalScrollBar()->setPageStep(viewportSize.height());
}

void PreviewView::showEvent(QShowEvent *event) {
    QAbstractScrollArea::showEvent(event);
    // Only the first time: a zoom the user chose stays when the window is shown again.
    if (!fitted) {
        fitted = true;
        fit_to_width();
    }
}

void PreviewView::fit_to_width() {
    const QSizeF pgSize = doc->pageSize();
    if (pgSize.width() <= 0)
        return;
    const QSize room = maximumViewportSize();
    const auto fitting = [&](int width) {
        // A width of 860 and a page 800 wide give (860 - 60) / 800 = 1. The lower bound keeps a
        // view narrower than its spacing from a zero or negative scale.
        return qMax(zoomStep / 2, (width - 2 * interPageSpacing) / pgSize.width());
    };

    qreal fit = fitting(room.width());
    const int pages = doc->pageCount();
    // Pages taller than the view bring a vertical scroll bar, which takes from the width.
    if (pages * pgSize.height() * fit + (pages + 1) * interPageSpacing > room.height())
        fit = fitting(room.width() - verticalScrollBar()->sizeHint().width());

    scale = fit;
    updateLayout();
}
