// A user's working day with the real program, one test per flow: each starts in a fresh work
// directory, drives the program only with keys and the mouse, and checks the files on disk
// after the program has quit.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

const QByteArray banner = "\n\rStart Folvara v.1.27\n\r";

// Enough different colours that the picture shows a drawn window, not an empty area.
int colour_count(const QString &fileName) {
    const QImage image(fileName);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST_F(AcceptanceTest, FirstStartOnTheStarterBaseShowsItsBranchesAndNotes) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QByteArray base = read_whole_file(work + "/data/folvara.xml");
    const QByteArray welcome = read_whole_file(work + "/data/base/0000001001/text.html");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(run->standardOutput().startsWith(banner));
    EXPECT_EQ(desktop->windowSize(window), QSize(864, 711));

    // What the user sees: the menus, the branches with their note counts, the notes of the
    // restored branch and the restored note's title above its text.
    EXPECT_EQ(desktop->widgetNames(*run, "menu item"), QStringList({"File", "Tools", "Help"}));
    EXPECT_EQ(desktop->widgetNames(*run, "table cell"),
              QStringList(
                  {"Folvara", "Getting started [3]", "Tips [1]", "Projects", "Reading list [1]"}));
    EXPECT_EQ(
        desktop->widgetNames(*run, "list item"),
        QStringList({"Welcome to Folvara", "Formatting in the editor", "A note with a picture"}));
    EXPECT_TRUE(desktop->widgetNames(*run, "label").contains("Welcome to Folvara"));

    QThread::msleep(500);
    const QString shot = desktop->screenshot(window, "acceptance-first-start");
    ASSERT_FALSE(shot.isEmpty());
    EXPECT_EQ(QImage(shot).size(), QSize(864, 711));
    EXPECT_GT(colour_count(shot), 20);

    quit(*run);
    // Looking changes nothing on disk.
    EXPECT_EQ(read_whole_file(work + "/data/folvara.xml"), base);
    EXPECT_EQ(read_whole_file(work + "/data/base/0000001001/text.html"), welcome);
    EXPECT_EQ(trashFiles(work), QStringList());
}

class WritingDayTest : public AcceptanceTest {
protected:
    // A new note through the note list's tool and the new-note dialog: the four fields typed
    // one after another with Tab, and a line of text in the dialog's editor.
    void addNote(ProgramRun &run, const QStringList &fields, const QString &text) {
        const int added = int(run.standardError().count("In add_new()"));
        ASSERT_TRUE(desktop->clickWidget(run, "push button", "Add a new note"));
        const QString dialog = desktop->window(run, "Enter a new note");
        ASSERT_FALSE(dialog.isEmpty());
        QThread::msleep(300);
        ASSERT_TRUE(desktop->focus(dialog));
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                ASSERT_TRUE(desktop->keys({"Tab"}));
            }
            ASSERT_TRUE(desktop->type(fields.at(i)));
        }
        // The text area fills the dialog between its tool lines and its buttons.
        const QSize size = desktop->windowSize(dialog);
        ASSERT_TRUE(desktop->clickAt(dialog, size.width() / 2, size.height() - 80));
        ASSERT_TRUE(desktop->type(text));
        ASSERT_TRUE(desktop->clickWidget(run, "push button", "OK"));
        ASSERT_TRUE(desktop->windowClosed(dialog));
        ASSERT_TRUE(waitForCount(run, "In add_new()", added + 1));
        ASSERT_TRUE(desktop->focus(window));
    }

    // A new branch by the tree's tool and its name dialog; the base file has it afterwards.
    void addBranch(ProgramRun &run, const QString &tool, const QString &dialogTitle,
                   const QString &name, const QString &work) {
        ASSERT_TRUE(desktop->clickWidget(run, "push button", tool));
        ASSERT_TRUE(answerDialog(run, dialogTitle, {"Return"}, name));
        ASSERT_TRUE(waitUntil([&] {
            return find_branch(read_base(work + "/data/folvara.xml"), name) >= 0;
        })) << run.standardError().constData();
    }
};

TEST_F(WritingDayTest, BranchesNotesAndFormattedTextAreThereAfterARestart) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString baseFile = work + "/data/folvara.xml";

    // The picture that will be pasted into the text, put on the clipboard by another program.
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 5, y * 7, (x + y) % 2 ? 200 : 40));
    const QString pictureFile = root.path() + "/pasted.png";
    ASSERT_TRUE(picture.save(pictureFile, "PNG"));

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // A new top-level branch after "Reading list", and a sub-branch in it.
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"End"}));
    ASSERT_TRUE(run->waitForStderr("0000001006/text.html"));
    addBranch(*run, "Insert a new sibling item after selected", "Create new item", "Work", work);
    addBranch(*run, "Insert a new sub item into selected", "Create new sub item", "Meetings", work);

    // Two notes with all their fields.
    addNote(*run, {"Weekly review", "Ann Smith", "https://example.org/review", "review, weekly"},
            "Things to look at.");
    addNote(*run, {"Project kickoff", "Bob Jones", "https://example.org/kickoff", "kickoff, plan"},
            "Agenda of the day.");

    // In the second note's text: a word made bold, a pasted picture and a numbered list.
    ASSERT_TRUE(clickText());
    ASSERT_TRUE(desktop->keys({"ctrl+End", "Return"}));
    ASSERT_TRUE(desktop->type("An important word here"));
    ASSERT_TRUE(desktop->keys(
        {"ctrl+Left", "ctrl+Left", "ctrl+Left", "Right", "ctrl+b", "ctrl+End", "Return"}));
    // The other program keeps the picture on the clipboard until the end of the flow.
    QProcess clip;
    clip.setProcessEnvironment(environment);
    clip.start("xclip",
               {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", pictureFile});
    ASSERT_TRUE(clip.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] {
        QProcess targets;
        targets.setProcessEnvironment(environment);
        targets.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
        return targets.waitForFinished(10000) &&
               targets.readAllStandardOutput().contains("image/png");
    }));
    ASSERT_TRUE(desktop->keys({"ctrl+v"}));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(desktop->type("first item"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(desktop->type("second item"));
    ASSERT_TRUE(desktop->keys({"shift+Up", "shift+Home"}));
    ASSERT_TRUE(desktop->clickWidget(*run, "check box", "Numeric list"));
    ASSERT_TRUE(run->waitForStderr("Formatting to list"));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-written-note").isEmpty());

    quit(*run);
    clip.kill();
    clip.waitForFinished(5000);

    // On disk: the branches, the notes with their fields, the text with its formatting and the
    // picture as a file of the note.
    const QList<BaseBranch> branches = read_base(baseFile);
    const int workBranch = find_branch(branches, "Work");
    ASSERT_GE(workBranch, 0);
    EXPECT_EQ(branches.at(workBranch).parent, -1);
    EXPECT_EQ(sub_branch_names(branches, -1),
              QStringList({"Folvara", "Projects", "Reading list", "Work"}));
    EXPECT_EQ(sub_branch_names(branches, workBranch), QStringList({"Meetings"}));
    const int meetings = find_branch(branches, "Meetings");
    ASSERT_GE(meetings, 0);
    const QList<BaseNote> notes = branches.at(meetings).notes;
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0).name, "Weekly review");
    EXPECT_EQ(notes.at(0).author, "Ann Smith");
    EXPECT_EQ(notes.at(0).url, "https://example.org/review");
    EXPECT_EQ(notes.at(0).tags, "review, weekly");
    EXPECT_EQ(notes.at(1).name, "Project kickoff");
    EXPECT_EQ(notes.at(1).author, "Bob Jones");
    EXPECT_EQ(notes.at(1).url, "https://example.org/kickoff");
    EXPECT_EQ(notes.at(1).tags, "kickoff, plan");
    EXPECT_NE(notes.at(0).dir, notes.at(1).dir);

    const QString firstText =
        QString::fromUtf8(read_whole_file(work + "/data/base/" + notes.at(0).dir + "/text.html"));
    EXPECT_TRUE(firstText.contains("Things to look at.")) << qPrintable(firstText);
    const QString noteDir = work + "/data/base/" + notes.at(1).dir;
    const QString text = QString::fromUtf8(read_whole_file(noteDir + "/text.html"));
    EXPECT_TRUE(text.contains("Agenda of the day.")) << qPrintable(text);
    EXPECT_TRUE(
        text.contains(QRegularExpression("font-weight:[67]00;\">important</span> word here")))
        << qPrintable(text);
    EXPECT_TRUE(
        text.contains(QRegularExpression("<ol[^>]*>\\s*<li[^>]*>first item</li>\\s*<li[^>]*>"
                                         "second item</li></ol>")))
        << qPrintable(text);
    const QRegularExpressionMatch image =
        QRegularExpression("<img src=\"([^\"]+\\.png)\"").match(text);
    ASSERT_TRUE(image.hasMatch()) << qPrintable(text);
    const QImage saved(noteDir + "/" + image.captured(1));
    ASSERT_FALSE(saved.isNull()) << qPrintable(QDir(noteDir).entryList().join(", "));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), picture);

    // The next start comes back to the branch and the note that were left, and shows them.
    auto again = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    const QByteArray log = again->standardError();
    EXPECT_TRUE(
        log.contains("Set tree position to Meetings id " + branches.at(meetings).id.toUtf8()))
        << log.constData();
    EXPECT_TRUE(log.contains("recordtablescreen::select() : current item num  1"));
    EXPECT_TRUE(log.contains(notes.at(1).dir.toUtf8() + "/text.html"));
    EXPECT_TRUE(desktop->widgetNames(*again, "table cell").contains("Meetings [2]"));
    EXPECT_EQ(desktop->widgetNames(*again, "list item"),
              QStringList({"Weekly review", "Project kickoff"}));
    const QStringList labels = desktop->widgetNames(*again, "label");
    EXPECT_TRUE(labels.contains("Project kickoff")) << qPrintable(labels.join("|"));
    EXPECT_TRUE(labels.contains("Bob Jones")) << qPrintable(labels.join("|"));
    EXPECT_TRUE(labels.contains("kickoff, plan")) << qPrintable(labels.join("|"));
    QThread::msleep(500);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-after-restart").isEmpty());
    quit(*again);
    EXPECT_EQ(QString::fromUtf8(read_whole_file(noteDir + "/text.html")), text);
}

// Files in the trash with given sizes and modification times, oldest first.
void seed_trash(const QString &trash, const QList<QPair<QString, int>> &files) {
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < files.size(); ++i) {
        const QString name = trash + "/" + files.at(i).first;
        write_whole_file(name, QByteArray(files.at(i).second, 'x'));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(now.addDays(i - files.size() - 1), QFileDevice::FileModificationTime));
    }
}

TEST_F(AcceptanceTest, EditingANoteTwiceKeepsBothPreviousVersionsInTheTrashWithinItsLimits) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString note = work + "/data/base/0000001001/text.html";
    const QByteArray original = read_whole_file(note);
    ASSERT_FALSE(original.isEmpty());

    // The trash already holds five older files. Limits of eight files and 1 MB; each previous
    // version comes with the description of its note: the first one is just over the size, so
    // the oldest file goes; the second one is over it again, so the next oldest (the big one)
    // goes too.
    setConfValue(work, "trashmaxfilecount", "8");
    setConfValue(work, "trashsize", "1");
    const int big = 1000000 - 3 * 500 - 396000 - int(original.size()) - 50;
    seed_trash(trashDir(work), {{"0000000001_oldest.txt", 500},
                                {"0000000002_big.bin", big},
                                {"0000000003_middle.bin", 396000},
                                {"0000000004_newer.txt", 500},
                                {"0000000005_newest.txt", 500}});

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(run->waitForStderr("0000001001/text.html"));

    // Twice: a few words at the end of the first note, then the second note is chosen, which
    // saves the first.
    for (const QString &words : {QString(" First edit."), QString(" Second edit.")}) {
        ASSERT_TRUE(desktop->clickWidget(*run, "list item", "Welcome to Folvara"));
        ASSERT_TRUE(clickText());
        ASSERT_TRUE(desktop->keys({"ctrl+End"}));
        ASSERT_TRUE(desktop->type(words));
        ASSERT_TRUE(desktop->clickWidget(*run, "list item", "Formatting in the editor"));
        ASSERT_TRUE(waitUntil([&] { return read_whole_file(note).contains(words.toUtf8()); }))
            << run->standardError().constData();
    }
    quit(*run);

    const QString text = QString::fromUtf8(read_whole_file(note));
    EXPECT_TRUE(text.contains("First edit. Second edit.")) << qPrintable(text);

    // Both previous versions are in the trash under their prefixes: the starter text and the
    // text after the first edit.
    const QStringList files = trashFiles(work);
    const QStringList first = trashFilesWith(work, original);
    ASSERT_EQ(first.size(), 1) << qPrintable(files.join(", "));
    EXPECT_TRUE(first.first().endsWith("_text.html"));
    QStringList second;
    for (const QString &name : files) {
        const QString content = QString::fromUtf8(read_whole_file(trashDir(work) + "/" + name));
        if (name.endsWith("_text.html") && content.contains("First edit.") &&
            !content.contains("Second edit."))
            second << name;
    }
    EXPECT_EQ(second.size(), 1) << qPrintable(files.join(", "));

    // The limits held, and what went were the oldest files.
    QStringList withoutDescriptions = files;
    withoutDescriptions.removeIf([](const QString &name) { return name.endsWith("_arrival.xml"); });
    EXPECT_EQ(withoutDescriptions,
              QStringList({"0000000003_middle.bin", "0000000004_newer.txt", "0000000005_newest.txt",
                           first.value(0), second.value(0)}));
    EXPECT_EQ(files.size() - withoutDescriptions.size(), 2);
    qint64 size = 0;
    for (const QString &name : files)
        size += QFileInfo(trashDir(work) + "/" + name).size();
    EXPECT_LE(size, 1000000);
}

TEST_F(AcceptanceTest, DeletedNoteAndBranchGoToTheTrashAndLeaveNothingInTheBase) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    // "Books to read" goes alone; "Folvara" goes with its sub-branches and their four notes.
    const QStringList deletedDirs = {"0000001006", "0000001001", "0000001002", "0000001003",
                                     "0000001004"};
    QMap<QString, QByteArray> deletedFiles;
    for (const QString &dir : deletedDirs)
        for (const QString &name : QDir(base + dir).entryList(QDir::Files))
            deletedFiles.insert(dir + "/" + name, read_whole_file(base + dir + "/" + name));
    ASSERT_EQ(deletedFiles.size(), 6); // five texts and a picture

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // The one note of "Reading list", by the note list's tool and its question.
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"End"}));
    ASSERT_TRUE(run->waitForStderr("0000001006/text.html"));
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", "Books to read"));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Delete note(s)"));
    ASSERT_TRUE(pressDialogButton(*run, "Delete", "Delete"));
    ASSERT_TRUE(run->waitForStderr("recordtablescreen::delete_records()"));

    // The branch "Folvara" with "Getting started" and "Tips", by the tree's tool.
    const QByteArray shown = "In recordtablescreen set new model stop";
    const int tables = int(run->standardError().count(shown));
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"Home"}));
    ASSERT_TRUE(waitForCount(*run, shown, tables + 1)) << run->standardError().constData();
    ASSERT_TRUE(
        desktop->clickWidget(*run, "push button", "Delete selected item and all sub items"));
    ASSERT_TRUE(pressDialogButton(*run, "Delete item(s)", "Delete"));
    ASSERT_TRUE(run->waitForStderr("Save new tree finish")) << run->standardError().constData();
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-after-delete").isEmpty());
    quit(*run);

    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    EXPECT_EQ(sub_branch_names(branches, -1), QStringList({"Projects", "Reading list"}));
    for (const char *gone : {"Folvara", "Getting started", "Tips"})
        EXPECT_EQ(find_branch(branches, gone), -1) << gone;
    const int reading = find_branch(branches, "Reading list");
    ASSERT_GE(reading, 0);
    EXPECT_TRUE(branches.at(reading).notes.isEmpty());

    // No directory of a deleted note is left in the base; every one of their files is in the
    // trash, named by a prefix and its own name.
    for (const QString &dir : deletedDirs)
        EXPECT_FALSE(QFileInfo::exists(base + dir)) << qPrintable(dir);
    EXPECT_EQ(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"0000001005"}));
    const QRegularExpression trashName("^\\d{10}_(text\\.html|picture\\.png)$");
    for (auto it = deletedFiles.cbegin(); it != deletedFiles.cend(); ++it) {
        const QStringList inTrash = trashFilesWith(work, it.value());
        ASSERT_EQ(inTrash.size(), 1) << qPrintable(it.key());
        EXPECT_TRUE(trashName.match(inTrash.first()).hasMatch()) << qPrintable(inTrash.first());
        EXPECT_TRUE(inTrash.first().endsWith("_" + QFileInfo(it.key()).fileName()));
    }
}

TEST_F(AcceptanceTest, ABranchPastedTwiceAndNotesPastedIntoAnotherBranch) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    const QList<BaseBranch> before = read_base(work + "/data/folvara.xml");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // "Getting started" copied with the tree's context menu (its last entry while no branch is
    // on the clipboard), then pasted twice as a sub-branch of "Projects" (now the last entry).
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"Home", "Down"}));
    ASSERT_TRUE(treeMenuEntry(*run, "Up", 1));
    ASSERT_TRUE(run->waitForStderr("Branch copy to buffer"));
    ASSERT_TRUE(desktop->keys({"Down", "Down"}));
    ASSERT_TRUE(treeMenuEntry(*run, "Up", 1));
    ASSERT_TRUE(waitForCount(*run, "Set tree position to Getting started", 2));
    // The pasted branch is current; up past "Garden" to "Projects" again.
    ASSERT_TRUE(desktop->keys({"Up", "Up"}));
    ASSERT_TRUE(treeMenuEntry(*run, "Up", 1));
    ASSERT_TRUE(waitForCount(*run, "Set tree position to Getting started", 3));

    // The first two notes of the original copied with the note list's tool, and pasted into
    // "Reading list".
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"Home", "Down"}));
    ASSERT_TRUE(waitForCount(*run, "0000001001/text.html", 2));
    ASSERT_TRUE(clickNoteList());
    ASSERT_TRUE(desktop->keys({"Home", "shift+Down"}));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Copy note(s) to clipboard"));
    ASSERT_TRUE(run->waitForStderr("Copy to buffer records"));
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"End"}));
    ASSERT_TRUE(run->waitForStderr("0000001006/text.html"));
    const int added = int(run->standardError().count("In add_new()"));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Paste note(s) from clipboard"));
    ASSERT_TRUE(waitForCount(*run, "In add_new()", added + 2));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-pasted").isEmpty());
    quit(*run);

    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const BaseBranch original = before.at(find_branch(before, "Getting started"));
    const int projects = find_branch(branches, "Projects");
    ASSERT_GE(projects, 0);
    EXPECT_EQ(sub_branch_names(branches, projects),
              QStringList({"Garden", "Getting started", "Getting started"}));
    // The original is where it was, unchanged.
    const int kept = find_branch(branches, "Getting started");
    ASSERT_GE(kept, 0);
    EXPECT_EQ(branches.at(kept).id, original.id);
    EXPECT_EQ(branches.at(branches.at(kept).parent).name, "Folvara");

    // Two copies, each with ids and note directories of its own, and the same texts and
    // pictures in the same order.
    QSet<QString> ids{original.id}, dirs;
    for (const BaseNote &n : original.notes) {
        ids << n.id;
        dirs << n.dir;
    }
    int copies = 0;
    for (int i = 0; i < branches.size(); ++i) {
        if (branches.at(i).parent != projects || branches.at(i).name != "Getting started")
            continue;
        ++copies;
        SCOPED_TRACE(copies);
        const BaseBranch &copy = branches.at(i);
        EXPECT_FALSE(ids.contains(copy.id));
        ids << copy.id;
        ASSERT_EQ(copy.notes.size(), original.notes.size());
        for (int n = 0; n < copy.notes.size(); ++n) {
            const BaseNote &from = original.notes.at(n);
            const BaseNote &to = copy.notes.at(n);
            EXPECT_EQ(to.name, from.name);
            EXPECT_EQ(to.tags, from.tags);
            EXPECT_FALSE(ids.contains(to.id));
            EXPECT_FALSE(dirs.contains(to.dir));
            ids << to.id;
            dirs << to.dir;
            EXPECT_EQ(read_whole_file(base + to.dir + "/text.html"),
                      read_whole_file(base + from.dir + "/text.html"));
            EXPECT_EQ(QDir(base + to.dir).entryList(QDir::Files),
                      QDir(base + from.dir).entryList(QDir::Files));
        }
        EXPECT_EQ(read_whole_file(base + copy.notes.at(2).dir + "/picture.png"),
                  read_whole_file(base + original.notes.at(2).dir + "/picture.png"));
    }
    EXPECT_EQ(copies, 2);

    // "Reading list" has its own note and, after it, copies of the two copied notes.
    const int reading = find_branch(branches, "Reading list");
    ASSERT_GE(reading, 0);
    const QList<BaseNote> notes = branches.at(reading).notes;
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes.at(0).name, "Books to read");
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(notes.at(n + 1).name, original.notes.at(n).name);
        EXPECT_EQ(notes.at(n + 1).author, original.notes.at(n).author);
        EXPECT_FALSE(dirs.contains(notes.at(n + 1).dir));
        EXPECT_EQ(read_whole_file(base + notes.at(n + 1).dir + "/text.html"),
                  read_whole_file(base + original.notes.at(n).dir + "/text.html"));
    }
}

TEST_F(AcceptanceTest, CurrentNoteExportedAsPdf) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString out = root.path() + "/export";
    ASSERT_TRUE(QDir().mkpath(out));

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    // The note with the picture, then File -> Export PDF by its key.
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", "A note with a picture"));
    ASSERT_TRUE(run->waitForStderr("0000001003/text.html"));
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"ctrl+d"}));
    const QString dialog = desktop->window(*run, "Export PDF");
    ASSERT_FALSE(dialog.isEmpty()) << run->standardError().constData();
    ASSERT_TRUE(desktop->focus(dialog));
    // The file name field takes keys once the dialog has settled.
    QThread::msleep(1000);
    ASSERT_TRUE(desktop->type(out + "/picture-note"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    const QString pdf = out + "/picture-note.pdf";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(pdf); }))
        << run->standardError().constData();
    quit(*run);

    EXPECT_TRUE(read_whole_file(pdf).startsWith("%PDF-"));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains("Pictures live beside the note text")) << qPrintable(words);
    // The note's picture is in the document.
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.waitForFinished(60000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 3) << qPrintable(lines.join("\n")); // two header lines and an image

    const QString page = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts/acceptance-pdf-page1";
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, page});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_FALSE(QImage(page + ".png").isNull());
}

TEST_F(WritingDayTest, ATableWrittenInANoteIsThereAfterARestart) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString note = work + "/data/base/0000001002/text.html";

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", "Formatting in the editor"));
    ASSERT_TRUE(run->waitForStderr("0000001002/text.html"));
    ASSERT_TRUE(clickText());
    ASSERT_TRUE(desktop->keys({"ctrl+End", "Return"}));

    // Three columns and two rows by the tool and its dialog; the cursor then stands in the
    // first cell.
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Create a new table"));
    ASSERT_TRUE(
        answerDialog(*run, "Create a new table", {"ctrl+a", "3", "Tab", "ctrl+a", "2", "Return"}));
    // Right at the end of a cell goes to the next one (Tab writes a tab into the cell).
    ASSERT_TRUE(desktop->type("north"));
    ASSERT_TRUE(desktop->keys({"Right"}));
    ASSERT_TRUE(desktop->type("south"));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-table").isEmpty());
    quit(*run);

    const QString text = QString::fromUtf8(read_whole_file(note));
    const int table = text.lastIndexOf("<table");
    ASSERT_GE(table, 0) << qPrintable(text);
    const QString tableHtml = text.mid(table, text.indexOf("</table>", table) - table);
    EXPECT_EQ(tableHtml.count("<tr"), 2) << qPrintable(tableHtml);
    EXPECT_EQ(tableHtml.count("<td"), 6) << qPrintable(tableHtml);
    // The two words in the first two cells, in that order.
    const int north = tableHtml.indexOf(">north<");
    EXPECT_GT(north, tableHtml.indexOf("<td")) << qPrintable(tableHtml);
    EXPECT_GT(tableHtml.indexOf(">south<"), north) << qPrintable(tableHtml);

    // The next start shows the same note with its table, and leaves its file as it was.
    auto again = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(again->standardError().contains("0000001002/text.html"));
    quit(*again);
    EXPECT_EQ(QString::fromUtf8(read_whole_file(note)), text);
}

TEST_F(AcceptanceTest, SearchFindsAWordOfANotesTextAndOpensTheHit) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    // The note list's search tool opens the pane with the cursor in the query line.
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Find in base"));
    QThread::msleep(500);
    ASSERT_TRUE(desktop->type("radishes"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("Find succesfull in Spring planting plan"))
        << run->standardError().constData();
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "acceptance-search").isEmpty());
    // Only the garden note holds the word.
    EXPECT_EQ(run->standardError().count("Find succesfull in "), 1);

    // The hit in the results, activated with Enter: its branch and note open.
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", "Spring planting plan"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("0000001005/text.html")) << run->standardError().constData();
    EXPECT_TRUE(run->standardError().contains("Set tree position to Garden id 1822"));
    EXPECT_TRUE(desktop->widgetNames(*run, "label").contains("Spring planting plan"));
    quit(*run);

    // The session ends on the note the search opened, with the pane shown.
    const QSettings conf(work + "/conf.ini", QSettings::IniFormat);
    EXPECT_EQ(conf.value("tree_position").toStringList().join(","), "0,1821,1822");
    EXPECT_EQ(conf.value("recordtable_position").toString(), "0");
    EXPECT_EQ(conf.value("findscreen_show").toString(), "true");
}

class LanguageTest : public AcceptanceTest {
protected:
    // Tools -> Preferences with the mouse, the language box (found by its label) moved by one
    // entry with the keys,
    // OK, and "Restart now" to the restart question: the program ends by itself and starts
    // again.
    void switchLanguage(ProgramRun &run, const QStringList &menu, const QString &dialogTitle,
                        const QString &current, const QString &key, const QString &warningTitle) {
        ASSERT_TRUE(desktop->clickWidget(run, "menu item", menu.at(0)));
        ASSERT_TRUE(desktop->clickWidget(run, "menu item", menu.at(1)));
        const QString dialog = desktop->window(run, dialogTitle);
        ASSERT_FALSE(dialog.isEmpty()) << run.standardError().constData();
        ASSERT_TRUE(desktop->focus(dialog));
        ASSERT_TRUE(desktop->clickWidget(run, "combo box", current));
        QThread::msleep(300);
        ASSERT_TRUE(desktop->keys({key, "Return"}));
        QThread::msleep(300);
        ASSERT_TRUE(desktop->clickWidget(run, "push button", "OK"));
        const QString warning = desktop->window(run, warningTitle);
        ASSERT_FALSE(warning.isEmpty()) << run.standardError().constData();
        ASSERT_TRUE(desktop->focus(warning));
        ASSERT_TRUE(desktop->keys({"Return"}));
        ASSERT_TRUE(run.waitForExit(30000)) << "the program did not end for the restart";
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.standardError().constData();
        endRestartedProgram();
    }

    // "Restart now" started the program again: its window is quit, and the test goes on once
    // the process has ended and given up its lock.
    void endRestartedProgram() {
        QByteArray ids;
        ASSERT_TRUE(
            desktop->xdotool({"search", "--sync", "--onlyvisible", "--name", "^Folvara$"}, &ids));
        const QString restarted = QString::fromLatin1(ids.trimmed().split('\n').first());
        QByteArray pid;
        ASSERT_TRUE(desktop->xdotool({"getwindowpid", restarted}, &pid));
        const QString stat = QString("/proc/%1/stat").arg(pid.trimmed().toLongLong());
        ASSERT_TRUE(desktop->focus(restarted));
        ASSERT_TRUE(desktop->keys({"ctrl+q"}));
        // Not a child of the test: gone, or left for a reaper as a zombie.
        const auto ended = [stat] {
            QFile file(stat);
            if (!file.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = file.readAll();
            return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
        };
        for (int i = 0; i < 300 && !ended(); ++i)
            QThread::msleep(100);
        EXPECT_TRUE(ended()) << "the restarted program did not end";
    }
};

TEST_F(LanguageTest, RussianAfterTheRestartWarningAndBackToEnglish) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    {
        auto run = startProgram(work);
        ASSERT_FALSE(window.isEmpty());
        switchLanguage(*run, {"Tools", "Preferences"}, "Folvara settings", "Language", "Down",
                       "Warning");
    }
    EXPECT_EQ(QSettings(work + "/conf.ini", QSettings::IniFormat).value("interfacelanguage"), "ru");

    {
        auto run = startProgram(work);
        ASSERT_FALSE(window.isEmpty());
        EXPECT_EQ(desktop->widgetNames(*run, "menu item"),
                  QStringList({"Файл", "Инструменты", "Справка"}));
        // The tools speak Russian too.
        EXPECT_TRUE(desktop->widgetNames(*run, "push button").contains("Добавить новую заметку"));
        QThread::msleep(500);
        EXPECT_FALSE(desktop->screenshot(window, "acceptance-russian").isEmpty());
        switchLanguage(*run, {"Инструменты", "Настройки"}, "Настройки Folvara", "Язык", "Up",
                       "Предупреждение");
    }
    EXPECT_EQ(QSettings(work + "/conf.ini", QSettings::IniFormat).value("interfacelanguage"), "en");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(desktop->widgetNames(*run, "menu item"), QStringList({"File", "Tools", "Help"}));
    quit(*run);
}

} // namespace
