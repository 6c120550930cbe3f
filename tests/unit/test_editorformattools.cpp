// The formatting tools a word processor's user reaches for, each with and without a selection,
// in lists and in tables: what they do to the document, what the tools then show, and that the
// result survives a save and a reload of the note.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editor.h"
#include "editorcolorbutton.h"
#include "editorparagraphstylebox.h"
#include "editortestsupport.h"
#include "editortextarea.h"
#include "modalscript.h"

namespace {

// Runs the formatting tools as a user would, with clicks and real key presses, and checks that the
// result outlives the file. run_cases() opens a note, lets the case act, checks the document,
// saves, reloads and runs the same check again. A check therefore has to fetch blocks, lists and
// tables anew, because the reload replaces what was there before. The text saved in between is
// kept for checks on the stored markup; it is empty in the first pass. The tests at the end work
// outside this loop, on pasting, on the tools' pressed state and on older notes.
QByteArray qt_html(const QByteArray &body) {
    return "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
           "p, li { white-space: pre-wrap; }\n</style></head><body>" +
           body + "</body></html>";
}

// The colour the text-colour button applies when it is clicked before any other colour has been
// chosen.
const QColor red("#d32f2f");

class EditorFormatToolsTest : public EditorTest {
protected:
    struct Case {
        const char *name;
        QByteArray html;
        // Acts as the user does and may check what the tools show right after.
        std::function<void()> act;
        // What the document holds, after the act and again after a save and a reload.
        std::function<void()> check;
    };

    void run_cases(const std::vector<Case> &cases) {
        // An ASSERT in a case's own functions ends that function alone, but one written in this
        // loop ends the loop, so the remaining cases do not run.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Tells the two passes apart: a check that looks into the stored markup first accepts
            // an empty string.
            saved.clear();
            open_note(c.html);
            text_area()->setFocus();
            c.act();
            {
                // Names the pass in a failure, since the same check runs twice.
                SCOPED_TRACE("in the editor");
                c.check();
            }
            // A case has to change the document. One that merely moves the cursor would stop here.
            ASSERT_TRUE(editor->get_textarea_modified());
            ASSERT_TRUE(editor->save_textarea_full());
            // Read before the reload, so that the second check sees exactly what the save wrote.
            saved = QString::fromUtf8(read_file(noteDir + "/text.html"));
            // Builds the document again from the file; pointers to blocks, lists or tables taken
            // before this must not be used after it.
            editor->load_textarea();
            {
                SCOPED_TRACE("after save and reload");
                c.check();
            }
        }
    }

    // Typing as the user does, at the cursor.
    void type(const QString &text) { QTest::keyClicks(text_area(), text); }
    // Sent straight to the text area, so its own handling of Tab, Return and the modifiers is what
    // gets tested.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(text_area(), k, modifiers);
    }

    bool checked(const char *name) const { return tool(name)->isChecked(); }
    QColor foreground(int position) const {
        const QTextCharFormat format = format_at(position);
        // Gives an invalid colour when the text has none of its own, which tells "no colour" from
        // an explicit black.
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                : QColor();
    }
    QColor background(int position) const {
        const QTextCharFormat format = format_at(position);
        // As for the text colour, invalid means that no highlight is set.
        return format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color()
                                                                : QColor();
    }
    QTextBlockFormat::MarkerType marker(int number) const {
        return block(number).blockFormat().marker();
    }
    int list_level(int number) const {
        // 0 stands for a paragraph in no list; items of the outermost list are at level 1.
        return block(number).textList() ? block(number).textList()->format().indent() : 0;
    }
    EditorColorButton *colour_tool(const char *name) const { return tool<EditorColorButton>(name); }
    EditorParagraphStyleBox *style_box() const {
        return tool<EditorParagraphStyleBox>("paragraphstyle");
    }
    // The first table of the text.
    QTextTable *table() const {
        // Looks at the direct children of the root frame, so a table nested in another is not
        // found. Returns null when the text has no table.
        for (QTextFrame *frame : document()->rootFrame()->childFrames())
            if (auto *found = qobject_cast<QTextTable *>(frame))
                return found;
        return nullptr;
    }
    // The table cell the text area's cursor stands in, as "row,column".
    QString cursor_cell() const {
        QTextCursor cursor = text_area()->textCursor();
        QTextTable *t = cursor.currentTable();
        if (t == nullptr)
            return "none";
        // For a merged cell, row and column are those of its top left corner.
        const QTextTableCell cell = t->cellAt(cursor);
        return QString("%1,%2").arg(cell.row()).arg(cell.column());
    }

    // The stored HTML of the running case, empty until its save.
    QString saved;
};

TEST_F(EditorFormatToolsTest, CharacterTools) {
    run_cases({
        {"bold on a selection", "<p>one two</p>",
         [this] {
             // The same selection as a user's drag over "one"; position 5 in the check is inside
             // "two".
             select(0, 3);
             editor->on_bold_clicked();
         },
         [this] {
             EXPECT_EQ(format_at(1).fontWeight(), QFont::Bold);
             EXPECT_NE(format_at(5).fontWeight(), QFont::Bold);
         }},
        {"bold at the start of a word: only what is typed there", qt_html("<p>one two</p>"),
         [this] {
             // Position 4 is just before "two", not inside it, so the command waits for typed text
             // instead of making the word bold.
             place_cursor(4);
             editor->on_bold_clicked();
             EXPECT_TRUE(checked("bold"));
             type("X");
             // Typing must not use up the waiting format: the tool stays pressed for the next
             // letter.
             EXPECT_TRUE(checked("bold"));
         },
         [this] {
             EXPECT_EQ(document()->toPlainText(), "one Xtwo");
             EXPECT_EQ(format_at(4).fontWeight(), QFont::Bold);
             // The letters before and after the typed "X" at 4 keep their normal weight.
             for (int i : {2, 5, 7})
                 EXPECT_NE(format_at(i).fontWeight(), QFont::Bold) << i;
         }},
        {"bold outside a word applies to what is typed next", qt_html("<p>one </p>"),
         [this] {
             // Position 4 is after the blank, at the end of the text, with no word at the cursor.
             place_cursor(4);
             EXPECT_FALSE(checked("bold"));
             editor->on_bold_clicked();
             EXPECT_TRUE(checked("bold"));
             // The click itself must not touch the existing word.
             EXPECT_NE(format_at(2).fontWeight(), QFont::Bold);
             type("new");
             EXPECT_TRUE(checked("bold"));
             // The tool turns it off again for what follows.
             editor->on_bold_clicked();
             EXPECT_FALSE(checked("bold"));
             type("x");
         },
         [this] {
             // "new" stands at 4 to 6 and "x" at 7, so 5 has to be bold and 7 not.
             EXPECT_EQ(document()->toPlainText(), "one newx");
             EXPECT_NE(format_at(1).fontWeight(), QFont::Bold);
             EXPECT_EQ(format_at(5).fontWeight(), QFont::Bold);
             EXPECT_NE(format_at(7).fontWeight(), QFont::Bold);
         }},
        {"strike-through on the word at the cursor, then on typing", qt_html("<p>one two</p>"),
         [this] {
             // Inside "two", which covers 4 to 6 and is struck through as a whole word.
             place_cursor(5);
             editor->on_strikeout_clicked();
             EXPECT_TRUE(checked("strikeout"));
             // End and a blank take the cursor out of the word, so the next click changes what is
             // typed and leaves "two" struck through.
             key(Qt::Key_End);
             key(Qt::Key_Space);
             editor->on_strikeout_clicked();
             EXPECT_FALSE(checked("strikeout"));
             type("plain");
         },
         [this] {
             EXPECT_TRUE(format_at(4).fontStrikeOut());
             EXPECT_TRUE(format_at(6).fontStrikeOut());
             EXPECT_FALSE(format_at(1).fontStrikeOut());
             // The text is now "one two plain", where 9 is the "l" of "plain".
             EXPECT_FALSE(format_at(9).fontStrikeOut());
         }},
        {"italic in a list item and a table cell",
         "<ul><li>item</li></ul><table><tr><td>cell "
         "word</td></tr></table>",
         [this] {
             place_cursor(2);
             editor->on_italic_clicked();
             // The first command was for the list item. This cursor goes to the cell's second word
             // and one letter into it, so that the command finds a word there.
             QTextCursor cursor(table()->cellAt(0, 0).firstCursorPosition());
             cursor.movePosition(QTextCursor::NextWord);
             cursor.movePosition(QTextCursor::NextCharacter);
             text_area()->setTextCursor(cursor);
             editor->on_italic_clicked();
         },
         [this] {
             EXPECT_TRUE(format_at(1).fontItalic());
             // Counted from the cell's start, 1 lies in "cell" and 6 in "word", since "word"
             // begins at 5.
             const int cell = table()->cellAt(0, 0).firstPosition();
             EXPECT_FALSE(format_at(cell + 1).fontItalic());
             EXPECT_TRUE(format_at(cell + 6).fontItalic());
             EXPECT_NE(block(0).textList(), nullptr);
         }},
    });
}

TEST_F(EditorFormatToolsTest, ColourTools) {
    run_cases({
        {"text colour on a selection, stored as a colour", "<p>one two</p>",
         [this] {
             select(4, 7);
             colour_tool("textcolor")->click();
         },
         [this] {
             EXPECT_EQ(foreground(5), red);
             EXPECT_FALSE(foreground(1).isValid());
             // The markup is looked at in the second pass, when the file has been read.
             EXPECT_TRUE(saved.isEmpty() || saved.contains("color:#d32f2f;"));
         }},
        {"a chosen colour is the button's next one; None takes the colour off",
         "<p>one <span style=\"color:#00ff00;\">two</span> three</p>",
         [this] {
             auto *button = colour_tool("textcolor");
             // Menu entries are found by their text, so the order of the colours does not matter
             // here.
             QAction *blue = nullptr;
             for (QAction *action : button->menu()->actions())
                 if (action->text() == "Blue")
                     blue = action;
             ASSERT_NE(blue, nullptr);
             place_cursor(1);
             // Does two things: it colours the word at the cursor and becomes the colour of the
             // button's next click.
             blue->trigger();
             EXPECT_EQ(button->current_color(), QColor("#1e63c4"));
             place_cursor(5);
             // The last entry takes the green off "two" at 4 to 6.
             button->menu()->actions().last()->trigger();
             EXPECT_EQ(button->menu()->actions().last()->text(), "None");
             // Taking a colour off must not change the one the button will apply next.
             EXPECT_EQ(button->current_color(), QColor("#1e63c4"));
         },
         [this] {
             EXPECT_EQ(foreground(1), QColor("#1e63c4"));
             EXPECT_FALSE(foreground(5).isValid());
             // "three" starts at 8 and was never coloured; nothing may spill over into it.
             EXPECT_FALSE(foreground(9).isValid());
         }},
        {"highlight on what is typed next, none for what follows", qt_html("<p>a </p>"),
         [this] {
             place_cursor(2);
             // No word is at the cursor after the blank, so the highlight waits for the typed
             // "lit".
             colour_tool("highlight")->click();
             type("lit");
             // Ends the highlight for further typing without clearing the letters already written.
             colour_tool("highlight")->menu()->actions().last()->trigger();
             type("off");
         },
         [this] {
             EXPECT_EQ(document()->toPlainText(), "a litoff");
             EXPECT_FALSE(background(0).isValid());
             // In "a litoff", position 3 is inside "lit" and 6 inside "off".
             EXPECT_EQ(background(3), QColor("#fff176"));
             EXPECT_FALSE(background(6).isValid());
         }},
        {"more colours asks the colour dialog", "<p>word</p>",
         [this] {
             ModalScript script;
             // Prepared before the entry is triggered, because the modal dialog holds up the
             // trigger until it is accepted.
             script.then([](QWidget *dialog) {
                 auto *colours = qobject_cast<QColorDialog *>(dialog);
                 ASSERT_NE(colours, nullptr);
                 colours->setCurrentColor(QColor("#123456"));
                 colours->accept();
             });
             place_cursor(2);
             QList<QAction *> actions = colour_tool("textcolor")->menu()->actions();
             // Fixes the menu's layout for the index used below: 13 is the colour dialog's entry
             // and 14, the last, is "None".
             ASSERT_EQ(actions.size(), 15);
             EXPECT_EQ(actions.at(13)->text(), "More colours...");
             actions.at(13)->trigger();
         },
         [this] { EXPECT_EQ(foreground(1), QColor("#123456")); }},
    });
}

TEST_F(EditorFormatToolsTest, ParagraphStyles) {
    run_cases({
        {"heading 1 on the paragraph at the cursor, stored as h1", qt_html("<p>Title</p><p>x</p>"),
         [this] {
             place_cursor(2);
             // Sends the signal of a user's choice. The index equals the heading level, and 0 is
             // Normal.
             style_box()->activated(1);
             EXPECT_EQ(style_box()->shown_level(), 1);
             // Position 7 is the end of "x", the second paragraph; the box has to follow the
             // cursor there.
             place_cursor(7);
             EXPECT_EQ(style_box()->shown_level(), 0);
         },
         [this] {
             EXPECT_EQ(block(0).blockFormat().headingLevel(), 1);
             EXPECT_EQ(block(1).blockFormat().headingLevel(), 0);
             // A heading also gets a bold character format, not just a level on its paragraph.
             EXPECT_EQ(format_at(1).fontWeight(), QFont::Bold);
             EXPECT_TRUE(saved.isEmpty() || saved.contains("<h1")) << qPrintable(saved);
         }},
        {"heading 2 on every paragraph a selection touches",
         "<p>first</p><p>second</p><p>third</p>",
         [this] {
             // From inside "first" to inside "second", which begins at 6, so both become headings
             // although neither is fully selected.
             select(3, 8);
             style_box()->activated(2);
         },
         [this] {
             EXPECT_EQ(block(0).blockFormat().headingLevel(), 2);
             EXPECT_EQ(block(1).blockFormat().headingLevel(), 2);
             EXPECT_EQ(block(2).blockFormat().headingLevel(), 0);
         }},
        {"Normal turns a heading back into a paragraph", "<h3>Small</h3><p>x</p>",
         [this] {
             place_cursor(1);
             EXPECT_EQ(style_box()->shown_level(), 3);
             // Index 0 is Normal. It has to undo the heading's look as well as its level, as the
             // check shows.
             style_box()->activated(0);
         },
         [this] {
             EXPECT_EQ(block(0).blockFormat().headingLevel(), 0);
             EXPECT_NE(format_at(1).fontWeight(), QFont::Bold);
             // The size step that comes with a heading must be gone too, or the text would stay
             // enlarged in an ordinary paragraph.
             EXPECT_FALSE(format_at(1).hasProperty(QTextFormat::FontSizeAdjustment));
             // Meaningful in the second pass; in the first the string is still empty.
             EXPECT_FALSE(saved.contains("<h3"));
         }},
        {"reset format turns a heading back into a paragraph", "<h2>Mid</h2><p>x</p>",
         [this] {
             place_cursor(1);
             // Without a selection the reset works on the whole heading here, although inside an
             // ordinary word it changes nothing.
             editor->on_clear_clicked();
             EXPECT_EQ(style_box()->shown_level(), 0);
         },
         [this] {
             EXPECT_EQ(block(0).blockFormat().headingLevel(), 0);
             EXPECT_EQ(document()->toPlainText(), "Mid\nx");
         }},
        {"a horizontal rule between the text before and after the cursor", qt_html("<p>abcdef</p>"),
         [this] {
             // Splits "abcdef" after the third letter; the rule gets a block of its own between
             // the halves.
             place_cursor(3);
             editor->on_hrule_clicked();
             // Shows where the cursor ends up: in the block after the rule, before "def".
             type("X");
         },
         [this] {
             ASSERT_EQ(document()->blockCount(), 3);
             EXPECT_EQ(block(0).text(), "abc");
             // The rule is a property of its block. The one after it must not inherit that
             // property, or a second line would be drawn.
             EXPECT_TRUE(block(1).blockFormat().hasProperty(
                 QTextFormat::BlockTrailingHorizontalRulerWidth));
             EXPECT_EQ(block(2).text(), "Xdef");
             EXPECT_FALSE(block(2).blockFormat().hasProperty(
                 QTextFormat::BlockTrailingHorizontalRulerWidth));
             EXPECT_TRUE(saved.isEmpty() || saved.contains("<hr width=\"100%\" />"))
                 << qPrintable(saved);
         }},
        {"code on the paragraph at the cursor, without a selection",
         "<p>first line</p><p>second</p>",
         [this] {
             // With no selection the whole paragraph becomes code, from its first letter to its
             // last at 9.
             place_cursor(2);
             editor->on_code_clicked();
         },
         [this] {
             for (int i : {0, 5, 9})
                 EXPECT_EQ(format_at(i).fontFamilies().toStringList().value(0), "DejaVu Sans Mono")
                     << i;
             EXPECT_EQ(block(0).blockFormat().leftMargin(), 20);
             EXPECT_EQ(block(1).blockFormat().leftMargin(), 0);
             // "second" begins at 11, so 12 lies inside the paragraph that must stay as it was.
             EXPECT_NE(format_at(12).fontFamilies().toStringList().value(0), "DejaVu Sans Mono");
         }},
        {"alignment on every paragraph a selection touches", "<p>one</p><p>two</p><p>three</p>",
         [this] {
             // Covers the end of "one" and the first letter of "two", which begins at 4.
             select(1, 5);
             editor->on_alignright_clicked();
             EXPECT_TRUE(checked("alignright"));
             EXPECT_FALSE(checked("alignleft"));
         },
         [this] {
             // The HTML reader adds "absolute" to a right alignment.
             const auto horizontal = [this](int number) {
                 return block(number).blockFormat().alignment() & Qt::AlignHorizontal_Mask &
                        ~Qt::AlignAbsolute;
             };
             EXPECT_EQ(horizontal(0), Qt::AlignRight);
             EXPECT_EQ(horizontal(1), Qt::AlignRight);
             EXPECT_NE(horizontal(2), Qt::AlignRight);
             // The reload builds the text anew, so the cursor is put into the paragraph to bring
             // the tool up to date. The tool must accept the right alignment even with the flag
             // the reader adds.
             place_cursor(1);
             EXPECT_TRUE(checked("alignright"));
         }},
    });
}

TEST_F(EditorFormatToolsTest, Lists) {
    run_cases({
        {"numeric list on the paragraph at the cursor", "<p>alpha</p><p>beta</p>",
         [this] {
             // Without a selection only the paragraph at the cursor becomes an item; "beta" stays
             // outside.
             place_cursor(2);
             editor->on_numericlist_clicked();
             EXPECT_TRUE(checked("numericlist"));
             EXPECT_FALSE(checked("dotlist"));
         },
         [this] {
             ASSERT_NE(block(0).textList(), nullptr);
             EXPECT_EQ(block(0).textList()->format().style(), QTextListFormat::ListDecimal);
             EXPECT_EQ(block(1).textList(), nullptr);
         }},
        {"marked list on paragraphs a selection touches in part", "<p>alpha</p><p>beta</p>",
         [this] {
             // From inside "alpha" to inside "beta", which begins at 6.
             select(2, 8);
             editor->on_dotlist_clicked();
         },
         [this] {
             ASSERT_NE(block(0).textList(), nullptr);
             // Both must belong to one list, after the reload as well.
             EXPECT_EQ(block(0).textList(), block(1).textList());
             EXPECT_EQ(block(0).textList()->format().style(), QTextListFormat::ListDisc);
         }},
        {"a list tool again takes the paragraph out of its list", "<ol><li>a</li><li>b</li></ol>",
         [this] {
             // Position 3 is the end of "b". Only that item leaves, and "a" stays in the list.
             place_cursor(3);
             editor->on_numericlist_clicked();
             EXPECT_FALSE(checked("numericlist"));
         },
         [this] {
             EXPECT_NE(block(0).textList(), nullptr);
             EXPECT_EQ(block(1).textList(), nullptr);
         }},
        {"checklist: a click ticks an item, Ctrl+Enter unticks and ticks",
         "<p>milk</p><p>bread</p>",
         [this] {
             // "milk" covers 0 to 3 and "bread" begins at 5, so the selection reaches one letter
             // into the second item.
             select(0, 6);
             editor->on_checklist_clicked();
             EXPECT_TRUE(checked("checklist"));
             EXPECT_FALSE(checked("dotlist"));
             // New items start unticked.
             EXPECT_EQ(marker(0), QTextBlockFormat::MarkerType::Unchecked);
             // A click on the first item's box.
             editor->show();
             QApplication::processEvents();
             const QRectF item = document()->documentLayout()->blockBoundingRect(block(0));
             const int y = static_cast<int>(item.center().y());
             // A negative x means that the box has not been found yet, which is also what ends the
             // search loop.
             QPoint box(-1, -1);
             for (int x = 0; x < 80 && box.x() < 0; ++x)
                 if (document()->documentLayout()->blockWithMarkerAt(QPointF(x, y)) == block(0))
                     box = QPoint(x + 2, y);
             // Without a hit the click would go to a point outside the text, so the case stops
             // here.
             ASSERT_GE(box.x(), 0);
             // Layout coordinates serve as viewport coordinates, which holds because this short
             // text is not scrolled.
             QTest::mouseClick(text_area()->viewport(), Qt::LeftButton, {}, box);
             EXPECT_EQ(marker(0), QTextBlockFormat::MarkerType::Checked);
             // Ctrl+Enter on the second item, twice on the first.
             place_cursor(7);
             key(Qt::Key_Return, Qt::ControlModifier);
             // The first item was ticked by the mouse: Return with Ctrl unticks it and the
             // keypad's Enter with Ctrl ticks it again, so both keys are covered.
             place_cursor(1);
             key(Qt::Key_Return, Qt::ControlModifier);
             key(Qt::Key_Enter, Qt::ControlModifier);
             // A new item after a ticked one is not ticked.
             place_cursor(10);
             // Position 10 is the end of "bread", which is ticked by now; the new item must not
             // copy that state.
             key(Qt::Key_Return);
             type("eggs");
         },
         [this] {
             EXPECT_EQ(document()->toPlainText(), "milk\nbread\neggs");
             EXPECT_EQ(marker(0), QTextBlockFormat::MarkerType::Checked);
             EXPECT_EQ(marker(1), QTextBlockFormat::MarkerType::Checked);
             EXPECT_EQ(marker(2), QTextBlockFormat::MarkerType::Unchecked);
             EXPECT_TRUE(saved.isEmpty() || saved.contains("<li class=\"checked\""));
         }},
        {"a ticked item in colour keeps its tick and its colour", qt_html("<p>red</p>"),
         [this] {
             // Colour and italic come before the list, so the tick is added to an item that
             // already has a character format.
             select(0, 3);
             colour_tool("textcolor")->click();
             editor->on_italic_clicked();
             editor->on_checklist_clicked();
             place_cursor(1);
             key(Qt::Key_Return, Qt::ControlModifier);
         },
         [this] {
             EXPECT_EQ(marker(0), QTextBlockFormat::MarkerType::Checked);
             // Tick, colour and italic have to be stored side by side, with none replacing
             // another.
             EXPECT_EQ(foreground(1), red);
             EXPECT_TRUE(format_at(1).fontItalic());
         }},
        {"checklist inside a table cell", "<table><tr><td>task</td></tr></table>",
         [this] {
             text_area()->setTextCursor(table()->cellAt(0, 0).firstCursorPosition());
             editor->on_checklist_clicked();
         },
         [this] {
             ASSERT_NE(table(), nullptr);
             // Found through the cell's position, since the block's number depends on how the
             // table is laid out in the document.
             const QTextBlock item = document()->findBlock(table()->cellAt(0, 0).firstPosition());
             EXPECT_EQ(item.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
             EXPECT_NE(item.textList(), nullptr);
         }},
        {"Tab and Shift+Tab change the level of list items",
         "<ul><li>a</li><li>b</li><li>c</li>"
         "<li>d</li></ul>",
         [this] {
             // The four items begin at 0, 2, 4 and 6, one letter and one break each.
             place_cursor(2);
             key(Qt::Key_Tab);
             place_cursor(4);
             key(Qt::Key_Tab);
             place_cursor(6);
             key(Qt::Key_Tab);
             // Takes "d" back from the second level to the first, so it ends where it started.
             key(Qt::Key_Backtab, Qt::ShiftModifier);
         },
         [this] {
             // None of the Tab keys may have put a tab character into the text.
             EXPECT_EQ(document()->toPlainText(), "a\nb\nc\nd");
             EXPECT_EQ(list_level(0), 1);
             EXPECT_EQ(list_level(1), 2);
             EXPECT_EQ(list_level(2), 2);
             EXPECT_EQ(list_level(3), 1);
             // Siblings share one list, and the outer items theirs.
             EXPECT_EQ(block(1).textList(), block(2).textList());
             EXPECT_EQ(block(0).textList(), block(3).textList());
             // The second level gets its own bullet style, a circle.
             EXPECT_EQ(block(1).textList()->format().style(), QTextListFormat::ListCircle);
         }},
        {"Shift+Tab on the first level leaves the list", "<ol><li>a</li><li>b</li></ol>",
         [this] {
             place_cursor(3);
             // The first level has nothing above it, so going back one more takes "b" out of the
             // list and keeps its text.
             key(Qt::Key_Backtab, Qt::ShiftModifier);
         },
         [this] {
             EXPECT_NE(block(0).textList(), nullptr);
             EXPECT_EQ(block(1).textList(), nullptr);
             EXPECT_EQ(document()->toPlainText(), "a\nb");
         }},
    });
}

TEST_F(EditorFormatToolsTest, TabInTables) {
    run_cases({
        {"Tab goes on cell by cell, adds a row in the last, Shift+Tab goes back",
         "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
         [this] {
             // A cursor position inside a table is awkward to count by hand, so it is taken from
             // the cell.
             text_area()->setTextCursor(table()->cellAt(0, 0).firstCursorPosition());
             key(Qt::Key_Tab);
             EXPECT_EQ(cursor_cell(), "0,1");
             key(Qt::Key_Tab);
             EXPECT_EQ(cursor_cell(), "1,0");
             // One step back crosses the row border from 1,0 to 0,1.
             key(Qt::Key_Backtab, Qt::ShiftModifier);
             EXPECT_EQ(cursor_cell(), "0,1");
             // Three steps from 0,1: to 1,0, to 1,1, and from that last cell into a new third row.
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             key(Qt::Key_Tab);
             EXPECT_EQ(cursor_cell(), "2,0");
             type("new");
         },
         [this] {
             ASSERT_NE(table(), nullptr);
             EXPECT_EQ(table()->rows(), 3);
             EXPECT_EQ(document()->toPlainText().count('\t'), 0);
             QTextCursor cell = table()->cellAt(2, 0).firstCursorPosition();
             // Selects the text from the cell's start to the end of its block, to read the cell
             // alone.
             cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
             EXPECT_EQ(cell.selectedText(), "new");
         }},
        {"Shift+Tab in the first cell and Tab past a merged cell",
         "<table><tr><td colspan=\"2\">wide</td><td>x</td></tr></table><p>after</p>",
         [this] {
             text_area()->setTextCursor(table()->cellAt(0, 0).firstCursorPosition());
             // There is no cell before the first, so the cursor stays where it is.
             key(Qt::Key_Backtab, Qt::ShiftModifier);
             EXPECT_EQ(cursor_cell(), "0,0");
             key(Qt::Key_Tab);
             // The wide cell takes columns 0 and 1, so the next cell is in column 2 and no step
             // lands inside the merged one.
             EXPECT_EQ(cursor_cell(), "0,2");
             // Moving between cells changes nothing in the document, and the loop requires a
             // change before it saves.
             type("y");
         },
         [this] {
             // Neither key may have added a row, since Tab was not pressed in the last cell.
             EXPECT_EQ(table()->rows(), 1);
             EXPECT_EQ(document()->toPlainText().count('\t'), 0);
         }},
    });
}

TEST_F(EditorFormatToolsTest, TabOutsideListsAndTablesTypesATab) {
    open_note("<p>ab</p>");
    place_cursor(1);
    // Outside lists and tables the key keeps its ordinary meaning.
    key(Qt::Key_Tab);
    EXPECT_EQ(document()->toPlainText(), "a\tb");
}

TEST_F(EditorFormatToolsTest, PasteAsPlainTextKeepsTheFormatAtTheCursor) {
    open_note(qt_html("<p><b>bold</b> end</p>"));
    auto *data = new QMimeData();
    // The clipboard offers both forms, so taking the formatted one would show up as italic or red
    // text.
    data->setHtml("<i>slanted</i> <span style=\"color:#ff0000\">red</span>");
    data->setText("slanted red");
    // The clipboard takes ownership of the data, which is therefore not deleted here.
    QApplication::clipboard()->setMimeData(data);

    // In the middle of "bold", so the inserted text has to take on the bold around it.
    place_cursor(2);
    QTest::keyClick(text_area(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document()->toPlainText(), "boslanted redld end");
    // The eleven inserted characters stand at 2 to 12.
    for (int i = 2; i < 13; ++i) {
        EXPECT_FALSE(format_at(i).fontItalic()) << i;
        EXPECT_EQ(format_at(i).fontWeight(), QFont::Bold) << i;
        EXPECT_FALSE(format_at(i).hasProperty(QTextFormat::ForegroundBrush)) << i;
    }

    // The same from the context menu; a read-only text takes nothing.
    auto *menu = editor->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QAction *plain = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == "Paste as plain text")
            plain = action;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->shortcut(), QKeySequence("Ctrl+Shift+V"));
    // The count includes the closing paragraph mark, so one less is the last position a cursor can
    // take.
    place_cursor(document()->characterCount() - 1);
    plain->trigger();
    EXPECT_EQ(document()->toPlainText(), "boslanted redld endslanted red");
    // The entry is triggered directly, so the paste itself has to respect the read-only state.
    editor->set_textarea_editable(false);
    plain->trigger();
    EXPECT_EQ(document()->toPlainText(), "boslanted redld endslanted red");
}

TEST_F(EditorFormatToolsTest, StatefulToolsAreCheckableAndFollowTheCursor) {
    open_note("<p><b><i><u><s>all</s></u></i></b> <span style=\"color:#ff0000\">p</span></p>"
              "<p align=\"center\">c</p><ul><li>d</li></ul>");
    const char *stateful[] = {"bold",        "italic",      "underline",  "strikeout",
                              "alignleft",   "aligncenter", "alignright", "alignwidth",
                              "numericlist", "dotlist",     "checklist",  "showformatting"};
    for (const char *name : stateful)
        EXPECT_TRUE(tool(name)->isCheckable()) << name;
    // These run a command once and have no state to show, so they must not stay down after a
    // click.
    for (const char *name : {"textcolor", "highlight", "hrule", "clear", "code"})
        EXPECT_FALSE(tool(name)->isCheckable()) << name;

    // The text reads "all p", "c" and "d" on three lines: 2 is inside the formatted word, 7 the
    // end of "c" and 9 the end of "d".
    place_cursor(2);
    for (const char *name : {"bold", "italic", "underline", "strikeout", "alignleft"})
        EXPECT_TRUE(checked(name)) << name;
    place_cursor(7);
    EXPECT_TRUE(checked("aligncenter"));
    EXPECT_FALSE(checked("bold"));
    place_cursor(9);
    EXPECT_TRUE(checked("dotlist"));
    EXPECT_FALSE(checked("aligncenter"));

    // A click on a pressed tool whose command changes nothing leaves it pressed.
    editor->set_textarea_editable(false);
    place_cursor(2);
    for (const char *name : {"bold", "alignleft", "numericlist"}) {
        // Bold and left alignment are pressed here and the numeric list is not, so both states are
        // covered.
        const bool before = checked(name);
        tool(name)->click();
        EXPECT_EQ(checked(name), before) << name;
    }
}

// Notes written before these tools load unchanged, and bold is still stored as it always was.
TEST_F(EditorFormatToolsTest, EarlierNotesLoadUnchangedAndBoldIsStoredAsBefore) {
    const QByteArray old =
        read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/qt4-bold-note/text.html");
    open_note(old);
    EXPECT_FALSE(editor->get_textarea_modified());
    // Kept for comparison with the document as it reads after being saved and loaded again.
    const QString shown = document()->toHtml();
    // Saved again by this version, it reads back as the same document.
    editor->set_textarea_modified(true);
    ASSERT_TRUE(editor->save_textarea_full());
    editor->load_textarea();
    EXPECT_EQ(document()->toHtml(), shown);

    open_note(qt_html("<p>one two</p>"));
    select(0, 3);
    editor->on_bold_clicked();
    ASSERT_TRUE(editor->save_textarea_full());
    const QString stored = QString::fromUtf8(read_file(noteDir + "/text.html"));
    // The file keeps weight 600 for bold, although the document's own HTML writes 700.
    EXPECT_TRUE(stored.contains("<span style=\" font-weight:600;\">one</span>"))
        << qPrintable(stored);
    EXPECT_FALSE(stored.contains("font-weight:700"));
}

} // namespace
