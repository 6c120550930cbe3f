/*
 * Checks the lock that keeps a program from running twice. A SingleInstance takes the lock for its
 * program path when it is constructed, reports through isRunning() whether another holder was
 * there first, and gives the lock up when it is destroyed. The tests therefore steer everything by
 * the lifetime of such objects, and by a forked child for the crash.
 */
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "singleinstance.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A program path of its own, so that parallel test processes never share a lock.
        programPath = dir.path() + "/folvara";
    }

    QTemporaryDir dir;
    QString programPath;
};

TEST_F(SingleInstanceTest, SecondInstanceOfTheSameProgramIsRefused) {
    SingleInstance first(programPath);
    EXPECT_FALSE(first.isRunning());

    SingleInstance second(programPath);
    EXPECT_TRUE(second.isRunning());

    // The first lock is still held here, so only the different path can let this one through.
    SingleInstance otherProgram(dir.path() + "/other/folvara");
    EXPECT_FALSE(otherProgram.isRunning());
}

TEST_F(SingleInstanceTest, LockIsFreeAgainWhenTheFirstInstanceEnds) {
    {
        SingleInstance first(programPath);
        ASSERT_FALSE(first.isRunning());
    }
    SingleInstance next(programPath);
    EXPECT_FALSE(next.isRunning());
}

TEST_F(SingleInstanceTest, LockOfACrashedInstanceDoesNotBlock) {
    const QString lockName = SingleInstance::lock_file_name_for(programPath);

    // A child takes the lock and dies without releasing it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit skips the destructor of QLockFile, so the lock file stays behind as after a crash.
        // The exit code tells the parent whether the lock was really taken.
        QLockFile lock(lockName);
        lock.setStaleLockTime(0);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(lockName));

    SingleInstance next(programPath);
    EXPECT_FALSE(next.isRunning());
}

TEST_F(SingleInstanceTest, LockLivesPerUserAndIsKeyedByTheProgramPath) {
    const QString a = SingleInstance::lock_file_name_for(programPath);
    const QString b = SingleInstance::lock_file_name_for(dir.path() + "/elsewhere/folvara");
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(b).absolutePath());
    EXPECT_EQ(QFileInfo(QFileInfo(a).absolutePath()).ownerId(), getuid());
}

} // namespace
