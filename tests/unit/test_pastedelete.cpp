// Pastes and deletes under faults: a paste writes every note or none and keeps the clipboard, a
// delete that the trash cannot take changes nothing, and no delete moves files that another note
// still names.

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/mount.h>
#include <unistd.h>

#include "editortextarea.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "tmpfsover.h"
#include "trasharchive.h"
#include "trasharrival.h"
#include "trashmonitoring.h"

namespace {

// Drives the note window through its own menu actions while the base directory, a note or the
// trash is made to fail, and compares the base file, the note files, the tree and the trash with
// what they held before. The fixture builds bases, reads back their state and remembers what it
// protected. A ModalScript has to exist before an action is triggered, because it answers the
// boxes that open before trigger() returns. The parameterized tests then lift the fault and repeat
// the same action, which must go through; the tests after them each set up one special situation.
class PasteDeleteTest : public NotesWindowTest {
protected:
    void SetUp() override {
        NotesWindowTest::SetUp();
        folvaraconfig.set_cutbranchconfirm(false);
        // The clipboard belongs to the application and outlives a test, so it is emptied for a
        // paste to find only what its own test copied.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // Runs before the base class tears down, as nothing after this point could delete a file
        // that is still protected. TearDown also runs after a skip or a failed assertion, so the
        // tests need no clean-up of their own on those ways out.
        for (const QString &file : std::as_const(protectedFiles))
            make_deletable(file);
        NotesWindowTest::TearDown();
    }

    bool protect(const QString &file) {
        // Noted before the attempt, so that TearDown also visits a path whose protection failed.
        // On false the callers skip their test, since the fault they need cannot be made on this
        // file system.
        protectedFiles << file;
        return make_undeletable(file);
    }

    EditorTextArea *text_area() const { return window->findChild<EditorTextArea *>("textarea"); }

    QString notice() const { return header("notice"); }

    QByteArray base_file() const { return read_file(dataDir() + "/folvara.xml"); }

    // The titles of the notes in the branches below a branch, as the tree holds them.
    QStringList child_branch_notes(int branch) {
        QStringList list;
        // The argument is a position in branchIds, not a row of the tree. The loop goes one level
        // down and puts the branch's name first, so a copy of A pasted below B reads as "A/one",
        // "A/two".
        const TreeItem *item =
            window->treeView->knowTreeModel->get_item_by_id(branchIds.at(branch));
        for (int i = 0; i < item->childCount(); ++i) {
            const RecordTableData *t = item->child(i)->recordtable_gettabledata();
            for (int row = 0; row < t->size(); ++row)
                list << item->child(i)->data("name").toString() + "/" + t->get_field("name", row);
        }
        return list;
    }

    // A base with one branch whose notes carry the given directories; every directory holds a
    // text naming it.
    void open_with_dirs(const QList<QPair<QString, QStringList>> &branches) {
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root>"
                      "<format version=\"1\" subversion=\"1\"/><content>";
        // Raised before each use and counted on across the branches: the first note is n501, and
        // with two notes in the first branch the second branch starts at n503. The tests name
        // their notes by this count.
        int id = 500;
        for (int b = 0; b < branches.size(); ++b) {
            // The branches get the ids 10, 11 and so on, in the order given.
            xml += QString("<node name=\"%1\" id=\"%2\"><recordtable>")
                       .arg(branches.at(b).first)
                       .arg(10 + b);
            for (const QString &dir : branches.at(b).second) {
                // The number fills both places marked %1, so a note's name and its id always
                // agree.
                xml += QString("<record name=\"n%1\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                               "dir=\"%2\" file=\"text.html\" id=\"%1\"/>")
                           .arg(++id)
                           .arg(dir);
                // A directory listed twice is written twice with the same text: two records then
                // name one directory, which is the situation the last tests need.
                write_file(dataDir() + "/base/" + dir + "/text.html",
                           "<html><body><p>text of " + dir.toUtf8() + "</p></body></html>");
            }
            xml += "</recordtable></node>";
        }
        xml += "</content></root>\n";
        write_file(dataDir() + "/folvara.xml", xml.toUtf8());
        // The window is built from the same text that was just written, so the tree in memory and
        // the base file agree at the start.
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(xml));
        build_window(doc);
        show_branch(0);
    }

    // DeleteFaultTest also goes through this list to lift its fault in the middle of a test;
    // TearDown then visits the same paths again.
    QStringList protectedFiles;
};

// ----- paste: every note or none ---------------------------------------------------------------

enum class WriteFault { UnwritableBase, FullDisk, DiskFullPartway };

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct PasteCase {
    const char *name;
    bool branch; // a branch pasted as a sub item, or notes pasted into the list
    WriteFault fault;
};

// GoogleTest finds this through the type of its argument, so it has to stay in the namespace of
// PasteCase. Without it a failure would show the bytes of the struct.
void PrintTo(const PasteCase &c, std::ostream *os) {
    *os << c.name;
}

// The window fixture has no parameter of its own; GetParam() comes from the interface mixed in
// beside it.
class PasteFaultTest : public PasteDeleteTest, public ::testing::WithParamInterface<PasteCase> {};

// The copy is made while the disk still works, so the fault meets the paste alone. The same
// clipboard is then pasted a second time, with the fault gone, to show that the refused paste used
// up nothing.
TEST_P(PasteFaultTest, WritesEveryNoteOrNoneAndKeepsTheClipboard) {
    const PasteCase c = GetParam();
    // The sizes decide how the disk fills: the first note is small, while the 300000 bytes of the
    // second are more than a disk of 128k holds.
    open_window({{"A",
                  {NoteSpec{"one", "first", {{"p.png", png_bytes(Qt::red)}}},
                   NoteSpec{"two", "second", {{"big.png", QByteArray(300000, 'x')}}}}},
                 {"B", {}}});
    show_branch(0);
    if (c.branch) {
        tree_action("Copy item")->trigger();
    } else {
        select_rows({0, 1});
        action("&Copy note(s)")->trigger();
    }
    // B is empty, so whatever is found in it or below it later can only come from the paste.
    show_branch(1);
    QAction *paste = c.branch ? tree_action("Paste as sub item") : action("&Paste note(s)");
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);

    const QByteArray baseBefore = base_file();
    // Taken before the small disk is mounted over the base directory, and compared only after it
    // is released, when the real directory can be seen again.
    const QMap<QString, QByteArray> diskBefore = snapshot(dataDir() + "/base");

    std::unique_ptr<TmpfsOver> disk;
    if (c.fault == WriteFault::UnwritableBase) {
        if (!protect(dataDir() + "/base"))
            GTEST_SKIP() << "file system cannot protect a directory";
    } else {
        // Partway, the first note fits and the second does not: the first must go again.
        const bool partway = c.fault == WriteFault::DiskFullPartway;
        // The second argument asks for a disk filled from the start, which is where the entry
        // "filler" comes from. Partway the disk starts empty, so that the first note can be
        // written.
        disk = std::make_unique<TmpfsOver>(dataDir() + "/base", !partway,
                                           partway ? "size=128k" : "size=64k");
        if (!disk->is_mounted())
            GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(disk->why_not());
    }

    {
        ModalScript script;
        script.then(close_window);
        // Returns only when the script has closed the box, so the text of the message can be read
        // right after it.
        paste->trigger();
        ASSERT_EQ(script.seen.size(), 1);
        const QString told = script.seen.first();
        EXPECT_TRUE(told.startsWith(c.branch ? "Item not pasted: " : "Notes not pasted: "))
            << qPrintable(told);
        // The message names the notes that could not be written. Partway that is "two" alone, as
        // "one" did fit; under the other faults both fail and both are named.
        EXPECT_EQ(told.contains("\"one\""), c.fault != WriteFault::DiskFullPartway)
            << qPrintable(told);
        EXPECT_TRUE(told.contains("\"two\"")) << qPrintable(told);
    }

    // Nothing written stays behind, on the full disk or in the base.
    if (disk) {
        // Looks at the mounted disk itself, which is gone after the release. Partway the list must
        // be empty although "one" had been written there.
        EXPECT_EQ(QDir(dataDir() + "/base").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  c.fault == WriteFault::FullDisk ? QStringList{"filler"} : QStringList());
        disk->release();
    } else {
        make_deletable(dataDir() + "/base");
    }
    EXPECT_EQ(base_file(), baseBefore);
    EXPECT_EQ(snapshot(dataDir() + "/base"), diskBefore);
    // Notes would arrive in B's own list and a branch below B, so looking in both places covers
    // either kind of paste.
    EXPECT_TRUE(names(1).isEmpty());
    EXPECT_TRUE(child_branch_notes(1).isEmpty());

    // The clipboard kept everything for another try.
    {
        // No step is scripted, as this paste should go through without a question.
        ModalScript script;
        paste->trigger();
    }
    if (c.branch) {
        // The branch arrives whole as a child of B, so its notes stand under A and not in B's own
        // list.
        EXPECT_EQ(child_branch_notes(1), (QStringList{"A/one", "A/two"}));
    } else {
        EXPECT_EQ(names(1), (QStringList{"one", "two"}));
        EXPECT_EQ(saved_names(1), (QStringList{"one", "two"}));
        // The picture and the text are read from the new directories: the files came along, not
        // just the records.
        EXPECT_EQ(read_file(note_dir(1, 0) + "/p.png"), png_bytes(Qt::red));
        EXPECT_TRUE(read_file(note_dir(1, 1) + "/text.html").contains("second"));
    }
    EXPECT_NE(base_file(), baseBefore);
}

// Both kinds of paste meet each of the three faults. The function at the end names the tests after
// their cases, as in NotesOntoFullDisk, where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteFaultTest,
    ::testing::Values(PasteCase{"NotesIntoUnwritableBase", false, WriteFault::UnwritableBase},
                      PasteCase{"NotesOntoFullDisk", false, WriteFault::FullDisk},
                      PasteCase{"NotesOntoDiskFullPartway", false, WriteFault::DiskFullPartway},
                      PasteCase{"BranchIntoUnwritableBase", true, WriteFault::UnwritableBase},
                      PasteCase{"BranchOntoFullDisk", true, WriteFault::FullDisk},
                      PasteCase{"BranchOntoDiskFullPartway", true, WriteFault::DiskFullPartway}),
    [](const ::testing::TestParamInfo<PasteCase> &info) { return std::string(info.param.name); });

// ----- delete: nothing changes that the trash cannot take --------------------------------------

enum class TrashFault { TrashMissing, TrashIsAFile, TextImmutable, DirectoryImmutable };

// As with PasteCase, the name ends up in the name of the test and must be unique.
struct DeleteCase {
    const char *name;
    bool branch; // the branch A deleted, or its two notes deleted from the list
    TrashFault fault;
};

void PrintTo(const DeleteCase &c, std::ostream *os) {
    *os << c.name;
}

class DeleteFaultTest : public PasteDeleteTest, public ::testing::WithParamInterface<DeleteCase> {
protected:
    // Deletes the open note's branch or both its notes; the script answers the question.
    void delete_both() {
        if (GetParam().branch) {
            tree_action("Delete item")->trigger();
        } else {
            select_rows({0, 1}, 0);
            action("Delete note(s)")->trigger();
        }
    }
};

// The refused delete is judged on four things that could drift apart: the base file, the note
// files, the list in the window and the open editor. Afterwards the same delete is made again
// without the fault.
TEST_P(DeleteFaultTest, ChangesNothingAndTheProgramGoesOn) {
    const DeleteCase c = GetParam();
    open_window({{"A", {NoteSpec{"one", "first", {}}, NoteSpec{"two", "second", {}}}},
                 {"B", {NoteSpec{"three", "third", {}}}}});
    show_branch(0);
    // The first note must be the open one: the typing goes into it, while the faults below are put
    // on the second.
    ASSERT_EQ(open_note(), note_dir(0, 0));
    const QString first = note_dir(0, 0);
    const QString second = note_dir(0, 1);
    // Typing needs the trash for the text it replaces; the trash faults are met without it.
    const bool typed =
        c.fault == TrashFault::TextImmutable || c.fault == TrashFault::DirectoryImmutable;
    if (typed) {
        text_area()->setFocus();
        // The typing goes behind the text that is there, so the word "first" stays whole for the
        // check of the editor further down.
        text_area()->moveCursor(QTextCursor::End);
        QTest::keyClicks(text_area(), " typed before the delete");
    }

    // The fault holds the second note's files, so that the open note's typing can be saved.
    const QString trash = trashDir();
    // The first two faults take away the trash for both notes. The other two hold only the second
    // note, whose first companion could be moved: the delete must leave that one in place as well.
    switch (c.fault) {
    case TrashFault::TrashMissing:
        ASSERT_TRUE(QDir(trash).removeRecursively());
        break;
    case TrashFault::TrashIsAFile:
        ASSERT_TRUE(QDir(trash).removeRecursively());
        write_file(trash, "not a directory");
        break;
    case TrashFault::TextImmutable:
        if (!protect(second + "/text.html"))
            GTEST_SKIP() << "file system cannot protect a file";
        break;
    case TrashFault::DirectoryImmutable:
        if (!protect(second))
            GTEST_SKIP() << "file system cannot protect a directory";
        break;
    }

    // The typing is written first; from then on nothing may change.
    QByteArray baseBefore = base_file();
    QMap<QString, QByteArray> diskBefore;
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        // Runs while the refusal is on the screen. The typed text has been saved by then, so a
        // snapshot from before the delete would differ from the disk by that save alone.
        script.then([&](QWidget *box) {
            baseBefore = base_file();
            diskBefore = snapshot(dataDir() + "/base");
            close_window(box);
        });
        delete_both();
        // Has to stop the test on a mismatch, because the next line reads the second entry.
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(
            script.seen[1].startsWith(c.branch ? "Item not deleted: " : "Note not deleted: "))
            << qPrintable(script.seen[1]);
    }
    // Compared with typed instead of being expected true: without typing the text must not appear
    // in the file either.
    EXPECT_EQ(read_file(first + "/text.html").contains("typed before the delete"), typed);
    EXPECT_EQ(base_file(), baseBefore);
    EXPECT_EQ(snapshot(dataDir() + "/base"), diskBefore);
    EXPECT_EQ(names(0), (QStringList{"one", "two"}));
    EXPECT_EQ(saved_names(0), (QStringList{"one", "two"}));
    EXPECT_EQ(open_note(), first);
    EXPECT_EQ(text_area()->toPlainText().contains("typed before the delete"), typed);
    EXPECT_TRUE(text_area()->toPlainText().contains("first"));

    // Once the trash can take the files, the same delete goes through whole.
    for (const QString &file : std::as_const(protectedFiles))
        make_deletable(file);
    // One sequence serves every fault. The removal takes away the plain file standing in the
    // trash's place and fails on a directory, and mkpath accepts a directory that exists already.
    // The trash is then set up again, since the directory may be a new one.
    QFile::remove(trash);
    QDir().mkpath(trash);
    trashmonitoring.init(trash);
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        delete_both();
    }
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    // With the typing, the text it replaced is there too.
    const QStringList texts = trashFiles().filter("_text.html");
    // Each of the two notes brings its text. With typing there is a third, the text that was
    // replaced when the typing was saved before the refusal.
    EXPECT_EQ(texts.size(), typed ? 3 : 2);
    // Starts out true when nothing was typed, as there is nothing to look for; otherwise one of
    // the texts in the trash has to hold the typed words.
    bool typingKept = !typed;
    for (const QString &name : texts)
        typingKept =
            typingKept || read_file(trashDir() + "/" + name).contains("typed before the delete");
    EXPECT_TRUE(typingKept);
    EXPECT_TRUE(saved_names(0).isEmpty());
    // The other branch is found under its old number even after A itself was deleted, so the same
    // check serves both kinds of delete.
    EXPECT_EQ(saved_names(1), QStringList{"three"});
}

// The notes meet all four faults; the branch meets the three others than TrashIsAFile.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteFaultTest,
    ::testing::Values(DeleteCase{"NotesTrashMissing", false, TrashFault::TrashMissing},
                      DeleteCase{"NotesTrashIsAFile", false, TrashFault::TrashIsAFile},
                      DeleteCase{"NotesTextImmutable", false, TrashFault::TextImmutable},
                      DeleteCase{"NotesDirectoryImmutable", false, TrashFault::DirectoryImmutable},
                      DeleteCase{"BranchTrashMissing", true, TrashFault::TrashMissing},
                      DeleteCase{"BranchTextImmutable", true, TrashFault::TextImmutable},
                      DeleteCase{"BranchDirectoryImmutable", true, TrashFault::DirectoryImmutable}),
    [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

TEST_F(PasteDeleteTest, BranchDeleteStopsWhenTheOpenNoteCannotBeSaved) {
    open_window({{"A", {NoteSpec{"one", "first", {}}}}, {"B", {NoteSpec{"two", "second", {}}}}});
    show_branch(0);
    const QString first = note_dir(0, 0);
    text_area()->setFocus();
    QTest::keyClicks(text_area(), "kept typing ");
    // Comes after the typing, so the typed words exist only in the editor when the delete tries to
    // save them.
    if (!protect(first))
        GTEST_SKIP() << "file system cannot protect a directory";
    const QByteArray baseBefore = base_file();
    const QMap<QString, QByteArray> diskBefore = snapshot(dataDir() + "/base");

    {
        ModalScript script;
        // The first box is the question about the delete. Saying yes leads to the attempt to save
        // the open note, and its failure opens the second box, which ends the delete.
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        script.then(close_window);
        tree_action("Delete item")->trigger();
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(script.seen[1].startsWith("Note not saved")) << qPrintable(script.seen[1]);
    }
    EXPECT_EQ(base_file(), baseBefore);
    EXPECT_EQ(snapshot(dataDir() + "/base"), diskBefore);
    EXPECT_EQ(names(0), QStringList{"one"});
    EXPECT_EQ(open_note(), first);
    EXPECT_TRUE(text_area()->toPlainText().contains("kept typing"));
    // Neither the note nor an earlier version of its text may have reached the trash, since the
    // save failed before any file was moved.
    EXPECT_TRUE(trashFiles().filter("_text.html").isEmpty());
}

TEST_F(PasteDeleteTest, NoteWhoseFilesTheTrashRefusesAfterAllIsKept) {
    open_window({{"A",
                  {NoteSpec{"one", "first", {}}, NoteSpec{"two", "second", {}},
                   NoteSpec{"three", "third", {}}}}});
    show_branch(0);
    // Both paths are fetched before the delete, because the rows shift once a note has left the
    // list.
    const QString stuck = note_dir(0, 1);
    const QString gone = note_dir(0, 2);
    // A directory inside a note passes every check, but cannot cross to a trash on another file
    // system; the text moved before it comes back.
    write_file(stuck + "/zsub/x", "x");
    // Mounted empty, with room for the files: what matters here is that the trash now lies on
    // another file system, where a plain rename cannot reach it.
    TmpfsOver trash(trashDir(), false);
    if (!trash.is_mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(trash.why_not());
    // The mount hides what the trash directory held, so the trash is set up again on the new disk.
    trashmonitoring.init(trashDir());

    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        script.then(close_window);
        // The note that cannot go comes first and the one that can comes after it, so the test
        // also shows that one refusal does not stop the rest of the delete.
        select_rows({1, 2}, 1);
        action("Delete note(s)")->trigger();
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(script.seen[1].startsWith("Notes kept: ")) << qPrintable(script.seen[1]);
        EXPECT_TRUE(script.seen[1].contains(QFileInfo(stuck).fileName()))
            << qPrintable(script.seen[1]);
    }
    EXPECT_EQ(names(0), (QStringList{"one", "two"}));
    EXPECT_EQ(saved_names(0), (QStringList{"one", "two"}));
    EXPECT_TRUE(read_file(stuck + "/text.html").contains("second"));
    EXPECT_EQ(read_file(stuck + "/zsub/x"), "x");
    EXPECT_FALSE(QFileInfo::exists(gone));
    // Only the text of "three" is there. The text of "two" had been moved as well and must have
    // been taken out again, not copied back and left behind.
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 1);
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(open_note(), stuck);
    trash.release();
}

TEST_F(PasteDeleteTest, BranchWhoseFilesTheTrashRefusesAfterAllComesBack) {
    // A with its notes a1, a2 and the sub-branch S with s1, s2, between the branches Z and B.
    // The sub-branch's notes move first; s2 holds a directory that cannot cross to the trash.
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root>"
                        "<format version=\"1\" subversion=\"1\"/><content>"
                        "<node name=\"Z\" id=\"9\"/>"
                        "<node name=\"A\" id=\"10\"><recordtable>"
                        "<record name=\"a1\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                        "dir=\"0000000601\" file=\"text.html\" id=\"601\"/>"
                        "<record name=\"a2\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                        "dir=\"0000000602\" file=\"text.html\" id=\"602\"/>"
                        "</recordtable><node name=\"S\" id=\"11\"><recordtable>"
                        "<record name=\"s1\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                        "dir=\"0000000611\" file=\"text.html\" id=\"611\"/>"
                        "<record name=\"s2\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                        "dir=\"0000000612\" file=\"text.html\" id=\"612\"/>"
                        "</recordtable></node></node>"
                        "<node name=\"B\" id=\"12\"/>"
                        "</content></root>\n";
    for (const char *dir : {"0000000601", "0000000602", "0000000611", "0000000612"})
        write_file(dataDir() + "/base/" + dir + "/text.html",
                   QByteArray("<html><body><p>text of ") + dir + "</p></body></html>");
    // This sub-directory is what makes s2 refuse to go; the other three notes hold only their
    // text.
    write_file(dataDir() + "/base/0000000612/zsub/x", "x");
    write_file(dataDir() + "/folvara.xml", xml.toUtf8());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    build_window(doc);
    // The branches are numbered in the order of the file, sub-branches included: Z is 0, A is 1, S
    // is 2.
    show_branch(1);
    ASSERT_EQ(open_note(), dataDir() + "/base/0000000601");

    TmpfsOver trash(trashDir(), false);
    if (!trash.is_mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(trash.why_not());
    trashmonitoring.init(trashDir());

    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        script.then(close_window);
        tree_action("Delete item")->trigger();
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(script.seen[1].startsWith("Items kept: ")) << qPrintable(script.seen[1]);
        // The one note counted is s1, which had moved before s2 was refused.
        EXPECT_TRUE(script.seen[1].contains("\"A\" (notes already in the trash: 1): "))
            << qPrintable(script.seen[1]);
        EXPECT_TRUE(script.seen[1].contains("0000000612")) << qPrintable(script.seen[1]);
    }

    // The branch is back where it was, with its ids, in memory and on disk; s1 went.
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    // Z, A and B. A has to be at row 1 again, between the other two, and not added at the end.
    ASSERT_EQ(tree->rowCount(), 3);
    const TreeItem *a = tree->getItem(tree->index(1, 0));
    EXPECT_EQ(a->get_id(), "10");
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->get_id(), "11");
    EXPECT_EQ(tree->getItem(tree->index(2, 0))->get_id(), "12");
    // The numbers still lead to A and S after the branches were taken out and put back, as their
    // ids are the same.
    EXPECT_EQ(saved_names(1), (QStringList{"a1", "a2"}));
    EXPECT_EQ(saved_names(2), QStringList{"s2"});
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/base/0000000611"));
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 1);
    EXPECT_EQ(read_file(dataDir() + "/base/0000000612/zsub/x"), "x");

    // Every note the base file names has its text.
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(base_file()));
    const QDomNodeList records = saved.elementsByTagName("record");
    // a1, a2 and s2. Each is then matched with the text of its own directory, so a record without
    // files or with another note's files would show.
    EXPECT_EQ(records.size(), 3);
    for (int i = 0; i < records.size(); ++i) {
        const QString dir = records.at(i).toElement().attribute("dir");
        EXPECT_TRUE(read_file(dataDir() + "/base/" + dir + "/text.html")
                        .contains("text of " + dir.toUtf8()))
            << qPrintable(dir);
    }

    // The trash tells only of the note that went: restored, it comes back alone, and none of
    // the notes that stayed comes back a second time.
    const QStringList told = QDir(trashDir()).entryList({"*_arrival.xml"}, QDir::Files);
    // A single file must tell of the whole delete, and its story must hold s1 alone, although the
    // delete began with four notes.
    ASSERT_EQ(told.size(), 1);
    TrashStory story;
    ASSERT_TRUE(TrashStory::from_xml(read_file(trashDir() + "/" + told.first()), &story));
    ASSERT_EQ(story.all_notes().size(), 1);
    EXPECT_EQ(story.all_notes().first()->fields.value("id"), "611");
    {
        // The archive gets the tree together with a function that saves it, so a restore also
        // reaches the base file, which is read again below.
        TrashArchive archive(tree, [this] { return window->treeView->save_knowtree(); });
        const QList<TrashArchive::Entry> entries = archive.entries();
        ASSERT_EQ(entries.size(), 1);
        QString why;
        TreeItem *restored = nullptr;
        ASSERT_TRUE(archive.restore(entries.first(), nullptr, &restored, &why)) << qPrintable(why);
        QDomDocument afterRestore;
        ASSERT_TRUE(afterRestore.setContent(base_file()));
        QStringList savedNames;
        const QDomNodeList all = afterRestore.elementsByTagName("record");
        for (int i = 0; i < all.size(); ++i)
            savedNames << all.at(i).toElement().attribute("name");
        // Sorted because the place where the restored branch stands in the file is not what is
        // tested here.
        savedNames.sort();
        EXPECT_EQ(savedNames, (QStringList{"a1", "a2", "s1", "s2"}));
        // The restored copy goes again, for the delete below to find the tree as it was.
        ASSERT_EQ(restored->childCount(), 1);
        // The restored s1 came back inside a branch of its own, so it is found one level below the
        // returned item.
        const RecordTableData *s1 = restored->child(0)->recordtable_gettabledata();
        ASSERT_EQ(s1->size(), 1);
        // The directory is read from the record, not assumed to be the old one. It is removed
        // before the rows, because the record goes away with them.
        ASSERT_TRUE(QDir(dataDir() + "/base/" + s1->get_field("dir", 0)).removeRecursively());
        tree->removeRows(restored->childNumber(), 1, QModelIndex());
        ASSERT_TRUE(window->treeView->save_knowtree());
    }

    // The program goes on: the kept branch is current with its notes, and once the sub-directory
    // is gone the same delete goes through.
    EXPECT_EQ(names(1), (QStringList{"a1", "a2"}));
    EXPECT_EQ(open_note(), dataDir() + "/base/0000000601");
    ASSERT_TRUE(QDir(dataDir() + "/base/0000000612/zsub").removeRecursively());
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        tree_action("Delete item")->trigger();
        // The question alone: a second box would mean that something was refused again.
        EXPECT_EQ(script.seen.size(), 1);
    }
    // Z and B remain.
    EXPECT_EQ(tree->rowCount(), 2);
    EXPECT_TRUE(note_dirs_on_disk().isEmpty());
    trash.release();
}

// ----- one directory named by two notes --------------------------------------------------------

TEST_F(PasteDeleteTest, SecondNoteOfADirectoryOpensReadOnlyAndItsDeleteKeepsTheFiles) {
    // Three notes from two directories: n501 and n502 share the first one, n503 has its own.
    open_with_dirs({{"A", {"0000000700", "0000000700", "0000000701"}}});
    const QString shared = dataDir() + "/base/0000000700";

    // Of the notes that name one directory, the first in the tree may be edited. The second shows
    // the same text but cannot change it, so two editors never write to one file.
    select_rows({0});
    EXPECT_EQ(open_note(), shared);
    EXPECT_EQ(notice(), "<hidden>");
    EXPECT_TRUE(editor_editable());

    select_rows({1});
    EXPECT_TRUE(notice().contains("Another note names the same directory 0000000700"))
        << qPrintable(notice());
    EXPECT_FALSE(editor_editable());
    EXPECT_TRUE(text_area()->toPlainText().contains("text of 0000000700"));

    // The first goes; its files stay with the second, which now owns them.
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        select_rows({0});
        action("Delete note(s)")->trigger();
    }
    // The record of n501 is gone, yet nothing went to the trash: a delete takes a directory along
    // only when no other note names it.
    EXPECT_EQ(saved_names(0), (QStringList{"n502", "n503"}));
    EXPECT_TRUE(read_file(shared + "/text.html").contains("text of 0000000700"));
    EXPECT_TRUE(trashFiles().filter("_text.html").isEmpty());
    // Going to another row and back opens the note anew, now as the only one that names the
    // directory.
    select_rows({1});
    select_rows({0});
    EXPECT_EQ(open_note(), shared);
    EXPECT_TRUE(editor_editable());

    // The last note naming it takes the files to the trash.
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        select_rows({0});
        action("Delete note(s)")->trigger();
    }
    EXPECT_EQ(saved_names(0), QStringList{"n503"});
    EXPECT_FALSE(QFileInfo::exists(shared));
    // Two notes were deleted but only one text arrived, since both had shared it.
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 1);
}

TEST_F(PasteDeleteTest, BranchDeleteKeepsADirectoryAnotherBranchNames) {
    open_with_dirs({{"A", {"0000000700", "0000000701"}}, {"B", {"0000000700"}}});
    // B's only note comes after A's in the tree, so it is the one that opens read-only, just as
    // within a single list.
    show_branch(1);
    EXPECT_FALSE(editor_editable());
    // The delete acts on the branch that is shown, so A has to be current again.
    show_branch(0);
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        tree_action("Delete item")->trigger();
    }
    // Deleting a branch decides for each directory by itself: 0000000700 stays for B's note, while
    // 0000000701, named by A alone, goes to the trash.
    EXPECT_TRUE(read_file(dataDir() + "/base/0000000700/text.html").contains("text of"));
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/base/0000000701"));
    EXPECT_EQ(saved_names(1), QStringList{"n503"});
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 1);

    show_branch(1);
    EXPECT_EQ(open_note(), dataDir() + "/base/0000000700");
    // With A gone, B's note is the only one left that names the directory, and it can be edited.
    EXPECT_TRUE(editor_editable());
}

} // namespace
