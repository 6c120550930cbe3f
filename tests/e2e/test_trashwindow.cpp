// A deleted note comes back from the Trash window of the real program: with its fields in its
// branch, its text and its picture in a directory of the base.

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class TrashWindowEndToEndTest : public AcceptanceTest {};

TEST_F(TrashWindowEndToEndTest, DeletedNoteWithAPictureIsRestoredFromTheTrashWindow) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    const QByteArray text = read_whole_file(base + "0000001003/text.html");
    const QByteArray picture = read_whole_file(base + "0000001003/picture.png");
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(picture.isEmpty());
    const QString title = "A note with a picture";

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(desktop->clickWidget(*run, "list item", title));
    ASSERT_TRUE(run->waitForStderr("0000001003/text.html"));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Delete note(s)"));
    ASSERT_TRUE(pressDialogButton(*run, "Delete", "Delete"));
    ASSERT_TRUE(run->waitForStderr("recordtablescreen::delete_records()"));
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
    quit(*run);

    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int start = find_branch(branches, "Getting started");
    ASSERT_GE(start, 0);
    const QList<BaseNote> &notes = branches.at(start).notes;
    ASSERT_EQ(notes.size(), 3);
    const BaseNote &note = notes.at(2);
    EXPECT_EQ(note.name, title);
    EXPECT_EQ(note.author, "Folvara");
    EXPECT_EQ(note.tags, "pictures");
    EXPECT_EQ(note.ctime, "20261220100200");
    EXPECT_EQ(note.id, "1003");
    ASSERT_FALSE(note.dir.isEmpty());
    EXPECT_EQ(read_whole_file(base + note.dir + "/" + note.file), text);
    EXPECT_EQ(read_whole_file(base + note.dir + "/picture.png"), picture);
}

} // namespace
