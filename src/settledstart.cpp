#include "settledstart.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>
#include <QWindow>

SettledStart::SettledStart(QWidget *window, std::function<void()> work, QObject *parent)
    : QObject(parent)
    , window(window)
    , work(std::move(work))
    , latest(new QTimer(this)) {
    latest->setSingleShot(true);
    latest->setInterval(longestWaitMs);
    connect(latest, &QTimer::timeout, this, &SettledStart::run);
}

void SettledStart::request() {
    if (asked)
        return;
    asked = true;
    latest->start();
    // Told each time the loop has handled everything it had and is about to wait for more.
    idleWatch = connect(QThread::currentThread()->eventDispatcher(),
                        &QAbstractEventDispatcher::aboutToBlock, this, &SettledStart::look);
}

void SettledStart::look() {
    // The paints of a window come after it is exposed: an idle loop before that is no settled
    // window yet.
    const QWindow *handle = window != nullptr ? window->window()->windowHandle() : nullptr;
    if (window != nullptr && (handle == nullptr || !handle->isExposed()))
        return;
    // A window's first paints come in a few turns, with waits for the display between them.
    disconnect(idleWatch);
    QTimer::singleShot(settleMs, this, &SettledStart::run);
}

void SettledStart::run() {
    if (done)
        return;
    done = true;
    disconnect(idleWatch);
    latest->stop();
    work();
}
