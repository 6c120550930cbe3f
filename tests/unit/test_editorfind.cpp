// In-text find, the HTML view, the special-characters switch and the context menu.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "editor.h"
#include "editorconfig.h"
#include "editorcontextmenu.h"
#include "editorfinddialog.h"
#include "editortestsupport.h"

namespace {

// Exercises the editor's find dialog, HTML view, special-characters switch and context menu
// through real widgets. search() types into the find dialog and clicks its button; the search then
// runs from the text area's cursor, so a test's result depends on where the previous step left
// that cursor. A box or popup that blocks its caller is handled by a queued call, which has to be
// set up before the action that opens it: answer_next_box() does this for message boxes and leaves
// their title and text in two fields for the test to compare.
class EditorFindTest : public EditorTest {
protected:
    EditorFindDialog *find_dialog() const { return editor->findChild<EditorFindDialog *>(); }
    EditorConfig *config() const { return editor->findChild<EditorConfig *>("editorconfig"); }

    void search(const QString &text, bool backward = false) {
        // The dialog is reached by widget type and child order: the first line edit, the third
        // check box for the direction, and the first push button to start.
        auto *field = find_dialog()->findChild<QLineEdit *>();
        field->clear();
        QTest::keyClicks(field, text);
        // Set on each call, so a backward search does not carry over into the next one.
        find_dialog()->findChildren<QCheckBox *>().at(2)->setChecked(backward);
        QTest::mouseClick(find_dialog()->findChild<QPushButton *>(), Qt::LeftButton);
    }

    // Closes the next modal box from a queued call, noting what it said.
    void answer_next_box() {
        // Emptied first, so if no box appears the strings stay empty and the comparison with the
        // expected title fails.
        boxTitle.clear();
        boxText.clear();
        // A zero timer fires from the event loop that the open box runs, while the click that
        // opened it is still waiting. With the editor as context, the call is dropped if the
        // editor is destroyed first.
        QTimer::singleShot(0, editor.get(), [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Reached when no message box is the active modal widget; the fields then keep their
            // empty strings.
            if (box == nullptr)
                return;
            boxTitle = box->windowTitle();
            boxText = box->text();
            // Ends the box's event loop, which lets the waiting click return to the test.
            box->close();
        });
    }

    QString boxTitle;
    QString boxText;
};

TEST_F(EditorFindTest, FindsOnceThenReportsNotFoundAndHides) {
    open_note("<p>alpha beta gamma</p>");
    editor->show();
    editor->on_findtext_clicked();
    ASSERT_TRUE(find_dialog()->isVisible());
    EXPECT_EQ(find_dialog()->windowTitle(), "Find in the text");

    search("beta");
    EXPECT_EQ(text_area()->textCursor().selectedText(), "beta");
    EXPECT_TRUE(find_dialog()->isVisible());

    answer_next_box();
    // Clicks again without retyping: "beta" is already selected and occurs once, so the search
    // finds nothing further on.
    QTest::mouseClick(find_dialog()->findChild<QPushButton *>(), Qt::LeftButton);
    EXPECT_EQ(boxTitle, "Search result");
    EXPECT_EQ(boxText, "String '<b>beta</b>' not found");
    EXPECT_FALSE(find_dialog()->isVisible());
}

TEST_F(EditorFindTest, SearchesBackwardFromTheCursorWithoutWrapping) {
    open_note("<p>alpha beta alpha</p>");
    editor->show();
    // Position 16 is the end of the text, so both words "alpha", at 11 and at 0, lie behind the
    // cursor.
    place_cursor(16);
    editor->on_findtext_clicked();

    search("alpha", true);
    EXPECT_EQ(text_area()->textCursor().selectionStart(), 11);
    search("alpha", true);
    EXPECT_EQ(text_area()->textCursor().selectionStart(), 0);
    answer_next_box();
    // The cursor is now at the first match; wrapping round would select the one at 11 again
    // instead of opening a box.
    search("alpha", true);
    EXPECT_EQ(boxTitle, "Search result");
}

TEST_F(EditorFindTest, EmptyTextCannotBeSearched) {
    make_editor();
    auto *button = find_dialog()->findChild<QPushButton *>();
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClicks(find_dialog()->findChild<QLineEdit *>(), "a");
    EXPECT_TRUE(button->isEnabled());
    find_dialog()->findChild<QLineEdit *>()->clear();
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(EditorFindTest, PositionIsStoredOnHideButNotAtTheTopLeftCorner) {
    make_editor();
    editor->show();
    editor->on_findtext_clicked();
    find_dialog()->move(300, 200);
    find_dialog()->hide();
    const QString stored = config()->get_finddialog_geometry();
    // Stored as four numbers separated by commas, with the position first; the move to 300, 200
    // must appear as the first two.
    EXPECT_TRUE(stored.startsWith("300,200,")) << qPrintable(stored);
    EXPECT_EQ(stored.split(",").size(), 4);

    editor->on_findtext_clicked();
    EXPECT_EQ(find_dialog()->pos(), QPoint(300, 200));
    // Hiding at 0, 0 must leave the earlier 300, 200 in the config.
    find_dialog()->move(0, 0);
    find_dialog()->hide();
    EXPECT_EQ(config()->get_finddialog_geometry(), stored);
}

TEST_F(EditorFindTest, SavedPositionIsAppliedAndMalformedValuesLeaveTheDefaultPlace) {
    // Builds a fresh editor with the given stored value and returns the dialog's position before
    // and after it is shown.
    const auto shown_at = [this](const char *stored) {
        make_editor(1, editor_config_with(starter_editor_config(), "finddialog_geometry", stored));
        // The same editor geometry in each run makes the default place comparable between runs.
        editor->setGeometry(200, 150, 600, 400);
        const QPoint beforeShow = find_dialog()->pos();
        editor->show();
        editor->on_findtext_clicked();
        const QPoint shown = find_dialog()->pos();
        // By the rule of the test above, hiding at the corner stores nothing.
        find_dialog()->move(0, 0);
        find_dialog()->hide();
        return std::make_pair(beforeShow, shown);
    };

    // The default place is the window system's choice over the editor, not the corner.
    const QPoint defaultPlace = shown_at("").second;
    EXPECT_NE(defaultPlace, QPoint(0, 0));

    // The inner quotes belong to the ini value: QSettings would split an unquoted value at its
    // commas into a list.
    EXPECT_EQ(shown_at("\"420,310,251,133\"").first, QPoint(420, 310));
    EXPECT_EQ(shown_at("\"420,310,251,133\"").second, QPoint(420, 310));
    // Two numbers are enough to place the dialog; the third and fourth may be absent.
    EXPECT_EQ(shown_at("\"120,80\"").second, QPoint(120, 80));
    // One number, letters instead of numbers, and two empty parts: each must give the same place
    // as no saved position.
    for (const char *malformed : {"120", "\"x,y,1,1\"", "\",\""})
        EXPECT_EQ(shown_at(malformed).second, defaultPlace) << malformed;
}

TEST_F(EditorFindTest, HtmlViewShowsTheTextAsHtml) {
    open_note("<p>shown <b>as</b> html</p>");
    editor->on_showhtml_clicked();

    QTextEdit *view = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowModality() == Qt::ApplicationModal)
            view = window->findChild<QTextEdit *>();
    ASSERT_NE(view, nullptr);
    // The view shows the markup itself as plain text, so its text equals the document's HTML word
    // for word.
    EXPECT_EQ(view->toPlainText(), editor->get_textarea_document()->toHtml());
    EXPECT_TRUE(view->toPlainText().contains("<span style=\" font-weight:700;\">as</span>"));
    // An application-modal window left open would block input to the windows of later tests.
    view->window()->close();
}

TEST_F(EditorFindTest, SpecialCharactersToggleWithPressedInLook) {
    make_editor();
    editor->on_showformatting_clicked();
    EXPECT_TRUE(text_area()->get_showformatting());
    EXPECT_TRUE(pressed_in(tool("showformatting")));
    editor->on_showformatting_clicked();
    EXPECT_FALSE(text_area()->get_showformatting());
    EXPECT_FALSE(pressed_in(tool("showformatting")));
}

TEST_F(EditorFindTest, ContextMenuOffersTheSixEditCommands) {
    open_note("<p>some text</p>");
    auto *menu = editor->findChild<EditorContextMenu *>();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(entries, (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste",
                                    "Paste as plain text", "-", "Select All"}));

    // Goes by the visible text; a text that matches no entry triggers nothing, and the check after
    // it then fails.
    const auto trigger = [menu](const QString &text) {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                action->trigger();
    };

    // With nothing to undo, undo changes nothing.
    trigger("Undo");
    EXPECT_EQ(document()->toPlainText(), "some text");

    trigger("Select All");
    EXPECT_EQ(text_area()->textCursor().selectedText(), "some text");
    trigger("Copy");
    trigger("Cut");
    EXPECT_EQ(document()->toPlainText(), "");
    trigger("Paste");
    // Two pastes in a row, so that the following undo shows that it takes back one paste and not
    // both.
    trigger("Paste");
    EXPECT_EQ(document()->toPlainText(), "some textsome text");
    trigger("Undo");
    EXPECT_EQ(document()->toPlainText(), "some text");
    trigger("Redo");
    EXPECT_EQ(document()->toPlainText(), "some textsome text");
}

TEST_F(EditorFindTest, RightClickOpensTheContextMenu) {
    open_note("<p>text</p>");
    editor->show();
    QWidget *shown = nullptr;
    // Queued before the signal, because the menu runs its own event loop inside the emit; closing
    // the popup there lets the emit return.
    QTimer::singleShot(0, editor.get(), [&shown] {
        shown = QApplication::activePopupWidget();
        if (shown != nullptr)
            shown->close();
    });
    emit text_area()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(shown, editor->findChild<EditorContextMenu *>());
}

} // namespace
