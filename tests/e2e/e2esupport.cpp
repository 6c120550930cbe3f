/*
 * Gives an end-to-end test its own display, home and programs, and stops them again afterwards.
 * SetUp() starts the X server first, because the environment it builds next carries the display's
 * name. The window manager, xdotool, the screenshot tool and the program all get that environment
 * and so meet on one display. A ProgramRun gathers the program's output in two growing buffers,
 * which are filled only while one of its methods runs, and its waits search them from the
 * beginning of the run.
 */
#include "e2esupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>

// The server picks a free display number and writes it to descriptor 1, its standard output, where
// it is read here. When the server does not start or does not answer in time, display stays empty
// and isValid() is false.
XvfbDisplay::XvfbDisplay() {
    server.setProgram("Xvfb");
    // Without -noreset the server starts over whenever its last client goes, and a program
    // started just then finds no display.
    server.setArguments(
        {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    server.start();
    if (!server.waitForStarted(10000))
        return;

    QByteArray number;
    QDeadlineTimer deadline(20000);
    // The number may arrive in pieces, so only the newline shows that it is complete: "9" can be
    // the beginning of "99\n", which gives the name ":99".
    while (!number.contains('\n') && !deadline.hasExpired()) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    if (number.contains('\n'))
        display = ":" + QString::fromLatin1(number.trimmed());
}

XvfbDisplay::~XvfbDisplay() {
    // Asked to end first, the server can still remove its lock file and socket; it is killed only
    // when that takes too long.
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    server.waitForFinished(5000);
}

WindowManager::WindowManager(const QProcessEnvironment &environment) {
    manager.setProcessEnvironment(environment);
    // No session manager: the test's home has none, and openbox would wait for it.
    manager.start("openbox", {"--sm-disable"});
    if (!manager.waitForStarted(10000))
        return;
    QProcess ready;
    ready.setProcessEnvironment(environment);
    ready.start("/usr/bin/python3",
                {QString(FOLVARA_SOURCE_DIR) + "/tests/e2e/xdesktop.py", "wm-ready"});
    // Decided once, here: the helper has to end normally with status 0. If the manager ends later,
    // isRunning() does not change.
    running = ready.waitForFinished(30000) && ready.exitStatus() == QProcess::NormalExit &&
              ready.exitCode() == 0 && manager.state() == QProcess::Running;
}

WindowManager::~WindowManager() {
    if (manager.state() == QProcess::NotRunning)
        return;
    manager.terminate();
    if (!manager.waitForFinished(5000))
        manager.kill();
    manager.waitForFinished(5000);
}

// A failed start is not reported here. The process then counts as not running, so the waits for
// text give up at their first look and waitForExit() returns true at once.
ProgramRun::ProgramRun(const QString &workDirectory, const QProcessEnvironment &environment,
                       const QString &program) {
    process.setProgram(program.isEmpty() ? QString(FOLVARA_PROGRAM) : program);
    process.setWorkingDirectory(workDirectory);
    process.setProcessEnvironment(environment);
    process.start();
    process.waitForStarted(10000);
}

ProgramRun::~ProgramRun() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void ProgramRun::collect() {
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
}

// Looks at the condition before any waiting, so text that came earlier in the run satisfies it
// immediately.
bool ProgramRun::waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        collect();
        if (condition())
            return true;
        // A program that has ended may have left output unread, so the output is collected and the
        // condition asked once more. Text printed just before the exit still counts.
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            collect();
            return condition();
        }
        // Without a running event loop, this call is what brings new output and the program's end
        // into QProcess. Only standard output cuts it short, so the 100 ms limit how late text on
        // standard error is noticed.
        process.waitForReadyRead(100);
    }
}

bool ProgramRun::waitForStderr(const QByteArray &text, int timeoutMs) {
    return waitFor([this, &text] { return err.contains(text); }, timeoutMs);
}

// Counts from the start of the run, not from the call: to wait for a second "saved" after one was
// seen, pass 2, not 1.
bool ProgramRun::waitForStderrCount(const QByteArray &text, qsizetype times, int timeoutMs) {
    return waitFor([this, &text, times] { return err.count(text) >= times; }, timeoutMs);
}

bool ProgramRun::waitForStdout(const QByteArray &text, int timeoutMs) {
    return waitFor([this, &text] { return out.contains(text); }, timeoutMs);
}

bool ProgramRun::waitForExit(int timeoutMs) {
    const bool finished =
        process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    collect();
    return finished;
}

QByteArray ProgramRun::standardOutput() {
    collect();
    return out;
}

QByteArray ProgramRun::standardError() {
    collect();
    return err;
}

int ProgramRun::exitCode() const {
    return process.exitCode();
}

QProcess::ExitStatus ProgramRun::exitStatus() const {
    return process.exitStatus();
}

qint64 ProgramRun::pid() const {
    return process.processId();
}

void ProgramRun::kill() {
    process.kill();
    process.waitForFinished(10000);
    collect();
}

// Unlike kill(), this leaves the program the chance to end in its own way. If it is still running
// after ten seconds the call returns all the same, and the destructor kills it.
void ProgramRun::terminate() {
    process.terminate();
    process.waitForFinished(10000);
    collect();
}

void EndToEndTest::SetUp() {
    ASSERT_TRUE(root.isValid());
    display = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(display->isValid()) << "Xvfb did not start";

    QDir().mkpath(root.path() + "/home");
    QDir().mkpath(root.path() + "/run");
    // The XDG rules want the runtime directory open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(root.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(root.path() + "/tmp");

    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root.path() + "/home");
    environment.insert("XDG_RUNTIME_DIR", root.path() + "/run");
    environment.insert("TMPDIR", root.path() + "/tmp");
    environment.insert("DISPLAY", display->name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // With this inherited from a developer's desktop, a toolkit could open its windows there
    // instead of on the test's display.
    environment.remove("WAYLAND_DISPLAY");
    // The exit status is what the tests check; in a sanitizer build the leak report of the
    // desktop libraries at exit must not replace it.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0");
    environment.insert("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
}

// A failing script marks the test as failed but does not stop it; the path is returned either way.
QString EndToEndTest::prepareWorkDirectory(const QString &name) {
    const QString target = root.path() + "/" + name;
    QProcess script;
    script.start("bash", {QString(FOLVARA_SOURCE_DIR) + "/scripts/prepare-workdir.sh", target,
                          FOLVARA_BUILD_DIR});
    script.waitForFinished(60000);
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().constData();
    return target;
}

void EndToEndTest::setConfValue(const QString &workDirectory, const QString &key,
                                const QString &value) {
    // A conf.ini that cannot be read counts as empty, so a file with this one line is written.
    const QString fileName = workDirectory + "/conf.ini";
    QString text = QString::fromUtf8(read_whole_file(fileName));
    // The anchors match at every line and the key is taken literally, so "lang" changes "lang=en"
    // but neither "language=en" nor "mylang=en". A key that stands on several lines is changed on
    // each of them.
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=.*$",
                                  QRegularExpression::MultilineOption);
    if (text.contains(line))
        text.replace(line, key + "=" + value);
    else
        text += key + "=" + value + "\n";
    write_whole_file(fileName, text.toUtf8());
}

std::unique_ptr<ProgramRun> EndToEndTest::start(const QString &workDirectory,
                                                const QString &program) {
    return std::make_unique<ProgramRun>(workDirectory, environment, program);
}

bool EndToEndTest::startWindowManager() {
    // Needs the display name that SetUp() put into the environment.
    windowManager = std::make_unique<WindowManager>(environment);
    return windowManager->isRunning();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray read_whole_file(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void write_whole_file(const QString &fileName, const QByteArray &content) {
    QFile file(fileName);
    // The assertion leaves only this function; the caller goes on, with the test marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(fileName);
    file.write(content);
}

QString keep_screenshot(const QProcessEnvironment &environment, const QString &windowId,
                        const QString &name) {
    const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
    QDir().mkpath(shots);
    const QString shot = shots + "/" + name + ".png";
    // Otherwise the picture of an earlier run could pass for this one's.
    QFile::remove(shot);
    QProcess grab;
    grab.setProcessEnvironment(environment);
    grab.start(FOLVARA_SCREENGRAB,
               windowId.isEmpty() ? QStringList{shot} : QStringList{shot, windowId});
    const bool finished = grab.waitForFinished(30000);
    if (!finished) {
        grab.kill();
        grab.waitForFinished(5000);
    }
    if (!finished || grab.exitStatus() != QProcess::NormalExit || grab.exitCode() != 0) {
        ADD_FAILURE() << "No screenshot " << qPrintable(name) << ": "
                      << grab.readAllStandardError().constData();
        return QString();
    }
    // The picture must also load as an image, not just have been reported as saved.
    return QImage(shot).isNull() ? QString() : shot;
}

// The output is handed over even when the tool fails, so look at the result before using it.
bool EndToEndTest::run_xdotool(const QStringList &arguments, QByteArray *output) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    const bool ok = tool.waitForFinished(30000) && tool.exitCode() == 0;
    if (output != nullptr)
        *output = tool.readAllStandardOutput();
    return ok;
}

// No window is named, so the keys go to whichever one has the keyboard focus.
bool EndToEndTest::keys(const QStringList &names) {
    return run_xdotool(QStringList{"key", "--delay", "80"} + names);
}
