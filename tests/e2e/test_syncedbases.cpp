// One base on two machines through Syncthing: two work directories whose data directories two
// Syncthing instances keep in sync, and a program on each, driven as users do. While they are
// apart both change the base; once they are together again both hold every change.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "acceptance.h"
#include "syncthingpair.h"

namespace {

// Checks that two bases changed apart end up the same, with nothing lost. SetUp() makes two work
// directories and lets a SyncthingPair bring their data directories level before a program runs.
// Each test then starts a program on both, pauses the pair, drives one window after the other,
// waits until the edits are on disk, resumes the pair and polls the files of both sides until the
// result is there. The inherited window member is shared by both machines, so use() has to come
// before a machine is driven.
class SyncedBasesTest : public AcceptanceTest {
protected:
    void SetUp() override {
        AcceptanceTest::SetUp();
        // A fatal failure inside the base SetUp() only ends that function, so it has to be asked
        // for here before root and environment are used.
        if (HasFatalFailure())
            return;
        // GTEST_SKIP returns from SetUp() and the test body is not run, but TearDown() still is;
        // pair is null then and its reset() does nothing.
        if (!SyncthingPair::available())
            GTEST_SKIP() << "syncthing is not installed";
        laptop = prepareWorkDirectory("laptop");
        desk = prepareWorkDirectory("desk");
        for (const QString &work : {laptop, desk}) {
            // The helpers wait for lines in the program's output and count them, so debug messages
            // are switched on in both settings.
            setConfValue(work, "printdebugmessages", "true");
            // Both programs run on this one machine and so name their locks alike; on two
            // machines the names differ. The sync tool is told to leave them alone.
            write_whole_file(work + "/data/.stignore", ".folvara-*.lock\n");
        }
        // The windows overlap; the one driven is raised.
        setConfValue(desk, "mainwingeometry", "\"400,280,864,711\"");

        otherProgram = root.path() + "/folvara-desk";
        // A hard link costs no copying but works only within one file system, so when link() fails
        // the program is copied instead.
        if (::link(FOLVARA_PROGRAM, QFile::encodeName(otherProgram).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(FOLVARA_PROGRAM, otherProgram));
        }

        // Made after the ignore files are written, so that lock files are left out from the first
        // scan on.
        pair = std::make_unique<SyncthingPair>(root.path(), laptop + "/data", desk + "/data",
                                               environment);
        QString why;
        // The message is put together only when the assertion fails, after start() has filled in
        // why.
        ASSERT_TRUE(pair->start(&why)) << qPrintable(why) << pair->log(0).constData();
        // Both sides must be level before a test pauses the pair, or the changes made apart would
        // not start from the same base.
        ASSERT_TRUE(pair->wait_until_in_sync(60000, &why)) << qPrintable(why);
    }

    void TearDown() override {
        // The pair goes before the base class cleans up, because it was given paths for its work
        // below root. The programs are locals of the test body and are gone by now.
        pair.reset();
        AcceptanceTest::TearDown();
    }

    // One running program, the window found for it and the work directory it was started on. It
    // owns the run, so it can be moved but not copied.
    struct Machine {
        std::unique_ptr<ProgramRun> run;
        QString window;
        QString work;
    };

    // Waits for the restored session before asking for the window. ASSERT needs a function
    // returning void, so failures are recorded with EXPECT and the machine is returned anyway;
    // callers check HasFailure() before using it.
    Machine startOn(const QString &work, const QString &program = QString()) {
        Machine machine;
        machine.work = work;
        machine.run = start(work, program);
        EXPECT_TRUE(machine.run->waitForStderr(sessionRestoredLine))
            << machine.run->standardError().constData();
        machine.window = desktop->mainWindow(*machine.run);
        EXPECT_FALSE(machine.window.isEmpty());
        return machine;
    }

    // The machine's window comes up and takes the keys, as a click on it would.
    void use(Machine &machine) {
        // One member serves both machines, so it is switched together with the raised window.
        window = machine.window;
        ASSERT_TRUE(desktop->xdotool({"windowraise", machine.window}));
        ASSERT_TRUE(desktop->focus(machine.window));
        QThread::msleep(200);
    }

    // Types the title into the field that has the focus when the dialog opens, then clicks into
    // the text and types there. A failed ASSERT returns from this helper only; the test runs on
    // until it checks HasFailure() itself.
    void addNote(Machine &machine, const QString &title, const QString &text) {
        ProgramRun &run = *machine.run;
        // Counted before the click, so that a note added earlier can't satisfy the wait below:
        // with one such line in the output already, the second is awaited.
        const int added = int(run.standardError().count("In add_new()"));
        ASSERT_TRUE(desktop->clickWidget(run, "push button", "Add a new note"));
        const QString dialog = desktop->window(run, "Enter a new note");
        ASSERT_FALSE(dialog.isEmpty());
        QThread::msleep(300);
        ASSERT_TRUE(desktop->focus(dialog));
        ASSERT_TRUE(desktop->type(title));
        const QSize size = desktop->windowSize(dialog);
        // The text field is hit in the middle of the width, 80 pixels above the lower edge: a
        // dialog of 600 x 500 would be clicked at 300, 420.
        ASSERT_TRUE(desktop->clickAt(dialog, size.width() / 2, size.height() - 80));
        ASSERT_TRUE(desktop->type(text));
        ASSERT_TRUE(desktop->clickWidget(run, "push button", "OK"));
        ASSERT_TRUE(desktop->windowClosed(dialog));
        ASSERT_TRUE(waitForCount(run, "In add_new()", added + 1));
        ASSERT_TRUE(desktop->focus(machine.window));
    }

    // Renames the current branch with the tree's context menu (its third entry).
    void renameBranch(Machine &machine, const QString &name) {
        ProgramRun &run = *machine.run;
        ASSERT_TRUE(treeMenuEntry(run, "Down", 3));
        const QString dialog = desktop->window(run, "Edit item name");
        ASSERT_FALSE(dialog.isEmpty());
        QThread::msleep(300);
        ASSERT_TRUE(desktop->focus(dialog));
        // Selects the old name, so that the typed one replaces it instead of being added to it.
        ASSERT_TRUE(desktop->keys({"ctrl+a"}));
        ASSERT_TRUE(desktop->type(name));
        ASSERT_TRUE(desktop->keys({"Return"}));
        ASSERT_TRUE(desktop->windowClosed(dialog));
        ASSERT_TRUE(desktop->focus(machine.window));
    }

    // Types at the end of a note's text, then opens another note, which saves it.
    void editNote(Machine &machine, const QString &note, const QString &typed,
                  const QString &next) {
        ProgramRun &run = *machine.run;
        ASSERT_TRUE(desktop->clickWidget(run, "list item", note));
        QThread::msleep(300);
        ASSERT_TRUE(clickText());
        ASSERT_TRUE(desktop->keys({"ctrl+End"}));
        ASSERT_TRUE(desktop->type(typed));
        // Returns without waiting for the save, so the caller has to poll the note's file. The
        // next note must be another one in the same list.
        ASSERT_TRUE(desktop->clickWidget(run, "list item", next));
    }

    void addBranch(Machine &machine, const QString &name) {
        // The new branch may not be in the file yet on return; the test polls for it.
        ASSERT_TRUE(desktop->clickWidget(*machine.run, "push button",
                                         "Insert a new sibling item after selected"));
        ASSERT_TRUE(answerDialog(*machine.run, "Create new item", {"Return"}, name));
    }

    // What the program said of changes made elsewhere, and what lies in its data directory.
    static QByteArray story(const Machine &machine) {
        QByteArray lines;
        // The whole output is kept in a file named after the last part of the work directory's
        // path. If it can't be opened, the extract below is still returned.
        QFile whole(QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts/synced-bases-" +
                    QFileInfo(machine.work).fileName() + ".log");
        if (whole.open(QIODevice::WriteOnly))
            whole.write(machine.run->standardError());
        // "onflict" matches the word with a capital or a small first letter. The split drops the
        // line ends, so they are put back.
        for (const QByteArray &line : machine.run->standardError().split('\n'))
            if (line.contains("onflict") || line.contains("taken in") || line.contains("merged") ||
                line.contains("Merge"))
                lines += line + "\n";
        for (const QString &name : folder_contents(machine.work + "/data").keys())
            lines += "  " + name.toUtf8() + "\n";
        return lines;
    }

    // Waits, reading what both programs print meanwhile: a full pipe would stop them.
    bool waitOnBoth(Machine &a, Machine &b, const std::function<bool()> &condition,
                    int timeoutMs = 30000) {
        return waitUntil(
            [&] {
                // Called for the reading it does, with the result ignored: a round takes up to
                // about 100 ms before the condition is tried.
                a.run->waitForExit(50);
                b.run->waitForExit(50);
                return condition();
            },
            timeoutMs);
    }

    static QString baseFile(const Machine &machine) { return machine.work + "/data/folvara.xml"; }

    static bool hasNote(const QList<BaseBranch> &branches, const QString &title) {
        for (const BaseBranch &branch : branches)
            for (const BaseNote &note : branch.notes)
                if (note.name == title)
                    return true;
        return false;
    }

    // Every note of the base with its text on disk.
    static QMap<QString, QByteArray> noteTexts(const Machine &machine) {
        // Keyed by note id. A later note with the same id would replace the text of an earlier
        // one.
        QMap<QString, QByteArray> texts;
        for (const BaseBranch &branch : read_base(baseFile(machine)))
            for (const BaseNote &note : branch.notes)
                texts.insert(note.id, read_whole_file(machine.work + "/data/base/" + note.dir +
                                                      "/" + note.file));
        return texts;
    }

    // Every note directory the base names is there, with its text.
    static void expectEveryDirectory(const Machine &machine) {
        // EXPECT rather than ASSERT, so that one run names each missing file and not just the
        // first.
        for (const BaseBranch &branch : read_base(baseFile(machine)))
            for (const BaseNote &note : branch.notes)
                EXPECT_TRUE(
                    QFileInfo(machine.work + "/data/base/" + note.dir + "/" + note.file).isFile())
                    << qPrintable(machine.work + ": " + note.name + " " + note.dir);
    }

    QString laptop;
    QString desk;
    QString otherProgram;
    // Owned here and destroyed in TearDown(); null until SetUp() gets as far as making it.
    std::unique_ptr<SyncthingPair> pair;
};

TEST_F(SyncedBasesTest, ChangesMadeApartAreAllOnBothMachinesOnceTogether) {
    Machine a = startOn(laptop);
    Machine b = startOn(desk, otherProgram);
    ASSERT_FALSE(HasFailure());

    // Paused only once both programs have restored their sessions, so both start from the same
    // base.
    ASSERT_TRUE(pair->pause());

    // The laptop adds a note and renames its branch; the desk edits another note and adds a
    // branch.
    use(a);
    addNote(a, "Written on the laptop", "laptop words");
    renameBranch(a, "Getting started, renamed");
    use(b);
    editNote(b, "Welcome to Folvara", " desk words", "A note with a picture");
    addBranch(b, "Added on the desk");
    // Catches a failure in the helpers above, whose ASSERTs ended only the helper itself.
    ASSERT_FALSE(HasFailure());
    // The changes have to be in the files before the pair resumes, otherwise they would not have
    // been made apart.
    ASSERT_TRUE(waitOnBoth(a, b, [&] {
        const QList<BaseBranch> onA = read_base(baseFile(a));
        const QList<BaseBranch> onB = read_base(baseFile(b));
        return hasNote(onA, "Written on the laptop") &&
               find_branch(onA, "Getting started, renamed") >= 0 &&
               find_branch(onB, "Added on the desk") >= 0 &&
               read_whole_file(desk + "/data/base/0000001001/text.html").contains("desk words");
    })) << "the changes did not reach the disk";

    ASSERT_TRUE(pair->resume());
    QString why;
    ASSERT_TRUE(waitOnBoth(
        a, b,
        [&] {
            const QList<BaseBranch> onA = read_base(baseFile(a));
            const QList<BaseBranch> onB = read_base(baseFile(b));
            // Each base must hold the changes of both sides; one side having them all is not
            // enough.
            for (const QList<BaseBranch> &base : {onA, onB})
                if (!hasNote(base, "Written on the laptop") ||
                    find_branch(base, "Getting started, renamed") < 0 ||
                    find_branch(base, "Added on the desk") < 0)
                    return false;
            // Only the laptop is asked, as the desk wrote these words itself and had them on disk
            // before the pair resumed.
            return read_whole_file(laptop + "/data/base/0000001001/text.html")
                .contains("desk words");
        },
        120000))
        << "laptop:\n"
        << read_whole_file(baseFile(a)).constData() << story(a).constData() << "\ndesk:\n"
        << read_whole_file(baseFile(b)).constData() << story(b).constData();
    // The programs may still be writing, so the pair must settle again before files are compared.
    // The callback goes on reading their output meanwhile.
    ASSERT_TRUE(pair->wait_until_in_sync(60000, &why, [&] {
        a.run->waitForExit(50);
        b.run->waitForExit(50);
    })) << qPrintable(why);

    // Nothing lost: the starter's notes are all there, on both, with their directories.
    for (const Machine *machine : {&a, &b}) {
        SCOPED_TRACE(machine->work.toStdString());
        const QList<BaseBranch> base = read_base(baseFile(*machine));
        for (const char *title : {"Welcome to Folvara", "A note with a picture", "Books to read",
                                  "Spring planting plan"})
            EXPECT_TRUE(hasNote(base, title)) << title;
        // The old name must be gone: a merge that kept both the old and the renamed branch would
        // fail here.
        EXPECT_EQ(find_branch(base, "Getting started"), -1);
        expectEveryDirectory(*machine);
    }
    // Compared byte for byte, so a different order of branches or notes on the two sides fails
    // too.
    EXPECT_EQ(read_whole_file(baseFile(a)), read_whole_file(baseFile(b)));
    use(a);
    desktop->screenshot(a.window, "synced-bases-laptop");

    use(a);
    quit(*a.run);
    use(b);
    quit(*b.run);
}

TEST_F(SyncedBasesTest, BothEditTheSameNoteAtOnceAndBothTextsSurviveOnBoth) {
    Machine a = startOn(laptop);
    Machine b = startOn(desk, otherProgram);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(pair->pause());
    use(a);
    editNote(a, "Formatting in the editor", " read on the laptop", "Welcome to Folvara");
    use(b);
    editNote(b, "Formatting in the editor", " read at the desk", "Welcome to Folvara");
    // Each side must have saved its own version of the one file before they meet, or there would
    // be no conflict to settle.
    ASSERT_TRUE(waitOnBoth(a, b, [&] {
        return read_whole_file(laptop + "/data/base/0000001002/text.html")
                   .contains("read on the laptop") &&
               read_whole_file(desk + "/data/base/0000001002/text.html")
                   .contains("read at the desk");
    }));
    ASSERT_TRUE(pair->resume());
    // Looks through the texts of all notes, since the two versions may end up in different notes;
    // which note holds which doesn't matter.
    const auto bothTexts = [](const QMap<QString, QByteArray> &texts) {
        bool laptopText = false;
        bool deskText = false;
        for (const QByteArray &text : texts) {
            laptopText |= text.contains("read on the laptop");
            deskText |= text.contains("read at the desk");
        }
        return laptopText && deskText;
    };
    ASSERT_TRUE(waitOnBoth(
        a, b,
        [&] {
            // Equal base files are asked for as well, because both texts could be there while the
            // two sides still list their notes differently.
            return bothTexts(noteTexts(a)) && bothTexts(noteTexts(b)) &&
                   read_whole_file(baseFile(a)) == read_whole_file(baseFile(b));
        },
        120000))
        << "laptop:\n"
        << read_whole_file(baseFile(a)).constData() << story(a).constData() << "\ndesk:\n"
        << read_whole_file(baseFile(b)).constData() << story(b).constData();
    QString why;
    ASSERT_TRUE(pair->wait_until_in_sync(60000, &why, [&] {
        a.run->waitForExit(50);
        b.run->waitForExit(50);
    })) << qPrintable(why);
    for (const Machine *machine : {&a, &b}) {
        expectEveryDirectory(*machine);
        // No conflict copy is left lying about: each went into a note and then to the trash.
        const QMap<QString, QByteArray> files = folder_contents(machine->work + "/data");
        // Syncthing puts "sync-conflict" into the name of the copy it makes of a file changed on
        // both sides.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_FALSE(it.key().contains("sync-conflict")) << qPrintable(it.key());
    }
    use(b);
    desktop->screenshot(b.window, "synced-bases-desk");

    use(a);
    quit(*a.run);
    use(b);
    quit(*b.run);
}

} // namespace
