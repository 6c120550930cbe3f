/*
 * Draws a ruler bar with three markers for the first-line, left and right indents and reports
 * their moves by signals. Mouse drags and arrow keys share one path: current_sel_indent names the
 * marker, move_selected_marker() limits, stores and announces its new position, and
 * mouse_release() ends the move. The indent setters store and repaint without a signal, so showing
 * a paragraph's indents does not look like a user's change. Keyboard focus has its own state,
 * focused_marker, which Tab steps through the markers.
 */
#include "indentslider.h"

#include <QDebug>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include <algorithm>

IndentSlider::IndentSlider(int width, int height, QWidget *parent)
    : QWidget(parent) {
    set_widget_geometry(width, height);
    // Tab only: a click on the ruler leaves the cursor in the text.
    setFocusPolicy(Qt::TabFocus);
}

IndentSlider::~IndentSlider() = default;

void IndentSlider::set_widget_geometry(int width, int height) {
    set_widget_width(width);
    set_widget_height(height);
}

void IndentSlider::set_widget_width(int width) {
    widget_width = width;
}

void IndentSlider::set_widget_height(int height) {
    widget_height = height;
    // The bottom markers reach down to y = height, which takes one pixel row more than the height
    // itself.
    setMinimumHeight(height + 1);
    setMaximumHeight(height + 1);
}

void IndentSlider::set_indentline_left_pos(int i) {
    indentline_left_pos = i;
}

void IndentSlider::set_indentline_right_pos(int i) {
    indentline_right_pos = i;
}

void IndentSlider::set_indentline_height(int i) {
    indentline_height = i;
}

int IndentSlider::get_geometry_textindent_pos() const {
    // The first-line indent is relative to the left indent and may be negative: with the bar
    // starting at 20, a left indent of 40 and a first-line indent of -15, the marker is at 45.
    return indentline_left_pos + leftindent_pos + textindent_pos;
}

int IndentSlider::get_geometry_leftindent_pos() const {
    return indentline_left_pos + leftindent_pos;
}

int IndentSlider::get_geometry_rightindent_pos() const {
    // The right indent counts inwards from the end of the bar: an end at 500 and an indent of 30
    // give 470.
    return indentline_right_pos - rightindent_pos;
}

int IndentSlider::get_current_indentedge_pos() const {
    // Meaningful only while a marker is being moved; with none selected the result is 0.
    return marker_pos(current_sel_indent);
}

int IndentSlider::marker_pos(int marker) const {
    switch (marker) {
    case TextIndent:
        return get_geometry_textindent_pos();
    case LeftIndent:
        return get_geometry_leftindent_pos();
    case RightIndent:
        return get_geometry_rightindent_pos();
    default:
        return 0;
    }
}

void IndentSlider::set_textindent_pos(int i) {
    textindent_pos = i;
    update();
}

void IndentSlider::set_leftindent_pos(int i) {
    leftindent_pos = i;
    update();
}

void IndentSlider::set_rightindent_pos(int i) {
    rightindent_pos = i;
    update();
}

void IndentSlider::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);

    const int h = widget_height;
    const int w = indenttriangle_width;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Black and grey on a light window as always; on a dark one the ruler takes the window's text
    // colour, or it would vanish into the background.
    const QColor text = palette().color(QPalette::WindowText);
    const bool darkWindow = palette().color(QPalette::Window).lightness() < 128;
    const QColor line = darkWindow ? text : QColor(Qt::black);
    QColor fill = QColor(Qt::darkGray);
    if (darkWindow) {
        const QColor window = palette().color(QPalette::Window);
        // Halfway between text and background, channel by channel: 220 and 40 give 130, so the
        // markers stand out from both.
        fill = QColor((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                      (text.blue() + window.blue()) / 2);
    }

    painter.setPen(QPen(line, 1, Qt::SolidLine));
    painter.drawRect(indentline_left_pos, h / 2 - indentline_height / 2,
                     indentline_right_pos - indentline_left_pos, indentline_height);

    painter.setBrush(QBrush(fill, Qt::SolidPattern));

    // A marker at an end of the bar is drawn whole: half of it would lie outside the ruler.
    const auto inside = [this, w](int x) {
        // For a marker 10 wide on a ruler 300 wide, x stays within 5 and 294. The inner max keeps
        // the upper bound from falling below the lower one on a very narrow ruler, as std::clamp
        // requires. Only the drawing shifts; the stored indents stay as they are.
        return std::clamp(x, w / 2, std::max(w / 2, width() - 1 - w / 2));
    };

    // The first-line marker hangs from the top edge onto the bar.
    const int t = inside(get_geometry_textindent_pos());
    painter.drawPolygon(QPolygon({QPoint(t, h / 2), QPoint(t + w / 2, h / 4), QPoint(t + w / 2, 0),
                                  QPoint(t - w / 2, 0), QPoint(t - w / 2, h / 4)}));

    // The left and right markers stand on the bottom edge and point up to the bar.
    const auto drawBottomMarker = [&painter, h, w](int x) {
        painter.drawPolygon(
            QPolygon({QPoint(x, h / 2), QPoint(x - w / 2, 3 * h / 4), QPoint(x - w / 2, h),
                      QPoint(x + w / 2, h), QPoint(x + w / 2, 3 * h / 4)}));
    };
    drawBottomMarker(inside(get_geometry_leftindent_pos()));
    drawBottomMarker(inside(get_geometry_rightindent_pos()));

    // The marker the keys move, framed.
    if (focused_marker != NoIndent) {
        const int x = inside(marker_pos(focused_marker));
        // The frame covers the half of the ruler in which its marker is drawn.
        const int top = focused_marker == TextIndent ? 0 : h / 2;
        const int bottom = focused_marker == TextIndent ? h / 2 : h;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::SolidLine));
        painter.drawRect(x - w / 2 - 2, top, w + 3, bottom - top);
    }
}

void IndentSlider::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    qDebug() << "Textarea geometry X Y " << geometry().x() << geometry().y();
    qDebug() << "Textarea geometry Width Height " << geometry().width() << geometry().height();
    qDebug() << "Textarea frame geometry Width Height " << frameGeometry().width()
             << frameGeometry().height();
}

void IndentSlider::mousePressEvent(QMouseEvent *event) {
    event->accept();

    const QPoint pos = event->position().toPoint();
    const int x = pos.x();
    const int y = pos.y();
    qDebug() << "Mouse click " << x << y;

    const int middle = widget_height / 2;
    const int halfWidth = indenttriangle_width / 2;
    const auto onMarker = [x, halfWidth](int markerPos) {
        // Both ends are exclusive: a marker at 100 with a half width of 5 is caught from 96 to
        // 104.
        return markerPos - halfWidth < x && x < markerPos + halfWidth;
    };

    // A press beside the markers must leave none selected, since mouseMoveEvent() moves whichever
    // is set here.
    current_sel_indent = NoIndent;
    // The half of the ruler decides between the first-line and left markers, which share one x
    // when the first-line indent is 0. Where the left and right markers overlap, the left one wins
    // because it is tested first.
    if (y < middle && onMarker(get_geometry_textindent_pos())) {
        current_sel_indent = TextIndent;
    } else if (y > middle && onMarker(get_geometry_leftindent_pos())) {
        current_sel_indent = LeftIndent;
    } else if (y > middle && onMarker(get_geometry_rightindent_pos())) {
        current_sel_indent = RightIndent;
    }

    if (current_sel_indent != NoIndent) {
        qDebug() << "Sel indenter " << current_sel_indent;
    }
}

void IndentSlider::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (current_sel_indent == NoIndent) {
        return;
    }

    move_selected_marker(event->position().toPoint().x());
}

void IndentSlider::move_selected_marker(int x) {
    const int left = indentline_left_pos;
    const int right = indentline_right_pos;
    // std::clamp needs lo <= hi; a ruler narrower than nothing keeps its markers at its start.
    const auto clampTo = [](int value, int lo, int hi) {
        // When hi is below lo the result is lo: limits of 0 and -5 give 0.
        return std::max(lo, std::min(value, hi));
    };

    switch (current_sel_indent) {
    case TextIndent:
        // The mouse position is limited to the bar and then made relative to the left indent: with
        // the bar at 20 and a left indent of 40, x = 30 gives -30, a hanging first line.
        textindent_pos = clampTo(x, left, right) - left - leftindent_pos;
        emit change_textindent_pos(textindent_pos);
        break;
    case LeftIndent: {
        // The first-line indent is left alone here, so its marker travels along by the same
        // distance.
        leftindent_pos = clampTo(x - left, 0, right - left);
        emit change_leftindent_pos(leftindent_pos);

        // The first line moves with the left indent but never leaves the bar.
        const int firstLine = left + leftindent_pos + textindent_pos;
        // Dragging the left indent from 40 to 10 with a first-line indent of -30 and the bar at 20
        // would put the first line at 0; the indent becomes -10, which places it at 20. The second
        // signal goes out only when such a correction was needed, after the one for the left
        // indent.
        if (firstLine < left) {
            textindent_pos = -leftindent_pos;
            emit change_textindent_pos(textindent_pos);
        } else if (firstLine > right) {
            textindent_pos = right - left - leftindent_pos;
            emit change_textindent_pos(textindent_pos);
        }
        break;
    }
    case RightIndent:
        // Measured from the right end, so moving the marker left enlarges the indent.
        rightindent_pos = clampTo(right - x, 0, right - left);
        emit change_rightindent_pos(rightindent_pos);
        break;
    default:
        break;
    }

    update();
}

void IndentSlider::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    current_sel_indent = NoIndent;
    // Sent on every release, even when no marker was held, so a receiver cannot assume that a
    // change came before it.
    emit mouse_release();
}

void IndentSlider::set_key_step(int step) {
    // A step of zero or less falls back to 10; otherwise the arrows would stand still or run
    // backwards.
    key_step = step > 0 ? step : 10;
}

int IndentSlider::get_focused_marker() const {
    return focused_marker;
}

void IndentSlider::keyPressEvent(QKeyEvent *event) {
    const bool left = event->key() == Qt::Key_Left;
    const bool right = event->key() == Qt::Key_Right;
    if (focused_marker == NoIndent || (!left && !right) || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A step as a drag of one move: the text follows, then the drag ends.
    current_sel_indent = focused_marker;
    // The keys follow the screen direction, so the right arrow makes the right indent smaller. The
    // limits of a drag apply: from 495 a step of 10 stops at a bar end of 500.
    move_selected_marker(marker_pos(focused_marker) + (right ? key_step : -key_step));
    current_sel_indent = NoIndent;
    emit mouse_release();
}

void IndentSlider::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Shift+Tab enters the ruler from its far end, so it starts at the last marker; any other way
    // in starts at the first.
    focused_marker = event->reason() == Qt::BacktabFocusReason ? RightIndent : TextIndent;
    update();
}

void IndentSlider::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    focused_marker = NoIndent;
    update();
}

bool IndentSlider::focusNextPrevChild(bool next) {
    // Tab visits the markers before it leaves the ruler. Stepping by one relies on the marker
    // constants being consecutive, from TextIndent through LeftIndent to RightIndent.
    if (next && focused_marker != NoIndent && focused_marker < RightIndent) {
        ++focused_marker;
        update();
        return true;
    }
    if (!next && focused_marker > TextIndent) {
        --focused_marker;
        update();
        return true;
    }
    // Past the last marker, or before the first, focus moves on to another widget, and
    // focusOutEvent() then removes the frame.
    return QWidget::focusNextPrevChild(next);
}
