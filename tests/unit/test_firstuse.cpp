// What a new user meets first: the font family box, tools that follow the text shown, the ruler's
// markers, the HTML view, dialogs wide enough for their titles, the delete question and the tree
// coming back expanded as it was left.

#include <QAbstractItemView>
#include <QApplication>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "addnewrecord.h"
#include "dialogfitter.h"
#include "editortestsupport.h"
#include "editrecord.h"
#include "indentslider.h"
#include "infofieldenter.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "notestestsupport.h"

namespace {

// Character positions in the plain text: "one" starts at 0, "two" at 4 and "three" at 8. The
// markup names no font, so a family found on a word was put there by the test's own actions.
const QByteArray threeWords = "<html><body><p>one two three</p></body></html>";

class FontBoxTest : public EditorTest {
protected:
    // The order matters: the window has to be active before focus can move, and the selection is
    // made while the text is still the place of work. Focus passes through the text area first, so
    // that the box takes it from there as it does for a user. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        EditorTest::SetUp();
        open_note(threeWords);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        box = tool<QFontComboBox>("fontselect");
        ASSERT_NE(box, nullptr);
        box->show();
        // The word "two", selected, then the user goes to the box.
        select(4, 7);
        text_area()->setFocus();
        box->setFocus();
        // With the old name selected, the first typed key replaces it instead of adding to it.
        box->lineEdit()->selectAll();
        family = other_family();
        ASSERT_FALSE(family.isEmpty());
    }

    // A family of the list that the text does not have yet.
    QString other_family() const {
        // Skipped are names of three characters or fewer, the document's default family and the
        // one the box shows now. An empty result means the list has no usable entry, which SetUp()
        // reports as a failure.
        const QString shown = document()->defaultFont().family();
        for (int i = 0; i < box->count(); ++i) {
            const QString name = box->itemText(i);
            if (name.trimmed().size() > 3 && name != shown && name != box->currentText())
                return name;
        }
        return QString();
    }

    // A format without a family gives an empty list, so empty means that nothing was applied to
    // the word.
    QStringList families_of_two() const { return format_at(4).fontFamilies().toStringList(); }

    // The line edit is a child widget of the box and may hold the focus itself, so either of the
    // two counts.
    bool focus_in_box() const {
        QWidget *focus = QApplication::focusWidget();
        return focus == box || box->isAncestorOf(focus);
    }

    QFontComboBox *box = nullptr;
    QString family;
};

TEST_F(FontBoxTest, TypingEditsTheBoxOnlyAndEnterAppliesTheFamilyToTheSelection) {
    // The keys arrive one at a time, so the box passes through many unfinished names. None of them
    // may reach the selection before Enter.
    QTest::keyClicks(box->lineEdit(), family);

    // A key that strayed into the text area would have replaced the selected "two".
    EXPECT_EQ(document()->toPlainText(), "one two three");
    EXPECT_TRUE(families_of_two().isEmpty()) << qPrintable(families_of_two().join(","));
    EXPECT_TRUE(focus_in_box());
    EXPECT_EQ(box->lineEdit()->text(), family);

    QTest::keyClick(box->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(document()->toPlainText(), "one two three");
    EXPECT_EQ(families_of_two(), QStringList{family});
    // Only the selection got it.
    EXPECT_TRUE(format_at(0).fontFamilies().toStringList().isEmpty());
    // Positions 0 and 8 lie in the words on either side of the selection, so a family applied to
    // the whole paragraph fails here.
    EXPECT_TRUE(format_at(8).fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), text_area());
}

TEST_F(FontBoxTest, EscapeLeavesTheTextAsItWas) {
    // Taken before typing, since Escape has to bring back exactly this name in the box.
    const QString before = box->currentText();
    QTest::keyClicks(box->lineEdit(), family);
    QTest::keyClick(box->lineEdit(), Qt::Key_Escape);

    EXPECT_EQ(document()->toPlainText(), "one two three");
    EXPECT_TRUE(families_of_two().isEmpty());
    // Plain text says nothing about formats, so the modified flag is checked too.
    EXPECT_FALSE(document()->isModified());
    EXPECT_EQ(box->currentText(), before);
    EXPECT_EQ(QApplication::focusWidget(), text_area());
}

TEST_F(FontBoxTest, LeavingTheBoxWithATypedNameKeepsTheText) {
    QTest::keyClicks(box->lineEdit(), family);
    // A line edit reports the end of editing on loss of focus as well as on Return. Applying the
    // family on that report alone would change the selection here.
    text_area()->setFocus();
    // Lets work queued by the focus change run, so that a late change would still be seen by the
    // checks.
    QApplication::processEvents();

    EXPECT_TRUE(families_of_two().isEmpty());
    EXPECT_FALSE(document()->isModified());
}

TEST_F(FontBoxTest, ChoosingFromTheListAppliesTheFamily) {
    // The family was read from this same box, so a missing row, reported as -1, is a failure of
    // the set-up and ends the test.
    const int row = box->findText(family);
    ASSERT_GE(row, 0);
    // A pick from the open list, as a click on the entry does.
    box->showPopup();
    // Setting the view's index only highlights the entry; the Return sent to the view is what
    // picks it.
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);

    EXPECT_EQ(families_of_two(), QStringList{family});
    EXPECT_EQ(QApplication::focusWidget(), text_area());
}

class ToolsFollowTest : public EditorTest {};

TEST_F(ToolsFollowTest, AnotherNoteShowsItsOwnFormat) {
    make_editor();
    const QString serif = "DejaVu Serif";
    open_note("<html><body><p><span style=\" font-family:'" + serif.toUtf8() +
              "'; font-size:16pt; font-weight:600;\">bold serif words</span></p></body></html>");
    place_cursor(3);
    // These two checks prove that the tools did take on the first note's look. Without them the
    // expectations below could pass on tools that never changed.
    ASSERT_TRUE(pressed_in(tool("bold")));
    ASSERT_EQ(tool<QFontComboBox>("fontselect")->currentText(), serif);

    // The cursor of the next note stands at its start, where the previous one stood too.
    place_cursor(0);
    // The cursor position is 0 before and after, so tools refreshed only on a changed position
    // would go on showing bold and the serif family.
    open_note(threeWords);

    EXPECT_FALSE(pressed_in(tool("bold")));
    EXPECT_EQ(tool<QFontComboBox>("fontselect")->currentText(), document()->defaultFont().family());
    // The size is cut to whole points, not rounded: a default of 9.75 is expected as "9".
    EXPECT_EQ(tool<QComboBox>("fontsize")->currentText(),
              QString::number(static_cast<int>(document()->defaultFont().pointSizeF())));
}

TEST_F(ToolsFollowTest, UndoGivesBackTheFormerLook) {
    make_editor();
    open_note(threeWords);
    place_cursor(5);
    editor->on_bold_clicked();
    ASSERT_TRUE(pressed_in(tool("bold")));

    // The keyboard's undo goes straight to the text area, past the editor's own slot.
    text_area()->undo();

    // Any weight up to normal passes, so the check does not depend on how an unset weight is
    // stored.
    EXPECT_LE(format_at(4).fontWeight(), QFont::Normal);
    EXPECT_FALSE(pressed_in(tool("bold")));

    // Redo is called on the text area as well, so both directions must refresh the button without
    // help from the editor's slots.
    text_area()->redo();
    EXPECT_TRUE(pressed_in(tool("bold")));
}

TEST_F(EditorTest, RulerDrawsBothBottomMarkersWhole) {
    // The ruler as wide as the text area with the right marker at the very end of its bar.
    for (int width : {200, 333, 640}) {
        SCOPED_TRACE(width);
        IndentSlider slider(width, 16);
        slider.resize(width, 17);
        slider.set_indentline_left_pos(0);
        slider.set_indentline_right_pos(width);
        slider.set_rightindent_pos(0);
        QImage image(slider.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        slider.render(&image);

        // The bottom row crosses both markers at their widest.
        const int y = image.height() - 2;
        int left = 0;
        int right = 0;
        // Pixels that are not white are counted by half. At width 333 the middle is 166, so x from
        // 0 to 165 counts as left and from 166 to 332 as right.
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) == QColor(Qt::white))
                continue;
            (x < width / 2 ? left : right) += 1;
        }
        // The markers are 8 pixels wide; a marker cut by the ruler's edge shows about half.
        EXPECT_GE(left, 8);
        EXPECT_GE(right, 8);
    }
}

TEST(HtmlViewTest, OpensReadableOverItsWindowInFixedWidthWithoutWrapping) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 900, 700);
    mainWindow.show();

    // The 300 letters have no place to break and are wider than the view is likely to be, so this
    // is text where the wrap mode matters.
    info_window("<p>" + QString(300, 'x') + "</p>", "HTML code of \"Garden\"", &mainWindow);
    QWidget *view = nullptr;
    // The view is looked up by its title among the top-level widgets, so the title has to match
    // the one passed above to the letter.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "HTML code of \"Garden\"")
            view = top;
    ASSERT_NE(view, nullptr);
    auto *text = view->findChild<QTextEdit *>();
    ASSERT_NE(text, nullptr);

    EXPECT_EQ(text->lineWrapMode(), QTextEdit::NoWrap);
    // Monospaced as the user sees it: fontconfig calls some monospaced families proportional.
    const QFontMetrics metrics(text->font());
    // A narrow and a wide letter take the same room only in a fixed-width font. Ten of each make a
    // small difference add up.
    EXPECT_EQ(metrics.horizontalAdvance(QString(10, 'i')),
              metrics.horizontalAdvance(QString(10, 'W')))
        << qPrintable(QFontInfo(text->font()).family());
    EXPECT_GE(view->width(), 600);
    EXPECT_GE(view->height(), 400);
    EXPECT_TRUE(mainWindow.frameGeometry().contains(view->geometry().center()));
    view->close();
}

TEST(DialogFitterTest, MessageAndInputBoxesMakeRoomForTheirTitle) {
    DialogFitter fitter;
    // A filter on the application object sees the events of every widget, so the boxes need no
    // set-up of their own. Qt drops the filter when the fitter is destroyed at the end of the
    // test.
    qApp->installEventFilter(&fitter);
    const QString title = "The note's fields cannot be modified, a long title";

    QMessageBox box;
    box.setWindowTitle(title);
    box.setText("Short.");
    QInputDialog input;
    input.setWindowTitle(title);
    input.setLabelText("Name:");

    for (QDialog *dialog : std::initializer_list<QDialog *>{&box, &input}) {
        dialog->show();
        // The width is read only after the events of showing have been handled, since the fitting
        // may happen during them.
        QApplication::processEvents();
        EXPECT_GE(dialog->width(), DialogFitter::title_width(dialog))
            << dialog->metaObject()->className();
        // Guards the check above: a title_width() that returned too little would let a narrow
        // dialog pass. It must exceed the bare text, leaving room for what else the title bar
        // holds.
        EXPECT_GT(DialogFitter::title_width(dialog),
                  QFontMetrics(dialog->font()).horizontalAdvance(title));
        dialog->hide();
    }
}

class FirstUseWindowTest : public MainWindowTest {};

TEST_F(FirstUseWindowTest, ParentlessDialogsOpenCentredOnTheMainWindow) {
    open_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Without a parent Qt has no window to centre the dialog on, so the position must come from
    // the program.
    QDialog dialog;
    dialog.setWindowTitle("Enter a new note");
    dialog.resize(300, 200);
    dialog.show();
    QApplication::processEvents();

    // The length is the sum of both distances: 2 across and 2 down passes, 3 and 2 does not.
    // Centres are whole pixels, so an exact match cannot be demanded.
    const QPoint offset = dialog.geometry().center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

TEST_F(FirstUseWindowTest, ExpandedBranchesComeBackAndUnknownIdsArePassedOver) {
    open_window(false);
    // The list is read from the configuration only after the window has closed, so this round
    // covers the saving; the next two write the list by hand and cover the restoring.
    treeView()->setExpanded(branchIndex("1821"), true);
    close_window();
    EXPECT_EQ(folvaraconfig.get_expanded_branches(), QStringList{"1821"});

    // The unknown and the empty id stand before and between the known ones, so a restore that
    // stopped at the first id it cannot find would fail.
    folvaraconfig.set_expanded_branches({"9999", "1821", "", "1818"});
    open_window(false);
    window->restore_expanded_branches();
    EXPECT_TRUE(treeView()->isExpanded(branchIndex("1821")));
    EXPECT_TRUE(treeView()->isExpanded(branchIndex("1818")));
    close_window();

    // A branch no longer listed stays collapsed.
    folvaraconfig.set_expanded_branches({"9999"});
    open_window(false);
    window->restore_expanded_branches();
    EXPECT_FALSE(treeView()->isExpanded(branchIndex("1821")));
    // Both branches were expanded in the round before, so this also shows that nothing is carried
    // over from the former window.
    EXPECT_FALSE(treeView()->isExpanded(branchIndex("1818")));
}

TEST_F(FirstUseWindowTest, AnEmptyListLeavesTheTreeCollapsed) {
    folvaraconfig.set_expanded_branches({});
    // An empty list must be read back as empty and not as a list holding one empty string.
    EXPECT_TRUE(folvaraconfig.get_expanded_branches().isEmpty());
    open_window(false);
    window->restore_expanded_branches();
    for (const char *id : {"1818", "1821"})
        EXPECT_FALSE(treeView()->isExpanded(branchIndex(id))) << id;
}

TEST_F(FirstUseWindowTest, EnterInTheBranchDeleteQuestionCancels) {
    open_window();
    tree()->set_cursor_to_index(branchIndex("1821"));
    QAction *remove = nullptr;
    for (QAction *a : tree()->findChildren<QAction *>())
        if (a->text() == "Delete item")
            remove = a;
    ASSERT_NE(remove, nullptr);

    ModalScript script;
    // The answer is set up before the action is triggered, because the question is modal and
    // nothing after trigger() runs until it is closed.
    script.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // A failed ASSERT leaves only this lambda, not the test. It still protects the lines below
        // from a null pointer.
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), "Cancel");
        QTest::keyClick(box, Qt::Key_Return);
    });
    remove->trigger();

    // The tree item and the file on disk are checked separately, so a deletion that reached only
    // one of them is noticed.
    EXPECT_NE(model()->get_item_by_id("1821"), nullptr);
    EXPECT_TRUE(QFile::exists(noteFile("0000001005")));
}

class DeleteQuestionTest : public NotesWindowTest {};

TEST_F(DeleteQuestionTest, EnterInTheNoteDeleteQuestionCancels) {
    open_window({{"A", {NoteSpec{"n0", "body", {}}, NoteSpec{"n1", "body", {}}}}});
    show_branch(0);
    // Row 1 is "n1". Both names must still be there after the question.
    select_rows({1});

    ModalScript script;
    script.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), "Cancel");
        QTest::keyClick(box, Qt::Key_Return);
    });
    action("Delete note(s)")->trigger();

    EXPECT_EQ(names(0), QStringList({"n0", "n1"}));
}

TEST_F(EditorTest, NewNoteTabGoesFromTheLastLineIntoTheText) {
    AddNewRecord dialog;
    auto *fields = dialog.findChild<InfoFieldEnter *>();
    ASSERT_NE(fields, nullptr);
    auto *text = dialog.findChild<EditorTextArea *>("textarea");
    ASSERT_NE(text, nullptr);

    dialog.show();
    dialog.activateWindow();
    // Focus is only meaningful in an active window, so the test waits before it sets the field's
    // focus and sends Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    fields->last_field()->setFocus();
    QTest::keyClick(fields->last_field(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none");
    auto *fold = fields->findChild<QToolButton *>();
    ASSERT_NE(fold, nullptr);
    // Reached by Tab only after the buttons, so the Tab from the last line above passed it by.
    EXPECT_EQ(fold->focusPolicy(), Qt::TabFocus);
    // Accessible names are what a screen reader speaks, so the fold button and each line need one.
    EXPECT_FALSE(fold->accessibleName().isEmpty());
    for (QLineEdit *line : fields->findChildren<QLineEdit *>())
        EXPECT_FALSE(line->accessibleName().isEmpty());
}

// Neither dialog is shown, so the titles must be in place once the constructors are done.
TEST_F(EditorTest, NoteDialogsCarryTheirOwnTitles) {
    AddNewRecord add;
    EditRecord edit;
    EXPECT_EQ(add.windowTitle(), "Enter a new note");
    EXPECT_EQ(edit.windowTitle(), "Edit note properties");
}

} // namespace
