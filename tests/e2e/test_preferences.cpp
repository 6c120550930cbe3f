// The real program's Tools -> Preferences, driven by the keyboard: a Misc switch stored at OK
// and written on quit; a new language offers the restart, and "Restart now" ends the program with
// status 0 and starts it again, speaking Russian (read from the desktop accessibility interface).

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";
const QString a11yScript = QStringLiteral(FOLVARA_SOURCE_DIR "/tests/e2e/a11y/a11y.py");

class PreferencesEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure())
            return;
        // A session bus of its own, through which the accessibility bus is found.
        bus.setProcessEnvironment(environment);
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted(10000));
        QByteArray address;
        for (int i = 0; i < 100 && !address.contains('\n'); ++i) {
            bus.waitForReadyRead(100);
            address += bus.readAllStandardOutput();
        }
        ASSERT_FALSE(address.trimmed().isEmpty()) << "no session bus";
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address.trimmed()));
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment.insert("NO_AT_BRIDGE", "0");
    }

    void TearDown() override {
        bus.terminate();
        bus.waitForFinished(10000);
    }

    bool run_tool(const QString &program, const QStringList &arguments,
                  QByteArray *output = nullptr) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        const bool ok = tool.waitForFinished(60000) && tool.exitCode() == 0;
        if (output != nullptr)
            *output = tool.readAllStandardOutput();
        if (!ok)
            ADD_FAILURE() << qPrintable(program + " " + arguments.join(" ")) << ": "
                          << tool.readAllStandardError().constData();
        return ok;
    }

    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) {
        return run_tool("xdotool", arguments, output);
    }

    bool a11y(const QStringList &arguments, QByteArray *output = nullptr) {
        return run_tool("/usr/bin/python3", QStringList{a11yScript} + arguments, output);
    }

    // The visible window of the program with this title ("" for any).
    QString windowOf(const ProgramRun &run, const QString &title = QString()) {
        QStringList arguments{"search", "--sync", "--onlyvisible", "--pid",
                              QString::number(run.pid())};
        // Both conditions, not either.
        if (!title.isEmpty())
            arguments << "--all"
                      << "--name"
                      << "^" + QRegularExpression::escape(title) + "$";
        QByteArray ids;
        if (!xdotool(arguments, &ids))
            return QString();
        return QString::fromLatin1(ids.trimmed().split('\n').first().trimmed());
    }

    // Tools -> Preferences by its mnemonics.
    bool openPreferences(ProgramRun &run) {
        const QString window = windowOf(run);
        return !window.isEmpty() && xdotool({"windowfocus", "--sync", window}) &&
               xdotool({"key", "--delay", "200", "alt+t", "p"}) &&
               run.waitForStderr("[DBG] Create misc config page") &&
               !windowOf(run, "Folvara settings").isEmpty();
    }

    QString confValue(const QString &work, const QString &key) {
        const QRegularExpression line("^" + QRegularExpression::escape(key) + "=(.*)$",
                                      QRegularExpression::MultilineOption);
        return line.match(QString::fromUtf8(read_whole_file(work + "/conf.ini"))).captured(1);
    }

    QProcess bus;
};

TEST_F(PreferencesEndToEndTest, MiscSwitchIsStoredAndANewLanguageRestartsTheProgramInRussian) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    ASSERT_EQ(confValue(work, "cutbranchconfirm"), "true");

    // Misc page: untick "Confirm item cut", OK, quit.
    {
        auto run = start(work);
        ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
        ASSERT_TRUE(openPreferences(*run)) << run->standardError().constData();
        ASSERT_TRUE(xdotool({"key", "Down"}));
        ASSERT_TRUE(a11y({"focus", QString::number(run->pid()), "check box", "Confirm item cut"}));
        ASSERT_TRUE(xdotool({"key", "--delay", "200", "space", "Return"}));
        ASSERT_TRUE(run->waitForStderr("[DBG] Apply changes misc"))
            << run->standardError().constData();

        const QString window = windowOf(*run);
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
        ASSERT_TRUE(run->waitForExit(30000));
        EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();
        EXPECT_FALSE(run->standardError().contains("The program will have to be restarted"));
    }
    EXPECT_EQ(confValue(work, "cutbranchconfirm"), "false");

    // Main page: language ru, OK, "Restart now" (the default button): the program ends with
    // status 0 the way Quit ends it, and a new process of it comes up in the same work
    // directory.
    qint64 restartedPid = 0;
    QString restartedWindow;
    {
        auto run = start(work);
        ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
        ASSERT_TRUE(openPreferences(*run)) << run->standardError().constData();
        // The language box comes next after the base copies; the item after "en" is "ru".
        ASSERT_TRUE(a11y({"focus", QString::number(run->pid()), "spin button",
                          "Earlier copies of the base file"}));
        ASSERT_TRUE(xdotool({"key", "--delay", "200", "Tab", "Down", "Return"}));
        const QString warning = windowOf(*run, "Warning");
        ASSERT_FALSE(warning.isEmpty()) << run->standardError().constData();
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", warning}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(run->waitForExit(30000)) << run->standardError().constData();
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();
        // It ended the way Quit ends: the window stored the session, and only then the new
        // process was started.
        const QByteArray err = run->standardError();
        const int stored = err.indexOf("[DBG] Save new main window geometry");
        const int restarted = err.indexOf("[DBG] Restart ");
        EXPECT_GE(stored, 0) << err.constData();
        EXPECT_GT(restarted, stored) << err.constData();

        // The new process's main window, found by its title among the visible windows.
        QByteArray ids;
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Folvara$"}, &ids));
        restartedWindow = QString::fromLatin1(ids.trimmed().split('\n').first().trimmed());
        QByteArray pid;
        ASSERT_TRUE(xdotool({"getwindowpid", restartedWindow}, &pid));
        restartedPid = pid.trimmed().toLongLong();
        ASSERT_GT(restartedPid, 0);
        EXPECT_NE(restartedPid, run->pid());
        EXPECT_FALSE(run->standardOutput().contains("Another Folvara exemplar is running."));
    }
    EXPECT_EQ(confValue(work, "interfacelanguage"), "ru");
    EXPECT_EQ(confValue(work, "cutbranchconfirm"), "false");

    // The restarted program shows Russian menus.
    QByteArray menus;
    ASSERT_TRUE(a11y({"menus", QString::number(restartedPid)}, &menus));
    EXPECT_EQ(QString::fromUtf8(menus).trimmed().split('\n'),
              QStringList({"Файл", "Инструменты", "Справка"}))
        << menus.constData();

    QThread::msleep(1500);
    EXPECT_FALSE(screenshot(restartedWindow, "russian-main-window").isEmpty());

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", restartedWindow}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    // Not a child of the test: gone, or left for a reaper as a zombie.
    const auto ended = [restartedPid] {
        QFile stat(QString("/proc/%1/stat").arg(restartedPid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    for (int i = 0; i < 300 && !ended(); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(ended());

    // A later start finds the lock free again and speaks Russian too.
    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    ASSERT_TRUE(a11y({"menus", QString::number(run->pid())}, &menus));
    EXPECT_TRUE(QString::fromUtf8(menus).contains("Файл")) << menus.constData();
    const QString window = windowOf(*run);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0);
}

} // namespace
