// Links between notes: made through the "Link to note" tool, opened by Ctrl+click or Ctrl+Enter
// (the note's branch and row selected), drawn broken when their note is gone, never followed when
// their href is anything but a note, web or mail link; and the history of the notes shown.
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include "editortextarea.h"
#include "knowtreemodel.h"
#include "modalscript.h"
#include "notehistory.h"
#include "notelink.h"
#include "notelinknavigator.h"
#include "notestestsupport.h"
#include "trashlistmodel.h"
#include "trashwindow.h"

// Takes what would go to the desktop's URL handler.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Grows with each URL handed over, in order; a test that runs several cases has to clear it
    // between them.
    QStringList opened;

public slots:
    // QDesktopServices calls its handler by name through the meta-object system, so this has to
    // stay a slot of a Q_OBJECT class, with the name that is passed to setUrlHandler.
    void open(const QUrl &url) { opened << url.toString(); }
};

namespace {

TEST(NoteLinkTest, HrefsAreNoteWebMailOrRefused) {
    // An id is digits alone and its length is limited: the one of 18 digits is accepted, the one
    // of 19 refused. A path, a query or a sign after the prefix refuses the whole href instead of
    // being cut off, and so does a web address without a host.
    const struct {
        QString href;
        NoteLink::Kind kind;
        QString id;
    } cases[] = {
        {"folvara://note/1001", NoteLink::Kind::Note, "1001"},
        {"folvara://note/999999999999999999", NoteLink::Kind::Note, "999999999999999999"},
        {"folvara://note/1234567890123456789", NoteLink::Kind::Refused, ""},
        {"folvara://note/../x", NoteLink::Kind::Refused, ""},
        {"folvara://note/12/../13", NoteLink::Kind::Refused, ""},
        {"folvara://note/12?x=1", NoteLink::Kind::Refused, ""},
        {"folvara://note/", NoteLink::Kind::Refused, ""},
        {"folvara://note/-5", NoteLink::Kind::Refused, ""},
        {"folvara://branch/5", NoteLink::Kind::Refused, ""},
        {"https://example.org/a?b=c", NoteLink::Kind::Web, ""},
        {"http://example.org", NoteLink::Kind::Web, ""},
        {"http://", NoteLink::Kind::Refused, ""},
        {"mailto:someone@example.org", NoteLink::Kind::Mail, ""},
        {"javascript:alert(1)", NoteLink::Kind::Refused, ""},
        {"file:///etc/passwd", NoteLink::Kind::Refused, ""},
        {"ftp://example.org/x", NoteLink::Kind::Refused, ""},
        {"../../etc/passwd", NoteLink::Kind::Refused, ""},
        {"", NoteLink::Kind::Refused, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.href.toStdString());
        EXPECT_EQ(NoteLink::kind_of(c.href), c.kind);
        // The id is empty for web and mail links as well as for refused ones, so an empty id alone
        // does not tell which kind it was.
        EXPECT_EQ(NoteLink::note_id(c.href), c.id);
    }
    EXPECT_EQ(NoteLink::href_for("42"), "folvara://note/42");
}

TEST(NoteHistoryTest, BackForwardAndANewVisitDropsWhatLayAhead) {
    NoteHistory history;
    // The history asks this function whether an id may still be shown; here each one may.
    const auto any = [](const QString &) { return true; };
    EXPECT_EQ(history.back(any), "");
    // The second "2" directly follows the first and is not recorded again, which leaves 1, 2, 3
    // with 3 as the current note.
    for (const char *id : {"1", "2", "2", "3"})
        history.visit(id);
    EXPECT_EQ(history.ids(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(history.back(any), "2");
    EXPECT_EQ(history.back(any), "1");
    // At the oldest note back() returns an empty id and stays where it is: the forward() that
    // follows gives 2, the neighbour of 1.
    EXPECT_EQ(history.back(any), "");
    EXPECT_EQ(history.forward(any), "2");
    // The current note is 2, so the visit drops the 3 that lay ahead and puts 4 in its place.
    history.visit("4");
    EXPECT_EQ(history.ids(), (QStringList{"1", "2", "4"}));
    EXPECT_FALSE(history.can_go_forward());
}

TEST(NoteHistoryTest, GoneNotesArePassedAndLeaveTheHistory) {
    NoteHistory history;
    // The two visits to 2 are not neighbours, so both are recorded.
    for (const char *id : {"1", "2", "3", "2", "4"})
        history.visit(id);
    const auto without2 = [](const QString &id) { return id != "2"; };
    // From 4 the step back meets the later 2, which is refused, and lands on 3. The next one
    // passes the earlier 2 and lands on 1. Both entries are gone from the list afterwards.
    EXPECT_EQ(history.back(without2), "3");
    EXPECT_EQ(history.back(without2), "1");
    EXPECT_EQ(history.ids(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(history.forward(without2), "3");
    EXPECT_EQ(history.forward(without2), "4");
}

TEST(NoteHistoryTest, KeepsTheLatestHundred) {
    NoteHistory history;
    // The ids run from 0 to 249. With room for a hundred the oldest 150 fall out, leaving 150 to
    // 249.
    for (int i = 0; i < 250; ++i)
        history.visit(QString::number(i));
    ASSERT_EQ(history.ids().size(), NoteHistory::maximumLength);
    EXPECT_EQ(history.ids().first(), "150");
    EXPECT_EQ(history.current_id(), "249");
}

// Branch A: one (101) linking to three, two (102); branch B: three (103).
class NoteLinksWindowTest : public NotesWindowTest {
protected:
    // The positions used in the tests come from the text of note 101, "see three too": the link
    // covers 4 up to but not including 9, so position 6 lies inside it and position 1 in the word
    // before it.
    void SetUp() override {
        NotesWindowTest::SetUp();
        open_window({{"A",
                      {{"one", "see <a href=\"folvara://note/103\">three</a> too", {}},
                       {"two", "words of two", {}}}},
                     {"B", {{"three", "words of three", {}}}}});
        show_branch(0);
        select_rows({0});
        area = editor->findChild<EditorTextArea *>("textarea");
        statusBar = window->findChild<QStatusBar *>("statbar");
    }

    // Puts the editor's text to a body of one link and returns the link's middle position.
    int show_link(const QString &href) {
        // The shown text is "go there now", with the link from 3 up to but not including 8, so 5
        // falls inside it. Escaping keeps an href with quotes or ampersands in one piece within
        // the attribute.
        area->setHtml("<p>go <a href=\"" + href.toHtmlEscaped() + "\">there</a> now</p>");
        // The body was replaced for the test alone and must not count as an edit of the note.
        editor->set_textarea_modified(false);
        return 5;
    }

    void ctrl_click_at(int position) {
        QTextCursor cursor(area->document());
        cursor.setPosition(position);
        // The cursor's rectangle is the thin line before the character, in viewport coordinates.
        // Two pixels to the right put the point on the character itself.
        const QPoint point = area->cursorRect(cursor).center() + QPoint(2, 0);
        // A text area receives its mouse events on the viewport, so the click is sent there and
        // not to the area.
        QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    }

    QString shown_note() const {
        // A negative row means that no note is selected; the answer is then an empty id, as it is
        // when the model has no table.
        const int row = current_row();
        const RecordTableData *table =
            pane->findChild<RecordTableModel *>("recordmodel")->get_tabledata();
        return row >= 0 && table != nullptr ? table->get_field("id", row) : QString();
    }

    QAction *window_action(const char *name) const {
        auto *found = window->findChild<QAction *>(name);
        // ASSERT cannot be used in a function that returns a value, so a missing action is
        // recorded as a failure and the null pointer still goes back to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Whether the drawing of the text strikes the characters at position through.
    bool drawn_struck(int position) const {
        const QTextBlock block = area->document()->findBlock(position);
        // These are the extra formats laid over the text for drawing. They are not part of the
        // document, so a strike-out found here has not changed the note.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            // Ranges count from the start of their block. In the first block position 6 is offset
            // 6, which a range of length 5 starting at 4 covers, as it ends before 9.
            const int offset = position - block.position();
            if (offset >= range.start && offset < range.start + range.length &&
                range.format.fontStrikeOut())
                return true;
        }
        return false;
    }

    // The titles of the "Linked from:" line once the index is there, "" when it is hidden.
    QString linked_from() {
        // The index is built on other threads.
        const auto *navigator = window->findChild<NoteLinkNavigator *>();
        EXPECT_TRUE(
            QTest::qWaitFor([navigator] { return navigator->backlink_index().is_built(); }, 10000));
        // The wait ends as soon as the index is built; events still in the queue are handled
        // before the label is read.
        QCoreApplication::processEvents();
        auto *line = editor->findChild<QLabel *>("metaeditor_backlinks");
        if (line == nullptr || !line->isVisibleTo(editor))
            return QString();
        // The label holds rich text with links, so it is reduced to its words for the comparison.
        return QTextDocumentFragment::fromHtml(line->text()).toPlainText();
    }

    QPushButton *trash_button(TrashWindow *trash, const QString &text) const {
        for (QPushButton *b : trash->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        // The failure names the text that was looked for; the caller still gets a null pointer.
        ADD_FAILURE() << "no button " << qPrintable(text);
        return nullptr;
    }

    // Both pointers belong to the window and are looked up again for each test, after the window
    // is open.
    EditorTextArea *area = nullptr;
    QStatusBar *statusBar = nullptr;
};

TEST_F(NoteLinksWindowTest, CtrlClickOpensTheLinkedNoteInItsBranch) {
    ASSERT_EQ(shown_note(), "101");
    ctrl_click_at(6);
    // The tree's selection is checked apart from the note, since the link leads from branch A into
    // branch B and both have to follow.
    EXPECT_EQ(window->treeView->knowTreeModel->getItem(window->treeView->get_current_item_index())
                  ->get_id(),
              branchIds.at(1));
    EXPECT_EQ(shown_note(), "103");
    EXPECT_TRUE(area->toPlainText().contains("words of three"));
    EXPECT_EQ(editor->shown_field("name"), "three");

    // A click without Ctrl only puts the cursor there.
    window_action("action_note_back")->trigger();
    EXPECT_EQ(shown_note(), "101");
    QTextCursor cursor(area->document());
    cursor.setPosition(6);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier,
                      area->cursorRect(cursor).center());
    EXPECT_EQ(shown_note(), "101");

    // Ctrl+Enter with the cursor on the link opens it as well.
    cursor.setPosition(6);
    // For the key it is the text cursor that tells which link is meant, so it has to stand inside
    // one.
    area->setTextCursor(cursor);
    QTest::keyClick(area, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(shown_note(), "103");
    // The key must open the link and not also put a line break into the text.
    EXPECT_FALSE(area->toPlainText().contains("\n\n"));
}

TEST_F(NoteLinksWindowTest, LinksThatAreNoNoteOrWebLinkAreNeverOpened) {
    UrlRecorder recorder;
    QStringList &opened = recorder.opened;
    // Schemes that must be refused are registered as well, so a URL handed over by mistake shows
    // up in the recorder instead of reaching the desktop.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");

    const struct {
        QString href;
        QString status; // the start of what the status bar says
        bool handedToDesktop;
    } cases[] = {
        {"javascript:alert(1)", "Script links are never opened", false},
        {"file:///etc/passwd", "Links to files are not opened", false},
        {"folvara://note/../x", "This link names no note", false},
        {"folvara://note/12345678901234567890", "This link names no note", false},
        {"ftp://example.org/x", "Only web, mail and note links are opened", false},
        {"https://example.org/page", "Opening https://example.org/page", true},
        {"mailto:someone@example.org", "Opening mailto:someone@example.org", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.href.toStdString());
        // The recorder is shared by all cases, so what the last one handed over has to go first.
        opened.clear();
        // show_link runs first, as its result is the argument: it replaces the body and gives the
        // position to click.
        ctrl_click_at(show_link(c.href));
        EXPECT_TRUE(statusBar->currentMessage().startsWith(c.status))
            << qPrintable(statusBar->currentMessage());
        EXPECT_EQ(opened, c.handedToDesktop ? QStringList{c.href} : QStringList());
        // Whatever became of the link, the note on screen stays the same.
        EXPECT_EQ(shown_note(), "101");
    }
    // The handlers hold for the whole process while the recorder is local to this test, so they
    // are taken off before it is destroyed.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(NoteLinksWindowTest, HoveringALinkShowsItsTarget) {
    QTextCursor cursor(area->document());
    cursor.setPosition(6);
    // The pointer only moves, with no button and no Ctrl, so hovering alone has to bring up the
    // message.
    QTest::mouseMove(area->viewport(), area->cursorRect(cursor).center() + QPoint(2, 0));
    EXPECT_TRUE(statusBar->currentMessage().startsWith("folvara://note/103"))
        << qPrintable(statusBar->currentMessage());
}

TEST_F(NoteLinksWindowTest, AMovedNoteIsStillFoundByItsLinks) {
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    // Moves row 0 of branch B, the note 103, into branch A. The link names the id and not the
    // place, so it has to hold.
    ASSERT_EQ(tree->move_records(table(1), {0},
                                 tree->get_index_by_item(tree->get_item_by_id(branchIds.at(0)))),
              KnowTreeModel::MoveOutcome::Moved);
    show_branch(0);
    select_rows({0});
    ctrl_click_at(6);
    EXPECT_EQ(shown_note(), "103");
    // Rows 0 and 1 are "one" and "two"; the moved note stands after them.
    EXPECT_EQ(current_row(), 2);
}

TEST_F(NoteLinksWindowTest, ALinkToADeletedNoteIsDrawnBrokenAndOffersTheTrash) {
    show_branch(1);
    select_rows({0});
    {
        ModalScript script;
        // The confirmation box blocks inside trigger(), so its answer has to be prepared
        // beforehand.
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
    show_branch(0);
    // Another note is selected first, so that going to row 0 opens note 101 again now that its
    // link has lost its target.
    select_rows({1});
    select_rows({0});
    ASSERT_EQ(shown_note(), "101");
    EXPECT_TRUE(drawn_struck(6));
    EXPECT_FALSE(drawn_struck(1));
    // Only the drawing: the stored text keeps the link as it was.
    EXPECT_FALSE(editor->get_textarea_modified());
    EXPECT_TRUE(editor->get_textarea().contains("href=\"folvara://note/103\""));

    {
        ModalScript script;
        script.then([](QWidget *box) {
            EXPECT_EQ(box->windowTitle(), "Deleted note");
            click_box_button(box, "&No");
        });
        // The box appears during the click, and the click returns once the script has answered it.
        ctrl_click_at(6);
    }
    EXPECT_EQ(shown_note(), "101");
    EXPECT_TRUE(statusBar->currentMessage().contains("in the trash"));
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "&Yes"); });
        ctrl_click_at(6);
    }
    auto *trash = window->findChild<TrashWindow *>("trashwindow");
    // The trash window is looked up after the click has returned, so it does not block as the
    // question did.
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(trash->isVisible());
    trash->close();

    // A link to a note that was never there is only told.
    ctrl_click_at(show_link("folvara://note/4711"));
    EXPECT_EQ(statusBar->currentMessage(), "The linked note no longer exists.");
    EXPECT_TRUE(drawn_struck(5));
}

TEST_F(NoteLinksWindowTest, TheToolInsertsALinkToTheNoteChosenInItsDialog) {
    select_rows({1});
    ASSERT_EQ(shown_note(), "102");
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
    auto *tool = editor->findChild<QToolButton *>("editor_tb_notelink");
    ASSERT_NE(tool, nullptr);
    // The key works also when the tool is in its line's overflow menu.
    auto *key = editor->findChild<QShortcut *>("editor_tb_notelink_key");
    // A failed lookup has to stop the test here, as the shortcut is used again further down.
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->key(), QKeySequence("Ctrl+Shift+L"));
    {
        ModalScript script;
        script.then([](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Link to note");
            auto *filter = dialog->findChild<QLineEdit *>("notelink_filter");
            ASSERT_NE(filter, nullptr);
            auto *list = dialog->findChild<QTreeView *>("notelink_list");
            // All three notes are offered, the one being edited included.
            EXPECT_EQ(list->model()->rowCount(), 3);
            // The capitals match "three", so the filter does not regard case; it leaves one row,
            // whose second column names the branch.
            QTest::keyClicks(filter, "THR");
            EXPECT_EQ(list->model()->rowCount(), 1);
            EXPECT_EQ(list->model()->index(0, 1).data().toString(), "B");
            // Return in the filter takes the one row left, without a click in the list.
            QTest::keyClick(filter, Qt::Key_Return);
        });
        tool->click();
    }
    QTest::keyClicks(area, " after");
    ASSERT_TRUE(editor->save_textarea_full());
    // Read from the file in the note's directory, so what is checked is the stored form and not
    // the editor's own.
    const QString saved = QString::fromUtf8(read_file(note_dir(0, 1) + "/text.html"));
    EXPECT_TRUE(saved.contains("<a href=\"folvara://note/103\">")) << qPrintable(saved);
    // What is typed after the link is no part of it.
    EXPECT_TRUE(saved.contains("three</span></a> after")) << qPrintable(saved);

    // On a selection the selected words become the link.
    cursor.setPosition(0);
    // The first five characters are the word "words".
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    {
        ModalScript script;
        script.then([](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("notelink_filter"), "one");
            QTest::keyClick(dialog->findChild<QLineEdit *>("notelink_filter"), Qt::Key_Return);
        });
        // Emitting the signal runs the shortcut's action without depending on which window has the
        // keyboard focus.
        emit key->activated();
    }
    EXPECT_TRUE(editor->get_textarea().contains("<a href=\"folvara://note/101\">"))
        << qPrintable(editor->get_textarea());
    // The wording is unchanged: the selection was wrapped in the link and not replaced by the
    // title "one".
    EXPECT_TRUE(area->toPlainText().startsWith("words of two"));
}

TEST_F(NoteLinksWindowTest, BackAndForwardGoThroughTheNotesShown) {
    QAction *back = window_action("action_note_back");
    QAction *forward = window_action("action_note_forward");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->shortcut(), QKeySequence("Alt+Left"));
    EXPECT_EQ(forward->shortcut(), QKeySequence("Alt+Right"));
    select_rows({1});
    ASSERT_EQ(shown_note(), "102");
    select_rows({0});
    // The notes shown so far are 101, 102, 101 and now 103. Going back twice therefore ends at
    // 102, and going forward twice returns to 103.
    ctrl_click_at(6);
    ASSERT_EQ(shown_note(), "103");
    back->trigger();
    EXPECT_EQ(shown_note(), "101");
    back->trigger();
    EXPECT_EQ(shown_note(), "102");
    forward->trigger();
    forward->trigger();
    EXPECT_EQ(shown_note(), "103");
    // The latest note is shown again, so nothing lies ahead.
    EXPECT_FALSE(forward->isEnabled());
}

TEST_F(NoteLinksWindowTest, LinkedFromListsTheLinkingNotesAfterSaveDeleteAndRestore) {
    EXPECT_EQ(linked_from(), "");
    show_branch(1);
    select_rows({0});
    EXPECT_EQ(linked_from(), "Linked from: one");

    // A link saved into "two" counts at once.
    show_branch(0);
    select_rows({1});
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
    // Goes in at the text cursor, which was just put at the end; the second argument is the text
    // to be shown for the link.
    editor->insert_link("folvara://note/103", "three");
    // The save is what brings the new link into the index; the next check expects it without a
    // restart.
    ASSERT_TRUE(editor->save_textarea_full());
    show_branch(1);
    select_rows({0});
    EXPECT_EQ(linked_from(), "Linked from: one, two");

    // A title of the line opens its note.
    auto *line = editor->findChild<QLabel *>("metaeditor_backlinks");
    // Stands for a click on the title "two" in the line.
    emit line->linkActivated("folvara://note/102");
    EXPECT_EQ(shown_note(), "102");

    // The link removed from "two" leaves the line after the save.
    area->setHtml("<p>no link now</p>");
    // The flag is set by hand so that the save treats the replaced body as an edit.
    editor->set_textarea_modified(true);
    ASSERT_TRUE(editor->save_textarea_full());
    show_branch(1);
    select_rows({0});
    EXPECT_EQ(linked_from(), "Linked from: one");

    // A deleted linking note is no longer listed, and is again once restored.
    show_branch(0);
    select_rows({0});
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
    show_branch(1);
    select_rows({0});
    EXPECT_EQ(linked_from(), "");

    QAction *openTrash = nullptr;
    // The action is found by its menu text, so a changed caption makes the check below fail.
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == "&Trash...")
            openTrash = a;
    ASSERT_NE(openTrash, nullptr);
    openTrash->trigger();
    auto *trash = window->findChild<TrashWindow *>("trashwindow");
    ASSERT_NE(trash, nullptr);
    auto *list = trash->findChild<QTreeView *>("trashlist");
    // The row is found by its title; the selection is then set on the first column, and Restore
    // works on that row.
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, TrashListModel::Title).data().toString() == "one")
            list->setCurrentIndex(list->model()->index(r, 0));
    trash_button(trash, "Restore")->click();
    trash->close();
    show_branch(1);
    select_rows({0});
    // The restored note counts again for its old link, so it came back with its text.
    EXPECT_EQ(linked_from(), "Linked from: one");
}

TEST_F(NoteLinksWindowTest, ACopiedLinkWorksInAnotherNoteAndIsAPlainUrlElsewhere) {
    QTextCursor cursor(area->document());
    // From 4 to 9 is exactly the link's text, "three".
    cursor.setPosition(4);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    area->copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // A program that takes plain text gets the title with the address in brackets, while the HTML
    // form keeps the real link.
    EXPECT_EQ(copied->text(), "three (folvara://note/103)");
    EXPECT_TRUE(copied->html().contains("folvara://note/103"));

    select_rows({1});
    ASSERT_EQ(shown_note(), "102");
    cursor = QTextCursor(area->document());
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
    area->paste();
    ASSERT_TRUE(area->toPlainText().endsWith("three"));
    // The character count includes the closing paragraph mark, so the text ends at count minus 1.
    // Minus 3 is two characters before that end, inside the pasted "three".
    ctrl_click_at(area->document()->characterCount() - 3);
    EXPECT_EQ(shown_note(), "103");
}

TEST_F(NoteLinksWindowTest, ACutNoteKeepsItsIdAndACopyOrASecondPasteGetsANewOne) {
    // Reads the branch's table anew at each call, so it shows the state after the latest paste.
    const auto ids = [this](int branch) {
        QStringList list;
        for (int row = 0; row < table(branch)->size(); ++row)
            list << table(branch)->get_field("id", row);
        return list;
    };
    // A copy of "three" pasted beside "one": a new id; links still lead to the original.
    show_branch(1);
    select_rows({0});
    action("&Copy note(s)")->trigger();
    show_branch(0);
    select_rows({0});
    action("&Paste note(s)")->trigger();
    ASSERT_EQ(ids(0).size(), 3);
    EXPECT_FALSE(ids(0).contains("103"));
    EXPECT_EQ(ids(1), QStringList{"103"});

    // Cut and pasted, "three" keeps its id, and the link in "one" opens it in its new place.
    show_branch(1);
    select_rows({0});
    action("&Cut note(s)")->trigger();
    // The cut has already taken the note out, so its id is free when it is pasted.
    ASSERT_TRUE(ids(1).isEmpty());
    show_branch(0);
    select_rows({0});
    action("&Paste note(s)")->trigger();
    ASSERT_TRUE(ids(0).contains("103"));
    // Pasted once more, it is a duplicate: a new id.
    action("&Paste note(s)")->trigger();
    EXPECT_EQ(ids(0).count("103"), 1);
    // "one", "two", the copy, the cut note and its duplicate make five.
    EXPECT_EQ(ids(0).size(), 5);
    // The kept id is also in the data file and not just in the loaded tree.
    EXPECT_TRUE(read_file(dataDir() + "/folvara.xml").contains("id=\"103\""));

    // The row is looked up by id, so the test does not depend on where the pasted notes were put.
    const int oneRow = int(ids(0).indexOf("101"));
    select_rows({oneRow});
    ASSERT_EQ(shown_note(), "101");
    ctrl_click_at(6);
    EXPECT_EQ(shown_note(), "103");
    EXPECT_TRUE(area->toPlainText().contains("words of three"));
}

} // namespace

#include "test_notelinks.moc"
