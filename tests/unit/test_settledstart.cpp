#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "settledstart.h"

namespace {

// As the program's own loop does: waits for events when it has none, and so tells it is idle.
bool run_loop_until(const int &runs, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &runs] {
        if (runs > 0)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return runs > 0;
}

TEST(SettledStartTest, RunsOnceAfterTheShownWindowHasSettledNotWhenAsked) {
    QWidget window;
    window.show();
    int runs = 0;
    SettledStart start(&window, [&runs] { ++runs; });
    EXPECT_FALSE(start.requested());

    QElapsedTimer clock;
    clock.start();
    start.request();
    start.request();
    EXPECT_TRUE(start.requested());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(run_loop_until(runs, 2 * SettledStart::longestWaitMs));
    // By the idle window, not by the latest time (a long timer may fire a little early).
    EXPECT_LT(clock.elapsed(), SettledStart::longestWaitMs * 3 / 4);
    EXPECT_GE(clock.elapsed(), SettledStart::settleMs * 3 / 4);

    start.request();
    QTest::qWait(SettledStart::settleMs * 2);
    EXPECT_EQ(runs, 1);
}

TEST(SettledStartTest, AWindowNeverShownRunsItAtTheLatestTime) {
    QWidget window;
    int runs = 0;
    SettledStart start(&window, [&runs] { ++runs; });
    QElapsedTimer clock;
    clock.start();
    start.request();
    ASSERT_TRUE(run_loop_until(runs, 2 * SettledStart::longestWaitMs));
    EXPECT_GE(clock.elapsed(), SettledStart::longestWaitMs * 3 / 4);
    EXPECT_EQ(runs, 1);
}

} // namespace
