/*
 * Runs the import command against a real main window with a small Markdown folder as source. A
 * ModalScript answers the boxes that come up during import_source(), so the answers are always
 * prepared before the call. The tests then compare the tree model, the base file and the note
 * files with their state before: a successful import adds one branch, while a canceled or unsaved
 * one must leave all of them as they were.
 */
#include <QProgressDialog>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "importcommand.h"
#include "importtestsupport.h"
#include "knowtreefile.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "metaeditor.h"
#include "modalscript.h"
#include "newnames.h"

namespace {

class ImportCommandTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base class goes first, because tempDir is used right after it.
        MainWindowTest::SetUp();
        source = tempDir->path() + "/vault";
        open_window();
        command = window->findChild<ImportCommand *>();
        ASSERT_NE(command, nullptr);
        // A slow machine must not bring up the progress dialog where a test answers only the
        // report; the test of the dialog sets its own delay.
        command->set_progress_delay(600000);
    }

    void write_notes(int count) {
        for (int i = 0; i < count; ++i)
            write_text(source + QString("/note%1.md").arg(i), QString("words %1").arg(i));
    }

    // A save of the base leaves a copy of the former file in the trash, so the growth of this
    // number tells how often the base was saved.
    int base_copies_in_trash() const { return trashFiles().filter("folvara.xml").size(); }

    QString source;
    ImportCommand *command = nullptr;
};

TEST_F(ImportCommandTest, TheSourceBecomesTheLastSubBranchOfTheCurrentBranchSavedOnce) {
    write_notes(2);
    write_text(source + "/sub/inner.md", "inner");
    ASSERT_EQ(currentBranchId(), "1819");
    const int copies = base_copies_in_trash();
    const int childrenBefore = model()->get_item_by_id("1819")->childCount();

    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "OK"); });
    ASSERT_TRUE(command->import_source(ImportCommand::Source::Markdown, {source}));
    EXPECT_EQ(script.seen.size(), 1);
    // Two files from write_notes() and inner.md make three notes; "vault" and its "sub" make two
    // branches.
    EXPECT_TRUE(script.seen.value(0).contains("notes: 3, branches: 2, pictures: 0."))
        << qPrintable(script.seen.join('\n'));

    const TreeItem *parent = model()->get_item_by_id("1819");
    ASSERT_EQ(parent->childCount(), childrenBefore + 1);
    // New branches go to the end, so the last child is the imported one.
    const TreeItem *imported = parent->child(parent->childCount() - 1);
    EXPECT_EQ(imported->data("name").toString(), "vault");
    EXPECT_EQ(currentBranchId(), imported->get_id());
    // One more copy means a single save for the whole import, not one for each note or branch.
    EXPECT_EQ(base_copies_in_trash(), copies + 1);
    // The base file on disk names the notes.
    const QByteArray base = read_file(knowtree_file_name(dataDir()));
    EXPECT_TRUE(base.contains("name=\"vault\""));
    EXPECT_TRUE(base.contains(note_field(imported, 0, "dir").toUtf8()));
    // Child 0 is "sub", so this follows the nested note inner.md to its file.
    EXPECT_TRUE(QFileInfo(noteFile(note_field(imported->child(0), 0, "dir"))).isFile());

    // Named as every new note is, so that another machine's imports never meet them, and
    // written in the editor's font like a note typed here.
    const QString textFamily =
        find_object<MetaEditor>("editorview")->findChild<QTextEdit *>("textarea")->font().family();
    EXPECT_TRUE(NewNames::is_new_form(imported->get_id()));
    EXPECT_TRUE(NewNames::is_new_form(note_field(imported, 0, "id")));
    EXPECT_TRUE(NewNames::is_new_form(note_field(imported, 0, "dir")));
    const QString html = QString::fromUtf8(read_file(noteFile(note_field(imported, 0, "dir"))));
    EXPECT_TRUE(html.contains("<body style=\" font-family:'" + textFamily + "';"))
        << qPrintable(html.left(600));
}

TEST_F(ImportCommandTest, WithoutACurrentBranchTheSourceGoesToTheTopLevel) {
    write_notes(1);
    // An invalid index leaves the tree without a current branch.
    tree()->set_cursor_to_index(QModelIndex());
    const int topBefore = model()->rowCount();
    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "OK"); });
    ASSERT_TRUE(command->import_source(ImportCommand::Source::Markdown, {source}));
    ASSERT_EQ(model()->rowCount(), topBefore + 1);
    // Rows count from 0, so the old row count is the index of the branch just added: with 3 rows
    // before, it is row 3.
    EXPECT_EQ(model()->getItem(model()->index(topBefore, 0))->data("name").toString(), "vault");
}

TEST_F(ImportCommandTest, CancelInTheProgressDialogLeavesTheBaseAsItWas) {
    write_notes(50);
    // Without a delay the progress dialog comes up at once, and 50 notes leave work to be
    // canceled.
    command->set_progress_delay(0);
    const QByteArray base = read_file(knowtree_file_name(dataDir()));
    const QStringList entries = base_entries();

    ModalScript script;
    // The answers are used in order: the first cancels the progress dialog, the second closes the
    // report. That is why the report's text is at index 1 below.
    script
        .then([](QWidget *dialog) {
            auto *progress = qobject_cast<QProgressDialog *>(dialog);
            ASSERT_NE(progress, nullptr) << qPrintable(dialog->windowTitle());
            progress->cancel();
        })
        .then([](QWidget *box) { click_box_button(box, "OK"); });
    EXPECT_FALSE(command->import_source(ImportCommand::Source::Markdown, {source}));
    EXPECT_EQ(script.seen.value(1), "Import canceled: The import was canceled. Nothing of it "
                                    "was kept; the base is as it was.");
    // The base file is compared byte for byte, and the entries show whether note directories were
    // left behind.
    EXPECT_EQ(read_file(knowtree_file_name(dataDir())), base);
    EXPECT_EQ(base_entries(), entries);
    EXPECT_EQ(model()->get_item_by_id("1819")->childCount(), 0);
}

TEST_F(ImportCommandTest, ABaseFileThatCannotBeSavedTakesTheImportBack) {
    write_notes(2);
    const QStringList entries = base_entries();
    const int topBefore = model()->rowCount();
    const int childrenBefore = model()->get_item_by_id("1819")->childCount();
    ASSERT_TRUE(make_undeletable(dataDir()));
    // Runs on every way out of the test, so the directory can be cleaned up even after a failure.
    const auto restore = qScopeGuard([this] { make_deletable(dataDir()); });

    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "OK"); });
    EXPECT_FALSE(command->import_source(ImportCommand::Source::Markdown, {source}));
    // value() gives an empty string if no box came up, so the check fails instead of reading past
    // the list.
    EXPECT_TRUE(script.seen.value(0).startsWith("Base not saved"))
        << qPrintable(script.seen.join('\n'));
    // The notes had been read in before the save failed, so the tree and the directory must both
    // be taken back.
    EXPECT_EQ(model()->rowCount(), topBefore);
    EXPECT_EQ(model()->get_item_by_id("1819")->childCount(), childrenBefore);
    EXPECT_EQ(base_entries(), entries);
}

TEST_F(ImportCommandTest, TheFileMenuOffersTheFourSources) {
    QAction *importEntry = menuAction("&File", "&Import");
    ASSERT_NE(importEntry, nullptr);
    ASSERT_NE(importEntry->menu(), nullptr);
    QStringList texts;
    for (QAction *action : importEntry->menu()->actions())
        texts << action->text();
    // Comparing whole lists fixes the order of the entries as well as their texts, shortcut marks
    // included.
    EXPECT_EQ(texts, QStringList({"&CherryTree document...", "&Zim notebook...",
                                  "&Markdown folder...", "&HTML files..."}));
}

} // namespace
