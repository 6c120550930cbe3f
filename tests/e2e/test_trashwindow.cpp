// A deleted note comes back from the Trash window of the real program: with its fields in its
// branch, its text and its picture in a directory of the base. A branch that was cut and never
// pasted comes back the same way, after the clipboard was taken by something else and the
// program was started again.

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

// Takes notes and branches out of the base through the program's own windows, brings them back
// with the Trash window's Restore button and compares the result with what was there before. Both
// tests read the original files first, drive the program while waiting on its output and on the
// disk, quit it and only then examine folvara.xml. The fixture adds nothing of its own:
// startProgram() comes first, as the tests rely on the inherited window afterwards.
class TrashWindowEndToEndTest : public AcceptanceTest {};

TEST_F(TrashWindowEndToEndTest, DeletedNoteWithAPictureIsRestoredFromTheTrashWindow) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    // Read before the deletion, as the originals are compared with the restored files at the end.
    // Empty contents are ruled out below, since two empty results would compare equal.
    const QByteArray text = read_whole_file(base + "0000001003/text.html");
    const QByteArray picture = read_whole_file(base + "0000001003/picture.png");
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(picture.isEmpty());
    const QString title = "A note with a picture";

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", title));
    // The note must have been shown before it is deleted, so that the click on the list has surely
    // taken effect.
    ASSERT_TRUE(run->waitForStderr("0000001003/text.html"));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Delete note(s)"));
    ASSERT_TRUE(pressDialogButton(*run, "Delete", "Delete"));
    ASSERT_TRUE(run->waitForStderr("recordtablescreen::delete_records()"));
    // The output line alone doesn't prove that the files have gone, so the directory's
    // disappearance is awaited too.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(base + "0000001003"); }));

    // Tools -> Trash..., by the menu's keys.
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"alt+t", "t"}));
    const QString trash = desktop->window(*run, "Trash");
    ASSERT_FALSE(trash.isEmpty()) << run->standardError().right(3000).constData();
    ASSERT_TRUE(desktop->focus(trash));
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", title));
    QThread::msleep(500);
    EXPECT_FALSE(desktop->screenshot(trash, "trash-window").isEmpty());

    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Restore"));
    ASSERT_TRUE(waitUntil([&] {
        return read_whole_file(work + "/data/folvara.xml").contains(title.toUtf8());
    })) << run->standardError().right(3000).constData();
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "trash-window-restored").isEmpty());
    ASSERT_TRUE(desktop->focus(window));
    // Quit before the base is read, so that the checks see the file as the program finally leaves
    // it.
    quit(*run);

    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int start = find_branch(branches, "Getting started");
    ASSERT_GE(start, 0);
    const QList<BaseNote> &notes = branches.at(start).notes;
    // Fatal, because the note is taken by its index next: with three notes, index 2 is the last.
    ASSERT_EQ(notes.size(), 3);
    const BaseNote &note = notes.at(2);
    EXPECT_EQ(note.name, title);
    EXPECT_EQ(note.author, "Folvara");
    EXPECT_EQ(note.tags, "pictures");
    EXPECT_EQ(note.ctime, "20261220100200");
    EXPECT_EQ(note.id, "1003");
    // The restored note may lie in a directory of another name, so the files are looked up under
    // the one the base gives.
    ASSERT_FALSE(note.dir.isEmpty());
    EXPECT_EQ(read_whole_file(base + note.dir + "/" + note.file), text);
    EXPECT_EQ(read_whole_file(base + note.dir + "/picture.png"), picture);
}

TEST_F(TrashWindowEndToEndTest, CutBranchLostFromTheClipboardComesBackAfterARestart) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    const QByteArray picture = read_whole_file(base + "0000001003/picture.png");
    ASSERT_FALSE(picture.isEmpty());

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    // Getting started, cut by the tree's menu (the second enabled entry from its bottom), which
    // the starter settings have confirmed.
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"Home", "Down"}));
    QThread::msleep(300);
    ASSERT_TRUE(treeMenuEntry(*run, "Up", 2));
    ASSERT_TRUE(pressDialogButton(*run, "Cut item", "Cut"));
    // The cut has to be in the saved base first; otherwise the name found after the restore could
    // be the one from before the cut.
    ASSERT_TRUE(waitUntil([&] {
        return !read_whole_file(work + "/data/folvara.xml").contains("Getting started");
    })) << run->standardError().right(3000).constData();
    // A note copied next takes the clipboard: Paste is no way back any more.
    ASSERT_TRUE(clickTree());
    ASSERT_TRUE(desktop->keys({"End"}));
    // Shows that the last branch has been opened, so that its notes are listed before one of them
    // is clicked.
    ASSERT_TRUE(run->waitForStderr("0000001006/text.html"));
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", "Books to read"));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Copy note(s) to clipboard"));
    quit(*run);

    // The second run is a new process on the same work directory, so what it restores can come
    // only from what the first one left on disk.
    run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(desktop->keys({"alt+t", "t"}));
    const QString trash = desktop->window(*run, "Trash");
    ASSERT_FALSE(trash.isEmpty()) << run->standardError().right(3000).constData();
    ASSERT_TRUE(desktop->focus(trash));
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", "Getting started"));
    QThread::msleep(500);
    EXPECT_FALSE(desktop->screenshot(trash, "trash-window-branch").isEmpty());
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Restore"));
    ASSERT_TRUE(waitUntil([&] {
        return read_whole_file(work + "/data/folvara.xml").contains("Getting started");
    })) << run->standardError().right(3000).constData();
    ASSERT_TRUE(desktop->focus(window));
    quit(*run);

    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int start = find_branch(branches, "Getting started");
    ASSERT_GE(start, 0);
    // The parent is an index into the same list; a negative one can't be looked up, hence the
    // fatal check before at().
    const int parent = branches.at(start).parent;
    ASSERT_GE(parent, 0);
    EXPECT_EQ(branches.at(parent).name, "Folvara");
    const QList<BaseNote> &notes = branches.at(start).notes;
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes.at(2).name, "A note with a picture");
    // Each note must have its text again, not just its entry in the base.
    for (const BaseNote &note : notes)
        EXPECT_FALSE(read_whole_file(base + note.dir + "/" + note.file).isEmpty())
            << note.name.toStdString();
    EXPECT_EQ(read_whole_file(base + notes.at(2).dir + "/picture.png"), picture);
}

} // namespace
