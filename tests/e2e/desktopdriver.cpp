/*
 * Works the display from outside the tested program by running short-lived tools: xdotool for
 * keys, mouse and windows, and a Python script for widgets found by role and name.
 * AccessibilityBus comes first, since its start puts the bus address and the accessibility
 * settings into the environment the driver is then given. Most commands go through run, which
 * records a test failure when a tool fails. The polling searches start their own process instead,
 * because finding nothing is normal there. Windows are handed around as xdotool's id text, and an
 * empty string means none.
 */
#include "desktopdriver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QString accessibleScript = QStringLiteral(FOLVARA_SOURCE_DIR "/tests/e2e/accessible.py");

} // namespace

AccessibilityBus::AccessibilityBus() = default;

// Asks the daemon to end, and kills it if it is still there after 10 seconds. The last wait lets
// the process finish before its QProcess is destroyed.
AccessibilityBus::~AccessibilityBus() {
    if (daemon.state() == QProcess::NotRunning)
        return;
    // The accessibility bus launcher and registry that the bus started on demand leave when
    // their session bus goes away.
    daemon.terminate();
    if (!daemon.waitForFinished(10000))
        daemon.kill();
    daemon.waitForFinished(5000);
}

// Changes the caller's environment only on success, so programs have to be started with it after
// this call. --nofork keeps the daemon as the direct child, which is what lets the destructor end
// it.
bool AccessibilityBus::start(QProcessEnvironment &environment) {
    daemon.setProcessEnvironment(environment);
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(10000))
        return false;
    QByteArray line;
    QDeadlineTimer deadline(10000);
    // The address can arrive in pieces, so output is gathered until the line is complete or 10
    // seconds have passed.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        daemon.waitForReadyRead(100);
        line += daemon.readAllStandardOutput();
    }
    address = QString::fromUtf8(line).trimmed();
    if (address.isEmpty())
        return false;
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    // Makes Qt programs offer their accessibility interface without waiting for an assistive tool
    // to ask for it.
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("NO_AT_BRIDGE", "0");
    return true;
}

DesktopDriver::DesktopDriver(const QProcessEnvironment &environment)
    : environment(environment) {}

// Waits for the tool to end and kills it at the timeout. The output is handed over even when the
// tool failed; a null pointer drops it.
bool DesktopDriver::run(const QString &program, const QStringList &arguments, QByteArray *output,
                        int timeoutMs) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(timeoutMs);
    if (!finished) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    // A crashed or killed tool has no meaningful exit code, so a normal exit is required too.
    const bool ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output != nullptr)
        *output = tool.readAllStandardOutput();
    if (!ok)
        ADD_FAILURE() << qPrintable(program + " " + arguments.join(" ")) << ": "
                      << tool.readAllStandardError().constData();
    return ok;
}

bool DesktopDriver::xdotool(const QStringList &arguments, QByteArray *output) {
    return run("xdotool", arguments, output);
}

// Each name is one key press or a chord such as "ctrl+q", sent in the order of the list.
bool DesktopDriver::keys(const QStringList &names, int delayMs) {
    return xdotool(QStringList{"key", "--delay", QString::number(delayMs)} + names);
}

bool DesktopDriver::type(const QString &text) {
    return xdotool({"type", "--delay", "25", text});
}

// Does not go through run, because a window may vanish between the search and this call. The empty
// name it then returns is not a test failure.
QString DesktopDriver::windowName(const QString &windowId) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", {"getwindowname", windowId});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Polls until a visible window of this process has exactly this title. The search runs at least
// once, whatever the timeout. Empty output splits into one empty item, which the loop skips.
QString DesktopDriver::window(const ProgramRun &run, const QString &title, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    do {
        // A search that finds nothing ends with status 1: that is no failure here.
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(run.pid())});
        search.waitForFinished(10000);
        for (const QByteArray &id : search.readAllStandardOutput().trimmed().split('\n')) {
            const QString window = QString::fromLatin1(id.trimmed());
            if (!window.isEmpty() && windowName(window) == title)
                return window;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return QString();
}

// A window counts as closed once it is missing from the visible ones, so a hidden one does too.
// The search is not limited to a process id, and whole lines are compared, so id 12 is not
// mistaken for 123.
bool DesktopDriver::windowClosed(const QString &windowId, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    do {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--name", "."});
        search.waitForFinished(10000);
        if (!search.readAllStandardOutput().split('\n').contains(windowId.toLatin1()))
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

QSize DesktopDriver::windowSize(const QString &windowId) {
    QByteArray out;
    if (!xdotool({"getwindowgeometry", "--shell", windowId}, &out))
        return QSize();
    QSize size;
    // The --shell form prints one NAME=value per line: "WIDTH=800" gives 800 after its 6 leading
    // characters are cut, and HEIGHT= needs 7.
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// An empty id, as window returns when it finds nothing, gives false without running the tool.
bool DesktopDriver::focus(const QString &windowId) {
    return !windowId.isEmpty() && xdotool({"windowfocus", "--sync", windowId});
}

bool DesktopDriver::clickAt(const QString &windowId, int x, int y, int button) {
    // No --sync: it waits for a pointer motion, which never comes when the pointer is there
    // already.
    return xdotool({"mousemove", "--window", windowId, QString::number(x), QString::number(y)}) &&
           xdotool({"click", QString::number(button)});
}

// The point (0, 0) counts as null and is never clicked; it stands for a widget that was not found.
bool DesktopDriver::clickAtScreen(const QPoint &point, int button) {
    return !point.isNull() &&
           xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())}) &&
           xdotool({"click", QString::number(button)});
}

// Expects two numbers separated by one space, so "640 360" becomes the point (640, 360). Anything
// else gives a null point, which makes clickWidget return false.
QPoint DesktopDriver::widgetCentre(const ProgramRun &program, const QString &role,
                                   const QString &name) {
    QByteArray out;
    if (!run("/usr/bin/python3",
             {accessibleScript, "centre", QString::number(program.pid()), role, name}, &out, 60000))
        return QPoint();
    const QList<QByteArray> xy = out.trimmed().split(' ');
    return xy.size() == 2 ? QPoint(xy.at(0).toInt(), xy.at(1).toInt()) : QPoint();
}

bool DesktopDriver::clickWidget(const ProgramRun &program, const QString &role,
                                const QString &name) {
    return clickAtScreen(widgetCentre(program, role, name));
}

// The script's output is read as one name per line; empty lines are dropped, so widgets without a
// name do not show up.
QStringList DesktopDriver::widgetNames(const ProgramRun &program, const QString &role) {
    QByteArray out;
    if (!run("/usr/bin/python3", {accessibleScript, "names", QString::number(program.pid()), role},
             &out, 60000))
        return {};
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

QString DesktopDriver::screenshot(const QString &windowId, const QString &name) {
    return keep_screenshot(environment, windowId, name);
}
