#ifndef FOLVARA_SETTLEDSTART_H
#define FOLVARA_SETTLEDSTART_H

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

// Runs a long piece of background work, once asked, only when the window it serves has been
// shown and the event loop has had nothing left to do, and a moment more: at a start, reading
// every note competes with the window's first paints for the cores and the disk, and the user
// waits for the paints. At the latest it runs a while after it was asked, for a window that
// never shows (one hidden in the tray from the start).
class SettledStart : public QObject {
    Q_OBJECT

public:
    SettledStart(QWidget *window, std::function<void()> work, QObject *parent = nullptr);

    // After the first idle turn of the shown window; and at the latest after being asked.
    static constexpr int settleMs = 250;
    static constexpr int longestWaitMs = 3000;

    // Once: later calls, also after the work ran, do nothing.
    void request();
    bool requested() const { return asked; }

private:
    void look();
    void run();

    QPointer<QWidget> window;
    std::function<void()> work;
    QTimer *latest;
    QMetaObject::Connection idleWatch;
    bool asked = false;
    bool done = false;
};

#endif // FOLVARA_SETTLEDSTART_H
