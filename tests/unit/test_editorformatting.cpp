// Formatting commands over small documents, and the tools following the text.

#include <QComboBox>
#include <QFontComboBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editor.h"
#include "editortestsupport.h"
#include "editortextarea.h"

namespace {

// A body in the form the rich-text document writes, where white space is kept as typed.
QByteArray qt_html(const QByteArray &body) {
    // Without pre-wrap the HTML reader would collapse a paragraph of three blanks, and the cursor
    // positions the cases count on would shift.
    return "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
           "p, li { white-space: pre-wrap; }\n</style></head><body>" +
           body + "</body></html>";
}

class EditorFormattingTest : public EditorTest {
protected:
    // One small document with the actions and checks to run on it; the name appears in the message
    // of a failing check.
    struct Case {
        const char *name;
        QByteArray html;
        std::function<void()> run;
    };

    void run_cases(const std::vector<Case> &cases) {
        // Each case opens its own note, so no formatting carries over. A failed ASSERT inside run
        // leaves that case alone, and the loop goes on with the next.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            open_note(c.html);
            c.run();
        }
    }

    // A position names the character that begins there: in "one two", 0 is the "o" of "one" and 4
    // the "t" of "two".
    int weight(int position) const { return format_at(position).fontWeight(); }
    QString family(int position) const {
        // The format holds a list of families; the first is compared, and a format without a
        // family gives an empty string.
        const QStringList families = format_at(position).fontFamilies().toStringList();
        return families.isEmpty() ? QString() : families.first();
    }
    QTextBlockFormat block_format(int number) const { return block(number).blockFormat(); }
    // The text in the size box, which is a single blank when the selection mixes sizes.
    QString size_shown() const { return tool<QComboBox>("fontsize")->currentText(); }
};

TEST_F(EditorFormattingTest, CharacterFormats) {
    run_cases({
        {"bold on the word under the cursor, then back", "<p>one two three</p>",
         [this] {
             // Position 5 is inside "two", which covers 4 to 6. Its first and last letters must
             // turn bold, while the blank at 3 and the start of "three" at 8 must not.
             place_cursor(5);
             editor->on_bold_clicked();
             EXPECT_EQ(weight(4), QFont::Bold);
             EXPECT_EQ(weight(6), QFont::Bold);
             EXPECT_NE(weight(3), QFont::Bold);
             EXPECT_NE(weight(8), QFont::Bold);
             EXPECT_TRUE(pressed_in(tool("bold")));
             editor->on_bold_clicked();
             // Turning bold off has to write the normal weight again, not merely release the tool.
             EXPECT_EQ(weight(5), QFont::Normal);
             EXPECT_FALSE(pressed_in(tool("bold")));
         }},
        {"bold on a selection, then back", "<p>one two</p>",
         [this] {
             // Selects "one"; position 2 is its last letter and 4 already belongs to the next
             // word.
             select(0, 3);
             editor->on_bold_clicked();
             EXPECT_EQ(weight(0), QFont::Bold);
             EXPECT_EQ(weight(2), QFont::Bold);
             EXPECT_NE(weight(4), QFont::Bold);
             editor->on_bold_clicked();
             EXPECT_EQ(weight(0), QFont::Normal);
         }},
        {"bold of the earlier program loads, shows and toggles as bold",
         read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/qt4-bold-note/text.html"),
         [this] {
             // The positions below rest on this text: nine characters, a line break at 9, and an
             // empty paragraph at 10.
             ASSERT_EQ(document()->toPlainText(), "old plain\n");
             EXPECT_EQ(weight(0), QFont::Bold);
             // Reading the older markup must not by itself mark the note as changed.
             EXPECT_FALSE(editor->get_textarea_modified());
             // The empty bold paragraph gives bold to what is typed there.
             place_cursor(10);
             EXPECT_TRUE(pressed_in(tool("bold")));
             place_cursor(2);
             EXPECT_TRUE(pressed_in(tool("bold")));
             // The cursor stands inside "old", so the whole word loses its bold, from position 0
             // to 2.
             editor->on_bold_clicked();
             EXPECT_EQ(weight(0), QFont::Normal);
             EXPECT_EQ(weight(2), QFont::Normal);
             EXPECT_FALSE(pressed_in(tool("bold")));
             // What would be stored reads back with the words no longer bold.
             editor->set_textarea(editor->get_textarea());
             EXPECT_EQ(weight(0), QFont::Normal);
             EXPECT_EQ(weight(2), QFont::Normal);
         }},
        {"bold with the cursor on no word changes nothing", qt_html("<p>one</p><p>   </p>"),
         [this] {
             // The text is "one", a line break and three blanks, so position 5 lies between blanks
             // with no word to format.
             place_cursor(5);
             editor->on_bold_clicked();
             // Runs over all seven characters, the line break at 3 included.
             for (int i = 0; i < 7; ++i)
                 EXPECT_NE(weight(i), QFont::Bold) << i;
         }},
        {"italic on the word under the cursor", "<p>one two</p>",
         [this] {
             place_cursor(1);
             editor->on_italic_clicked();
             EXPECT_TRUE(format_at(0).fontItalic());
             EXPECT_FALSE(format_at(5).fontItalic());
             EXPECT_TRUE(pressed_in(tool("italic")));
         }},
        {"underline on a selection, then back", "<p>one two</p>",
         [this] {
             select(4, 7);
             // The selection from 4 to 7 is "two"; position 5 is inside it and position 1 is in
             // the untouched word.
             editor->on_underline_clicked();
             EXPECT_TRUE(format_at(5).fontUnderline());
             EXPECT_FALSE(format_at(1).fontUnderline());
             editor->on_underline_clicked();
             EXPECT_FALSE(format_at(5).fontUnderline());
         }},
        {"monospace is one undo step and no toggle", "<p>hello world</p>",
         [this] {
             // Kept from the loaded text, since the family that applies without formatting is not
             // fixed by the case.
             const QString before = family(1);
             select(0, 5);
             editor->on_monospace_clicked();
             EXPECT_EQ(family(1), "DejaVu Sans Mono");
             EXPECT_EQ(format_at(1).fontPointSize(), 10);
             // A second click sets the same font again instead of removing it.
             editor->on_monospace_clicked();
             EXPECT_EQ(family(1), "DejaVu Sans Mono");
             // Two clicks are taken back by two undos, which works because family and size change
             // together in one step per click.
             document()->undo();
             document()->undo();
             EXPECT_EQ(family(1), before);
         }},
    });
}

TEST_F(EditorFormattingTest, ParagraphFormats) {
    run_cases({
        {"numeric list on, off with the margin at the cursor",
         "<p style=\"margin-left:30px\">alpha</p><p>beta</p>",
         [this] {
             // The first argument is the anchor and the second the cursor. The selection covers
             // both paragraphs, with the cursor in the first, whose margin is 30.
             select(10, 0);
             editor->on_numericlist_clicked();
             QTextList *list = block(0).textList();
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->format().style(), QTextListFormat::ListDecimal);
             // Both paragraphs must join one list object; two lists of one item each would both
             // begin counting at 1.
             EXPECT_EQ(block(1).textList(), list);
             EXPECT_EQ(list->count(), 2);

             // Leaving the list gives both paragraphs the margin at the cursor, so "beta", which
             // had none before, also ends at 30.
             editor->on_numericlist_clicked();
             EXPECT_EQ(block(0).textList(), nullptr);
             EXPECT_EQ(block(1).textList(), nullptr);
             EXPECT_EQ(block_format(0).leftMargin(), 30);
             EXPECT_EQ(block_format(1).leftMargin(), 30);
         }},
        {"marked list converts a numeric list", "<ol><li>a</li><li>b</li></ol>",
         [this] {
             // Positions 0 to 3 cover "a", the break and "b". The numeric style is replaced by
             // discs, and the items still share one list.
             select(0, 3);
             editor->on_dotlist_clicked();
             QTextList *list = block(0).textList();
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
             EXPECT_EQ(block(1).textList(), list);
         }},
        {"lists take every paragraph a selection touches", "<p>alpha</p><p>beta</p>",
         [this] {
             // From inside "alpha" to inside "beta", which begins at 6: neither paragraph is fully
             // selected, yet both become items.
             select(2, 8);
             editor->on_numericlist_clicked();
             ASSERT_NE(block(0).textList(), nullptr);
             EXPECT_EQ(block(1).textList(), block(0).textList());
         }},
        {"indent minus from 5 gives 0", "<p style=\"margin-left:5px\">x</p>",
         [this] {
             place_cursor(1);
             // The step is 10, so 5 minus 10 would be negative; the margin stops at 0.
             editor->on_indentminus_clicked();
             EXPECT_EQ(block_format(0).leftMargin(), 0);
         }},
        {"indent plus on mixed margins follows the cursor's paragraph",
         "<p>a</p><p style=\"margin-left:30px\">b</p>",
         [this] {
             // The cursor is at 0 in "a", whose margin is 0. One step makes 10, and that value is
             // written to both paragraphs, so "b" goes from 30 down to 10.
             select(3, 0);
             editor->on_indentplus_clicked();
             EXPECT_EQ(block_format(0).leftMargin(), 10);
             EXPECT_EQ(block_format(1).leftMargin(), 10);
         }},
        {"alignment of the paragraph with its tool pressed in", "<p>a</p><p>b</p>",
         [this] {
             // Position 3 is the end of "b", the second paragraph; the first has to keep its left
             // alignment.
             place_cursor(3);
             editor->on_aligncenter_clicked();
             EXPECT_EQ(block_format(1).alignment(), Qt::AlignHCenter);
             EXPECT_EQ(block_format(0).alignment(), Qt::AlignLeft);
             EXPECT_TRUE(pressed_in(tool("aligncenter")));
             EXPECT_FALSE(pressed_in(tool("alignleft")));
             // The alignments exclude each other, so choosing a new one has to release the tool of
             // the previous one.
             editor->on_alignwidth_clicked();
             EXPECT_EQ(block_format(1).alignment(), Qt::AlignJustify);
             EXPECT_TRUE(pressed_in(tool("alignwidth")));
             EXPECT_FALSE(pressed_in(tool("aligncenter")));
         }},
        {"an absolute left alignment presses no alignment tool", "<p>a</p><p>b</p>",
         [this] {
             // A new cursor stands at the document's start, so this changes the first paragraph
             // directly, without an editor command.
             QTextCursor cursor(document());
             QTextBlockFormat absolute;
             // The extra flag makes the value differ from plain left alignment, which is what the
             // left tool stands for here.
             absolute.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
             cursor.mergeBlockFormat(absolute);
             // Leaves the changed paragraph and comes back, so that the cursor movement makes the
             // tools read the new alignment.
             place_cursor(3);
             place_cursor(1);
             for (const char *name : {"alignleft", "aligncenter", "alignright", "alignwidth"})
                 EXPECT_FALSE(pressed_in(tool(name))) << name;
         }},
        {"code on the paragraphs a selection touches, in one undo step",
         "<p>first line</p><p>second</p>",
         [this] {
             const QString before = family(1);
             // Selects a few letters of "first line"; the margin shows that the command acts on
             // the paragraph and not just on the letters.
             select(2, 5);
             editor->on_code_clicked();
             EXPECT_EQ(family(3), "DejaVu Sans Mono");
             EXPECT_EQ(format_at(3).fontPointSize(), 10);
             EXPECT_EQ(block_format(0).leftMargin(), 20);
             EXPECT_EQ(block_format(1).leftMargin(), 0);

             // Font, size and margin were changed by one command, so a single undo has to restore
             // the family and the margin.
             document()->undo();
             EXPECT_EQ(family(3), before);
             EXPECT_EQ(block_format(0).leftMargin(), 0);
         }},
    });
}

TEST_F(EditorFormattingTest, ResetFormat) {
    run_cases({
        {"on a blank line the paragraph is reset and the cursor goes to the line start",
         qt_html("<p>text</p><p align=\"center\" style=\"margin-left:40px; "
                 "text-indent:15px;\">   </p>"),
         [this] {
             // The text is "text", a break and three blanks; 8 is the end of the blank line, and
             // the cursor has to move back to its start at 5.
             place_cursor(8);
             editor->on_clear_clicked();
             EXPECT_EQ(block_format(1).leftMargin(), 0);
             EXPECT_EQ(block_format(1).textIndent(), 0);
             EXPECT_EQ(block_format(1).alignment(), Qt::AlignLeft);
             EXPECT_EQ(text_area()->textCursor().position(), block(1).position());
             // The blanks themselves stay, because a reset removes formatting and not text.
             EXPECT_EQ(document()->toPlainText(), "text\n   ");
         }},
        {"inside a word without a selection nothing changes",
         "<p style=\"margin-left:40px\"><b>word</b></p>",
         [this] {
             // Unlike bold, a reset does not fall back on the word under the cursor.
             place_cursor(2);
             editor->on_clear_clicked();
             EXPECT_EQ(weight(1), QFont::Bold);
             EXPECT_EQ(block_format(0).leftMargin(), 40);
         }},
        {"a part of a paragraph loses its character format only",
         "<p style=\"margin-left:40px\"><span style=\"font-weight:600; color:#ff0000; "
         "font-size:20pt;\">red</span> rest</p>",
         [this] {
             // "red" is only a part of "red rest", so the paragraph's margin of 40 has to survive.
             select(0, 3);
             editor->on_clear_clicked();
             EXPECT_EQ(document()->toPlainText(), "red rest");
             EXPECT_NE(weight(1), QFont::Bold);
             // The colour property must be gone altogether, not replaced by a black one.
             EXPECT_FALSE(format_at(1).hasProperty(QTextFormat::ForegroundBrush));
             EXPECT_NE(format_at(1).fontPointSize(), 20);
             EXPECT_EQ(block_format(0).leftMargin(), 40);
             // With the 20 points removed, the size box falls back to the default size.
             EXPECT_EQ(size_shown(), "10");
         }},
        {"a part of two paragraphs keeps both paragraph formats",
         "<p align=\"right\">abc</p><ul><li style=\"margin-left:40px\"><i>def</i></li>"
         "<li>ghi</li></ul>",
         [this] {
             // Read from the loaded document instead of assumed, because the HTML reader may add a
             // flag to a right alignment.
             const Qt::Alignment alignment = block_format(0).alignment();
             QTextList *list = block(1).textList();
             ASSERT_NE(list, nullptr);
             // Runs from the "b" of "abc" to just before the "f" of "def", which stands at 6. So 4
             // loses its italic and 6 keeps it, and neither paragraph counts as whole.
             select(1, 6);
             editor->on_clear_clicked();
             EXPECT_EQ(document()->toPlainText(), "abc\ndef\nghi");
             EXPECT_EQ(block_format(0).alignment(), alignment);
             EXPECT_EQ(block_format(1).leftMargin(), 40);
             EXPECT_EQ(block(1).textList(), list);
             EXPECT_EQ(block(2).textList(), list);
             EXPECT_FALSE(format_at(4).fontItalic());
             EXPECT_TRUE(format_at(6).fontItalic());
         }},
        {"whole paragraphs lose their paragraph format and list too",
         "<ul><li style=\"margin-left:40px\"><i>one</i></li><li>two</li></ul><p>three</p>",
         [this] {
             // Covers "one" and "two" from the start of the first to the end of the second, so
             // list and margin go as well; "three" lies outside.
             select(0, 7);
             editor->on_clear_clicked();
             EXPECT_EQ(document()->toPlainText(), "one\ntwo\nthree");
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(block(i).textList(), nullptr) << i;
                 EXPECT_EQ(block_format(i).leftMargin(), 0) << i;
             }
             EXPECT_FALSE(format_at(1).fontItalic());
         }},
    });
}

TEST_F(EditorFormattingTest, ToolsFollowTheSelection) {
    run_cases({
        {"sizes 10 and 12 show the blank size, which chooses nothing",
         "<p><span style=\"font-size:10pt\">ab</span><span style=\"font-size:12pt\">cd</span></p>",
         [this] {
             select(0, 4);
             auto *sizes = tool<QComboBox>("fontsize");
             // The blank entry is the last one in the box and stands for a mixture of sizes.
             EXPECT_EQ(sizes->currentIndex(), sizes->count() - 1);
             EXPECT_EQ(sizes->currentText(), " ");
             // Choosing the blank entry must leave the two sizes as they are, not apply an empty
             // size.
             editor->on_fontsize_changed(sizes->count() - 1);
             EXPECT_EQ(format_at(0).fontPointSize(), 10);
             EXPECT_EQ(format_at(2).fontPointSize(), 12);

             select(0, 2);
             EXPECT_EQ(size_shown(), "10");
             // Entries carry their size as data. Changing the index acts as the user's choice does
             // and reaches the selected "ab" only.
             sizes->setCurrentIndex(sizes->findData(14));
             EXPECT_EQ(format_at(0).fontPointSize(), 14);
             EXPECT_EQ(format_at(2).fontPointSize(), 12);
         }},
        {"two families show the blank family entry",
         "<p><span style=\"font-family:'DejaVu Sans'\">ab</span><span "
         "style=\"font-family:'DejaVu Serif'\">cd</span></p>",
         [this] {
             auto *families = tool<QFontComboBox>("fontselect");
             select(0, 4);
             // As in the size box, the last entry is the blank one used for mixed text.
             EXPECT_EQ(families->currentIndex(), families->count() - 1);
             select(2, 4);
             EXPECT_EQ(families->currentText(), "DejaVu Serif");
         }},
        {"mixed bold releases the bold tool, all bold presses it", "<p><b>bold</b> plain</p>",
         [this] {
             select(0, 4);
             EXPECT_TRUE(pressed_in(tool("bold")));
             // The range now takes in the blank and "pl", which are not bold, so the tool has to
             // be released.
             select(0, 7);
             EXPECT_FALSE(pressed_in(tool("bold")));
         }},
        {"mixed alignment presses no alignment tool",
         "<p align=\"center\">a</p><p align=\"right\">b</p>",
         [this] {
             select(0, 1);
             EXPECT_TRUE(pressed_in(tool("aligncenter")));
             // Centred "a" and right-aligned "b" together match no single alignment.
             select(0, 3);
             for (const char *name : {"alignleft", "aligncenter", "alignright", "alignwidth"})
                 EXPECT_FALSE(pressed_in(tool(name))) << name;
         }},
        {"the ruler follows the paragraph at the cursor",
         "<p style=\"margin-left:25px; margin-right:7px; text-indent:-5px\">a</p><p>b</p>",
         [this] {
             // Starts in the second paragraph before the connections are made, so the values sent
             // for it are not recorded.
             place_cursor(3);
             std::vector<int> sent;
             const auto record = [&sent](int i) { sent.push_back(i); };
             // Receiver of the three connections. It is declared after the vector and so destroyed
             // before it, which ends the connections while the vector still exists.
             QObject context;
             QObject::connect(editor.get(), &Editor::send_set_textindent_pos, &context, record);
             QObject::connect(editor.get(), &Editor::send_set_leftindent_pos, &context, record);
             QObject::connect(editor.get(), &Editor::send_set_rightindent_pos, &context, record);
             place_cursor(1);
             // Sent in this order: text indent, left margin, right margin.
             EXPECT_EQ(sent, (std::vector<int>{-5, 25, 7}));
             // Another position in the same paragraph sends nothing, so the count stays at three.
             place_cursor(0);
             EXPECT_EQ(sent.size(), 3u);
             place_cursor(3);
             // The plain paragraph sends three zeros; without them the ruler would keep the marks
             // of the first.
             EXPECT_EQ(sent, (std::vector<int>{-5, 25, 7, 0, 0, 0}));
         }},
    });
}

TEST_F(EditorFormattingTest, KeysWithModifiersBringTheToolsUpToDate) {
    open_note("<p>plain <b>bold</b></p>");
    QTextCursor cursor(document());
    // Position 8 is inside "bold", which begins at 6 after "plain" and a blank.
    cursor.setPosition(8);
    // Moving the cursor without the cursor signal leaves the tools behind...
    text_area()->blockSignals(true);
    text_area()->setTextCursor(cursor);
    text_area()->blockSignals(false);
    EXPECT_FALSE(pressed_in(tool("bold")));

    // ...until a key with a modifier or a function key reaches the editor.
    QTest::keyClick(editor.get(), Qt::Key_A);
    EXPECT_FALSE(pressed_in(tool("bold")));
    QTest::keyClick(editor.get(), Qt::Key_F5);
    EXPECT_TRUE(pressed_in(tool("bold")));
}

} // namespace
