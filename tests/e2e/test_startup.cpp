/*
 * Runs the program as a separate process and judges its start-up from outside: by its two output
 * streams, its exit status and the conf.ini it leaves behind. A test lays out its directory first,
 * then starts the program there and waits for a known line or for the exit before checking
 * anything. Tests that wait for the session line switch printdebugmessages on before the start.
 */
#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray banner = "\n\rStart Folvara v.1.27\n\r";
const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class StartupTest : public EndToEndTest {};

TEST_F(StartupTest, PrintsTheBannerAndRefusesASecondInstance) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto first = start(work);
    ASSERT_TRUE(first->waitForStderr(sessionRestored)) << first->standardError().constData();
    EXPECT_TRUE(first->standardOutput().startsWith(banner));

    // Started only once the first instance has restored its session, so it is settled which of the
    // two gets refused.
    auto second = start(work);
    ASSERT_TRUE(second->waitForExit());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // Compared whole: a refused start prints nothing else on standard output, and its status is
    // still 0.
    EXPECT_EQ(second->standardOutput(), banner + "Another Folvara exemplar is running.\n");
    EXPECT_FALSE(second->standardError().contains(sessionRestored));
}

TEST_F(StartupTest, LockOfAKilledInstanceDoesNotBlockTheNextStart) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto first = start(work);
    ASSERT_TRUE(first->waitForStderr(sessionRestored)) << first->standardError().constData();
    first->kill();

    auto next = start(work);
    // A refusal would be announced on standard output, so that stream is shown on failure.
    EXPECT_TRUE(next->waitForStderr(sessionRestored)) << next->standardOutput().constData();
    EXPECT_FALSE(next->standardOutput().contains("Another Folvara exemplar is running."));
}

TEST_F(StartupTest, WithoutConfIniAnywhereEndsWithStatusOne) {
    const QString empty = root.path() + "/empty";
    QDir().mkpath(empty);

    auto run = start(empty);
    ASSERT_TRUE(run->waitForExit());
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 1);
    EXPECT_TRUE(run->standardError().contains("Can not find conf.ini, can not set work directory"))
        << run->standardError().constData();
}

TEST_F(StartupTest, FindsTheWorkDirectoryInTheHomeDirectory) {
    const QString home = environment.value("HOME");
    const QString work = prepareWorkDirectory("home/.folvara");
    setConfValue(work, "printdebugmessages", "true");
    // Holds no conf.ini, so the program has to go on to the one under the home directory.
    const QString elsewhere = root.path() + "/elsewhere";
    QDir().mkpath(elsewhere);

    auto run = start(elsewhere);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    EXPECT_TRUE(run->standardError().contains("Set work directory to " + work.toUtf8()));
}

TEST_F(StartupTest, FirstVersionConfIniIsBroughtUpToDateOnDisk) {
    const QString work = prepareWorkDirectory();
    // Replaces the prepared settings completely. printdebugmessages goes with them, so the wait
    // below is for the banner, not for the session line.
    write_whole_file(work + "/conf.ini", "[General]\nversion=1\nfolvadir=" + work.toUtf8() +
                                             "/data\ntrashdir=" + work.toUtf8() +
                                             "/trash\nlastidnum=5000\nhandmade=yes\n");

    auto run = start(work);
    ASSERT_TRUE(run->waitForStdout(banner)) << run->standardError().constData();

    // The migration is on disk as soon as the program is past its static start-up.
    const QSettings conf(work + "/conf.ini", QSettings::IniFormat);
    EXPECT_EQ(conf.value("version").toString(), "6");
    EXPECT_EQ(conf.value("programm").toString(), "folvara");
    EXPECT_EQ(conf.value("trashbasecopies").toString(), "10");
    EXPECT_EQ(conf.value("theme").toString(), "system");
    EXPECT_EQ(conf.value("lastidnum").toString(), "5000");
    EXPECT_EQ(conf.value("interfacelanguage").toString(), "en");
    EXPECT_EQ(conf.value("cutbranchconfirm").toString(), "true");
    EXPECT_FALSE(conf.contains("handmade"));
    // Exact count: with handmade dropped, at most 4 of the 5 keys written above remain, so at
    // least 25 are added. A setting added to or removed from the program changes this number.
    EXPECT_EQ(conf.allKeys().size(), 29);

    run->terminate();
}

} // namespace
