// The Trash window lists what the trash holds, newest first, filters it, previews an entry and
// gets it back into the base, or deletes it for good after asking.

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

#include "filehelpers.h"
#include "globalparameters.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "trashlistmodel.h"
#include "trashwindow.h"

namespace {

// Encodes a 4 by 3 red image as PNG in memory. The same bytes go into the note "one" and are later
// compared with the restored file, so a test needs no picture file of its own.
QByteArray png_bytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A base of branches A (notes "one" with a picture, "two") and B (note "three"), with a trash
// that got, in this order, the note "one", an earlier text of "two" and the branch B.
class TrashWindowTest : public NotesWindowTest {
protected:
    // Fills the trash through the window's own actions, not by writing trash files. The order of
    // the three steps is what the tests later read back, newest first, so a step moved or added
    // here changes the rows expected in nearly every test.
    void SetUp() override {
        NotesWindowTest::SetUp();
        picture = png_bytes();
        open_window(
            {{"A",
              {{"one", "words of one", {{"image1.png", picture}}}, {"two", "words of two", {}}}},
             {"B", {{"three", "words of three", {}}}}});
        // Read while "one" is still row 0 of branch A. After the deletion below, row 0 is "two",
        // and these fields could no longer be had from the table.
        oneFields = table(0)->get_all_fields(0);

        show_branch(0);
        select_rows({0});
        {
            // The answer is queued before the action is triggered, because the box comes up inside
            // that call. The block ends the script before the next one is made.
            ModalScript script;
            script.then([](QWidget *box) { click_box_button(box, "Delete"); });
            action("Delete note(s)")->trigger();
        }
        // With "one" gone, row 0 is "two". Typing into it and saving puts its former text, "words
        // of two", into the trash as the second entry.
        select_rows({0});
        auto *area = editor->findChild<EditorTextArea *>("textarea");
        area->setFocus();
        QTest::keyClicks(area, "new words ");
        EXPECT_TRUE(editor->save_textarea_full());

        show_branch(1);
        {
            ModalScript script;
            script.then([](QWidget *box) { click_box_button(box, "Delete"); });
            tree_action("Delete item")->trigger();
        }
        // The selected branch has just been deleted, so A is shown again. The tests rely on
        // starting with A in the note list.
        show_branch(0);
    }
    // The tester watches the list model, so it goes before the base class takes the rest of the
    // fixture down.
    void TearDown() override {
        listTester.reset();
        NotesWindowTest::TearDown();
    }

    // Looks only below the tree view, by exact text. Without a match the test is marked as failed
    // and null is returned, but the test itself runs on.
    QAction *tree_action(const QString &text) const {
        for (QAction *a : window->treeView->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no tree action " << qPrintable(text);
        return nullptr;
    }

    // Triggers the menu action, finds the window by its object name and fills list, listModel and
    // filter. rows() and select_entry() read these pointers, so a test calls this first or sets
    // them itself. It can be called again in the same test, after the window was closed.
    TrashWindow *open_trash() {
        QAction *open = nullptr;
        for (QAction *a : window->findChildren<QAction *>())
            if (a->text() == "&Trash...")
                open = a;
        EXPECT_NE(open, nullptr);
        if (open != nullptr)
            open->trigger();
        auto *trash = window->findChild<TrashWindow *>("trashwindow");
        EXPECT_NE(trash, nullptr);
        if (trash == nullptr)
            return nullptr;
        EXPECT_TRUE(trash->isVisible());
        EXPECT_EQ(trash->windowTitle(), "Trash");
        list = trash->findChild<QTreeView *>("trashlist");
        listModel = qobject_cast<TrashListModel *>(list->model());
        // Made at the first opening only, so opening the window again adds no second tester. In
        // fatal mode the first broken item model rule ends the run, whatever the test was
        // checking.
        if (!listTester)
            listTester = std::make_unique<QAbstractItemModelTester>(
                listModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
        filter = trash->findChild<QLineEdit *>("trashfilter");
        return trash;
    }

    // Each shown row as "what|title|from", joined by "; ".
    QString rows() const {
        // A branch from the top level has an empty last cell, so B reads "Branch|B|" with nothing
        // after the bar. An empty list gives an empty string, which is what the tests look for
        // when nothing should be shown.
        QStringList result;
        for (int r = 0; r < listModel->rowCount(); ++r) {
            QStringList cells;
            for (int c : {TrashListModel::What, TrashListModel::Title, TrashListModel::From})
                cells << listModel->index(r, c).data().toString();
            result << cells.join("|");
        }
        return result.join("; ");
    }

    // Makes the entry current, which drives the preview and the buttons. The loop does not stop at
    // a match, so of several entries with one title the lowest shown row ends up current. Without
    // a match the current entry stays as it was.
    void select_entry(const QString &title) {
        for (int r = 0; r < listModel->rowCount(); ++r)
            if (listModel->index(r, TrashListModel::Title).data().toString() == title)
                list->setCurrentIndex(listModel->index(r, 0));
    }

    // Compares the whole text, including any "&" for the shortcut letter. A missing button marks
    // the test as failed and gives null.
    QPushButton *button(TrashWindow *trash, const QString &text) const {
        for (QPushButton *b : trash->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << qPrintable(text);
        return nullptr;
    }

    QByteArray picture;
    // The fields of "one" as they were before its deletion, for comparison after the restore.
    QMap<QString, QString> oneFields;
    // These pointers are null until the trash window has been opened.
    QTreeView *list = nullptr;
    TrashListModel *listModel = nullptr;
    QLineEdit *filter = nullptr;
    std::unique_ptr<QAbstractItemModelTester> listTester;
};

TEST_F(TrashWindowTest, ListsEntriesNewestFirstAndFilters) {
    TrashWindow *trash = open_trash();
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(rows(), QString("Branch|B|; Earlier text|two|A; Note|one|A"));
    EXPECT_EQ(filter->accessibleName(), "Filter");

    // Titles, branch paths and fields match, in any case, every word.
    filter->setText("ONE");
    EXPECT_EQ(rows(), QString("Note|one|A"));
    filter->setText("tWo");
    EXPECT_EQ(rows(), QString("Earlier text|two|A"));
    // "three" is neither the title nor the path of an entry. It is the name of the note inside the
    // deleted branch, so the entry for B is found by what it holds.
    filter->setText("three");
    EXPECT_EQ(rows(), QString("Branch|B|"));
    // Words of the texts match once they are read.
    filter->setText("WORDS");
    // The texts are not searchable at once, so the test waits up to five seconds. All three hold
    // "words", as in "words of one", so the row count reaches 3 only when each of them has been
    // read.
    EXPECT_TRUE(QTest::qWaitFor([this] { return listModel->rowCount() == 3; }, 5000));
    // No wait is needed now that the texts are read. "words" and "of" occur in all three, and
    // "two" narrows them to one.
    filter->setText("words of two");
    EXPECT_EQ(rows(), QString("Earlier text|two|A"));
    filter->setText("nothing like it");
    EXPECT_TRUE(rows().isEmpty());
    // With no row shown there is no entry to act on, so the button must be off.
    EXPECT_FALSE(button(trash, "Restore")->isEnabled());
    filter->clear();
    EXPECT_EQ(listModel->rowCount(), 3);

    // The preview shows the text with its picture; "Restore as new note" is for earlier texts.
    select_entry("one");
    auto *preview = trash->findChild<QTextBrowser *>("trashpreview");
    EXPECT_TRUE(preview->toPlainText().contains("words of one"));
    // The picture is asked for by the name the note's text uses. A null image would mean that the
    // preview did not get it out of the trash.
    EXPECT_FALSE(preview->document()
                     ->resource(QTextDocument::ImageResource, QUrl("image1.png"))
                     .value<QImage>()
                     .isNull());
    EXPECT_FALSE(button(trash, "Restore as new note")->isEnabled());
    select_entry("two");
    EXPECT_TRUE(preview->toPlainText().contains("words of two"));
    EXPECT_TRUE(button(trash, "Restore as new note")->isEnabled());
    select_entry("B");
    EXPECT_TRUE(preview->toPlainText().contains("three"));
}

TEST_F(TrashWindowTest, EscapeOrCloseKeysCloseTheWindowFromItsFilter) {
    // The second round opens the window again after Escape closed it, so reopening is covered too.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        SCOPED_TRACE(qPrintable(keys.toString()));
        TrashWindow *trash = open_trash();
        ASSERT_NE(trash, nullptr);
        trash->activateWindow();
        // Shortcuts work only in the active window. Without this wait the keys could arrive too
        // early and the window would stay open.
        ASSERT_TRUE(QTest::qWaitForWindowActive(trash));
        filter->setFocus();
        QTest::keySequence(filter, keys);
        EXPECT_FALSE(trash->isVisible());
    }
}

// The window is opened from the note's own action here, so open_trash() is not used and the test
// sets list and listModel itself.
TEST_F(TrashWindowTest, EarlierVersionsOfANoteAreListedFromTheNoteList) {
    select_rows({0});
    ASSERT_EQ(names(0), QStringList{"two"});
    action("Earlier versions...")->trigger();
    auto *trash = window->findChild<TrashWindow *>("trashwindow");
    ASSERT_NE(trash, nullptr);
    list = trash->findChild<QTreeView *>("trashlist");
    listModel = qobject_cast<TrashListModel *>(list->model());
    EXPECT_TRUE(trash->isVisible());
    EXPECT_EQ(rows(), QString("Earlier text|two|A"));
    EXPECT_EQ(trash->findChild<QLabel *>("trashnote")->text(), "Earlier texts of \"two\"");
    // The filter narrows the note's texts further; "Show all" lists the whole trash again.
    auto *field = trash->findChild<QLineEdit *>("trashfilter");
    EXPECT_TRUE(field->text().isEmpty());
    // "one" is the title of an entry in the whole trash, but not among the earlier texts of "two".
    // The empty result shows that the filter works within the note's entries and does not replace
    // that limit.
    field->setText("one");
    EXPECT_TRUE(rows().isEmpty());
    QPushButton *all = button(trash, "Show all");
    ASSERT_NE(all, nullptr);
    // One click lifts both the limit to the note and the typed "one", since all three entries are
    // back.
    all->click();
    EXPECT_EQ(rows(), QString("Branch|B|; Earlier text|two|A; Note|one|A"));
    EXPECT_FALSE(all->isVisible());
}

TEST_F(TrashWindowTest, RestorePutsTheNoteBackInItsBranchWithFieldsAndFiles) {
    TrashWindow *trash = open_trash();
    ASSERT_NE(trash, nullptr);
    select_entry("one");
    // What is typed into the open note is saved before the restore.
    ASSERT_EQ(open_note(), note_dir(0, 0));
    auto *area = editor->findChild<EditorTextArea *>("textarea");
    area->setFocus();
    QTest::keyClicks(area, "typed before ");
    // Taken before the restore, because "one" returns to row 0 and moves "two" to row 1.
    // note_dir(0, 0) would then be the directory of another note.
    const QString two = note_dir(0, 0);
    button(trash, "Restore")->click();
    EXPECT_TRUE(read_file(two + "/text.html").contains("typed before"));

    ASSERT_EQ(names(0), (QStringList{"one", "two"}));
    const QMap<QString, QString> fields = table(0)->get_all_fields(0);
    for (const char *key : {"name", "author", "url", "tags", "ctime", "id"})
        EXPECT_EQ(fields.value(key), oneFields.value(key)) << key;
    EXPECT_TRUE(read_file(note_dir(0, 0) + "/text.html").contains("words of one"));
    EXPECT_EQ(read_file(note_dir(0, 0) + "/image1.png"), picture);
    EXPECT_TRUE(saved_names(0).contains("one"));
    // The note list shows it selected, the status bar says where it went, the entry is gone.
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(open_note(), note_dir(0, 0));
    EXPECT_TRUE(window->statusBar->currentMessage().contains("A"));
    // Still three rows, though "one" has left. Saving the typed text before the restore put one
    // more earlier text of "two" into the trash, and as the newest it comes first.
    EXPECT_EQ(rows(), QString("Earlier text|two|A; Branch|B|; Earlier text|two|A"));
}

TEST_F(TrashWindowTest, RestoreBringsABranchBackAndAnEarlierTextAsANewNote) {
    TrashWindow *trash = open_trash();
    ASSERT_NE(trash, nullptr);
    select_entry("B");
    button(trash, "Restore")->click();
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    // Looking the branch up by the id it had before the deletion shows that it comes back under
    // the same id, not as a new branch.
    TreeItem *b = tree->get_item_by_id(branchIds.at(1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent(), tree->root_item());
    ASSERT_EQ(names(1), QStringList{"three"});
    EXPECT_TRUE(read_file(note_dir(1, 0) + "/text.html").contains("words of three"));
    // The tree shows the restored branch.
    EXPECT_EQ(tree->getItem(window->treeView->get_current_item_index()), b);
    EXPECT_TRUE(window->statusBar->currentMessage().contains("B"));
    EXPECT_EQ(rows(), QString("Earlier text|two|A; Note|one|A"));

    // Restoring B moved the tree to B, so A is shown again before the row numbers of its notes are
    // checked.
    show_branch(0);
    select_entry("two");
    button(trash, "Restore as new note")->click();
    // The new note has the same name as the first, so only the row tells them apart: row 0 is the
    // note with the new words, row 1 the copy with the old text.
    ASSERT_EQ(names(0), (QStringList{"two", "two"}));
    const QByteArray copy = read_file(note_dir(0, 1) + "/text.html");
    EXPECT_TRUE(copy.contains("words of two"));
    EXPECT_FALSE(copy.contains("new words"));
    EXPECT_TRUE(read_file(note_dir(0, 0) + "/text.html").contains("new words"));
    EXPECT_EQ(current_row(), 1);
    // The entry leaves the trash although its text came back as a separate note.
    EXPECT_EQ(rows(), QString("Note|one|A"));
}

TEST_F(TrashWindowTest, RestoreThatFailsSaysWhyAndKeepsTheEntry) {
    TrashWindow *trash = open_trash();
    ASSERT_NE(trash, nullptr);
    select_entry("one");
    // Its text has gone from the trash behind the window's back.
    const QString textName =
        listModel->entry(list->currentIndex().row())->story.note.files.value("text.html");
    ASSERT_FALSE(textName.isEmpty());
    ASSERT_TRUE(QFile::remove(trashDir() + "/" + textName));
    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "OK"); });
    button(trash, "Restore")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen.first().contains("could not be restored"));
    // A failed restore must change neither side: no half-made note in the branch, and all three
    // entries still listed.
    EXPECT_EQ(names(0), QStringList{"two"});
    EXPECT_EQ(listModel->rowCount(), 3);
}

TEST_F(TrashWindowTest, DeleteForGoodAndEmptyTrashAskFirst) {
    TrashWindow *trash = open_trash();
    ASSERT_NE(trash, nullptr);
    select_entry("one");
    {
        ModalScript script;
        // Cancel must leave the trash as it was, so the count below is still 3.
        script.then([](QWidget *box) { click_box_button(box, "Cancel"); });
        button(trash, "Delete for good")->click();
    }
    EXPECT_EQ(listModel->rowCount(), 3);
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "&Yes"); });
        button(trash, "Delete for good")->click();
    }
    EXPECT_EQ(rows(), QString("Branch|B|; Earlier text|two|A"));

    // Not in a block of its own, because the text of the box is read from script.seen after the
    // click.
    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "&Yes"); });
    button(trash, "Empty trash")->click();
    ASSERT_EQ(script.seen.size(), 1);
    // Two entries are left to count, as "one" was deleted for good above.
    EXPECT_TRUE(script.seen.first().contains("Entries: 2, together"))
        << qPrintable(script.seen.first());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(button(trash, "Empty trash")->isEnabled());
    // Only the base file's own earlier copies stay.
    for (const QString &name : QDir(trashDir()).entryList(QDir::Files))
        EXPECT_TRUE(name.contains("folvara.xml")) << qPrintable(name);
}

} // namespace
