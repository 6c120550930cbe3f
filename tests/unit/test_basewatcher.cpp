/*
 * Opens the main window over a data directory and changes files behind its back, to check that
 * changes to the base file and to note texts are taken in, merged or kept as a second note. Tests
 * that expect a dialog queue its answer in a ModalScript before the step that brings it up. The
 * QTRY macros process events while they wait, which gives the watcher its turn; a check made
 * without one shows what a save or an edit did by itself.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "basewatcher.h"
#include "editortextarea.h"
#include "findscreen.h"
#include "knowtreefile.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "recordtabledata.h"

namespace {

// Writes a file as sync tools do: to a temporary name beside it, then renamed over it.
void replace_from_outside(const QString &fileName, const QByteArray &content) {
    // The temporary file lies in the same directory, so the rename stays on one file system and
    // swaps the content in one step. ::rename replaces an existing target, which QFile::rename
    // refuses to do.
    const QString temporary = QFileInfo(fileName).absolutePath() + "/.syncthing.tmp";
    write_file(temporary, content);
    ASSERT_TRUE(::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(fileName).constData()) == 0);
}

QByteArray with_branch(QByteArray xml, const QByteArray &name, const QByteArray &id) {
    // Adds the branch as the last one at the top level. The name goes in unescaped, so it must
    // hold no quotes or markup, and a text without the closing tag comes back unchanged.
    xml.replace("</content>", "<node name=\"" + name + "\" id=\"" + id + "\"/></content>");
    return xml;
}

class BaseWatcherTest : public MainWindowTest {
protected:
    QString baseFile() const { return dataDir() + "/folvara.xml"; }
    RecordTableData *table(const QString &branchId) const {
        // The branch has to exist: the model gives null for an id it does not know, and the result
        // is used here unchecked.
        return model()->get_item_by_id(branchId)->recordtable_gettabledata();
    }
    QString statusText() const { return window->statusBar->currentMessage(); }
};

TEST_F(BaseWatcherTest, BaseReplacedElsewhereShowsItsNewBranchAndALaterEditKeepsIt) {
    open_window();
    ASSERT_EQ(currentBranchId(), "1819");
    ASSERT_TRUE(editor()->get_work_directory().endsWith("0000001001"));

    replace_from_outside(baseFile(), with_branch(read_file(baseFile()), "From elsewhere", "5000"));

    QTRY_VERIFY_WITH_TIMEOUT(model()->get_item_by_id("5000") != nullptr, 2000);
    EXPECT_TRUE(statusText().contains("updated from disk")) << statusText().toStdString();
    // Where the user was, the user still is.
    EXPECT_EQ(currentBranchId(), "1819");
    EXPECT_TRUE(editor()->get_work_directory().endsWith("0000001001"));
    EXPECT_EQ(noteList()->currentIndex().row(), 0);

    // This save comes after the reload, so the branch from elsewhere must already be part of the
    // tree that is written, next to the new one.
    model()->add_new_branch(model()->root_item(), "7777", "Made here");
    ASSERT_TRUE(tree()->save_knowtree());
    const QByteArray saved = read_file(baseFile());
    EXPECT_TRUE(saved.contains("id=\"5000\""));
    EXPECT_TRUE(saved.contains("id=\"7777\""));
}

TEST_F(BaseWatcherTest, ASaveBeforeTheChangeWasSeenMergesItInsteadOfWritingOverIt) {
    open_window();
    ModalScript boxes;
    boxes.then([](QWidget *box) {
        EXPECT_TRUE(box->windowTitle().contains("Base merged"));
        qobject_cast<QDialog *>(box)->accept();
    });

    replace_from_outside(baseFile(), with_branch(read_file(baseFile()), "From elsewhere", "5000"));
    // Before the watch had a turn: a change here is saved at once.
    model()->add_new_branch(model()->root_item(), "7777", "Made here");
    // No events have run since the file was replaced, so the model does not know branch 5000 yet.
    // The save itself has to notice the change on disk and merge it; the file holds both branches
    // at once, and the model catches up in the wait further down.
    ASSERT_TRUE(tree()->save_knowtree());

    const QByteArray saved = read_file(baseFile());
    EXPECT_TRUE(saved.contains("id=\"5000\""));
    EXPECT_TRUE(saved.contains("id=\"7777\""));
    QTRY_VERIFY_WITH_TIMEOUT(model()->get_item_by_id("5000") != nullptr, 2000);
    EXPECT_NE(model()->get_item_by_id("7777"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 2000);
}

TEST_F(BaseWatcherTest, OwnSavesAreNoChangeElsewhere) {
    open_window();
    model()->add_new_branch(model()->root_item(), "7777", "Made here");
    ASSERT_TRUE(tree()->save_knowtree());
    window->statusBar->clearMessage();
    // Waits longer than one poll and the settling time together, so that a false alarm about the
    // program's own save would have had time to put a message in the cleared status bar.
    QTest::qWait(BaseWatcher::pollMs + BaseWatcher::settleMs + 200);
    EXPECT_TRUE(statusText().isEmpty()) << statusText().toStdString();
    EXPECT_FALSE(tree()->disk_state().changed_elsewhere(baseFile()));
}

TEST_F(BaseWatcherTest, OpenNoteChangedElsewhereIsLoadedAgainWithTheCursorKept) {
    open_window();
    QTextCursor cursor = textArea()->textCursor();
    cursor.setPosition(5);
    textArea()->setTextCursor(cursor);

    // The new text is longer than five characters, so the old cursor position still exists in it.
    replace_from_outside(noteFile("0000001001"),
                         "<html><body><p>Rewritten on the laptop, long enough.</p></body></html>");

    QTRY_VERIFY_WITH_TIMEOUT(textArea()->toPlainText().contains("Rewritten on the laptop"), 2000);
    EXPECT_EQ(textArea()->textCursor().position(), 5);
    EXPECT_FALSE(editor()->get_textarea_modified());
    // Nothing was typed here, so the text is simply replaced and no second note is made.
    EXPECT_EQ(table("1819")->size(), 3);
}

TEST_F(BaseWatcherTest, OpenNoteChangedHereAndElsewhereKeepsBothTexts) {
    open_window();
    ModalScript boxes;
    boxes.then([](QWidget *box) {
        EXPECT_TRUE(box->windowTitle().contains("Note changed elsewhere"));
        qobject_cast<QDialog *>(box)->accept();
    });
    textArea()->moveCursor(QTextCursor::End);
    textArea()->insertPlainText(" Typed here on the desktop.");
    ASSERT_TRUE(editor()->get_textarea_modified());

    replace_from_outside(noteFile("0000001001"),
                         "<html><body><p>Typed there on the laptop.</p></body></html>");

    // The branch starts with three notes; the fourth is the copy holding the text from elsewhere.
    // It stands in row 1, right below the original, and has a directory of its own, while the
    // original keeps its id and directory and receives the text typed here.
    QTRY_COMPARE_WITH_TIMEOUT(table("1819")->size(), 4, 2000);
    RecordTableData *notes = table("1819");
    EXPECT_EQ(notes->get_field("id", 0), "1001");
    EXPECT_EQ(notes->get_field("name", 1), "Welcome to Folvara (changed elsewhere)");
    EXPECT_TRUE(
        read_file(noteFile(notes->get_field("dir", 1))).contains("Typed there on the laptop"));
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("Typed here on the desktop"));
    // Our text was saved while the conflict was handled, so nothing is left unsaved in the editor.
    EXPECT_FALSE(editor()->get_textarea_modified());
    // The base file names the copy too.
    EXPECT_TRUE(read_file(baseFile()).contains("Welcome to Folvara (changed elsewhere)"));
    // The open note stays the one typed in.
    EXPECT_TRUE(editor()->get_work_directory().endsWith("0000001001"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 2000);
}

TEST_F(BaseWatcherTest, ASaveOverATextChangedElsewhereKeepsTheirsFirst) {
    open_window();
    ModalScript boxes;
    boxes.then([](QWidget *box) { qobject_cast<QDialog *>(box)->accept(); });
    textArea()->insertPlainText("Ours. ");
    // Written elsewhere in the same instant as the save: no watch could have seen it.
    write_file(noteFile("0000001001"), "<html><body><p>Theirs.</p></body></html>");
    // No events run between the outside write and this save, so the save has to compare the file
    // on disk itself. It puts their text into a new note before writing ours over it.
    ASSERT_TRUE(editor()->save_textarea_full());

    EXPECT_EQ(table("1819")->size(), 4);
    EXPECT_TRUE(read_file(noteFile(table("1819")->get_field("dir", 1))).contains("Theirs."));
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("Ours."));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 2000);
}

TEST_F(BaseWatcherTest, OpenNoteWhoseDirectoryVanishedSaysItsTextIsMissing) {
    open_window();
    ASSERT_TRUE(QDir(dataDir() + "/base/0000001001").removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(editor()->get_work_directory().isEmpty(), 2000);
    EXPECT_TRUE(window->findChildren<QLabel *>().size() > 0);
    bool told = false;
    // The message may be in any label of the window, so all of them are searched.
    for (QLabel *label : window->findChildren<QLabel *>())
        told = told || label->text().contains("text file of this note is missing");
    EXPECT_TRUE(told);
}

TEST_F(BaseWatcherTest, ANoteNamedByTheNewBaseShowsOnceItsDirectoryArrives) {
    open_window();
    QByteArray xml = read_file(baseFile());
    // The new record goes in front of the open note and names a directory that does not exist yet,
    // as when the base file is synced before the note's files.
    xml.replace("<record name=\"Welcome to Folvara\"",
                "<record name=\"Arriving\" author=\"\" url=\"\" tags=\"\" ctime=\"20261221100000\" "
                "dir=\"0000009999\" file=\"text.html\" id=\"9999\"/><record name=\"Welcome to "
                "Folvara\"");
    replace_from_outside(baseFile(), xml);
    QTRY_COMPARE_WITH_TIMEOUT(table("1819")->size(), 4, 2000);
    // The note the user had open stays open, now one row lower.
    EXPECT_TRUE(editor()->get_work_directory().endsWith("0000001001"));
    EXPECT_EQ(noteList()->currentIndex().row(), 1);

    noteList()->setCurrentIndex(noteList()->model()->index(0, 0));
    ASSERT_TRUE(editor()->get_work_directory().isEmpty());
    // The base file stays as it is from here on. The arrival of the directory and its text alone
    // must fill the editor, without the note being selected again.
    QDir().mkpath(dataDir() + "/base/0000009999");
    write_file(noteFile("0000009999"), "<html><body><p>Arrived later.</p></body></html>");
    QTRY_VERIFY_WITH_TIMEOUT(textArea()->toPlainText().contains("Arrived later."), 2000);
}

// The search reads what is on disk after a reload: a new note's text, and a text rewritten
// elsewhere to the same length, in place of the words it had when last searched.
TEST_F(BaseWatcherTest, TheSearchFollowsABaseAndATextChangedElsewhere) {
    open_window();
    auto *pane = window->findChild<FindScreen *>("findscreendisp");
    auto *query = pane->findChild<QLineEdit *>("findtext");
    auto *results = pane->findChild<QTableWidget *>("findtableview");
    ASSERT_NE(results, nullptr);
    for (const QString name : {"name", "author", "url", "tags", "text"})
        pane->findChild<QCheckBox *>("findin" + name)->setChecked(name == "text");
    // Runs a search as the user would, with the return key, and reads the result table straight
    // afterwards. The titles are sorted so that the order of the results does not matter.
    const auto search = [&](const QString &word) {
        query->setText(word);
        QTest::keyClick(query, Qt::Key_Return);
        QStringList titles;
        for (int row = 0; row < results->rowCount(); ++row)
            titles << results->item(row, 0)->text();
        titles.sort();
        return titles;
    };

    // Read once into the search's cache.
    write_file(noteFile("0000001002"), "<html><body><p>firstword</p></body></html>");
    ASSERT_EQ(search("firstword"), QStringList{"Formatting in the editor"});

    QByteArray xml = read_file(baseFile());
    xml.replace("</content>", "<node name=\"Laptop\" id=\"5000\"><recordtable><record "
                              "name=\"From the laptop\" author=\"\" url=\"\" tags=\"\" "
                              "ctime=\"20261221100000\" dir=\"0000005001\" file=\"text.html\" "
                              "id=\"5001\"/></recordtable></node></content>");
    QDir().mkpath(dataDir() + "/base/0000005001");
    write_file(noteFile("0000005001"), "<html><body><p>laterword</p></body></html>");
    // Both words have nine letters, so the file keeps its size and a check of the size alone would
    // miss the change.
    replace_from_outside(noteFile("0000001002"), "<html><body><p>laterword</p></body></html>");
    replace_from_outside(baseFile(), xml);
    QTRY_VERIFY_WITH_TIMEOUT(model()->get_item_by_id("5000") != nullptr, 2000);

    // The old word must find nothing, which shows that the cached text was replaced and not merely
    // added to.
    EXPECT_TRUE(search("firstword").isEmpty());
    EXPECT_EQ(search("laterword"), QStringList({"Formatting in the editor", "From the laptop"}));
}

} // namespace
