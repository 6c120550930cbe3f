// The preparation script writes the work directory's own paths into conf.ini; whatever
// characters the path holds, the program must read back exactly that path. A run killed at any
// moment must leave nothing that the next run would take for a finished work directory.

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

const QString script = QStringLiteral(FOLVARA_SOURCE_DIR "/scripts/prepare-workdir.sh");

struct ScriptRun {
    QProcess::ExitStatus status;
    int code;
    QString errors;
};

ScriptRun
run_script(const QString &target,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start("bash", {script, target, FOLVARA_BUILD_DIR});
    process.waitForFinished(60000);
    return {process.exitStatus(), process.exitCode(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Every file under a directory with its content, by path relative to it.
QMap<QString, QByteArray> tree_of(const QString &directory) {
    QMap<QString, QByteArray> files;
    QDirIterator it(directory, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(directory).relativeFilePath(path);
        files.insert(relative, it.fileInfo().isDir() ? QByteArray("<dir>") : read_file(path));
    }
    return files;
}

// What the script makes at `target`, from an undisturbed run into `reference`: the same files,
// with conf.ini naming `target`'s own directories.
QMap<QString, QByteArray> expected_tree(const QString &reference, const QString &target) {
    QMap<QString, QByteArray> files = tree_of(reference);
    files["conf.ini"].replace(reference.toUtf8(), target.toUtf8());
    return files;
}

// Names beside the target other than the target itself: temporaries a run left behind.
QStringList leftovers_beside(const QString &target) {
    QStringList names = QDir(QFileInfo(target).path())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(target).fileName());
    return names;
}

TEST(PrepareWorkDirTest, PathsWithSpecialCharactersReachConfIniUnchanged) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char *name : {"plain", "with space", "a&b", "back\\slash", "quote\"d", "it's",
                             "dollar$HOME", "\\n&\\&"}) {
        SCOPED_TRACE(name);
        const QString target = root.path() + "/" + QString::fromUtf8(name) + "/work";
        const ScriptRun run = run_script(target);
        ASSERT_EQ(run.code, 0) << qPrintable(run.errors);

        QSettings conf(target + "/conf.ini", QSettings::IniFormat);
        EXPECT_EQ(conf.value("folvadir").toString().toStdString(),
                  (target + "/data").toStdString());
        EXPECT_EQ(conf.value("trashdir").toString().toStdString(),
                  (target + "/trash").toStdString());
        EXPECT_TRUE(QDir(target + "/data/base").exists());
        EXPECT_TRUE(QDir(target + "/trash").exists());
    }
}

class PrepareWorkDirKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        reference = root.path() + "/reference/work";
        ASSERT_EQ(run_script(reference).code, 0);
        ASSERT_TRUE(QFileInfo::exists(reference + "/data/folvara.xml"));
    }

    // After a killed run: no work directory, or a whole one; the next run then gives a whole
    // one and leaves nothing beside it.
    void expect_recovers(const QString &target) {
        if (QFileInfo::exists(target)) {
            EXPECT_EQ(tree_of(target), expected_tree(reference, target))
                << "a killed run left a partial work directory";
        }
        const ScriptRun next = run_script(target);
        ASSERT_EQ(next.status, QProcess::NormalExit);
        ASSERT_EQ(next.code, 0) << qPrintable(next.errors);
        EXPECT_EQ(tree_of(target), expected_tree(reference, target));
        EXPECT_EQ(leftovers_beside(target), QStringList());
    }

    QTemporaryDir root;
    QString reference;
};

// A step hook read by bash before the script (BASH_ENV) kills the shell just before its n-th
// command, so that every point between two commands is tried.
TEST_F(PrepareWorkDirKillTest, KilledBeforeAnyCommandTheNextRunMakesAWholeWorkDirectory) {
    const QString hook = root.path() + "/killhook.sh";
    write_file(hook, "steps=0\n"
                     "trap 'steps=$((steps + 1)); [ \"$steps\" -lt \"$KILL_AT_STEP\" ] || "
                     "kill -9 $$' DEBUG\n");
    int killed = 0;
    for (int step = 1; step < 500; ++step) {
        SCOPED_TRACE(step);
        const QString target = root.path() + "/step" + QString::number(step) + "/work";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BASH_ENV", hook);
        environment.insert("KILL_AT_STEP", QString::number(step));
        const ScriptRun run = run_script(target, environment);
        if (run.status == QProcess::NormalExit) {
            // The run got past its last command.
            EXPECT_EQ(run.code, 0) << qPrintable(run.errors);
            break;
        }
        ++killed;
        expect_recovers(target);
        if (::testing::Test::HasFailure())
            break;
    }
    // The script has more steps than these; a hook that never fired would show none.
    EXPECT_GT(killed, 20);
}

// Killed from outside after growing delays, with every program it runs (cp, awk), also in the
// middle of a command.
TEST_F(PrepareWorkDirKillTest, KilledAfterAnyDelayTheNextRunMakesAWholeWorkDirectory) {
    // From the first command to beyond the end of a run (a few hundred milliseconds).
    for (unsigned long delay = 500; delay < 1000000; delay = delay * 3 / 2) {
        SCOPED_TRACE(delay);
        const QString target = root.path() + "/delay" + QString::number(delay) + "/work";
        QProcess process;
        process.setChildProcessModifier([] { setpgid(0, 0); });
        process.start("bash", {script, target, FOLVARA_BUILD_DIR});
        ASSERT_TRUE(process.waitForStarted());
        QThread::usleep(delay);
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(60000);
        expect_recovers(target);
    }
}

TEST_F(PrepareWorkDirKillTest, AnEmptyTargetIsFilledAndAFilledOneLeftAsItIs) {
    const QString target = root.path() + "/empty/work";
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(run_script(target).code, 0);
    EXPECT_EQ(tree_of(target), expected_tree(reference, target));

    write_file(target + "/conf.ini", "changed by the user");
    ASSERT_EQ(run_script(target).code, 0);
    EXPECT_EQ(read_file(target + "/conf.ini"), "changed by the user");
}

} // namespace
