// The real program with the starter base while a sync tool replaces its base file: the new
// branch shows up, and a branch added in the program afterwards is written beside it.
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class BaseWatchEndToEndTest : public EndToEndTest {};

TEST_F(BaseWatchEndToEndTest, BaseReplacedBySyncToolShowsItsBranchAndALaterEditKeepsIt) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString baseFile = work + "/data/folvara.xml";

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    QByteArray ids;
    ASSERT_TRUE(run_xdotool(
        {"search", "--sync", "--onlyvisible", "--pid", QString::number(run->pid())}, &ids));
    const QString window = QString::fromLatin1(ids.trimmed().split('\n').first().trimmed());
    ASSERT_TRUE(run_xdotool({"windowfocus", "--sync", window}));

    // As Syncthing does it: the new version under a temporary name, renamed over the old one.
    QByteArray xml = read_whole_file(baseFile);
    xml.replace("</content>", "<node name=\"From the laptop\" id=\"5000\"/></content>");
    const QString temporary = work + "/data/.syncthing.folvara.xml.tmp";
    write_whole_file(temporary, xml);
    ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(),
                          QFile::encodeName(baseFile).constData()),
              0);
    ASSERT_TRUE(run->waitForStderr("Base file taken in from disk", 2000))
        << run->standardError().constData();

    // A branch added in the program: the tree's context menu, its first entry, a name.
    ASSERT_TRUE(run_xdotool({"mousemove", "--window", window, "120", "500"}));
    ASSERT_TRUE(run_xdotool({"click", "1"}));
    ASSERT_TRUE(keys({"Home"}));
    ASSERT_TRUE(run_xdotool({"click", "3"}));
    ASSERT_TRUE(run->waitForStderr("In TreeScreen::on_customContextMenuRequested"));
    QThread::msleep(300);
    ASSERT_TRUE(keys({"Down", "Return"}));
    QThread::msleep(700);
    ASSERT_TRUE(run_xdotool({"type", "--delay", "30", "Made here"}));
    ASSERT_TRUE(keys({"Return"}));
    for (int wait = 0; wait < 100 && !read_whole_file(baseFile).contains("Made here"); ++wait)
        QThread::msleep(100);

    QThread::msleep(500);
    EXPECT_FALSE(screenshot(window, "base-watch").isEmpty());

    ASSERT_TRUE(run_xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(keys({"ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QByteArray saved = read_whole_file(baseFile);
    EXPECT_TRUE(saved.contains("name=\"From the laptop\" id=\"5000\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("name=\"Made here\"")) << saved.constData();
}

} // namespace
