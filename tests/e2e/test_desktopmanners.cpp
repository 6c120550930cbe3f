// How the real program behaves on the desktop: a quiet start, a clear end without a display,
// and a second start that brings the hidden window of the first one back.

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray banner = "\n\rStart Folvara v.1.27\n\r";

class DesktopMannersTest : public EndToEndTest {
protected:
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        const bool ok = tool.waitForFinished(30000) && tool.exitCode() == 0;
        if (output != nullptr)
            *output = tool.readAllStandardOutput();
        return ok;
    }

    // The id of the process's mapped main window, "" when it has none; with wait, until it has.
    // xdotool matches names without regard to case, and the program's other windows are called
    // "folvara", so the exact title is checked here.
    QByteArray visibleWindows(const ProgramRun &run, bool wait) {
        for (int attempt = 0; attempt < (wait ? 200 : 1); ++attempt) {
            QByteArray ids;
            xdotool({"search", "--onlyvisible", "--pid", QString::number(run.pid())}, &ids);
            for (const QByteArray &id : ids.trimmed().split('\n')) {
                QByteArray name;
                if (!id.isEmpty() && xdotool({"getwindowname", QString::fromLatin1(id)}, &name) &&
                    name.trimmed() == "Folvara")
                    return id;
            }
            if (wait)
                QThread::msleep(50);
        }
        return QByteArray();
    }

    // Whether this one window of the process is mapped. The tray message that the first hiding
    // shows is a window of its own, titled "Folvara" as well, so the main window is told by id.
    bool isMapped(const ProgramRun &run, const QByteArray &window) {
        QByteArray ids;
        xdotool({"search", "--onlyvisible", "--pid", QString::number(run.pid())}, &ids);
        return ids.trimmed().split('\n').contains(window);
    }
};

TEST_F(DesktopMannersTest, PlainStartPrintsOnlyTheBanner) {
    const QString work = prepareWorkDirectory();

    auto run = start(work);
    ASSERT_FALSE(visibleWindows(*run, true).isEmpty());
    run->terminate();

    EXPECT_EQ(run->standardOutput(), banner);
    EXPECT_EQ(run->standardError(), QByteArray());
}

TEST_F(DesktopMannersTest, WithoutADisplayTheProgramSaysSoAndFails) {
    const QString work = prepareWorkDirectory();

    struct Case {
        const char *display;
        const char *expected;
    };
    // An empty DISPLAY, and one that names no running X server.
    for (const Case &c : {Case{"", "cannot connect to the display: DISPLAY is not set"},
                          Case{":4711", "cannot connect to the display \":4711\""}}) {
        SCOPED_TRACE(c.display);
        environment.insert("DISPLAY", c.display);
        auto run = start(work);
        ASSERT_TRUE(run->waitForExit());
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->exitCode(), 1);
        EXPECT_TRUE(run->standardError().contains(c.expected)) << run->standardError().constData();
    }
}

TEST_F(DesktopMannersTest, SecondStartShowsTheWindowHiddenInTheTray) {
    const QString work = prepareWorkDirectory();
    const QString helper = QString(FOLVARA_SOURCE_DIR) + "/tests/e2e/xdesktop.py";

    QProcess tray;
    tray.setProcessEnvironment(environment);
    tray.start("/usr/bin/python3", {helper, "tray"});
    ASSERT_TRUE(tray.waitForReadyRead(10000)) << tray.readAllStandardError().constData();

    auto first = start(work);
    const QByteArray window = visibleWindows(*first, true);
    ASSERT_FALSE(window.isEmpty());

    // Closing the window, as the window manager's close button does, hides it to the tray.
    QProcess close;
    close.setProcessEnvironment(environment);
    close.start("/usr/bin/python3", {helper, "close", QString::fromLatin1(window)});
    ASSERT_TRUE(close.waitForFinished(10000));
    for (int i = 0; i < 100 && isMapped(*first, window); ++i)
        QThread::msleep(50);
    ASSERT_FALSE(isMapped(*first, window)) << "closing did not hide the window";
    EXPECT_FALSE(first->waitForExit(200)) << "closing with a tray ended the program";

    auto second = start(work);
    ASSERT_TRUE(second->waitForExit());
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->standardOutput(), banner + "Another Folvara exemplar is running.\n");

    bool shownAgain = false;
    for (int i = 0; i < 200 && !shownAgain; ++i) {
        shownAgain = isMapped(*first, window);
        if (!shownAgain)
            QThread::msleep(50);
    }
    EXPECT_TRUE(shownAgain);
    first->terminate();
    tray.kill();
    tray.waitForFinished(5000);
}

} // namespace
