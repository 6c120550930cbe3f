// The tree pane: its actions, the hand-over of the current branch, moves, expansion, insertion
// and the empty-tree control.

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

#include "clipboardbranch.h"
#include "clipboardrecords.h"
#include "knowtreefile.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "newnames.h"

namespace {

// Drives the tree pane of a real, shown main window through its actions, mouse clicks, keys and
// context menu, then checks the model, the view and the file on disk against each other. The
// fixture opens the window and attaches a model checker that aborts the run on an inconsistent
// model signal; its helpers find actions by text, branches by id, and reload what was saved.
// Dialogs and menus are answered by callbacks that have to be registered before the step that
// opens them. A parameterised fixture derived from it runs the insertion cases, with a fixed
// source of new ids so that the resulting id is known beforehand.
class TreeScreenTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        open_window();
        window->show();
        // The checker gets no parent, so the unique_ptr alone owns it. Fatal mode ends the process
        // at the first broken model rule, which points at the operation that caused it rather than
        // at a later check.
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override {
        // Goes first so that the checker no longer listens to the model when the base fixture
        // starts to take things down.
        tester.reset();
        MainWindowTest::TearDown();
    }

    // Searches all descendants of the tree pane and returns the first exact match of the visible
    // text, so rewording an action means changing the tests too. A miss is recorded with
    // ADD_FAILURE because the ASSERT macros cannot be used in a function that returns a value.
    QAction *action(const QString &text) const {
        for (QAction *candidate : tree()->findChildren<QAction *>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << qPrintable(text);
        return nullptr;
    }

    void makeCurrent(const QString &id) { tree()->set_cursor_to_index(branchIndex(id)); }

    // The top-level branch names as the base file on disk lists them.
    QStringList savedTopLevelNames() const {
        QStringList names;
        // Reads a fresh model from disk instead of asking the window's model, so a change that was
        // made in memory but not saved shows up as a difference.
        const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
        for (int i = 0; i < saved->root_item()->childCount(); ++i)
            names << saved->root_item()->child(i)->data("name").toString();
        return names;
    }

    // Counts by a part of the file name. The move test takes the growth of this number as the
    // number of saves, so only differences between two calls matter, not the absolute value.
    int trashedBaseFiles() const { return trashFiles().filter("_folvara.xml").size(); }

    // Opens the context menu of the tree and closes it again.
    void openContextMenu() {
        // Registered before the signal is emitted: the emission runs the connected slot at once,
        // and a menu that waits for its user would keep any later line from closing it.
        when_modal(window.get(), [] { QApplication::activePopupWidget()->close(); });
        emit treeView()->customContextMenuRequested(QPoint(5, 5));
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeScreenTest, ActionsToolLineAndView) {
    struct ActionCase {
        const char *text;
        const char *statusTip;
        bool icon;
        // An empty string stands for no shortcut, since it gives an empty QKeySequence, equal to
        // the shortcut of an action that was given none.
        const char *keys;
    };
    const ActionCase actions[] = {
        {"Expand all sub items", "Expand all sub items", true, ""},
        {"Collapse all sub items", "Collapse all sub items", true, ""},
        {"Move item up", "Move item up", true, ""},
        {"Move item down", "Move item down", true, ""},
        {"Insert a new sub item", "Insert a new sub item into selected", true, "Ctrl+Shift+N"},
        {"Insert a new sibling item", "Insert a new sibling item after selected", true, ""},
        {"Edit item name", "Edit name of selected item", true, "F2"},
        {"Delete item", "Delete selected item and all sub items", true, "Del"},
        {"Cut item", "Cut item including sub items", false, ""},
        {"Copy item", "Copy item including sub items", false, ""},
        {"Paste item", "Paste sibling item after selected", false, ""},
        {"Paste as sub item", "Paste item as sub item for selected", false, ""},
    };
    for (const ActionCase &c : actions) {
        QAction *a = action(c.text);
        // Stops the test at a missing action before the pointer is used in the checks below.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->statusTip(), c.statusTip);
        EXPECT_EQ(!a->icon().isNull(), c.icon) << c.text;
        EXPECT_EQ(a->shortcut(), QKeySequence(c.keys)) << c.text;
    }

    auto *line = tree()->findChild<QToolBar *>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->iconSize(), QSize(16, 16));
    // Separators are written as "-", so one comparison covers the order of the buttons and their
    // grouping. The cut, copy and paste actions are expected to be absent here.
    QStringList tools;
    for (QAction *a : line->actions())
        tools << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(tools,
              QStringList({"Insert a new sub item", "Insert a new sibling item", "Edit item name",
                           "Delete item", "-", "Expand all sub items", "Collapse all sub items",
                           "-", "Move item up", "Move item down"}));

    EXPECT_EQ(treeView()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(treeView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(treeView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(treeView()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(treeView()->minimumSize(), QSize(150, 400));
    EXPECT_TRUE(treeView()->wordWrap());
    EXPECT_TRUE(treeView()->uniformRowHeights());
}

TEST_F(TreeScreenTest, MoveUpKeepsTheBranchCurrentAndBothExpansionStates) {
    // The two branches that will trade places get opposite states; with equal states, a move that
    // mixed them up would go unnoticed.
    treeView()->expand(branchIndex("1818")); // Folvara open
    treeView()->collapse(branchIndex("1821"));
    makeCurrent("1821"); // Projects, row 1
    const int trashedBefore = trashedBaseFiles();

    action("Move item up")->trigger();

    // Indexes are looked up by id again after the move, since the rows have changed: Projects goes
    // from 1 to 0 and Folvara from 0 to 1.
    EXPECT_EQ(branchIndex("1821").row(), 0);
    EXPECT_EQ(branchIndex("1818").row(), 1);
    EXPECT_EQ(currentBranchId(), "1821");
    // Current and selected are separate states in a Qt view, so the highlight is checked as well
    // as the current branch.
    EXPECT_TRUE(treeView()->selectionModel()->isSelected(branchIndex("1821")));
    EXPECT_TRUE(treeView()->isExpanded(branchIndex("1818")));
    EXPECT_FALSE(treeView()->isExpanded(branchIndex("1821")));
    EXPECT_EQ(savedTopLevelNames(), QStringList({"Projects", "Folvara", "Reading list"}));
    EXPECT_EQ(trashedBaseFiles(), trashedBefore + 1);

    // Already first: nothing moves, the file is saved all the same.
    action("Move item up")->trigger();
    EXPECT_EQ(branchIndex("1821").row(), 0);
    EXPECT_EQ(currentBranchId(), "1821");
    EXPECT_EQ(trashedBaseFiles(), trashedBefore + 2);

    action("Move item down")->trigger();
    EXPECT_EQ(branchIndex("1821").row(), 1);
    EXPECT_EQ(currentBranchId(), "1821");
    EXPECT_EQ(savedTopLevelNames(), QStringList({"Folvara", "Projects", "Reading list"}));
}

TEST_F(TreeScreenTest, ExpandAndCollapseWholeSubtrees) {
    // Folvara > Getting started > Deeper > Deepest: three levels below the top branch.
    model()->add_new_child_branch(branchIndex("1819"), "7001", "Deeper");
    // Each call hangs its branch below the one added just before and finds that parent by id, so
    // the order of the calls matters.
    model()->add_new_child_branch(branchIndex("7001"), "7002", "Deepest");
    model()->add_new_child_branch(branchIndex("7002"), "7003", "Leaf");
    // Everything starts closed, so a branch found open afterwards was opened by the action.
    treeView()->collapseAll();
    makeCurrent("1818");
    treeView()->collapse(branchIndex("1818"));

    action("Expand all sub items")->trigger();
    // 7003 is left out because it is a leaf and has nothing to open.
    for (const char *id : {"1818", "1819", "7001", "7002"})
        EXPECT_TRUE(treeView()->isExpanded(branchIndex(id))) << id;
    EXPECT_FALSE(treeView()->isExpanded(branchIndex("1821"))) << "outside the subtree";

    action("Collapse all sub items")->trigger();
    for (const char *id : {"1818", "1819", "7001", "7002"})
        EXPECT_FALSE(treeView()->isExpanded(branchIndex(id))) << id;

    // Opening the top branch alone must not bring the lower levels back: each of them was closed
    // itself, not just hidden under a closed parent.
    treeView()->expand(branchIndex("1818"));
    EXPECT_FALSE(treeView()->isExpanded(branchIndex("1819")));
}

// A right click on a branch's arrow: the menu that opens acts on that branch, which is made
// current; the branch stays open or closed.
TEST_F(TreeScreenTest, RightClickOnABranchArrowActsOnThatBranchAndKeepsItsState) {
    struct ArrowCase {
        const char *id;
        const char *name;
        bool expanded;
    };
    const ArrowCase cases[] = {{"1821", "Projects", false}, {"1818", "Folvara", true}};
    for (const ArrowCase &c : cases) {
        // Starts from a third branch, so that the clicked one can become current only through the
        // right click.
        makeCurrent("1823");
        const QModelIndex branch = branchIndex(c.id);
        treeView()->setExpanded(branch, c.expanded);
        ASSERT_TRUE(model()->hasChildren(branch));

        // The arrow is in the indentation left of the branch's label.
        const QRect label = treeView()->visualRect(branch);
        // Half an indentation step left of the label hits the middle of the arrow: with a label
        // starting at x = 40 and a step of 20, the click lands at x = 30.
        const QPoint arrow(label.left() - treeView()->indentation() / 2, label.center().y());

        QString currentInMenu;
        QString nameToEdit;
        {
            // Answers the rename dialog that the menu entry opens: it notes the name offered for
            // editing and rejects, so the branch keeps its name. The noted strings live outside
            // this block because they are checked after the script has ended.
            ModalScript script;
            script.then([&](QWidget *modal) {
                nameToEdit = modal->findChild<QLineEdit *>()->text();
                qobject_cast<QDialog *>(modal)->reject();
            });
            when_modal(window.get(), [&] {
                // Read while the menu is still open, which shows that the branch became current
                // before an entry was chosen and not as a result of it.
                currentInMenu = currentBranchId();
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                // The entry is chosen as from the keyboard, by making it active and pressing
                // Return, so no position inside the menu has to be worked out.
                for (QAction *entry : menu->actions())
                    if (entry->text() == "Edit item name")
                        menu->setActiveAction(entry);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            // As the desktop delivers a right click: the press, the menu request, the release.
            QWidget *viewport = treeView()->viewport();
            QTest::mousePress(viewport, Qt::RightButton, {}, arrow);
            // QTest's press does not bring about a menu request by itself, so the event is built
            // by hand, with the position both in the viewport and on the screen.
            QContextMenuEvent request(QContextMenuEvent::Mouse, arrow,
                                      viewport->mapToGlobal(arrow));
            QApplication::sendEvent(viewport, &request);
            QTest::mouseRelease(viewport, Qt::RightButton, {}, arrow);
            // The dialog may open only after the menu has closed, so the test keeps the event loop
            // running for up to five seconds until the script has read a name.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !nameToEdit.isEmpty(); }, 5000));
        }

        EXPECT_EQ(currentInMenu, c.id) << c.name;
        EXPECT_EQ(nameToEdit, c.name);
        EXPECT_EQ(currentBranchId(), c.id) << c.name;
        EXPECT_EQ(treeView()->isExpanded(branch), c.expanded) << c.name;
    }

    // The left button still opens and closes a branch at its arrow.
    const QModelIndex projects = branchIndex("1821");
    const QRect label = treeView()->visualRect(projects);
    QTest::mouseClick(treeView()->viewport(), Qt::LeftButton, {},
                      QPoint(label.left() - treeView()->indentation() / 2, label.center().y()));
    // The first case above left Projects closed, so a single click has to open it.
    EXPECT_TRUE(treeView()->isExpanded(projects));
}

TEST_F(TreeScreenTest, KeyboardChangeOfBranchSavesTheEditedNoteFirst) {
    ASSERT_EQ(currentBranchId(), "1819");
    // The work directory tells which note is open in the editor; an empty one, as expected on
    // Folvara below, means that none is.
    ASSERT_EQ(editor()->get_work_directory(), dataDir() + "/base/0000001001");
    textArea()->setFocus();
    QTest::keyClicks(textArea(), "Written in Getting started");
    treeView()->setFocus();

    // Up to Folvara, a branch without notes: the note list only clears the editor there, so
    // the text is saved by the hand-over itself or never.
    QTest::keyClick(treeView(), Qt::Key_Up);

    EXPECT_EQ(currentBranchId(), "1818");
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("Written in Getting started"));
    EXPECT_EQ(noteList()->model()->rowCount(), 0);
    EXPECT_EQ(editor()->get_work_directory(), "");

    // The first press goes from Folvara to Getting started and the second to Tips, whose single
    // note is then opened.
    QTest::keyClick(treeView(), Qt::Key_Down);
    QTest::keyClick(treeView(), Qt::Key_Down);
    EXPECT_EQ(currentBranchId(), "1820");
    EXPECT_EQ(noteList()->model()->rowCount(), 1);
    EXPECT_EQ(editor()->get_work_directory(), dataDir() + "/base/0000001004");
}

// A note that cannot be saved stays open when another branch is clicked: the tree stays on the
// branch whose notes are shown, and the list with them.
TEST_F(TreeScreenTest, AFailedSaveOnABranchSwitchKeepsTheTreeOnTheShownBranch) {
    ASSERT_EQ(currentBranchId(), "1819");
    const QString edited = dataDir() + "/base/0000001001";
    ASSERT_EQ(editor()->get_work_directory(), edited);
    textArea()->setFocus();
    QTest::keyClicks(textArea(), "unsaved words");
    // The note's directory is gone: its text cannot be written.
    ASSERT_TRUE(QDir().rename(edited, edited + ".away"));

    // Taken once and used for both clicks, which works because neither the failed switch nor the
    // renaming of the directory moves the rows.
    const QRect tips = treeView()->visualRect(branchIndex("1820"));
    ASSERT_TRUE(tips.isValid());
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "OK"); });
        QTest::mouseClick(treeView()->viewport(), Qt::LeftButton, Qt::NoModifier, tips.center());
        // Events are processed while the script is still in place, so a second message box raised
        // late would be answered and counted, and the check for exactly one would fail.
        QCoreApplication::processEvents();
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen.first().startsWith("Note not saved"))
            << qPrintable(script.seen.first());
    }
    // Lets deferred work run before the checks, so a delayed jump to the clicked branch would be
    // noticed.
    QCoreApplication::processEvents();

    EXPECT_EQ(currentBranchId(), "1819");
    // The view could highlight the clicked row while the current branch stays put, so the
    // selection is compared separately.
    const QModelIndexList selected = treeView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model()->getItem(selected.first())->get_id(), "1819");
    EXPECT_EQ(noteList()->model()->rowCount(), 3);
    EXPECT_EQ(editor()->get_work_directory(), edited);
    EXPECT_TRUE(textArea()->toPlainText().contains("unsaved words"));

    // Once the note can be written again, the switch goes ahead.
    ASSERT_TRUE(QDir().rename(edited + ".away", edited));
    QTest::mouseClick(treeView()->viewport(), Qt::LeftButton, Qt::NoModifier, tips.center());
    EXPECT_EQ(currentBranchId(), "1820");
    EXPECT_EQ(noteList()->model()->rowCount(), 1);
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("unsaved words"));
}

TEST_F(TreeScreenTest, PasteEntriesAreEnabledOnlyByABranchOnTheClipboard) {
    // The clipboard takes ownership of the object passed to it, so nothing is deleted here.
    QApplication::clipboard()->setMimeData(new ClipboardRecords());
    // The menu is opened before each group of checks because the entries are expected to follow
    // the clipboard as it is when the menu opens.
    openContextMenu();
    EXPECT_FALSE(action("Paste item")->isEnabled());
    EXPECT_FALSE(action("Paste as sub item")->isEnabled());

    QApplication::clipboard()->setMimeData(new ClipboardBranch());
    openContextMenu();
    EXPECT_TRUE(action("Paste item")->isEnabled());
    EXPECT_TRUE(action("Paste as sub item")->isEnabled());

    QApplication::clipboard()->clear();
    openContextMenu();
    EXPECT_FALSE(action("Paste item")->isEnabled());
}

TEST_F(TreeScreenTest, EmptiedTreeGetsOneBranchRenameMe) {
    // With branches left the control changes nothing.
    QMetaObject::invokeMethod(tree(), "tree_empty_control");
    EXPECT_EQ(model()->rowCount(), 3);

    // The cursor is taken off the branches first, so no current branch points into the rows about
    // to be removed.
    tree()->set_cursor_to_index(QModelIndex());
    model()->removeRows(0, model()->rowCount());
    quint64 draw = 7;
    // Replaces the source of new ids with a counter that starts at 7; the first id made from it is
    // expected to be 1000000000000000007.
    NewNames::set_source([&draw] { return draw++; });
    const QString id = "1000000000000000007";

    // Found by name at run time, so renaming the method would not break the build here. In the
    // same thread the call is direct and has finished before the checks below.
    QMetaObject::invokeMethod(tree(), "tree_empty_control");

    ASSERT_EQ(model()->rowCount(), 1);
    TreeItem *blank = model()->root_item()->child(0);
    EXPECT_EQ(blank->data("name").toString(), "Rename me");
    EXPECT_EQ(blank->get_id(), id);
    // The counter moved from 7 to 8, so exactly one id was drawn for the one new branch.
    EXPECT_EQ(draw, 8u);
    // The source refers to a local variable of this test and would outlive it, so it has to be
    // cleared before the test returns.
    NewNames::set_source({});
    EXPECT_EQ(currentBranchId(), "");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(savedTopLevelNames(), QStringList({"Rename me"}));
}

struct InsertCase {
    const char *name;
    const char *action;
    const char *answer; // nullptr cancels the dialog
    QStringList folvaraChildren;
    QStringList gettingStartedChildren;
    // Also tells whether a branch is created at all: the id count and the check of the saved file
    // depend on it.
    bool newIsCurrent;
};

// GoogleTest finds this by its name and argument types and prints the case name in messages
// instead of the bytes of the struct.
void PrintTo(const InsertCase &c, std::ostream *os) {
    *os << c.name;
}

class TreeInsertTest : public TreeScreenTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(TreeInsertTest, InsertsNextToOrBelowTheCurrentBranch) {
    const InsertCase &c = GetParam();
    makeCurrent("1819"); // Getting started, the first of two children of Folvara
    quint64 draw = 7;
    NewNames::set_source([&draw] { return draw++; });
    const QString id = "1000000000000000007";
    QString title;
    // Has to be registered before the action is triggered, because the dialog is open while the
    // trigger runs. It copies out the title and label before answering, as the dialog may be gone
    // afterwards.
    when_modal(window.get(), [&title, &c] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle() + " / " + dialog->labelText();
        // Two ways to create nothing are kept apart: a null answer rejects the dialog, while an
        // empty string accepts it with an empty name.
        if (c.answer == nullptr) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(c.answer);
        dialog->accept();
    });

    action(c.action)->trigger();

    // Checked in the cancelled case too. It also proves that a dialog appeared, since the string
    // stays empty if the callback never ran.
    EXPECT_EQ(title, QString(c.action) == "Insert a new sibling item"
                         ? "Create new item / Item name:"
                         : "Create new sub item / Sub item name:");
    QStringList children;
    TreeItem *folvara = model()->get_item_by_id("1818");
    for (int i = 0; i < folvara->childCount(); ++i)
        children << folvara->child(i)->data("name").toString();
    // Both child lists are compared in each case, so a branch that landed on the wrong level fails
    // one or both comparisons.
    EXPECT_EQ(children, c.folvaraChildren);
    QStringList gettingStarted;
    TreeItem *start = model()->get_item_by_id("1819");
    for (int i = 0; i < start->childCount(); ++i)
        gettingStarted << start->child(i)->data("name").toString();
    EXPECT_EQ(gettingStarted, c.gettingStartedChildren);
    NewNames::set_source({});
    EXPECT_EQ(currentBranchId(), c.newIsCurrent ? id : QString("1819"));
    // An id may be drawn only once a usable name is known: Cancelled and EmptyName leave the
    // counter at 7, the other two cases bring it to 8.
    EXPECT_EQ(draw, c.newIsCurrent ? 8u : 7u);
    EXPECT_TRUE(window->isEnabled());
    if (c.newIsCurrent) {
        // Looks for the new id in a freshly loaded file, so the insertion must have been saved and
        // not only shown.
        EXPECT_NE(load_knowtree_file(dataDir())->get_item_by_id(id), nullptr);
    }
}

// The last argument turns each case name into the end of the test's name, so the names have to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeInsertTest,
    ::testing::Values(
        // A new sibling goes to the end of the sibling list, not right after the current one.
        InsertCase{"Sibling",
                   "Insert a new sibling item",
                   "Later",
                   {"Getting started", "Tips", "Later"},
                   {},
                   true},
        InsertCase{"SubBranch",
                   "Insert a new sub item",
                   "Inside",
                   {"Getting started", "Tips"},
                   {"Inside"},
                   true},
        InsertCase{"Cancelled",
                   "Insert a new sibling item",
                   nullptr,
                   {"Getting started", "Tips"},
                   {},
                   false},
        InsertCase{
            "EmptyName", "Insert a new sub item", "", {"Getting started", "Tips"}, {}, false}),
    [](const ::testing::TestParamInfo<InsertCase> &info) { return info.param.name; });

} // namespace
