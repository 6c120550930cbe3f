// Recovery copies of the note being edited: written after a pause in typing, removed by a normal
// save or by deleting the note, and offered back at the next start.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "editortextarea.h"
#include "globalparameters.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "metaeditor.h"
#include "modalscript.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "recoverycopy.h"
#include "recoverydialog.h"
#include "testsupport.h"

namespace {

// Extends the main window fixture with helpers that find, await and build recovery copies. Notes
// are named by their directory, such as "0000001001", and the file of a copy is derived from that
// name.
class RecoveryTest : public MainWindowTest {
protected:
    QString recoveryDir() const { return RecoveryCopy::default_directory(); }
    QString copyFile(const QString &dir) const {
        return RecoveryCopy::file_name_for(recoveryDir(), dir);
    }

    // Waits up to ten seconds and runs the event loop meanwhile, which the delayed writing needs
    // in order to happen. With present set to false it waits for the copy to disappear instead.
    bool waitForCopy(const QString &dir, bool present = true) {
        return QTest::qWaitFor([&] { return QFileInfo::exists(copyFile(dir)) == present; }, 10000);
    }

    void typeIntoNote(const QString &text) {
        textArea()->setFocus();
        // Typing at the end leaves the existing text in one piece before the new words.
        textArea()->moveCursor(QTextCursor::End);
        QTest::keyClicks(textArea(), text);
    }

    // A copy for a note of the starter base, as the keeper would have written it.
    RecoveryCopy copyFor(const QString &dir, const QString &id, const QStringList &branchPath) {
        RecoveryCopy copy;
        copy.dir = dir;
        copy.id = id;
        copy.name = "Kept note";
        copy.author = "A. Author";
        copy.url = "https://example.org";
        copy.tags = "kept";
        // The path varies by test, while the branch names below stay fixed, so the two need not
        // describe the same branch.
        copy.branchPath = branchPath;
        copy.branchNames = {"Folvara", "Tips"};
        copy.time = QDateTime::currentDateTime();
        // The text refers to image77.png, and the picture is stored under the same name below. The
        // names have to agree for a restored note to show it.
        copy.html = "<html><body><p>recovered words <img src=\"image77.png\" /></p></body></html>";
        copy.pictures.insert("image77.png", png_bytes(Qt::red));
        return copy;
    }

    // The base set-up runs before the recovery directory is asked for and emptied, so copies left
    // by an earlier test cannot be offered or counted here.
    void SetUp() override {
        MainWindowTest::SetUp();
        QDir(recoveryDir()).removeRecursively();
    }
};

TEST_F(RecoveryTest, CopyAppearsAfterAPauseAndGoesWithTheSave) {
    open_window();
    // Text and trash are recorded before typing, so the later comparison shows that writing a copy
    // touched neither.
    const QByteArray savedText = read_file(noteFile("0000001001"));
    const QStringList trashBefore = trashFiles();

    typeIntoNote(" typed since the save");
    ASSERT_TRUE(waitForCopy("0000001001"));

    // Private to the user, and no save: the note's file and the trash are as they were.
    EXPECT_EQ(QFileInfo(recoveryDir()).permissions() & 0x0077, 0);
    // In Qt's permission flags 0x0070 belongs to the group and 0x0007 to all others, so a zero
    // result means that neither has any access.
    EXPECT_EQ(QFileInfo(copyFile("0000001001")).permissions() & 0x0077, 0);
    EXPECT_EQ(read_file(noteFile("0000001001")), savedText);
    EXPECT_EQ(trashFiles(), trashBefore);

    RecoveryCopy copy;
    ASSERT_TRUE(copy.read(copyFile("0000001001")));
    EXPECT_EQ(copy.id, "1001");
    // The ids start with "0" and are one longer than the names: "1818" goes with the first name
    // and "1819" with the second.
    EXPECT_EQ(copy.branchPath, (QStringList{"0", "1818", "1819"}));
    EXPECT_EQ(copy.branchNames, (QStringList{"Folvara", "Getting started"}));
    EXPECT_TRUE(copy.html.contains("typed since the save"));

    // Leaving the note saves it normally, and the copy has served its purpose.
    window->set_recordtable_position(1);
    EXPECT_FALSE(QFileInfo::exists(copyFile("0000001001")));
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("typed since the save"));
}

TEST_F(RecoveryTest, PictureNotYetOnDiskTravelsWithTheCopy) {
    open_window();
    QTextDocument *document = editor()->get_textarea_document();
    // The picture is added to the document in memory and not written to the note's directory, so
    // the copy is what preserves it until a save.
    document->addResource(QTextDocument::ImageResource, QUrl("image55.png"),
                          QImage::fromData(png_bytes(Qt::blue)));
    textArea()->setFocus();
    textArea()->textCursor().insertImage("image55.png");
    ASSERT_TRUE(waitForCopy("0000001001"));

    RecoveryCopy copy;
    ASSERT_TRUE(copy.read(copyFile("0000001001")));
    ASSERT_TRUE(copy.pictures.contains("image55.png"));
    // A decoded pixel is compared instead of the file bytes, because the same picture may be
    // encoded differently.
    EXPECT_EQ(QImage::fromData(copy.pictures.value("image55.png")).pixelColor(0, 0),
              QColor(Qt::blue));
    // The note's own pictures are on disk already and are not copied.
    EXPECT_EQ(copy.pictures.size(), 1);
}

TEST_F(RecoveryTest, DeletingTheNoteRemovesItsCopy) {
    open_window();
    typeIntoNote(" soon gone");
    ASSERT_TRUE(waitForCopy("0000001001"));

    // The action has no handle of its own here, so it is looked up by its visible text among the
    // children of the note list pane.
    QAction *deleteNote = nullptr;
    for (QAction *action : window->recordTableView->findChildren<QAction *>())
        if (action->text() == "Delete note(s)")
            deleteNote = action;
    ASSERT_NE(deleteNote, nullptr);
    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "Delete"); });
    deleteNote->trigger();

    EXPECT_FALSE(QDir(dataDir() + "/base/0000001001").exists());
    EXPECT_FALSE(QFileInfo::exists(copyFile("0000001001")));
}

TEST_F(RecoveryTest, RestoreGoesThroughTheNormalSave) {
    open_window(false);
    const QByteArray savedText = read_file(noteFile("0000001004"));
    ASSERT_TRUE(copyFor("0000001004", "1004", {"0", "1818", "1820"}).write(recoveryDir()));
    // The copy is read back from disk, so the restore works on what was really stored. If nothing
    // was readable, value(0) would give an empty copy instead of failing.
    const RecoveryCopy copy = RecoveryCopy::read_all(recoveryDir()).value(0);

    QString error;
    ASSERT_TRUE(RecoveryDialog::restore(copy, recoveryDir(), &error)) << qPrintable(error);

    EXPECT_TRUE(read_file(noteFile("0000001004")).contains("recovered words"));
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "/base/0000001004/image77.png"));
    // The replaced text is in the trash, whole.
    bool inTrash = false;
    // The trashed text has to equal the saved one byte for byte; finding a few of its words would
    // not show that it is whole.
    for (const QString &name : trashFiles())
        inTrash |= name.endsWith("_text.html") && read_file(trashDir() + "/" + name) == savedText;
    EXPECT_TRUE(inTrash) << qPrintable(trashFiles().join(", "));
    // A successful restore removes the copy, so it is not offered a second time.
    EXPECT_FALSE(QFileInfo::exists(copyFile("0000001004")));
}

TEST_F(RecoveryTest, CopyOfADeletedNoteBecomesANewNote) {
    struct Case {
        const char *label;
        QStringList branchPath;
        QString expectedBranchName;
    };
    const QList<Case> cases = {
        {"its branch still stands", {"0", "1818", "1820"}, "Tips"},
        {"its branch is gone too", {"0", "1818", "4242"}, "Recovered"},
    };
    open_window(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases run in the same window and base, so the copy files are cleared between them,
        // while a note restored by the first case stays.
        QDir(recoveryDir()).removeRecursively();
        // No note has this directory and id, which makes the copy look like that of a deleted
        // note.
        RecoveryCopy copy = copyFor("0000009999", "99999", c.branchPath);
        ASSERT_TRUE(copy.write(recoveryDir()));

        QString error;
        ASSERT_TRUE(RecoveryDialog::restore(copy, recoveryDir(), &error)) << qPrintable(error);

        TreeItem *branch = nullptr;
        // Looks through the direct children of the root for the expected name and stops at the
        // first match. "Recovered" has to be found here, since id "4242" has no branch. If "Tips"
        // is not at this level, the lookup by the last id of the path, "1820", finds it.
        for (int i = 0; i < model()->root_item()->childCount() && branch == nullptr; ++i)
            if (model()->root_item()->child(i)->data("name").toString() == c.expectedBranchName)
                branch = model()->root_item()->child(i);
        if (branch == nullptr)
            branch = model()->get_item_by_id(c.branchPath.last());
        ASSERT_NE(branch, nullptr);
        const RecordTableData *table = branch->recordtable_gettabledata();
        // The restored note is appended, so the last row is the one to check, whatever the branch
        // held before.
        const int row = table->size() - 1;
        EXPECT_EQ(table->get_field("name", row), "Kept note");
        EXPECT_EQ(table->get_field("tags", row), "kept");
        const QString dir = table->get_field("dir", row);
        EXPECT_TRUE(read_file(dataDir() + "/base/" + dir + "/text.html").contains("recovered"));
        EXPECT_TRUE(QFileInfo::exists(dataDir() + "/base/" + dir + "/image77.png"));
        // The new directory must also appear in the saved tree, otherwise the note would be lost
        // at the next start.
        EXPECT_TRUE(read_file(dataDir() + "/folvara.xml").contains("dir=\"" + dir.toUtf8() + "\""));
        EXPECT_FALSE(QFileInfo::exists(copyFile("0000009999")));
    }
}

TEST_F(RecoveryTest, DialogDiscardsOrKeepsTheCopies) {
    open_window(false);
    ASSERT_TRUE(copyFor("0000001004", "1004", {"0", "1818", "1820"}).write(recoveryDir()));
    ASSERT_TRUE(copyFor("0000001005", "1005", {"0", "1821", "1822"}).write(recoveryDir()));
    const QByteArray savedText = read_file(noteFile("0000001004"));

    // Makes a step that clicks the first button with exactly this text, ampersand included. The
    // text is captured by value because the step runs after press() has returned.
    auto press = [](const QString &text) {
        return [text](QWidget *dialog) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == text)
                    return button->click();
            FAIL() << "no button " << qPrintable(text);
        };
    };

    {
        ModalScript script;
        script.then(press("&Keep for later"));
        RecoveryDialog::offer(recoveryDir(), window.get());
        EXPECT_EQ(script.seen, QStringList{"Recovered notes"});
    }
    // Keeping for later closes the dialog and leaves both files, so they can be offered again.
    EXPECT_EQ(RecoveryCopy::read_all(recoveryDir()).size(), 2);

    {
        ModalScript script;
        script.then(press("&Discard"));
        RecoveryDialog::offer(recoveryDir(), window.get());
    }
    EXPECT_TRUE(RecoveryCopy::read_all(recoveryDir()).isEmpty());
    // Discarding removes the copies and must not alter the notes they belong to.
    EXPECT_EQ(read_file(noteFile("0000001004")), savedText);

    // Nothing left: no dialog at all.
    ModalScript none;
    // This script has no step, so a dialog opened here would find nothing to answer it.
    RecoveryDialog::offer(recoveryDir(), window.get());
}

TEST_F(RecoveryTest, TornOrForeignFilesAreNoCopies) {
    QDir().mkpath(recoveryDir());
    ASSERT_TRUE(copyFor("0000001004", "1004", {"0", "1818", "1820"}).write(recoveryDir()));
    // The complete bytes are kept before the file is cut, as they are needed again for the renamed
    // copy.
    QByteArray whole = read_file(copyFile("0000001004"));
    // Half of a valid copy stands for a write that was interrupted; it has to be rejected, not
    // read as far as it goes.
    write_file(copyFile("0000001004"), whole.left(whole.size() / 2));
    write_file(recoveryDir() + "/0000001005.recovery", "not a copy");
    // A copy renamed to another note's name does not pass for that note.
    write_file(recoveryDir() + "/0000001006.recovery", whole);

    // All three files are passed over without an error: the half one, the foreign one and the one
    // whose content names a different note than its file name.
    EXPECT_TRUE(RecoveryCopy::read_all(recoveryDir()).isEmpty());
}

} // namespace
