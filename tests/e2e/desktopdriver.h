#ifndef FOLVARA_DESKTOPDRIVER_H
#define FOLVARA_DESKTOPDRIVER_H

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

class ProgramRun;

// A session bus of its own for one test, through which the program and the accessibility
// helper find the accessibility bus. The bus and the accessibility services it starts on demand
// end with it.
class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();

    // Starts the bus and adds what the program needs to find it to the environment.
    bool start(QProcessEnvironment &environment);

private:
    QProcess daemon;
    QString address;
};

// Drives the program on a bare X display as a user does, with real keys and mouse clicks
// (xdotool), and finds its windows and widgets. Without a window manager nobody moves the
// keyboard focus between windows, so the tests give it explicitly with focus().
class DesktopDriver {
public:
    explicit DesktopDriver(const QProcessEnvironment &environment);

    // Runs xdotool; false when it fails (the failure is reported to the test).
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr);

    // Key names as xdotool knows them ("ctrl+q", "Return", "Down"), pressed one after another.
    bool keys(const QStringList &names, int delayMs = 80);
    bool type(const QString &text);

    // The visible window of the program whose title is exactly the given one (xdotool matches
    // names without regard to case, and the program's other windows are named "folvara"); ""
    // when none appears within the time.
    QString window(const ProgramRun &run, const QString &title, int timeoutMs = 20000);
    QString mainWindow(const ProgramRun &run) { return window(run, "Folvara"); }
    // Waits until the window is no longer shown.
    bool windowClosed(const QString &windowId, int timeoutMs = 20000);
    QString windowName(const QString &windowId);
    QSize windowSize(const QString &windowId);

    bool focus(const QString &windowId);
    // A click at a point relative to the window's top left corner.
    bool clickAt(const QString &windowId, int x, int y, int button = 1);
    // A click at a point of the screen.
    bool clickAtScreen(const QPoint &point, int button = 1);

    // The screen centre of the program's showing widget with that accessibility role and name
    // (the tool buttons are named by what they do); a null point when there is none.
    QPoint widgetCentre(const ProgramRun &run, const QString &role, const QString &name);
    bool clickWidget(const ProgramRun &run, const QString &role, const QString &name);
    // The names of the program's showing widgets with that role, in the order of the widgets.
    QStringList widgetNames(const ProgramRun &run, const QString &role);

    // Keeps a picture of the window as build/e2e-artifacts/NAME.png; returns its file name, ""
    // when it could not be taken.
    QString screenshot(const QString &windowId, const QString &name);

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output,
             int timeoutMs = 30000);

    QProcessEnvironment environment;
};

#endif // FOLVARA_DESKTOPDRIVER_H
