// The note list pane: its commands on notes, their enable rules and where the cursor goes.

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "addnewrecord.h"
#include "clipboardrecords.h"
#include "editor.h"
#include "infofieldenter.h"
#include "modalscript.h"
#include "notestestsupport.h"

namespace {

// Gives one spec per name, in the same order, with a text made from the name and no pictures: "n0"
// gets the text "body of n0". An empty list of names gives a branch without notes.
QList<NoteSpec> notes(const QStringList &names) {
    QList<NoteSpec> list;
    for (const QString &name : names)
        list << NoteSpec{name, "body of " + name, {}};
    return list;
}

// Each name carries its original row number, so after a deletion an expected survivor can be read
// directly: "n3" is the note that started at row 3.
const QStringList five = {"n0", "n1", "n2", "n3", "n4"};

// The texts are the keys passed to action(), so mnemonic ampersands, dots and brackets have to
// match the real action texts exactly.
const QStringList commands = {"Add note",       "Add note before",
                              "Add note after", "Edit properties (name, author, tags...)",
                              "Delete note(s)", "&Cut note(s)",
                              "&Copy note(s)",  "&Paste note(s)",
                              "&Move Up",       "&Move Down",
                              "Find in base"};

class RecordTableScreenTest : public NotesWindowTest {};

TEST_F(RecordTableScreenTest, BeforeAnyBranchOnlyFindInBaseIsEnabled) {
    // The base holds five notes but show_branch() is not called. The zero row count at the end
    // therefore comes from having no branch shown, not from having no notes.
    open_window({{"A", notes(five)}});

    // Not even notes on the clipboard make a command available without a branch to act on.
    auto *records = new ClipboardRecords();
    // The clipboard takes ownership of the mime data in setMimeData(), which is why the object is
    // made with new and not deleted here.
    records->add_record({{"name", "x"}, {"text", "<p>x</p>"}}, {});
    QApplication::clipboard()->setMimeData(records);

    // One comparison checks both directions: the expected value is true for "Find in base" and
    // false for the other ten commands.
    for (const QString &text : commands)
        EXPECT_EQ(action(text)->isEnabled(), text == "Find in base") << qPrintable(text);
    // With no branch chosen the list model has to be empty, not filled from some default branch.
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(RecordTableScreenTest, ABranchOpensItsFirstNoteWithItsHeader) {
    // The first name contains markup on purpose, to tell places that show it as rich text from
    // places that show it as plain text.
    open_window({{"A", {NoteSpec{"first <b>", "hello", {}}, NoteSpec{"second", "", {}}}}});

    show_branch(0);

    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(open_note(), note_dir(0, 0));
    EXPECT_EQ(editor->get_file_name(), "text.html");
    EXPECT_TRUE(editor->get_textarea_document()->toPlainText().contains("hello"));
    // The header is rich text, so the name has to be escaped inside its bold tags. The list model
    // returns the same name unescaped, as the last check of this test shows.
    EXPECT_EQ(header("name"), "<b>first &lt;b&gt;</b>");
    // The spec names no author, and header() is expected to report "<hidden>" for such a field
    // instead of an empty text.
    EXPECT_EQ(header("author"), "<hidden>");
    EXPECT_TRUE(editor_editable());
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "first <b>");
}

TEST_F(RecordTableScreenTest, AnEmptyBranchClearsTheEditorAndMakesItReadOnly) {
    open_window({{"A", notes({"a"})}, {"B", {}}});
    show_branch(0);
    // Establishes that the editor was editable first. Without this, the read-only check below
    // could pass even if switching branches changed nothing.
    ASSERT_TRUE(editor_editable());

    show_branch(1);

    EXPECT_EQ(open_note(), "");
    EXPECT_EQ(editor->get_file_name(), "");
    EXPECT_EQ(header("name"), "<b></b>");
    EXPECT_FALSE(editor_editable());
    // An empty branch can still receive a note, so adding stays enabled, while deleting needs a
    // selected row and is off.
    EXPECT_TRUE(action("Add note")->isEnabled());
    EXPECT_FALSE(action("Delete note(s)")->isEnabled());
}

TEST_F(RecordTableScreenTest, EnableRulesFollowTheSelection) {
    open_window({{"A", notes({"a", "b", "c"})}});
    show_branch(0);

    // The flags group commands that share a rule: single needs exactly one selected row, any needs
    // at least one, and up and down need one row with a neighbour on that side. With three notes,
    // row 0 gives up false and down true, while rows 0 and 2 together leave just the any group
    // enabled.
    struct Case {
        QList<int> rows;
        bool single, any, up, down;
    };
    const QList<Case> cases = {
        {{}, false, false, false, false},    {{0}, true, true, false, true},
        {{1}, true, true, true, true},       {{2}, true, true, true, false},
        {{0, 2}, false, true, false, false},
    };
    for (const Case &c : cases) {
        select_rows(c.rows);
        SCOPED_TRACE(testing::Message() << "rows " << c.rows.size());
        EXPECT_TRUE(action("Add note")->isEnabled());
        EXPECT_EQ(action("Add note before")->isEnabled(), c.single);
        EXPECT_EQ(action("Add note after")->isEnabled(), c.single);
        EXPECT_EQ(action("Edit properties (name, author, tags...)")->isEnabled(), c.single);
        EXPECT_EQ(action("Delete note(s)")->isEnabled(), c.any);
        EXPECT_EQ(action("&Cut note(s)")->isEnabled(), c.any);
        EXPECT_EQ(action("&Copy note(s)")->isEnabled(), c.any);
        EXPECT_EQ(action("&Move Up")->isEnabled(), c.up);
        EXPECT_EQ(action("&Move Down")->isEnabled(), c.down);
        EXPECT_TRUE(action("Find in base")->isEnabled());
        // The editor follows the selection as well: clearing it makes the editor read-only
        // although the branch still has notes, while selecting two rows keeps it editable.
        EXPECT_EQ(editor_editable(), !c.rows.isEmpty());
    }
}

TEST_F(RecordTableScreenTest, PasteIsOfferedForNoOrOneSelectedNoteOrAnEmptyBranch) {
    open_window({{"A", notes({"a", "b"})}, {"B", {}}});
    show_branch(0);

    // Without the program's notes on the clipboard there is nothing to paste.
    QApplication::clipboard()->setText("plain text");
    // One selected row would allow a paste, so the refusal that follows can be due to the
    // clipboard alone.
    select_rows({0});
    EXPECT_FALSE(action("&Paste note(s)")->isEnabled());

    select_rows({0});
    // Copying replaces the plain text with notes while the same row stays selected, so the
    // clipboard is what turns the command on.
    action("&Copy note(s)")->trigger();
    EXPECT_TRUE(action("&Paste note(s)")->isEnabled());

    select_rows({});
    EXPECT_TRUE(action("&Paste note(s)")->isEnabled());

    // The clipboard still holds the copied note here; it is the second selected row that withdraws
    // the command.
    select_rows({0, 1});
    EXPECT_FALSE(action("&Paste note(s)")->isEnabled());

    // The copied note comes from the other branch, so this also shows that the offer survives a
    // change of branch.
    show_branch(1);
    EXPECT_TRUE(action("&Paste note(s)")->isEnabled());

    // Something else copied later takes the offer away at once.
    QApplication::clipboard()->setText("other");
    // Neither the selection nor the branch changes between the new clipboard text and this check,
    // so the action has to react to the clipboard itself.
    EXPECT_FALSE(action("&Paste note(s)")->isEnabled());
}

// One deletion in a branch made from five: the rows to delete, the row the cursor is on, the names
// left in order and the name the cursor must end on. The current row need not be among the deleted
// ones, but it has to be a valid row from 0 to 4.
struct DeleteCase {
    // Serves as the GoogleTest name suffix too, so it must be unique within the suite and made of
    // letters and digits.
    const char *label;
    QList<int> rows;
    int current;
    QStringList remaining;
    QString newCurrent;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of DeleteCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const DeleteCase &c, std::ostream *os) {
    *os << c.label;
}

// NotesWindowTest is a fixture already, so the parameter is mixed in through WithParamInterface.
// TestWithParam would add a second testing::Test base.
class DeleteCursorTest : public NotesWindowTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteCursorTest, CursorGoesToTheRightSurvivor) {
    const DeleteCase &c = GetParam();
    open_window({{"A", notes(five)}});
    show_branch(0);
    // The cursor is placed first, then the rows are selected with that same row passed as current.
    // This allows a cursor on a row that is not to be deleted, as with rows {1} and current 4.
    select_rows({c.current});
    select_rows(c.rows, c.current);

    // The directories have to be collected before the deletion, because row numbers refer to other
    // notes afterwards: once rows 1 and 2 are gone, row 1 is "n3".
    QStringList deletedDirs;
    for (int row : c.rows)
        deletedDirs << table(0)->get_field("dir", row);
    // The question names the note, or says how many.
    const QString question = c.rows.size() == 1
                                 ? "Delete the note \"" + names(0).at(c.rows.first()) + "\"?"
                                 : QString("Delete %1 notes?").arg(c.rows.size());

    // The answer has to be scripted before the action is triggered, since the question is modal
    // and trigger() does not return until it is closed.
    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "Delete"); });
    action("Delete note(s)")->trigger();

    EXPECT_EQ(names(0), c.remaining);
    // Checked next to names(0) so that a deletion made in memory but not saved is noticed.
    EXPECT_EQ(saved_names(0), c.remaining);
    // This check is fatal because the lines below use the current row as an index, and -1 would
    // not be a valid one.
    ASSERT_GE(current_row(), 0);
    EXPECT_EQ(table(0)->get_field("name", current_row()), c.newCurrent);
    // However many rows were selected before, exactly one stays selected, and the editor shows the
    // note at the cursor.
    EXPECT_EQ(selection()->selectedIndexes().size(), 1);
    EXPECT_EQ(open_note(), note_dir(0, current_row()));
    for (const QString &dir : deletedDirs)
        EXPECT_FALSE(QDir(dataDir() + "/base/" + dir).exists()) << qPrintable(dir);
    // The texts of deleted notes move to the trash, one file per note. The equality also needs a
    // trash without such files when the test starts.
    EXPECT_EQ(trashFiles().filter("_text.html").size(), c.rows.size());
    // Comparing the whole list shows that exactly one dialog appeared, with its title and its
    // text.
    EXPECT_EQ(script.seen, QStringList{"Delete: " + question});
}

// In these cases the cursor goes to the first survivor below the current row, or to the last
// survivor if none is below. Rows {0, 3} with current 2 lead to "n4", not to "n2", although "n2"
// itself survives. Rows {1, 2, 3, 4} with current 3 leave nothing below, so the cursor goes up to
// "n0".
INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteCursorTest,
    testing::Values(
        DeleteCase{"RowsOneAndTwoWithRowOneCurrent", {1, 2}, 1, {"n0", "n3", "n4"}, "n3"},
        DeleteCase{"TheCurrentLastRow", {4}, 4, {"n0", "n1", "n2", "n3"}, "n3"},
        DeleteCase{"OthersWithANoteBelowTheCursor", {0, 3}, 2, {"n1", "n2", "n4"}, "n4"},
        DeleteCase{"OthersWithNoNoteBelowTheCursor", {1}, 4, {"n0", "n2", "n3", "n4"}, "n4"},
        DeleteCase{"AllButTheFirst", {1, 2, 3, 4}, 3, {"n0"}, "n0"}),
    [](const testing::TestParamInfo<DeleteCase> &info) { return info.param.label; });

TEST_F(RecordTableScreenTest, DeletingAllNotesClearsTheEditor) {
    open_window({{"A", notes({"a", "b"})}});
    show_branch(0);
    select_rows({0, 1});

    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "Delete"); });
    action("Delete note(s)")->trigger();

    EXPECT_EQ(table(0)->size(), 0);
    EXPECT_TRUE(saved_names(0).isEmpty());
    // No neighbour is left to open, so the editor has to be emptied outright: note directory, file
    // name, text and header. Otherwise it would go on showing a note whose directory no longer
    // exists.
    EXPECT_EQ(open_note(), "");
    EXPECT_EQ(editor->get_file_name(), "");
    EXPECT_EQ(editor->get_textarea_document()->toPlainText(), "");
    EXPECT_EQ(header("name"), "<b></b>");
    EXPECT_FALSE(editor_editable());
    EXPECT_TRUE(note_dirs_on_disk().isEmpty());
    EXPECT_TRUE(action("Add note")->isEnabled());
    EXPECT_FALSE(action("Delete note(s)")->isEnabled());
}

TEST_F(RecordTableScreenTest, DeletingTheOpenNoteKeepsItsLatestTextInTheTrash) {
    open_window({{"A", notes({"a", "b"})}});
    show_branch(0);
    // A fresh cursor on the document starts at position 0, so the words go in front of the note's
    // text. Nothing saves them before the deletion, so at that moment they exist in the editor
    // alone.
    QTextCursor cursor(editor->get_textarea_document());
    cursor.insertText("unsaved words ");

    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "Delete"); });
    // No row is selected by hand: show_branch() has left the first note current, and that is the
    // open note being deleted.
    action("Delete note(s)")->trigger();

    EXPECT_EQ(names(0), QStringList{"b"});
    EXPECT_EQ(open_note(), note_dir(0, 0));
    bool found = false;
    // The name of the trash file is not known in advance here, so the files are searched by
    // content. On failure the message lists what the trash held.
    for (const QString &file : trashFiles())
        found = found || read_file(trashDir() + "/" + file).contains("unsaved words");
    EXPECT_TRUE(found) << qPrintable(trashFiles().join(", "));
}

TEST_F(RecordTableScreenTest, ACancelledOrClosedDeleteQuestionDeletesNothing) {
    open_window({{"A", notes({"a", "b"})}});
    show_branch(0);

    ModalScript script;
    // The steps answer the dialogs in order: the first trigger meets the Cancel button, the second
    // has its window closed without a button.
    script.then([](QWidget *box) { click_box_button(box, "Cancel"); }).then(close_window);
    action("Delete note(s)")->trigger();
    action("Delete note(s)")->trigger();

    EXPECT_EQ(names(0), QStringList({"a", "b"}));
    EXPECT_EQ(saved_names(0), QStringList({"a", "b"}));
    EXPECT_EQ(note_dirs_on_disk().size(), 2);
    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_EQ(current_row(), 0);
    // Both questions must really have been asked; without this check, a command that did nothing
    // would pass the test.
    EXPECT_EQ(script.seen.size(), 2);
}

TEST_F(RecordTableScreenTest, PastingTwoNotesIntoAnotherBranchMakesNewNotesWithPictures) {
    // Two colours make mixed-up pictures visible: p1.png and p3.png are red, p2.png is blue.
    const QByteArray red = png_bytes(Qt::red), blue = png_bytes(Qt::blue);
    open_window({{"A",
                  {NoteSpec{"first", "one", {{"p1.png", red}}}, NoteSpec{"middle", "mid", {}},
                   NoteSpec{"last", "three", {{"p2.png", blue}, {"p3.png", red}}}}},
                 {"B", notes({"resident"})}});
    show_branch(0);
    // Selected bottom first: the copy keeps the order of the rows.
    select_rows({2, 0});
    action("&Copy note(s)")->trigger();

    show_branch(1);
    action("&Paste note(s)")->trigger();

    // Fatal because rows 1 and 2 are indexed below. The pasted notes come after the resident one,
    // and "middle", which lies between the selected rows, is not among them.
    ASSERT_EQ(names(1), QStringList({"resident", "first", "last"}));
    EXPECT_EQ(saved_names(1), names(1));
    QStringList dirs, ids;
    for (int row = 0; row < 3; ++row) {
        dirs << table(1)->get_field("dir", row);
        ids << table(1)->get_field("id", row);
    }
    for (int row = 0; row < 3; ++row) {
        dirs << table(0)->get_field("dir", row);
        ids << table(0)->get_field("id", row);
    }
    // Each branch has three notes now, so six different directories and six different ids are
    // expected. A paste that reused a source's directory or id would give fewer.
    EXPECT_EQ(QSet<QString>(dirs.begin(), dirs.end()).size(), 6);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 6);

    EXPECT_TRUE(table(1)->get_text(1).contains("one"));
    EXPECT_EQ(read_file(note_dir(1, 1) + "/p1.png"), red);
    EXPECT_TRUE(table(1)->get_text(2).contains("three"));
    EXPECT_EQ(read_file(note_dir(1, 2) + "/p2.png"), blue);
    EXPECT_EQ(read_file(note_dir(1, 2) + "/p3.png"), red);
    // Three files are text.html, p2.png and p3.png, so no picture of the other pasted note ended
    // up here.
    EXPECT_EQ(QDir(note_dir(1, 2)).entryList(QDir::Files).size(), 3);

    // The last pasted note is the open one; the originals are untouched.
    EXPECT_EQ(current_row(), 2);
    EXPECT_EQ(open_note(), note_dir(1, 2));
    EXPECT_EQ(names(0), QStringList({"first", "middle", "last"}));

    // The notes stay on the clipboard for another paste.
    action("&Paste note(s)")->trigger();
    // Repeated names are accepted: the second paste adds two more notes after the first pair
    // instead of replacing them.
    EXPECT_EQ(names(1), QStringList({"resident", "first", "last", "first", "last"}));
}

TEST_F(RecordTableScreenTest, CutThenPasteRecreatesTextAndPictures) {
    const QByteArray green = png_bytes(Qt::green);
    open_window(
        {{"A", {NoteSpec{"keep", "k", {}}, NoteSpec{"moving", "words", {{"g.png", green}}}}},
         {"B", {}}});
    show_branch(0);
    select_rows({1});
    // Has to be read before the cut, because row 1 no longer exists in the branch afterwards.
    const QString oldDir = note_dir(0, 1);

    action("&Cut note(s)")->trigger();

    EXPECT_EQ(names(0), QStringList{"keep"});
    EXPECT_EQ(saved_names(0), QStringList{"keep"});
    EXPECT_FALSE(QDir(oldDir).exists());
    // Files in the trash keep their original name at the end, after an underscore, so the picture
    // and the text can be counted separately.
    EXPECT_EQ(trashFiles().filter("_g.png").size(), 1);
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 1);

    show_branch(1);
    action("&Paste note(s)")->trigger();

    ASSERT_EQ(names(1), QStringList{"moving"});
    // A pasted note gets a new directory, even though the cut has already removed the old one.
    EXPECT_NE(note_dir(1, 0), oldDir);
    EXPECT_TRUE(table(1)->get_text(0).contains("words"));
    // The old directory is gone by now, so the picture cannot be read from there at paste time and
    // has to arrive by another way with its bytes unchanged.
    EXPECT_EQ(read_file(note_dir(1, 0) + "/g.png"), green);
    EXPECT_TRUE(editor->get_textarea_document()->toPlainText().contains("words"));
}

TEST_F(RecordTableScreenTest, CopyCarriesUnsavedEditsOfTheOpenNote) {
    open_window({{"A", notes({"a"})}});
    show_branch(0);
    QTextCursor cursor(editor->get_textarea_document());
    cursor.insertText("fresh edit ");

    // The edit above has not been saved by the test. Copying must therefore take in the editor's
    // current text and not just what was last written to disk.
    action("&Copy note(s)")->trigger();
    action("&Paste note(s)")->trigger();

    ASSERT_EQ(table(0)->size(), 2);
    // Row 0 is the original and row 1 the pasted note, so this looks at what travelled through the
    // clipboard.
    EXPECT_TRUE(table(0)->get_text(1).contains("fresh edit"));
}

TEST_F(RecordTableScreenTest, MovingANoteKeepsItSelectedAndOpen) {
    open_window({{"A", notes({"a", "b", "c"})}});
    show_branch(0);
    // The directory identifies the note while its row changes, so it can show at the end that the
    // same note is still open.
    const QString dirOfA = note_dir(0, 0);

    action("&Move Down")->trigger();
    EXPECT_EQ(names(0), QStringList({"b", "a", "c"}));
    EXPECT_EQ(saved_names(0), QStringList({"b", "a", "c"}));
    // Cursor, reported position and selection all have to follow the note to its new row. If one
    // stayed behind, the next move would act on "b" instead of "a".
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(pane->get_first_selection_pos(), 1);
    EXPECT_EQ(selection()->selectedIndexes().size(), 1);
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "a");

    action("&Move Down")->trigger();
    EXPECT_EQ(names(0), QStringList({"b", "c", "a"}));
    // Two moves have brought "a" from row 0 to row 2, the last one, so moving down must switch off
    // and moving up stay on.
    EXPECT_TRUE(pane->is_selected_set_to_bottom());
    EXPECT_FALSE(action("&Move Down")->isEnabled());
    EXPECT_TRUE(action("&Move Up")->isEnabled());

    action("&Move Up")->trigger();
    // The two moves up run through the same orders backwards: b c a, then b a c, then a b c.
    action("&Move Up")->trigger();
    EXPECT_EQ(names(0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(current_row(), 0);
    EXPECT_TRUE(pane->is_selected_set_to_top());
    EXPECT_FALSE(action("&Move Up")->isEnabled());
    EXPECT_EQ(open_note(), dirOfA);
}

// Fills the new-note dialog with a title and a text and accepts it.
ModalScript::Step enter_new_note(const QString &title, const QString &text) {
    // Title and text are captured by value, because the step runs later, when the dialog opens,
    // and by then the arguments may be gone.
    return [title, text](QWidget *dialog) {
        dialog->findChild<InfoFieldEnter *>()->set_field("name", title);
        // The text is placed in the HTML unescaped, so callers should pass words without markup.
        dialog->findChild<Editor *>()->set_textarea("<p>" + text + "</p>");
        click_dialog_button(dialog, QDialogButtonBox::Ok);
    };
}

TEST_F(RecordTableScreenTest, AddingBeforeTheFirstAndAfterTheOnlyNote) {
    open_window({{"A", notes({"only"})}});
    show_branch(0);

    ModalScript script;
    // Two steps are queued at once, and the two add commands below use them in this order.
    script.then(enter_new_note("before", "b text")).then(enter_new_note("after", "a text"));

    action("Add note before")->trigger();
    EXPECT_EQ(names(0), QStringList({"before", "only"}));
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(open_note(), note_dir(0, 0));
    EXPECT_TRUE(editor->get_textarea_document()->toPlainText().contains("b text"));
    EXPECT_EQ(header("name"), "<b>before</b>");

    // The first addition moved "only" to row 1 and left the cursor on the new note at row 0.
    // Without this selection, "after" would be added between the two.
    select_rows({1});
    action("Add note after")->trigger();
    EXPECT_EQ(names(0), QStringList({"before", "only", "after"}));
    EXPECT_EQ(saved_names(0), names(0));
    EXPECT_EQ(current_row(), 2);
    EXPECT_TRUE(table(0)->get_text(2).contains("a text"));
    EXPECT_EQ(script.seen, QStringList({"Enter a new note", "Enter a new note"}));
}

TEST_F(RecordTableScreenTest, ANewNoteTakesThePicturesOfItsText) {
    open_window({{"A", {}}});
    show_branch(0);

    // Filled by reference from inside the step, so it is declared before the script and outlives
    // it.
    QString scratch;
    ModalScript script;
    script.then([&scratch](QWidget *dialog) {
        dialog->findChild<InfoFieldEnter *>()->set_field("name", "pictured");
        // The picture goes straight into the document of the dialog's editor, so accepting the
        // dialog has to carry it into the new note's directory.
        insert_picture(dialog->findChild<Editor *>()->get_textarea_document(), "shot.png",
                       Qt::yellow);
        click_dialog_button(dialog, QDialogButtonBox::Ok);
        // The path is read while the dialog still exists, inside the step. The cast is unchecked
        // and relies on "Add note" opening an AddNewRecord as its dialog.
        scratch = static_cast<AddNewRecord *>(dialog)->get_images_directory();
    });
    action("Add note")->trigger();

    ASSERT_EQ(names(0), QStringList{"pictured"});
    EXPECT_TRUE(QFile::exists(note_dir(0, 0) + "/shot.png"));
    // Shows that a scratch directory was really in use; the next check then shows that it was
    // removed once the note was accepted.
    EXPECT_FALSE(scratch.isEmpty());
    EXPECT_FALSE(QDir(scratch).exists());
}

TEST_F(RecordTableScreenTest, ACancelledNewNoteAddsNothing) {
    open_window({{"A", notes({"a"})}});
    show_branch(0);

    ModalScript script;
    script.then([](QWidget *dialog) { click_dialog_button(dialog, QDialogButtonBox::Cancel); });
    action("Add note")->trigger();

    EXPECT_EQ(names(0), QStringList{"a"});
    EXPECT_EQ(note_dirs_on_disk().size(), 1);
    // Cancelling must clean up its scratch directory too. The pattern is matched against the whole
    // temporary directory, so a matching directory left there by anything else would fail this as
    // well.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"folvara[0-9]*"}, QDir::Dirs).isEmpty());
}

TEST_F(RecordTableScreenTest, EditingPropertiesUpdatesListAndHeaderAndKeepsTheText) {
    open_window({{"A", notes({"a", "b"})}});
    show_branch(0);
    QTextCursor cursor(editor->get_textarea_document());
    // Leaves the open note with an unsaved edit, which the property change must neither lose nor
    // overwrite.
    cursor.insertText("kept ");

    ModalScript script;
    script.then([](QWidget *dialog) {
        auto *fields = dialog->findChild<InfoFieldEnter *>();
        // The dialog has to start from the note's present values. A failure here does not end the
        // step, so OK is still clicked and the dialog closes.
        EXPECT_EQ(fields->get_field("name"), "a");
        fields->set_field("name", "renamed");
        fields->set_field("author", "Ann");
        fields->set_field("url", "https://example.org");
        fields->set_field("tags", "t1");
        click_dialog_button(dialog, QDialogButtonBox::Ok);
    });
    action("Edit properties (name, author, tags...)")->trigger();

    EXPECT_EQ(table(0)->get_field("name", 0), "renamed");
    EXPECT_EQ(saved_names(0), QStringList({"renamed", "b"}));
    EXPECT_EQ(table(0)->get_field("author", 0), "Ann");
    EXPECT_EQ(table(0)->get_field("tags", 0), "t1");
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "renamed");
    EXPECT_EQ(header("name"), "<b>renamed</b>");
    // Each header field has its own form: the name is bold, the author italic and the tags plain.
    EXPECT_EQ(header("author"), "<i>Ann</i>");
    EXPECT_EQ(header("tags"), "t1");
    // Still the same note: the text was saved, not reloaded, and the note stays selected.
    EXPECT_EQ(current_row(), 0);
    EXPECT_TRUE(editor->get_textarea_document()->toPlainText().contains("kept"));
    // The editor no longer counts as modified, and the table returns the inserted word, so the
    // pending edit was written along with the properties.
    EXPECT_FALSE(editor->get_textarea_modified());
    EXPECT_TRUE(table(0)->get_text(0).contains("kept"));
}

TEST_F(RecordTableScreenTest, ContextMenuHoldsTheNoteCommands) {
    open_window({{"A", notes({"a"})}});
    QMenu *menu = pane->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    // Separators are turned into "-" so that the comparison covers the grouping of the entries as
    // well as their order.
    for (QAction *a : menu->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    // The menu differs from the commands list above: it leaves out "Find in base" and adds "Move
    // to branch..." and "Earlier versions...".
    EXPECT_EQ(entries,
              QStringList({"Add note", "Add note before", "Add note after", "-",
                           "Edit properties (name, author, tags...)", "Delete note(s)", "-",
                           "&Cut note(s)", "&Copy note(s)", "&Paste note(s)", "-", "&Move Up",
                           "&Move Down", "Move to branch...", "Earlier versions..."}));
    // With this policy the view emits a signal when a context menu is asked for, and whoever is
    // connected has to show the menu.
    EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(RecordTableScreenTest, ClickAndCtrlClickSelectNotes) {
    open_window({{"A", notes({"a", "b", "c"})}});
    show_branch(0);

    // The click goes to the viewport because visualRect() gives its rectangle in viewport
    // coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(model->index(2, 0)).center());
    EXPECT_EQ(open_note(), note_dir(0, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(model->index(0, 0)).center());
    // The second click adds row 0 to row 2 instead of replacing it, which disables moving but
    // leaves deleting available.
    EXPECT_EQ(selection()->selectedIndexes().size(), 2);
    EXPECT_FALSE(action("&Move Up")->isEnabled());
    EXPECT_TRUE(action("Delete note(s)")->isEnabled());
}

TEST_F(RecordTableScreenTest, SelectionByPositionForTheMainWindow) {
    open_window({{"A", notes({"a", "b", "c"})}});
    show_branch(0);
    // Selected bottom first, and 2 is the answer: the first position is the one selected first,
    // not the topmost row.
    select_rows({2, 0});
    EXPECT_EQ(pane->get_first_selection_pos(), 2);

    pane->set_selection_to_pos(1);
    // Setting a position replaces the earlier selection of two rows with a single one and opens
    // that note.
    EXPECT_EQ(pane->get_first_selection_pos(), 1);
    EXPECT_EQ(selection()->selectedIndexes().size(), 1);
    EXPECT_EQ(open_note(), note_dir(0, 1));

    select_rows({});
    // With nothing selected the position is -1, so callers have to test for it before using it as
    // a row.
    EXPECT_EQ(pane->get_first_selection_pos(), -1);
}

TEST_F(RecordTableScreenTest, FindInBaseShowsAndHidesTheSearchPane) {
    open_window({{"A", notes({"a"})}});
    // The pane is hidden first to fix the starting point, since the command toggles and its effect
    // depends on the present state.
    auto *findScreen = find_object<FindScreen>("findscreendisp");
    findScreen->hide();

    action("Find in base")->trigger();
    EXPECT_TRUE(findScreen->isVisible());
    // The setting has to change together with the pane, in both directions.
    EXPECT_TRUE(folvaraconfig.get_findscreen_show());

    action("Find in base")->trigger();
    EXPECT_FALSE(findScreen->isVisible());
    EXPECT_FALSE(folvaraconfig.get_findscreen_show());
}

TEST_F(RecordTableScreenTest, AListWhoseBranchIsGoneFallsBackToEmpty) {
    open_window({{"A", notes({"a", "b"})}});
    show_branch(0);
    // The test keeps ownership of this table and gives the model a plain pointer, so it can
    // destroy the data while the model is still showing it.
    auto gone = std::make_unique<RecordTableData>();
    gone->append_record({{"name", "x"}, {"dir", "0000000999"}, {"file", "text.html"}});
    model->set_tabledata(gone.get());
    ASSERT_EQ(model->rowCount(), 1);

    // The model is not told by the test that its table is gone. It has to notice this itself, or
    // the calls below would read freed memory.
    gone.reset();

    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->data(model->index(0, 0)).isValid());
}

// A note that cannot be saved stays open with its edit when another note is clicked or reached
// by the keyboard, and the list stays on it: the highlighted row is the note being edited.
TEST_F(RecordTableScreenTest, AFailedSaveOnANoteSwitchKeepsTheListOnTheEditedNote) {
    // Each case supplies its own way of leaving the note, and the rest of the scenario is shared.
    // The pane and the model are passed in because the window is created anew for each case.
    struct Case {
        const char *how;
        std::function<void(RecordListScreen *, RecordTableModel *)> move;
    };
    const QList<Case> cases = {
        {"click",
         [](RecordListScreen *list, RecordTableModel *rows) {
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                               list->visualRect(rows->index(2, 0)).center());
         }},
        {"key",
         [](RecordListScreen *list, RecordTableModel *) { QTest::keyClick(list, Qt::Key_Down); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        open_window({{"A", notes({"a", "b", "c"})}});
        show_branch(0);
        ASSERT_EQ(open_note(), note_dir(0, 0));
        auto *area = editor->findChild<EditorTextArea *>("textarea");
        area->setFocus();
        // The words arrive as key events, as they would from a user, and stay unsaved until the
        // note is left.
        QTest::keyClicks(area, "unsaved words");
        // The note's directory is gone: its text cannot be written.
        const QString edited = note_dir(0, 0);
        // Renaming keeps the directory's content intact, so the same note can be made writable
        // again further down.
        ASSERT_TRUE(QDir().rename(edited, edited + ".away"));

        view->setFocus();
        {
            // The script lives in this block alone. It answers the one failure message and is gone
            // before the later switch, which should raise no dialog.
            ModalScript script;
            script.then([](QWidget *box) { click_box_button(box, "OK"); });
            c.move(view, model);
            QCoreApplication::processEvents();
            // Fatal because the title is read from the first entry next. It also rules out a
            // second message for the same failed switch.
            ASSERT_EQ(script.seen.size(), 1);
            EXPECT_TRUE(script.seen.first().startsWith("Note not saved"))
                << qPrintable(script.seen.first());
        }
        // Gives changes that were put off to the event loop time to happen, so that a late jump of
        // the cursor would show in the checks below.
        QCoreApplication::processEvents();

        EXPECT_EQ(open_note(), edited);
        EXPECT_TRUE(area->toPlainText().contains("unsaved words"));
        EXPECT_EQ(current_row(), 0);
        // Cursor and selection are separate in Qt, so both are checked: the current row could be 0
        // while another row is highlighted.
        const QModelIndexList selected = selection()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), 0);

        // Once the note can be written again, the switch goes ahead.
        ASSERT_TRUE(QDir().rename(edited + ".away", edited));
        c.move(view, model);
        QCoreApplication::processEvents();
        // The click aims at row 2 and the Down key moves from row 0, so the shared check asks just
        // for a row other than 0, with its note open.
        EXPECT_NE(current_row(), 0);
        EXPECT_EQ(open_note(), note_dir(0, current_row()));
        EXPECT_TRUE(read_file(edited + "/text.html").contains("unsaved words"));

        // The next case opens a window of its own, so this one is taken down by hand. The global
        // pointer is cleared as well, so that it does not go on pointing at a destroyed window.
        tester.reset();
        window.reset();
        pMainWindow = nullptr;
    }
}

} // namespace
