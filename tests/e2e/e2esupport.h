#ifndef FOLVARA_E2ESUPPORT_H
#define FOLVARA_E2ESUPPORT_H

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// An X display of its own: Xvfb started with -displayfd, so that parallel tests never race for
// a display number.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();

    bool isValid() const { return !display.isEmpty(); }
    QString name() const { return display; }

private:
    QProcess server;
    QString display;
};

// A window manager (Debian's openbox) on a test's display, for the flows whose focus and window
// activation a real desktop decides: without one nobody moves the keyboard between windows.
class WindowManager {
public:
    explicit WindowManager(const QProcessEnvironment &environment);
    ~WindowManager();

    // Whether it manages the display; false when it did not start or gave up.
    bool isRunning() const { return running; }

private:
    QProcess manager;
    bool running = false;
};

// The real program started in a work directory, with its output collected.
class ProgramRun {
public:
    // The program is the one built here unless another file is named (a second installation).
    ProgramRun(const QString &workDirectory, const QProcessEnvironment &environment,
               const QString &program = QString());
    ~ProgramRun();

    // Waits until standard error (or standard output) holds the text; false after the timeout.
    bool waitForStderr(const QByteArray &text, int timeoutMs = 30000);
    // Until standard error holds the text at least that many times.
    bool waitForStderrCount(const QByteArray &text, qsizetype times, int timeoutMs = 30000);
    bool waitForStdout(const QByteArray &text, int timeoutMs = 30000);
    bool waitForExit(int timeoutMs = 30000);

    QByteArray standardOutput();
    QByteArray standardError();
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    qint64 pid() const;

    void kill();
    void terminate();

private:
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    void collect();

    QProcess process;
    QByteArray out;
    QByteArray err;
};

// Keeps a picture of a window, or of the whole display when windowId is empty, as
// build/e2e-artifacts/NAME.png, for whoever looks at the run afterwards. Its file name, or ""
// when it could not be taken; a failure is reported to the test.
QString keep_screenshot(const QProcessEnvironment &environment, const QString &windowId,
                        const QString &name);

// A temporary root with a home directory, a runtime directory and a display for the program.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Prepares a work directory with the real preparation script.
    QString prepareWorkDirectory(const QString &name = "work");

    // Sets one key in a work directory's conf.ini, keeping the rest of the file as it is.
    void setConfValue(const QString &workDirectory, const QString &key, const QString &value);

    std::unique_ptr<ProgramRun> start(const QString &workDirectory,
                                      const QString &program = QString());

    // Starts a window manager on the test's display, before the program it is to manage; it
    // ends with the test, before the display.
    bool startWindowManager();

    // xdotool on the test's display; its output when asked for.
    bool run_xdotool(const QStringList &arguments, QByteArray *output = nullptr);
    // Keys pressed one after the other, as a user types them.
    bool keys(const QStringList &names);
    // A picture of a window on the test's display (see keep_screenshot()).
    QString screenshot(const QString &windowId, const QString &name) {
        return keep_screenshot(environment, windowId, name);
    }

    QProcessEnvironment environment;
    QTemporaryDir root;
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<WindowManager> windowManager;
};

QByteArray read_whole_file(const QString &fileName);
void write_whole_file(const QString &fileName, const QByteArray &content);

#endif // FOLVARA_E2ESUPPORT_H
