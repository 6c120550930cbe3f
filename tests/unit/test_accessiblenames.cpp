// What a screen reader says of the controls of the main window and of every dialog: each control
// a user can work with has a name that tells what it is for.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QSystemTrayIcon>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "accessiblewalk.h"
#include "addnewrecord.h"
#include "editoraddtableform.h"
#include "editorfinddialog.h"
#include "editorsplitcellform.h"
#include "editrecord.h"
#include "findscreen.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "movetobranchdialog.h"
#include "printpreview.h"
#include "recoverydialog.h"
#include "searchprogress.h"

namespace {

// Each test begins with the main window open and exposed on screen. The two helpers hand back the
// names of controls that lack one, so an empty list is a pass, and a window that can't be brought
// up has to count as a failure by another way.
class AccessibleNamesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        open_window();
        window->show();
        // Qt reports a child widget as not visible while its top-level window is hidden, so the
        // visibility checks in the tests need the window up first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The unnamed controls of the modal window that opening brings up, on each of its pages
    // when it is a paged settings dialog; the window is closed afterwards.
    QStringList unnamed_in_modal(const std::function<void()> &open) {
        QStringList unnamed;
        bool shown = false;
        ModalScript script;
        // The step is registered before open() is called: a dialog run with exec() holds up the
        // code after it until it is closed. It writes to two locals by reference, so the function
        // must not return while the step could still run.
        script.then([&unnamed, &shown](QWidget *modal) {
            shown = true;
            auto *pages = modal->findChild<QListWidget *>();
            // A window without a page list gets one pass with no row chosen; with a list of three
            // pages the loop goes through rows 0, 1 and 2 and gathers the results of all of them
            // in one list.
            const int count = pages != nullptr ? pages->count() : 1;
            for (int page = 0; page < count; ++page) {
                if (pages != nullptr)
                    pages->setCurrentRow(page);
                unnamed << AccessibleWalk::unnamed_controls(modal);
            }
            // Closing is the last act of the step, after all the pages are walked; it lets a modal
            // loop end and open() return.
            modal->close();
        });
        open();
        // If the window never comes up, the list stays empty and would look like a pass; this
        // expectation is what fails the test then. It is an EXPECT because the ASSERT macros need
        // a function that returns void.
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown; }, 5000));
        return unnamed;
    }

    // For dialogs the caller has built itself: show() returns at once, so no script is needed. A
    // dialog that doesn't get exposed yields one entry with its class name, which makes the
    // caller's comparison with an empty text fail and tells which one it was.
    static QStringList unnamed_in(QWidget *dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return {"not shown: " + QString(dialog->metaObject()->className())};
        QStringList unnamed = AccessibleWalk::unnamed_controls(dialog);
        dialog->close();
        return unnamed;
    }
};

// Runs a real search first, so that the results table is part of the window when its controls are
// walked.
TEST_F(AccessibleNamesTest, MainWindowWithTheSearchPaneAndItsResults) {
    window->findScreenDisp->show();
    // findChild() takes the first line edit it meets in the pane; the check for "Words to find"
    // further down confirms that it is the intended field.
    auto *query = window->findScreenDisp->findChild<QLineEdit *>();
    ASSERT_NE(query, nullptr);
    query->setText("garden");
    QTest::keyClick(query, Qt::Key_Return);
    auto *results = window->findScreenDisp->findChild<QTableWidget *>();
    ASSERT_NE(results, nullptr);
    // Polled and not checked once, as the table may appear only after more events have run.
    QTRY_VERIFY(results->isVisible());

    // Comparing the joined list with an empty text, not just its size with 0, makes a failure
    // print the entries one per line.
    EXPECT_EQ(AccessibleWalk::unnamed_controls(window.get()).join("\n").toStdString(), "");

    // The walk above only finds missing names; these comparisons pin the wording, so a control
    // with a wrong name fails too.
    EXPECT_EQ(AccessibleWalk::name_of(treeView()).toStdString(), QString("Branches").toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(noteList()).toStdString(), QString("Notes").toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(textArea()).toStdString(),
              QString("Note text").toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(query).toStdString(), QString("Words to find").toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(results).toStdString(), QString("Found notes").toStdString());
}

// A combo box has to keep two things apart: its name says what it sets, while the chosen font or
// size is told as its value.
TEST_F(AccessibleNamesTest, FontBoxesAreNamedForWhatTheySetAndTellTheirValueAsValue) {
    auto *family = window->findChild<QFontComboBox *>("editor_tb_fontselect");
    auto *size = window->findChild<QComboBox *>("editor_tb_fontsize");
    ASSERT_NE(family, nullptr);
    ASSERT_NE(size, nullptr);

    EXPECT_EQ(AccessibleWalk::name_of(family).toStdString(), QString("Font family").toStdString());
    EXPECT_EQ(AccessibleWalk::value_of(family).toStdString(),
              QString(family->currentText()).toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(size).toStdString(), QString("Font size").toStdString());
    EXPECT_EQ(AccessibleWalk::value_of(size).toStdString(),
              QString(size->currentText()).toStdString());
    // Two empty texts would also be equal in the comparison above; this makes sure there was a
    // size to tell.
    EXPECT_FALSE(size->currentText().isEmpty());
    // An editable combo box holds a line edit, a widget of its own with a name of its own, so it
    // must repeat the name of the box. lineEdit() is null when the box is not editable.
    ASSERT_NE(family->lineEdit(), nullptr);
    ASSERT_NE(size->lineEdit(), nullptr);
    EXPECT_EQ(AccessibleWalk::name_of(family->lineEdit()).toStdString(),
              QString("Font family").toStdString());
    EXPECT_EQ(AccessibleWalk::name_of(size->lineEdit()).toStdString(),
              QString("Font size").toStdString());
}

// A table of dialogs, each with a function that brings it up and returns its unnamed controls. The
// functions run one by one in the loop at the end, so a dialog is built only when its turn comes
// and is closed before the next.
TEST_F(AccessibleNamesTest, EveryDialogNamesItsControls) {
    struct Case {
        const char *dialog;
        std::function<QStringList()> unnamed;
    };
    const QList<Case> cases = {
        {"Preferences",
         [this] {
             return unnamed_in_modal([this] { menuAction("&Tools", "&Preferences")->trigger(); });
         }},
        {"Editor settings",
         [this] {
             return unnamed_in_modal(
                 [this] { window->findChild<QToolButton *>("editor_tb_settings")->click(); });
         }},
        {"About Folvara",
         [this] {
             return unnamed_in_modal([this] { menuAction("&Help", "About Folvara")->trigger(); });
         }},
        {"Print preview",
         [this] {
             // The dialog lives on the stack and is destroyed when the lambda returns, ahead of
             // the main window that is its parent; the cases below that build a dialog do the
             // same.
             PrintPreview preview(textArea()->document(), window.get());
             return unnamed_in(&preview);
         }},
        {"New note",
         [this] {
             AddNewRecord dialog(window.get());
             return unnamed_in(&dialog);
         }},
        {"Note properties",
         [this] {
             EditRecord dialog(window.get());
             return unnamed_in(&dialog);
         }},
        {"Find in the text",
         [this] {
             EditorFindDialog dialog(window.get());
             return unnamed_in(&dialog);
         }},
        {"New table",
         [this] {
             EditorAddTableForm dialog(window.get());
             return unnamed_in(&dialog);
         }},
        {"Split cell",
         [this] {
             EditorSplitCellForm dialog(2, 3, window.get());
             return unnamed_in(&dialog);
         }},
        {"Move to branch",
         [this] {
             MoveToBranchDialog dialog(model(), "Where to?", window.get());
             return unnamed_in(&dialog);
         }},
        {"Recovery",
         [this] {
             // One made-up copy is passed in, so the dialog is built over an entry and not over an
             // empty list.
             RecoveryCopy copy;
             copy.name = "A note";
             copy.html = "<p>text</p>";
             RecoveryDialog dialog({copy}, tempDir->path(), window.get());
             return unnamed_in(&dialog);
         }},
        {"Trash",
         [this] {
             menuAction("&Tools", "&Trash...")->trigger();
             QWidget *trash = nullptr;
             // The menu action gives no pointer back, so the window is looked for among the
             // visible top-level widgets by its class name; inherits() takes that as text.
             for (QWidget *top : QApplication::topLevelWidgets())
                 if (top != window.get() && top->isVisible() && top->inherits("TrashWindow"))
                     trash = top;
             // Not finding the window is returned as an entry, so the case fails with this text
             // instead of passing on an empty list.
             if (trash == nullptr)
                 return QStringList{"no Trash window"};
             EXPECT_TRUE(QTest::qWaitForWindowExposed(trash));
             const QStringList unnamed = AccessibleWalk::unnamed_controls(trash);
             trash->close();
             return unnamed;
         }},
        {"HTML view",
         [this] {
             info_window("<p>text</p>", "HTML", window.get());
             QWidget *view = nullptr;
             // This window is recognised by what it holds, a QTextEdit, with the main window ruled
             // out by pointer.
             for (QWidget *top : QApplication::topLevelWidgets())
                 if (top != window.get() && top->isVisible() && top->isWindow() &&
                     top->findChild<QTextEdit *>() != nullptr)
                     view = top;
             if (view == nullptr)
                 return QStringList{"no HTML view"};
             EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
             const QStringList unnamed = AccessibleWalk::unnamed_controls(view);
             view->close();
             return unnamed;
         }},
    };
    // EXPECT lets the loop go on after a failure, so one run reports all the dialogs that fail,
    // each by its label.
    for (const Case &c : cases)
        EXPECT_EQ(c.unnamed().join("\n").toStdString(), "") << c.dialog;
}

TEST_F(AccessibleNamesTest, SearchProgressHasATitleAndANamedCancel) {
    SearchProgress progress(window.get());
    // With no delay, a single step of 1000 is enough for the dialog to be expected on screen.
    progress.set_show_delay(0);
    progress.start(1000);
    progress.advance(1);
    auto *dialog = window->findChild<QWidget *>("findprogress");
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Find in base");
    EXPECT_EQ(AccessibleWalk::unnamed_controls(dialog).join("\n").toStdString(), "");
    // Comes last because the checks need the dialog while the search is still under way, at 1 of
    // 1000.
    progress.finish();
}

TEST_F(AccessibleNamesTest, PreferencesNameTheChoosersThePageListAndTheCodeFontBoxesApart) {
    QStringList names;
    {
        ModalScript script;
        script.then([&names](QWidget *modal) {
            names << AccessibleWalk::name_of(modal->findChild<QListWidget *>());
            // findChildren() follows the widget tree, so the expected text below also fixes the
            // number and order of the tool buttons.
            for (QToolButton *button : modal->findChildren<QToolButton *>())
                names << AccessibleWalk::name_of(button);
            modal->close();
        });
        menuAction("&Tools", "&Preferences")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!names.isEmpty(), 5000);
    }
    EXPECT_EQ(names.join(", ").toStdString(),
              "Settings pages, Choose data directory, Choose trash directory");

    QStringList editorNames;
    ModalScript editorScript;
    editorScript.then([&editorNames](QWidget *modal) {
        editorNames << AccessibleWalk::name_of(modal->findChild<QListWidget *>());
        // Walks all widgets and picks by type to keep fonts and sizes in the order of the tree;
        // two separate searches would list all of one type before the other.
        for (QWidget *widget : modal->findChildren<QWidget *>())
            if (qobject_cast<QSpinBox *>(widget) != nullptr ||
                qobject_cast<QFontComboBox *>(widget) != nullptr)
                editorNames << AccessibleWalk::name_of(widget);
        modal->close();
    });
    window->findChild<QToolButton *>("editor_tb_settings")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editorNames.isEmpty(), 5000);
    EXPECT_EQ(editorNames.value(0), "Settings pages");
    // Each box once: the two sizes of the code font options are not both "Font size".
    const QStringList boxes = editorNames.mid(1);
    // A set drops duplicates: eight different names give 8 and 8, while one repeated name would
    // give 7 and 8.
    EXPECT_EQ(QSet<QString>(boxes.begin(), boxes.end()).size(), boxes.size())
        << qPrintable(boxes.join(", "));
    EXPECT_EQ(boxes.join(", ").toStdString(),
              "Indent step, Default font, Default font size, Monospace font, Monospace font size, "
              "Code font, "
              "Code font size, Code indent size");
}

} // namespace

namespace {

TEST_F(AccessibleNamesTest, TrayIconHasANameAndItsMenuBringsTheWindowBack) {
    auto *tray = window->findChild<QSystemTrayIcon *>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip().toStdString(), "Folvara");
    QMenu *menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(AccessibleWalk::name_of(menu).toStdString(), "Folvara");
    QAction *restore = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // text() returns a copy, so stripping the mnemonic sign here leaves the action as it is,
        // and the comparison below still has to include the "&".
        EXPECT_FALSE(action->text().remove('&').trimmed().isEmpty());
        if (action->text() == "&Restore window")
            restore = action;
    }
    ASSERT_NE(restore, nullptr);

    // Hidden first, so that the window being visible afterwards can come only from the action.
    window->hide();
    restore->trigger();
    EXPECT_TRUE(window->isVisible());
}

} // namespace
