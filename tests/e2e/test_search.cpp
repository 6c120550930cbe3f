// The real program with the starter base, searched as a user does: the search pane opened with
// its tool, a word typed, Enter, and the first hit opened with the keyboard.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class SearchTest : public EndToEndTest {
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

    QString mainWindowId(const ProgramRun &run) {
        QByteArray ids;
        if (!xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(run.pid())},
                     &ids))
            return QString();
        const QList<QByteArray> lines = ids.trimmed().split('\n');
        return lines.isEmpty() ? QString() : QString::fromLatin1(lines.first().trimmed());
    }

    bool clickAt(const QString &windowId, int x, int y) {
        return xdotool(
                   {"mousemove", "--window", windowId, QString::number(x), QString::number(y)}) &&
               xdotool({"click", "1"});
    }

    // A picture of the window in the build tree, for looking at the run afterwards.
    void screenshot(const QString &windowId, const QString &name) {
        const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
        QDir().mkpath(shots);
        const QString shot = shots + "/" + name;
        QFile::remove(shot);
        QProcess grab;
        grab.setProcessEnvironment(environment);
        grab.start(FOLVARA_SCREENGRAB, {shot, windowId});
        ASSERT_TRUE(grab.waitForFinished(30000));
        EXPECT_EQ(grab.exitCode(), 0) << grab.readAllStandardError().constData();
        EXPECT_FALSE(QImage(shot).isNull());
    }
};

TEST_F(SearchTest, AWordTypedInTheSearchPaneFindsItsNoteAndEnterOpensIt) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    const QString window = mainWindowId(*run);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    QThread::msleep(500);

    // The note list's search tool sits at the right end of its tool line; it opens the pane
    // with the cursor in the query line.
    ASSERT_TRUE(clickAt(window, 851, 38));
    QThread::msleep(500);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "radishes"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(run->waitForStderr("Find succesfull in Spring planting plan"))
        << run->standardError().constData();
    ASSERT_TRUE(run->waitForStderr("records")) << run->standardError().constData();
    QThread::msleep(500);
    screenshot(window, "search-results.png");
    // Only the garden note holds the word.
    EXPECT_EQ(run->standardError().count("Find succesfull in "), 1);

    // Into the results (below their rows at the bottom of the window), to the first hit, and
    // Enter.
    ASSERT_TRUE(clickAt(window, 300, 660));
    ASSERT_TRUE(xdotool({"key", "--delay", "100", "Home", "Return"}));
    ASSERT_TRUE(run->waitForStderr("0000001005/text.html")) << run->standardError().constData();
    EXPECT_TRUE(run->standardError().contains("Set tree position to Garden id 1822"));
    QThread::msleep(500);
    screenshot(window, "search-opened.png");

    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    // The session ends on the note the search opened, with the pane shown.
    const QSettings conf(work + "/conf.ini", QSettings::IniFormat);
    EXPECT_EQ(conf.value("tree_position").toStringList().join(","), "0,1821,1822");
    EXPECT_EQ(conf.value("recordtable_position").toString(), "0");
    EXPECT_EQ(conf.value("findscreen_show").toString(), "true");
}

} // namespace
