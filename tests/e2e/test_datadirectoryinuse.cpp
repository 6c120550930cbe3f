// Two programs on one data directory: two work directories name it, and the programs are two
// installations (one program file would already be stopped as a second exemplar).

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include "desktopdriver.h"
#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class DataDirectoryInUseTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        first = prepareWorkDirectory("first");
        second = prepareWorkDirectory("second");
        for (const QString &work : {first, second})
            setConfValue(work, "printdebugmessages", "true");
        setConfValue(second, "folvadir", first + "/data");

        // The same program under another name, as a second installation is.
        otherProgram = root.path() + "/folvara-installed";
        if (::link(FOLVARA_PROGRAM, QFile::encodeName(otherProgram).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(FOLVARA_PROGRAM, otherProgram));
        }
    }

    QString first;
    QString second;
    QString otherProgram;
};

TEST_F(DataDirectoryInUseTest, SecondProgramSaysSoAndOpensNothing) {
    auto running = start(first);
    ASSERT_TRUE(running->waitForStderr(sessionRestored)) << running->standardError().constData();
    const QByteArray baseBefore = read_whole_file(first + "/data/folvara.xml");

    auto refused = start(second, otherProgram);
    const QByteArray line = "The data directory " + (first + "/data").toUtf8() +
                            " is in use by another Folvara "
                            "exemplar.";
    ASSERT_TRUE(refused->waitForStdout(line)) << refused->standardOutput().constData();

    // The box tells the user; once it is answered the program ends.
    DesktopDriver desktop(environment);
    const QString box = desktop.window(*refused, "Data directory in use");
    ASSERT_FALSE(box.isEmpty()) << "no box";
    desktop.screenshot(box, "data-directory-in-use");
    ASSERT_TRUE(desktop.focus(box));
    ASSERT_TRUE(desktop.keys({"Return"}));
    ASSERT_TRUE(refused->waitForExit());
    EXPECT_EQ(refused->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(refused->exitCode(), 0);
    EXPECT_FALSE(refused->standardError().contains(sessionRestored));
    EXPECT_EQ(read_whole_file(first + "/data/folvara.xml"), baseBefore);

    // The first goes on; once it has quit the second opens the data directory.
    running->terminate();
    auto next = start(second, otherProgram);
    EXPECT_TRUE(next->waitForStderr(sessionRestored)) << next->standardOutput().constData();
}

TEST_F(DataDirectoryInUseTest, LockOfAProgramThatWasKilledDoesNotStick) {
    auto killed = start(first);
    ASSERT_TRUE(killed->waitForStderr(sessionRestored)) << killed->standardError().constData();
    killed->kill();
    const QStringList locks =
        QDir(first + "/data").entryList({".folvara-*.lock"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(locks.size(), 1) << "a kill leaves the lock file";

    auto next = start(second, otherProgram);
    EXPECT_TRUE(next->waitForStderr(sessionRestored)) << next->standardOutput().constData();
    EXPECT_FALSE(next->standardOutput().contains("is in use"));
}

} // namespace
