#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

ScreenFit::ScreenFit(QWidget *window)
    : QObject(window)
    , window(window)
    , checkShown(false) {
    window->installEventFilter(this);
}

QRect ScreenFit::fit(const QRect &stored, const QRect &available, const QMargins &frame) {
    const QRect inner = available.marginsRemoved(frame);
    if (inner.isEmpty())
        return stored;
    QRect rect = stored;
    rect.setSize(rect.size().boundedTo(inner.size()).expandedTo(QSize(1, 1)));
    // The stored position is the frame's; the frame must start within the available area and
    // end there too.
    const int left =
        std::clamp(rect.x(), available.left(),
                   available.right() + 1 - rect.width() - frame.left() - frame.right());
    const int top =
        std::clamp(rect.y(), available.top(),
                   available.bottom() + 1 - rect.height() - frame.top() - frame.bottom());
    rect.moveTopLeft(QPoint(left, top));
    return rect;
}

QMargins ScreenFit::frame_margins() const {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

void ScreenFit::restore(const QRect &stored) {
    const QScreen *screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    QRect rect = stored;
    if (screen != nullptr)
        rect = fit(stored, screen->availableGeometry(), frame_margins());
    window->resize(rect.size());
    window->move(rect.topLeft());
    // As the frame's position, which a window manager keeps when it adds the frame.
    restored = QRect(window->pos(), window->size());
    checkShown = true;
}

void ScreenFit::fit_shown_window() {
    const QScreen *screen = window->screen();
    if (screen == nullptr || window->isMaximized() || window->isFullScreen())
        return;
    // Only while the window is where it was put, and only when the window with its frame is
    // larger than the screen: a frame a few pixels past an edge hides nothing.
    const QRect available = screen->availableGeometry();
    const QSize whole = window->frameGeometry().size();
    if (QRect(window->pos(), window->size()) != restored ||
        (whole.width() <= available.width() && whole.height() <= available.height()))
        return;
    const QRect rect =
        fit(QRect(window->frameGeometry().topLeft(), window->size()), available, frame_margins());
    window->resize(rect.size());
    window->move(rect.topLeft());
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event) {
    // Once the window manager has put its frame round the window, which it does before the
    // window first becomes active.
    if (watched == window && checkShown && event->type() == QEvent::WindowActivate) {
        checkShown = false;
        fit_shown_window();
    }
    return QObject::eventFilter(watched, event);
}
