// Everything by keyboard: the shortcuts of the panes, the menu keys, Ctrl+Tab out of the text,
// the search pane's keys, the dialogs' Tab orders, Esc in the new-note dialog and the HTML view,
// and the indent ruler's markers.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "addnewrecord.h"
#include "appconfigdialog.h"
#include "editor.h"
#include "editorconfigdialog.h"
#include "editortestsupport.h"
#include "editrecord.h"
#include "indentslider.h"
#include "infofieldenter.h"
#include "menukeys.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "printpreview.h"

namespace {

QList<NoteSpec> notes(const QStringList &names) {
    QList<NoteSpec> list;
    for (const QString &name : names)
        list << NoteSpec{name, "body of " + name, {}};
    return list;
}

// The texts of a menu's entries, "-" for a separator.
QStringList entries_of(const QMenu *menu) {
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    return entries;
}

// Runs the trigger, which may wait in a popup menu of its own; the first popup that opens is
// read and closed. Its entries, or nothing when no popup opened.
QStringList popup_entries(const std::function<void()> &trigger) {
    // A context menu may run its own event loop inside trigger(), which then does not return until
    // the menu is closed. The timer keeps firing in that inner loop, reads the menu and closes it.
    // It must therefore be running before the trigger is called.
    QStringList seen;
    bool found = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr || found)
            return;
        found = true;
        seen = entries_of(menu);
        menu->close();
    });
    poll.start(5);
    trigger();
    // A menu that opens without waiting (the menu bar's) is read here.
    QTest::qWait(20);
    // Reached with a popup still open only if the timer did not get to it during the wait. The
    // found flag keeps a menu that was already read from being replaced by a later one.
    if (!found && QApplication::activePopupWidget() != nullptr) {
        seen = entries_of(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QApplication::activePopupWidget()->close();
    }
    return seen;
}

// How a control is told apart in a Tab order: its object name, else its accessible name, else
// the text of a button; the indent ruler with its focused marker.
QString describe(const QWidget *w) {
    if (w == nullptr)
        return "none";
    // Comes before the names because the ruler is one widget with three Tab stops. By its name
    // alone the three would look the same, and tab_order() could not tell a step inside the ruler
    // from standing still.
    if (auto *ruler = qobject_cast<const IndentSlider *>(w))
        return "ruler " + QString::number(ruler->get_focused_marker());
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (auto *button = qobject_cast<const QAbstractButton *>(w);
        button && !button->text().isEmpty())
        return button->text().remove('&');
    // The last resort, so that a control without any name still shows up in the failure message as
    // its class.
    return w->metaObject()->className();
}

// The controls Tab reaches from the dialog's first focus until it comes round again. In a text
// Tab is a tab character: Ctrl+Tab goes on from there.
QStringList tab_order(QWidget *dialog) {
    QStringList order;
    // The dialog must already have a focused control, since the walk starts from it and ends when
    // it is reached again.
    QWidget *start = dialog->focusWidget();
    QString first = describe(start);
    order << first;
    // The bound keeps a Tab order that never returns to its start from looping for ever; the list
    // then ends at 81 entries and the comparison reports it.
    for (int i = 0; i < 80; ++i) {
        QWidget *now = dialog->focusWidget();
        const bool inText = qobject_cast<QTextEdit *>(now) != nullptr;
        QTest::keyClick(now, Qt::Key_Tab, inText ? Qt::ControlModifier : Qt::NoModifier);
        // Compares the description as well as the widget, since the ruler keeps the focus while
        // its marker changes. The start is not added a second time, so each round is listed once.
        if (dialog->focusWidget() == start && describe(start) == first)
            break;
        order << describe(dialog->focusWidget());
    }
    return order;
}

// The expected order, where "editor tools..." stands for one or more of the editor's tools
// (their object names begin with "editor_tb_") and "*" for any one control.
bool matches(const QStringList &order, const QStringList &expected) {
    // Walks both lists with i as the position in the actual order. For editor_tb_a, editor_tb_b,
    // OK against "editor tools...", "OK", the first entry takes two controls and i is 2 when "OK"
    // is compared.
    int i = 0;
    for (const QString &want : expected) {
        if (want == "editor tools...") {
            const int from = i;
            while (i < order.size() && order.at(i).startsWith("editor_tb_"))
                ++i;
            if (i == from)
                return false;
            continue;
        }
        if (i >= order.size() || (want != "*" && order.at(i) != want))
            return false;
        ++i;
    }
    // Controls left over after the last expected one count as a mismatch, so a new control in a
    // dialog has to be added to its list.
    return i == order.size();
}

struct TabOrderCase {
    const char *name;
    // Opens the dialog modally; the step reads the order and closes it.
    std::function<void()> open;
    QStringList expected;
    // Where Shift+Tab goes from the first focus, the first few steps; empty: not asked.
    QStringList backward = {};
};

// GoogleTest finds this overload through the argument's type and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const TabOrderCase &c, std::ostream *out) {
    *out << c.name;
}

const QString foldButton = "Show or hide the author, URL and tags";

// The first steps of Shift+Tab from the dialog's first focus.
QStringList backtab_order(QWidget *dialog, int steps) {
    // The list begins with the control that has the focus before any key, so it holds steps + 1
    // entries. Qt reports Shift+Tab as Key_Backtab with Shift, which is why that key is sent and
    // not Key_Tab.
    QStringList order{describe(dialog->focusWidget())};
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        order << describe(dialog->focusWidget());
    }
    return order;
}

// Over the main window, whose editor the editor settings need and which sets the keys up.
class TabOrderTest : public NotesWindowTest, public ::testing::WithParamInterface<TabOrderCase> {};

} // namespace

TEST_P(TabOrderTest, TabGoesThroughTheDialogInReadingOrder) {
    open_window({{"A", notes({"a"})}});
    // The expected lists of the note dialogs name the author, URL and tags fields, and Tab reaches
    // these only while they are unfolded.
    folvaraconfig.set_addnewrecord_expand_info("1");
    // The backward list includes the starting control, so six entries mean five key presses. An
    // empty list gives -1, which the tests for > 0 below treat as not asked.
    const int backSteps = int(GetParam().backward.size()) - 1;

    QStringList order;
    QStringList backward;
    {
        // The step is set up before open() because that call blocks until the dialog closes. The
        // results go into variables outside this block and are compared after the dialog is gone.
        ModalScript script;
        script.then([&](QWidget *dialog) {
            // Keyboard focus takes effect only in an active window, so the walk waits until the
            // dialog is one.
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QWidget *first = dialog->focusWidget();
            order = tab_order(dialog);
            if (backSteps > 0) {
                // Both directions have to start at the same control, whatever the forward walk
                // ended on.
                first->setFocus();
                backward = backtab_order(dialog, backSteps);
            }
            // Ends the dialog's event loop; without it open() below would not return.
            dialog->close();
        });
        GetParam().open();
    }

    EXPECT_TRUE(matches(order, GetParam().expected)) << qPrintable(order.join(" | "));
    if (backSteps > 0) {
        EXPECT_EQ(backward, GetParam().backward) << qPrintable(backward.join(" | "));
    }
}

// The note dialogs and the preview are run with exec(), while constructing either settings dialog
// is enough to open it. In the new-note dialog the two directions are not mirror images: Tab goes
// from the text through the ruler and the tools to OK, but Shift+Tab goes from OK straight to the
// text.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, TabOrderTest,
    ::testing::Values(
        TabOrderCase{"NewNote",
                     [] { AddNewRecord().exec(); },
                     {"Title", "Author(s)", "Url", "Tags", "textarea", "ruler 1", "ruler 2",
                      "ruler 3", "editor tools...", "OK", "Cancel", foldButton},
                     {"Title", foldButton, "Cancel", "OK", "textarea", "Tags"}},
        TabOrderCase{"EditNote",
                     [] { EditRecord().exec(); },
                     {"Title", "Author(s)", "Url", "Tags", "OK", "Cancel", foldButton},
                     {"Title", foldButton, "Cancel", "OK", "Tags"}},
        TabOrderCase{"Preferences",
                     [] { AppConfigDialog(nullptr); },
                     // The "..." buttons choose the directories.
                     {"Settings pages", "folvadir", "*", "trashdir", "*", "trashsize",
                      "trashmaxfilecount", "trashbasecopies", "interfacelanguage", "theme", "OK",
                      "Cancel"}},
        TabOrderCase{"EditorSettings",
                     [] { EditorConfigDialog(nullptr); },
                     {"Settings pages", "defaultfont", "defaultfontsize", "monospacefont",
                      "monospacefontsizeapply", "monospacefontsize", "codefont",
                      "codefontsizeapply", "codefontsize", "codeindentsizeapply", "codeindentsize",
                      "OK", "Cancel"}},
        TabOrderCase{"PrintPreview",
                     [] {
                         // Lives on the stack across exec(), so the preview's pointer to it stays
                         // valid for as long as the dialog is open.
                         QTextDocument document("words");
                         PrintPreview(&document, nullptr).exec();
                     },
                     {"Print...", "Page Setup...", "Zoom In", "Zoom Out", "Close", "PreviewView"}}),
    [](const ::testing::TestParamInfo<TabOrderCase> &info) {
        return std::string(info.param.name);
    });

namespace {

class KeyboardTest : public NotesWindowTest {
protected:
    void open_active(const QList<BranchSpec> &branches) {
        open_window(branches);
        window->activateWindow();
        // A failed ASSERT in a helper leaves just the helper, not the test that called it. The
        // branch is then not shown, and the test goes on with a recorded failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        show_branch(0);
    }

    // Both panes are looked up by object name at each call, so renaming either object makes the
    // lookup return null.
    QTreeView *tree() const { return window->treeView->findChild<QTreeView *>("knowtree"); }
    EditorTextArea *text() const { return editor->findChild<EditorTextArea *>("textarea"); }

    // The title of the first modal window the key opens (which is then closed), "" when none.
    QString modal_after_key(QWidget *focus, int key, Qt::KeyboardModifiers modifiers) {
        focus->setFocus();
        QString title;
        bool opened = false;
        QTimer poll;
        // As in popup_entries(), the dialog blocks inside the key press, so a timer has to read
        // and close it from the dialog's own event loop. Closing it is taken as backing out, which
        // leaves the notes as they were.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == nullptr || opened)
                return;
            opened = true;
            title = modal->windowTitle();
            modal->close();
        });
        poll.start(5);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        // Gives a dialog that is opened through the event queue, and not directly by the key, a
        // chance to appear before the title is returned.
        QApplication::processEvents();
        return title;
    }
};

struct KeyCase {
    const char *name;
    const char *pane; // "tree", "list" or "text"
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *opens; // the title of the dialog the key opens; "" for none
};

void PrintTo(const KeyCase &c, std::ostream *out) {
    *out << c.name;
}

class PaneKeyTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

} // namespace

TEST_P(PaneKeyTest, TheKeyOpensItsCommandsDialogInItsPaneOnly) {
    const KeyCase &c = GetParam();
    open_active({{"A", notes({"a", "b"})}, {"B", {}}});
    // Makes branch A current, so that renaming and deleting have something to act on whichever
    // pane gets the key.
    window->treeView->set_cursor_to_index(tree()->model()->index(0, 0));
    QWidget *focus = QString(c.pane) == "tree"   ? static_cast<QWidget *>(tree())
                     : QString(c.pane) == "list" ? static_cast<QWidget *>(view)
                                                 : static_cast<QWidget *>(text());
    const QString body = text()->toPlainText();

    EXPECT_EQ(modal_after_key(focus, c.key, c.modifiers), c.opens);
    // Whatever the key did, nothing was deleted or typed over.
    EXPECT_EQ(names(0), QStringList({"a", "b"}));
    // Delete is an ordinary editing key in the text and may take a character away, so the body is
    // compared for F2 alone.
    if (QString(c.pane) == "text" && c.key == Qt::Key_F2) {
        EXPECT_EQ(text()->toPlainText(), body);
    }
}

// F2 and Delete occur once for each pane with a different outcome, which shows that these keys
// belong to the pane and not to the window. Ctrl+N is sent from the tree and from the text and
// must open the same dialog from both.
INSTANTIATE_TEST_SUITE_P(
    Keys, PaneKeyTest,
    ::testing::Values(
        KeyCase{"F2RenamesTheBranch", "tree", Qt::Key_F2, Qt::NoModifier, "Edit item name"},
        KeyCase{"DeleteAsksForTheBranch", "tree", Qt::Key_Delete, Qt::NoModifier, "Delete item(s)"},
        KeyCase{"F2EditsTheNote", "list", Qt::Key_F2, Qt::NoModifier, "Edit note properties"},
        KeyCase{"DeleteAsksForTheNotes", "list", Qt::Key_Delete, Qt::NoModifier, "Delete"},
        KeyCase{"CtrlNAddsANoteFromTheTree", "tree", Qt::Key_N, Qt::ControlModifier,
                "Enter a new note"},
        KeyCase{"CtrlNAddsANoteFromTheText", "text", Qt::Key_N, Qt::ControlModifier,
                "Enter a new note"},
        KeyCase{"CtrlShiftNAddsASubBranch", "list", Qt::Key_N,
                Qt::ControlModifier | Qt::ShiftModifier, "Create new sub item"},
        KeyCase{"DeleteInTheTextDeletesNoNote", "text", Qt::Key_Delete, Qt::NoModifier, ""},
        KeyCase{"F2InTheTextEditsNothing", "text", Qt::Key_F2, Qt::NoModifier, ""}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, CtrlUpAndDownMoveTheNoteAndTheMenusShowTheKeys) {
    open_active({{"A", notes({"a", "b", "c"})}});
    // Row 1 is note b. One step up gives b, a, c with b in row 0; two steps down give a, b, c and
    // then a, c, b with b in row 2. The current row has to follow the note, or the second
    // Ctrl+Down would move another one.
    select_rows({1});
    view->setFocus();

    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(names(0), QStringList({"b", "a", "c"}));
    // Compares with the stored order, so a move that changed just the view would fail here.
    EXPECT_EQ(saved_names(0), names(0));
    EXPECT_EQ(current_row(), 0);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(names(0), QStringList({"a", "c", "b"}));
    EXPECT_EQ(current_row(), 2);

    // Looks at the actions themselves: a key appears beside a context menu entry only if the
    // action has a shortcut and is allowed to show it there.
    for (const char *command : {"&Move Up", "&Move Down", "Delete note(s)", "Add note"}) {
        EXPECT_TRUE(action(command)->isShortcutVisibleInContextMenu()) << command;
        EXPECT_FALSE(action(command)->shortcut().isEmpty()) << command;
    }
    EXPECT_EQ(tree_action("Edit item name")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_TRUE(tree_action("Edit item name")->isShortcutVisibleInContextMenu());
}

TEST_F(KeyboardTest, ShiftF10OpensTheContextMenuOfTheTreeTheListAndTheText) {
    open_active({{"A", notes({"a"})}, {"B", notes({"b"})}});
    // The second branch is current on purpose: a menu that fell back to the first row would
    // otherwise go unnoticed.
    const QModelIndex second = tree()->model()->index(1, 0);
    window->treeView->set_cursor_to_index(second);

    tree()->setFocus();
    const QStringList treeMenu =
        popup_entries([this] { QTest::keyClick(tree(), Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_TRUE(treeMenu.contains("Edit item name")) << qPrintable(treeMenu.join(", "));
    // The menu belongs to the current branch; it did not move to another.
    EXPECT_EQ(window->treeView->get_current_item_index(), second);

    view->setFocus();
    const QStringList listMenu =
        popup_entries([this] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_TRUE(listMenu.contains("&Move Up")) << qPrintable(listMenu.join(", "));

    text()->setFocus();
    const QStringList textMenu =
        popup_entries([this] { QTest::keyClick(text(), Qt::Key_F10, Qt::ShiftModifier); });
    // The entries of the text's menu are left open; it is enough that one opens and that it is not
    // the tree's.
    EXPECT_FALSE(textMenu.isEmpty());
    EXPECT_FALSE(textMenu.contains("Edit item name"));
}

TEST_F(KeyboardTest, F10OpensTheFirstMenuOfTheMenuBar) {
    open_active({{"A", notes({"a"})}});
    // Starts in the text, since that is where the key could most easily be swallowed by the
    // focused control.
    text()->setFocus();
    const QStringList menu =
        popup_entries([this] { QTest::keyClick(text(), Qt::Key_F10, Qt::NoModifier); });
    EXPECT_TRUE(menu.contains("&Quit")) << qPrintable(menu.join(", "));
}

TEST_F(KeyboardTest, CtrlTabLeavesTheTextAndCtrlShiftTabComesBack) {
    open_active({{"A", notes({"a"})}});
    text()->setFocus();
    const QString body = text()->toPlainText();

    QTest::keyClick(text(), Qt::Key_Tab, Qt::ControlModifier);
    QWidget *next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, text());
    // Plain Tab types a tab character in this text, so an unchanged body shows that the key moved
    // the focus and did not type as well.
    EXPECT_EQ(text()->toPlainText(), body);

    QTest::keyClick(next, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), text());
    // The same key also leads out of the text backwards, so the text does not trap the focus in
    // either direction.
    QTest::keyClick(text(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), text());
    EXPECT_EQ(text()->toPlainText(), body);
}

TEST_F(KeyboardTest, FindInBaseGoesToTheQueryAndEscBackToTheNote) {
    open_active({{"A", notes({"apple one", "pear"})}});
    FindScreen *pane = window->findScreenDisp;
    auto *query = pane->findChild<QLineEdit *>("findtext");
    ASSERT_NE(query, nullptr);
    tree()->setFocus();

    QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), query);

    QTest::keyClicks(query, "apple");
    QTest::keyClick(query, Qt::Key_Return);
    auto *hits = pane->findChild<QTableWidget *>("findtableview");
    ASSERT_NE(hits, nullptr);
    // The first note has the word in its name and in its body, "body of apple one", yet counts as
    // a single hit; "pear" has it in neither.
    ASSERT_EQ(hits->rowCount(), 1);
    // Tab and Shift+Tab leave the hits like any list: on to the tree, back to the pane.
    hits->setFocus();
    QTest::keyClick(hits, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tree());
    hits->setFocus();
    QTest::keyClick(hits, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), pane->findChild<QWidget *>("findintext"));
    hits->setFocus();
    QTest::keyClick(hits, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), tree());
    // Esc is sent from a control other than the query, so the way back to the note is shown to
    // work from elsewhere in the pane.
    pane->findChild<QWidget *>("findintext")->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), text());
    EXPECT_TRUE(pane->isVisible());

    // The menu entry goes to a shown pane that is not in use, and closes one that is.
    QAction *find = nullptr;
    for (QAction *menu : window->menuBar()->actions())
        for (QAction *entry : menu->menu()->actions())
            if (entry->text() == "Find in ba&se")
                find = entry;
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->shortcut(), QKeySequence("Ctrl+Shift+F"));
    // Esc left the pane visible with the focus in the text, so the first trigger returns to the
    // query and selects the old words, ready to be typed over. The focus is then inside the pane,
    // and the second trigger hides it and hands the focus back to the text.
    find->trigger();
    EXPECT_EQ(QApplication::focusWidget(), query);
    EXPECT_EQ(query->selectedText(), "apple");
    find->trigger();
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), text());
}

TEST_F(KeyboardTest, TheHtmlViewIsAReadOnlyDialogThatEscCloses) {
    open_active({{"A", notes({"a"})}});
    info_window("<p>markup</p>", "HTML", window.get());
    // info_window() returns while its dialog is still open. The guarded pointer turns null when
    // the dialog is destroyed, which is what the end of the test waits for.
    QPointer<QWidget> view = QApplication::activeModalWidget();
    ASSERT_FALSE(view.isNull());
    auto *shown = view->findChild<QTextEdit *>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isReadOnly());
    // Read-only alone does not promise that the text can be selected without a mouse, so the flag
    // is checked separately.
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);

    QTest::keyClick(shown, Qt::Key_Escape);
    // The dialog need not be destroyed within the key press itself, so the check is repeated for a
    // while as events are processed.
    QTRY_VERIFY(view.isNull());
}

namespace {

class NewNoteEscapeTest : public FolvaraTest {};

} // namespace

TEST_F(NewNoteEscapeTest, EscFromTheTextAsksWhenSomethingWasTypedAndClosesWhenNot) {
    // The boxes the dialog asks with, answered by the button of that text; their titles.
    QStringList asked;
    QStringList answers;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &answering, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box that is not on screen yet is left for a later tick. While no answer is queued
        // nothing is clicked or noted, so each expected question needs its answer in the list
        // beforehand.
        if (box == nullptr || !box->isVisible() || answers.isEmpty())
            return;
        asked << box->windowTitle();
        click_box_button(box, answers.takeFirst());
    });
    answering.start(5);

    AddNewRecord empty;
    // Opened with show() and not exec(), so control comes back here and the keys can be sent from
    // the test itself.
    empty.show();
    auto *emptyText = empty.findChild<EditorTextArea *>("textarea");
    emptyText->setFocus();
    QTest::keyClick(emptyText, Qt::Key_Escape);
    EXPECT_FALSE(empty.isVisible());
    EXPECT_EQ(empty.result(), QDialog::Rejected);
    EXPECT_TRUE(asked.isEmpty());

    AddNewRecord typed;
    typed.show();
    auto *area = typed.findChild<EditorTextArea *>("textarea");
    area->setFocus();
    QTest::keyClicks(area, "half a thought");
    // Queued before the key press, because the question blocks inside it until the timer clicks
    // the button. This answer must keep both the dialog and what was typed.
    answers << "Go on writing";
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_TRUE(typed.isVisible());
    EXPECT_TRUE(area->toPlainText().contains("half a thought"));

    answers << "Discard";
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_FALSE(typed.isVisible());
    EXPECT_EQ(typed.result(), QDialog::Rejected);
    // One entry for each of the two Esc presses in the second dialog: going on writing does not
    // stop the question from being asked again.
    EXPECT_EQ(asked, QStringList({"Discard the new note", "Discard the new note"}));
}

namespace {

class RulerKeysTest : public EditorTest {};

} // namespace

TEST_F(RulerKeysTest, TabWalksTheThreeMarkersAndTheArrowsMoveTheFocusedOneByTheStep) {
    // A step of 25 makes the expected numbers below plain multiples: two presses on the first-line
    // marker give 50, one on either of the others gives 25.
    make_editor(1, editor_config_with(starter_editor_config(), "indent_step", "25"));
    open_note("<html><body><p>one</p><p>two</p></body></html>");
    editor->resize(600, 400);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    auto *ruler = editor->findChild<IndentSlider *>();
    ASSERT_NE(ruler, nullptr);
    // Reached with Tab but not by a click, so dragging a marker with the mouse does not take the
    // focus from the text.
    EXPECT_EQ(ruler->focusPolicy(), Qt::TabFocus);

    text_area()->setFocus();
    // The reason is passed on so that the ruler sees this as arriving by Tab, which starts at the
    // first marker.
    ruler->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ruler->get_focused_marker(), 1);
    QTest::keyClick(ruler, Qt::Key_Right);
    QTest::keyClick(ruler, Qt::Key_Right);
    // A copy of the format as it is now. Later changes do not show in it, so the checks below
    // fetch the block's format anew each time.
    const QTextBlockFormat first = document()->firstBlock().blockFormat();
    EXPECT_EQ(first.textIndent(), 50);

    QTest::keyClick(ruler, Qt::Key_Tab);
    // The focus stays on the ruler while its marker goes from 1 to 2: Tab is handled inside the
    // widget until the markers are used up.
    EXPECT_EQ(QApplication::focusWidget(), ruler);
    EXPECT_EQ(ruler->get_focused_marker(), 2);
    QTest::keyClick(ruler, Qt::Key_Right);
    EXPECT_EQ(document()->firstBlock().blockFormat().leftMargin(), 25);

    QTest::keyClick(ruler, Qt::Key_Tab);
    EXPECT_EQ(ruler->get_focused_marker(), 3);
    // The right margin counts from the right end, so the left arrow makes it larger, from 0 to 25.
    QTest::keyClick(ruler, Qt::Key_Left);
    EXPECT_EQ(document()->firstBlock().blockFormat().rightMargin(), 25);
    // Only the paragraph at the cursor moved.
    EXPECT_EQ(document()->lastBlock().blockFormat().leftMargin(), 0);

    QTest::keyClick(ruler, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ruler->get_focused_marker(), 2);
    QTest::keyClick(ruler, Qt::Key_Left);
    EXPECT_EQ(document()->firstBlock().blockFormat().leftMargin(), 0);

    // Each press is one step back with undo.
    text_area()->undo();
    // Undo takes back just the last press, which had brought the left margin from 25 to 0. The
    // earlier presses stay in place.
    EXPECT_EQ(document()->firstBlock().blockFormat().leftMargin(), 25);
}
