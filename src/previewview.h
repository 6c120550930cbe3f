#ifndef FOLVARA_PREVIEWVIEW_H
#define FOLVARA_PREVIEWVIEW_H

#include <QAbstractScrollArea>
#include <QPoint>
#include <QtGlobal>

class QMouseEvent;
class QPainter;
class QPaintDevice;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;
class QTextDocument;

// Millimetres to inches, with the slightly larger factor the page margins have always used.
qreal mmToInches(qreal mm);

// Inches to whole pixels of a device, by its vertical resolution.
int inchesToPixels(float inches, const QPaintDevice *device);

// The pages of a paged document one below the other on a dark background: zoomable, scrollable,
// and dragged about with the mouse. When first shown, a page is as wide as the view.
class PreviewView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The document is borrowed; it must already be paged (a page size set).
    explicit PreviewView(QTextDocument *document, QWidget *parent = nullptr);

    qreal get_scale() const;

public slots:
    void zoomIn();
    void zoomOut();

public:
    // After the document's pages changed: new scroll ranges and a repaint.
    void updateLayout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintPage(QPainter *painter, int page);
    // The scale at which a page with the spacing beside it fills the view's width.
    void fit_to_width();

    QTextDocument *doc;
    qreal scale;
    int interPageSpacing;
    QPoint mousePressPos;
    QPoint scrollBarValuesOnMousePress;
    bool fitted = false;
};

#endif // FOLVARA_PREVIEWVIEW_H
