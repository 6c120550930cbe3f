// A later start asks the running instance to come forward through the local socket beside the
// lock.

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "singleinstance.h"

namespace {

class InstanceRaiseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Nothing is created at this path here; it serves as the string that tells instances
        // apart. The fresh directory gives each test a path of its own.
        programPath = dir.path() + "/folvara";
    }

    QTemporaryDir dir;
    QString programPath;
};

TEST_F(InstanceRaiseTest, LaterStartAsksTheRunningInstanceToShowItself) {
    SingleInstance first(programPath);
    ASSERT_FALSE(first.isRunning());
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::show_requested);

    SingleInstance second(programPath);
    ASSERT_TRUE(second.isRunning());
    EXPECT_TRUE(second.ask_running_instance_to_show());
    // Both instances live in this thread, so the first one handles the request while wait() runs
    // the event loop. The signal has to come during that wait, not before it.
    EXPECT_TRUE(shown.wait(5000));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(InstanceRaiseTest, SocketIsKeyedLikeTheLockAndPrivateToTheUser) {
    SingleInstance first(programPath);
    ASSERT_FALSE(first.isRunning());
    ASSERT_TRUE(first.listen());

    // section('/', 0, -2) drops the last part of the path, so this compares the directories:
    // /a/b/c becomes /a/b.
    EXPECT_EQ(first.serverName().section('/', 0, -2), first.lockFileName().section('/', 0, -2));
    EXPECT_NE(first.serverName(), SingleInstance(dir.path() + "/other/folvara").serverName());

    struct stat info {};
    ASSERT_EQ(stat(first.serverName().toLocal8Bit().constData(), &info), 0);
    // Octal 077 covers all rights of the group and of others. Mode 0700 leaves 0, while 0755 would
    // leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
}

TEST_F(InstanceRaiseTest, OtherTextOnTheSocketIsIgnored) {
    SingleInstance first(programPath);
    ASSERT_FALSE(first.isRunning());
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::show_requested);

    QLocalSocket socket;
    socket.connectToServer(first.serverName());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("quit\n");
    ASSERT_TRUE(socket.waitForBytesWritten(2000));
    // Passing means that the wait runs out, so this test takes the full half second.
    EXPECT_FALSE(shown.wait(500));
}

TEST_F(InstanceRaiseTest, NobodyListeningIsReportedNotWaitedFor) {
    SingleInstance lone(programPath);
    EXPECT_FALSE(lone.ask_running_instance_to_show(500));
}

} // namespace
