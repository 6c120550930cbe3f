// The real program with the starter base: a table is made with the editor's tools, two of its
// cells merged and one split, and the note left for another one; the note's file holds the
// spans and the note comes back with them. The tools are found by name through the desktop
// accessibility interface, the dialogs are answered with the keyboard.

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

// Prints the screen centre of the program's button with the given accessible name.
const char *findButtonScript = R"(
import sys, pyatspi
def walk(acc):
    try:
        if acc.name == sys.argv[1] and acc.getRoleName() in ("push button", "toggle button"):
            return acc
        for i in range(acc.childCount):
            found = walk(acc.getChildAtIndex(i))
            if found:
                return found
    except Exception:
        pass
    return None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "folvara":
        button = walk(app)
        if button:
            e = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(e.x + e.width // 2, e.y + e.height // 2)
            sys.exit(0)
sys.exit(1)
)";

class TablesTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure())
            return;
        // A session bus of its own, on which the accessibility bus is started on demand.
        bus.setProcessEnvironment(environment);
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted(10000));
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        scriptFile = root.path() + "/find_button.py";
        write_whole_file(scriptFile, findButtonScript);
    }

    void TearDown() override {
        bus.kill();
        bus.waitForFinished(10000);
    }

    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        const bool ok = tool.waitForFinished(30000) && tool.exitCode() == 0;
        if (output != nullptr)
            *output = tool.readAllStandardOutput();
        return ok;
    }

    QString windowId(const QStringList &search) {
        QByteArray ids;
        if (!xdotool(QStringList({"search", "--sync", "--onlyvisible"}) + search, &ids))
            return QString();
        return QString::fromLatin1(ids.trimmed().split('\n').first().trimmed());
    }

    bool focus(const QString &window) { return xdotool({"windowfocus", "--sync", window}); }

    bool clickAt(const QString &window, int x, int y) {
        return xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)}) &&
               xdotool({"click", "1"});
    }

    // The accessibility tree fills in after the window shows: asks again for a while.
    bool clickButton(const QString &name) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            QProcess find;
            find.setProcessEnvironment(environment);
            find.start("/usr/bin/python3", {scriptFile, name});
            if (find.waitForFinished(30000) && find.exitCode() == 0) {
                const QStringList centre =
                    QString::fromUtf8(find.readAllStandardOutput()).trimmed().split(' ');
                return centre.size() == 2 && xdotool({"mousemove", centre[0], centre[1]}) &&
                       xdotool({"click", "1"});
            }
            QThread::msleep(250);
        }
        return false;
    }

    // The dialog with the title gets the keys; the main window has them back afterwards.
    bool answerDialog(const QString &title, const QStringList &keys, const QString &mainWindow) {
        const QString dialog = windowId({"--name", "^" + title + "$"});
        if (dialog.isEmpty() || !focus(dialog) ||
            !xdotool(QStringList({"key", "--delay", "80"}) + keys))
            return false;
        QThread::msleep(300);
        return focus(mainWindow);
    }

    // The program's log names a note's file each time the note is shown.
    static bool waitForLoads(ProgramRun &run, const QByteArray &file, int times) {
        return run.waitForStderrCount(file, times, 20000);
    }

    // The start tags of the rows and cells of the last table in a note file.
    static QString lastTableShape(const QString &html) {
        const int start = html.lastIndexOf("<table");
        const QString table = html.mid(start, html.indexOf("</table>", start) - start);
        QStringList tags;
        const QRegularExpression tag("<(tr|td)([^>]*)>");
        for (auto it = tag.globalMatch(table); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == "tr") {
                tags << "|";
                continue;
            }
            const QRegularExpression span("(colspan|rowspan)=\"(\\d+)\"");
            QString cell = "td";
            for (auto s = span.globalMatch(m.captured(2)); s.hasNext();) {
                const QRegularExpressionMatch sm = s.next();
                cell += " " + sm.captured(1) + "=" + sm.captured(2);
            }
            tags << cell;
        }
        return tags.join(" ");
    }

    QProcess bus;
    QString scriptFile;
};

TEST_F(TablesTest, CreateMergeSplitAndSwitchNotesKeepsTheSpans) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString note = work + "/data/base/0000001002/text.html";

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr("[DBG] Restore session succesfull"))
        << run->standardError().constData();
    const QString window = windowId({"--pid", QString::number(run->pid())});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(focus(window));

    // The second note of "Getting started", then a new paragraph at the end of its text.
    ASSERT_TRUE(clickAt(window, 500, 160));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "Home", "Down"}));
    ASSERT_TRUE(run->waitForStderr("0000001002/text.html")) << run->standardError().constData();
    ASSERT_TRUE(clickAt(window, 600, 600));
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"}));

    // A 3 x 3 table; the cursor stands in its first cell.
    ASSERT_TRUE(clickButton("Create a new table"));
    ASSERT_TRUE(answerDialog("Create a new table", {"ctrl+a", "3", "Tab", "ctrl+a", "3", "Return"},
                             window));
    // The first two cells of the first row merged.
    ASSERT_TRUE(xdotool({"type", "A"}));
    ASSERT_TRUE(xdotool({"key", "shift+Right"}));
    ASSERT_TRUE(clickButton("Merge cells"));
    // The last cell split into two rows.
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "ctrl+End", "Left"}));
    ASSERT_TRUE(clickButton("Split cell"));
    ASSERT_TRUE(answerDialog("Split cell", {"Tab", "ctrl+a", "2", "Return"}, window));
    ASSERT_TRUE(run->waitForStderr("New table HTML text")) << run->standardError().constData();

    QThread::msleep(500);
    EXPECT_FALSE(screenshot(window, "tables").isEmpty());

    // To the first note: the edited one is saved. A save made before (the table's own) may
    // already stand in the log, so the one awaited is the next.
    const qsizetype saves = run->standardError().count("Save images finish");
    ASSERT_TRUE(clickAt(window, 500, 160));
    ASSERT_TRUE(xdotool({"key", "Up"}));
    ASSERT_TRUE(run->waitForStderrCount("Save images finish", saves + 1))
        << run->standardError().constData();
    const QString expected = "| td colspan=2 td | td td td | td rowspan=2 td rowspan=2 td | td";
    const QString saved = QString::fromUtf8(read_whole_file(note));
    EXPECT_EQ(lastTableShape(saved), expected) << qPrintable(saved);
    EXPECT_TRUE(saved.contains(">A</span>") || saved.contains(">A</p>")) << qPrintable(saved);

    // Back again: the note is read from its file. A word typed at its end makes it be written
    // once more from what was read, spans and all.
    ASSERT_TRUE(xdotool({"key", "Down"}));
    ASSERT_TRUE(waitForLoads(*run, "0000001002/text.html", 2)) << run->standardError().constData();
    ASSERT_TRUE(clickAt(window, 600, 640));
    ASSERT_TRUE(xdotool({"key", "ctrl+End"}));
    ASSERT_TRUE(xdotool({"type", "Z"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QString reloaded = QString::fromUtf8(read_whole_file(note));
    EXPECT_NE(reloaded, saved);
    EXPECT_TRUE(reloaded.contains("Z</p>")) << qPrintable(reloaded);
    EXPECT_EQ(lastTableShape(reloaded), expected) << qPrintable(reloaded);
}

} // namespace
