/*
 * Checks that DataDirectoryLock lets one process at a time hold a directory, with real child
 * processes made by fork. Each test gets a fresh temporary directory, and the children report
 * through their exit status, which the parent collects with waitpid. The cases run from a lock
 * held by a live process, through one left by a dead process and one under another name, to
 * directories where no lock can be made.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "datadirectorylock.h"

namespace {

using State = DataDirectoryLock::State;

class DataDirectoryLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

TEST_F(DataDirectoryLockTest, SecondLockOfOneDirectoryIsRefusedUntilTheFirstIsReleased) {
    DataDirectoryLock first(dir.path());
    ASSERT_EQ(first.lock(), State::Held);
    EXPECT_TRUE(QFileInfo(first.file_name()).isFile());
    EXPECT_EQ(QFileInfo(first.file_name()).absolutePath(),
              QFileInfo(dir.path()).absoluteFilePath());

    // Another program: a process of its own, as two programs are.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataDirectoryLock second(dir.path());
        // A failed expectation in the child would not reach the parent's test results, so the
        // outcome is folded into the exit status.
        const bool refused =
            second.lock() == State::HeldElsewhere && second.holder_pid() == getppid();
        // _exit runs no destructors, so the child does not remove the temporary directory it
        // shares with the parent.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.release();
    EXPECT_FALSE(QFileInfo::exists(first.file_name()));
    DataDirectoryLock next(dir.path());
    EXPECT_EQ(next.lock(), State::Held);
}

TEST_F(DataDirectoryLockTest, LockOfAProgramThatDiedIsTakenOver) {
    const QString fileName = DataDirectoryLock::file_name_for(dir.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataDirectoryLock dying(dir.path());
        // Ends without releasing, as a crash does.
        _exit(dying.lock() == State::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(fileName)) << "the crash left no lock behind";

    DataDirectoryLock next(dir.path());
    EXPECT_EQ(next.lock(), State::Held);
}

TEST_F(DataDirectoryLockTest, AnotherMachinesLockCopiedBySyncDoesNotCount) {
    // A lock file as a sync tool brings it from another machine, held by a live process there:
    // its name is not this machine's.
    QFile other(dir.path() + "/.folvara-0123456789ab.lock");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The test's own pid is certainly alive, so the file cannot be passed over as a dead
    // program's; only its name sets it apart.
    other.write(QByteArray::number(getpid()) + "\nfolvara\nlaptop\n");
    other.close();
    ASSERT_NE(DataDirectoryLock::file_name_for(dir.path()), other.fileName());

    DataDirectoryLock lock(dir.path());
    EXPECT_EQ(lock.lock(), State::Held);
    EXPECT_TRUE(other.exists());
}

TEST_F(DataDirectoryLockTest, DirectoryThatTakesNoLockLeavesTheProgramGoingOn) {
    DataDirectoryLock missing(dir.path() + "/gone");
    EXPECT_EQ(missing.lock(), State::Unavailable);
    DataDirectoryLock none(QString{});
    EXPECT_EQ(none.lock(), State::Unavailable);
}

} // namespace
