/*
 * Drives the real program through its windows with keys and clicks, and reads back what it left on
 * disk: the branches and notes of a base file, and the files in the trash directory. SetUp starts
 * the session bus before it makes the desktop driver, because the bus adds its address to the
 * environment the driver is built from. startProgram then stores the main window's id in `window`,
 * which the click, menu and dialog helpers rely on. Progress is followed by counting texts in the
 * program's standard error or by looking for its windows.
 */
#include "acceptance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

// Flattens the nested nodes with a stack of indexes. For A holding B, followed by C at the top,
// the parents come out as -1, 0 and -1.
QList<BaseBranch> read_base(const QString &baseFile) {
    QList<BaseBranch> branches;
    QList<int> open; // indexes of the branches around the reader
    QXmlStreamReader xml(read_whole_file(baseFile));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"node") {
            BaseBranch branch;
            branch.id = xml.attributes().value("id").toString();
            branch.name = xml.attributes().value("name").toString();
            branch.parent = open.isEmpty() ? -1 : open.last();
            // The size before the append is the index the new branch is about to get. Indexes stay
            // valid when the list grows, which pointers to its elements would not.
            open << int(branches.size());
            branches << branch;
        } else if (xml.isEndElement() && xml.name() == u"node") {
            open.removeLast();
        } else if (xml.isStartElement() && xml.name() == u"record" && !open.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            // The values fill BaseNote in the order of its fields. All of them are strings, so a
            // swapped pair would still compile. A missing attribute gives an empty string.
            branches[open.last()].notes << BaseNote{
                a.value("name").toString(), a.value("author").toString(), a.value("url").toString(),
                a.value("tags").toString(), a.value("ctime").toString(),  a.value("dir").toString(),
                a.value("file").toString(), a.value("id").toString()};
        }
    }
    // A malformed file also ends the loop. The test is then marked as failed, but the branches
    // read so far are still returned.
    EXPECT_FALSE(xml.hasError()) << qPrintable(baseFile + ": " + xml.errorString());
    return branches;
}

int find_branch(const QList<BaseBranch> &branches, const QString &name) {
    for (int i = 0; i < branches.size(); ++i)
        if (branches.at(i).name == name)
            return i;
    return -1;
}

// Only direct children are listed; a parent of -1 gives the top branches.
QStringList sub_branch_names(const QList<BaseBranch> &branches, int parent) {
    QStringList names;
    for (const BaseBranch &branch : branches)
        if (branch.parent == parent)
            names << branch.name;
    return names;
}

void AcceptanceTest::SetUp() {
    EndToEndTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(bus.start(environment)) << "no session bus";
    desktop = std::make_unique<DesktopDriver>(environment);
}

void AcceptanceTest::TearDown() {
    // Whatever a failed flow left open goes before the display and the bus it uses.
    desktop.reset();
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. The
// caller therefore gets the run even after a failed check.
std::unique_ptr<ProgramRun> AcceptanceTest::startProgram(const QString &work) {
    auto run = start(work);
    EXPECT_TRUE(run->waitForStderr(sessionRestoredLine)) << run->standardError().constData();
    window = desktop->mainWindow(*run);
    EXPECT_FALSE(window.isEmpty()) << "no main window";
    EXPECT_TRUE(desktop->focus(window));
    return run;
}

void AcceptanceTest::quit(ProgramRun &run) {
    // Without a window manager nobody gives the focus back to the window once a box is gone.
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"ctrl+q"}));
    ASSERT_TRUE(run.waitForExit(30000)) << "the program did not end on Ctrl+Q";
    // The exit code means something only after a normal exit, so the status is checked as well.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().constData();
    EXPECT_FALSE(run.standardError().contains("[CRERR]")) << run.standardError().constData();
}

bool AcceptanceTest::clickTree() {
    return desktop->clickAt(window, 120, 500);
}

bool AcceptanceTest::clickNoteList() {
    return desktop->clickAt(window, 500, 160);
}

bool AcceptanceTest::clickText() {
    return desktop->clickAt(window, 600, 600);
}

// The condition is tried before the deadline is looked at, so one that already holds succeeds even
// with a timeout of 0.
bool AcceptanceTest::waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Counts over the whole output since the program started, so a caller waiting for a new line asks
// for the earlier count plus one. The wait also ends when the program exits, with a last count for
// text that came in meanwhile.
bool AcceptanceTest::waitForCount(ProgramRun &run, const QByteArray &text, int times,
                                  int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (run.standardError().count(text) < times) {
        if (deadline.hasExpired() || run.waitForExit(0))
            return run.standardError().count(text) >= times;
        run.waitForExit(50);
    }
    return true;
}

bool AcceptanceTest::treeMenuEntry(ProgramRun &run, const QString &direction, int steps) {
    const QByteArray opened = "In TreeScreen::on_customContextMenuRequested";
    // Taken before the click: if the menu was opened twice before, the wait below is for the third
    // line.
    const int before = int(run.standardError().count(opened));
    if (!desktop->clickAt(window, 120, 500, 3) || !waitForCount(run, opened, before + 1, 10000))
        return false;
    // The menu takes keys once it is shown.
    QThread::msleep(300);
    QStringList presses;
    for (int i = 0; i < steps; ++i)
        presses << direction;
    // "Down" with 2 steps sends Down, Down, Return.
    return desktop->keys(presses + QStringList{"Return"});
}

bool AcceptanceTest::answerDialog(ProgramRun &run, const QString &title, const QStringList &keys,
                                  const QString &typed) {
    const QString dialog = desktop->window(run, title);
    if (dialog.isEmpty()) {
        ADD_FAILURE() << "no window " << qPrintable(title) << "\n"
                      << run.standardError().right(3000).constData();
        return false;
    }
    // A dialog takes keys only once it has settled.
    QThread::msleep(300);
    // The order matters: the text is typed before the keys, so that the keys can end with the one
    // that confirms the dialog. The main window gets the focus only once the dialog has gone. The
    // first step that fails skips the rest.
    return desktop->focus(dialog) && (typed.isEmpty() || desktop->type(typed)) &&
           desktop->keys(keys) && desktop->windowClosed(dialog) && desktop->focus(window);
}

bool AcceptanceTest::pressDialogButton(ProgramRun &run, const QString &dialogTitle,
                                       const QString &button) {
    const QString dialog = desktop->window(run, dialogTitle);
    if (dialog.isEmpty()) {
        ADD_FAILURE() << "no window " << qPrintable(dialogTitle) << "\n"
                      << run.standardError().right(3000).constData();
        return false;
    }
    // The button is found by its role and text, so its place in the dialog does not matter.
    return desktop->clickWidget(run, "push button", button) && desktop->windowClosed(dialog) &&
           desktop->focus(window);
}

QStringList AcceptanceTest::trashFiles(const QString &work) const {
    // Sorted by name so the order is the same on each call; a directory that does not exist gives
    // an empty list.
    return QDir(trashDir(work)).entryList(QDir::Files, QDir::Name);
}

QStringList AcceptanceTest::trashFilesWith(const QString &work, const QByteArray &content) const {
    QStringList found;
    for (const QString &name : trashFiles(work))
        if (read_whole_file(trashDir(work) + "/" + name) == content)
            found << name;
    return found;
}
