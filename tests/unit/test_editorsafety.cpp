// The editor keeps what the user wrote: text and formats through a save, pictures through cut
// and paste between notes, tables through reset format, read-only text as it is.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

#include "editor.h"
#include "editorcontextmenu.h"
#include "editortestsupport.h"
#include "editortextarea.h"
#include "indentslider.h"
#include "testsupport.h"

namespace {

// Everything a reader sees of a text: per paragraph where it stands (table cell), its
// alignment, indents and list; per piece of text its characters and character formats; per
// picture its name and pixels.
QStringList visible_form(QTextDocument *document) {
    // Two texts count as the same when these lines match, so the save tests compare this list and
    // not the HTML, whose markup may differ while the reader sees no change. The title is not part
    // of it, because only blocks are read.
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        QString where = "text";
        QTextCursor cursor(block);
        // A cursor placed at the start of a block gives the innermost table around it, or null for
        // plain text. The size of the table goes into the line too, so a lost row shows up even
        // where the remaining cells kept their text.
        if (QTextTable *table = cursor.currentTable()) {
            const QTextTableCell cell = table->cellAt(cursor);
            where = QString("cell %1,%2 of %3x%4")
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(table->rows())
                        .arg(table->columns());
        }
        lines << QString("%1 align %2 left %3 first %4 right %5 list %6")
                     .arg(where)
                     .arg(static_cast<int>(format.alignment()))
                     .arg(format.leftMargin())
                     .arg(format.textIndent())
                     .arg(format.rightMargin())
                     .arg(block.textList() != nullptr ? block.textList()->format().style() : 0);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            // A picture is a piece of text with an image format, so it has to be told apart before
            // the character formats are read. Its file name and the colour of its top left pixel
            // stand for it; tests therefore use pictures of one plain colour.
            if (chars.isImageFormat()) {
                const QString name = chars.toImageFormat().name();
                const QImage image = EditorTextArea::picture_image(document, name);
                lines << "  picture " + name + " " +
                             (image.isNull() ? QString("none") : image.pixelColor(0, 0).name());
                continue;
            }
            // A piece without a size of its own reports 0 points. The default font's size is put
            // in its place, so text that states the default size and text that leaves it out give
            // the same line.
            lines << QString("  '%1' weight %2 italic %3 underline %4 size %5")
                         .arg(fragment.text())
                         .arg(chars.fontWeight())
                         .arg(chars.fontItalic())
                         .arg(chars.fontUnderline())
                         .arg(chars.fontPointSize() > 0 ? chars.fontPointSize()
                                                        : document->defaultFont().pointSizeF());
        }
    }
    return lines;
}

// The position is that of the picture character itself. A cursor reports the format of the
// character before it, hence the step to position + 1: for a picture at 0 the cursor has to stand
// at 1.
QImage picture_of(QTextDocument *document, int position) {
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    const QString name = cursor.charFormat().toImageFormat().name();
    return EditorTextArea::picture_image(document, name);
}

// Names come in text order, and a picture that stands in several places is listed once for each,
// which lets tests count uses as well as files.
QStringList picture_names(QTextDocument *document) {
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

// Every table of a frame, those nested in others included.
QList<QTextTable *> tables_in(QTextFrame *frame) {
    QList<QTextTable *> tables;
    // childFrames() gives direct children alone. A table is a frame itself, so the call on each
    // child, table or not, reaches tables that sit inside the cells of another.
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables << table;
        tables << tables_in(child);
    }
    return tables;
}

// Sorted by name, so a test can compare the result with a fixed list.
QStringList pictures_in(const QString &directory) {
    return QDir(directory).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// Adds to the editor fixture a second note and the ways to move between notes, save and start
// anew. The tests and the fixtures below work through the one editor held by the fixture, which
// reopen() replaces.
class EditorSafetyTest : public EditorTest {
protected:
    // A second note beside the first one.
    QString other_note_dir() {
        const QString dir = dataDir() + "/base/0000000002";
        EXPECT_TRUE(QDir().mkpath(dir));
        return dir;
    }

    // Moves the same editor to another note. The save has to come first, while directory and file
    // name still point at the old note; after the switch the old text would go into the new note's
    // directory.
    void bind(const QString &directory) {
        editor->save_textarea_full();
        editor->set_work_directory(directory);
        editor->set_file_name("text.html");
        editor->load_textarea();
    }

    // Reads the note anew in a fresh editor, as the next start of the program would.
    void reopen() {
        // The old editor is destroyed before the next one is made, so what the test sees
        // afterwards can only come from the files. Pointers to the old document or its widgets are
        // no longer valid after this call.
        editor.reset();
        open_note_without_writing();
    }

    // Loads text.html as it lies in the note's directory, which is what a check of saved output
    // needs. The file has to exist already.
    void open_note_without_writing() {
        make_editor();
        editor->set_work_directory(noteDir);
        editor->set_file_name("text.html");
        editor->load_textarea();
    }

    // Sets the modified flag by hand, because the calling test loads a note and saves it without
    // making an edit.
    void save_changed() {
        editor->set_textarea_modified(true);
        editor->save_textarea_full();
    }

    IndentSlider *ruler() const { return tool<IndentSlider>("indentslider"); }
};

// Takes the visible form before the save and compares it with that of a fresh editor after it. The
// note mixes real formats with words that only look like markup, so a save that rewrites font
// weights by plain text search would damage the title or the last paragraph.
TEST_F(EditorSafetyTest, RealisticNoteComesBackFromSaveAndReloadAsItWas) {
    write_file(noteDir + "/image42.png", png_bytes(Qt::red));
    const QByteArray note =
        "<html><head><title>b { font-weight:700; }</title></head><body>"
        "<p align=\"center\">Centred <b>bold</b> and <i>italic</i> and <u>underlined</u></p>"
        "<p style=\"margin-left:40px; text-indent:-20px; margin-right:15px;\">Indented "
        "<span style=\"font-size:14pt;\">bigger</span></p>"
        "<ul><li>dot one</li><li>dot two</li></ul>"
        "<ol><li>first</li><li>second</li></ol>"
        "<table border=\"1\"><tr><td><b>cell</b> a</td><td>b</td></tr>"
        "<tr><td>c</td><td align=\"right\">d</td></tr></table>"
        "<p>A picture <img src=\"image42.png\" /> inline</p>"
        "<p>Words like markup: b { font-weight:700; } and &lt;span style=\"font-weight:700;\"&gt;"
        " and style=&quot;font-weight:700;&quot; and &amp;lt;b&amp;gt;</p>"
        "</body></html>";
    open_note(note);
    const QStringList before = visible_form(document());
    const QString title = document()->metaInformation(QTextDocument::DocumentTitle);
    // These two checks make sure that the picture was found and the table understood on the first
    // load. Without them a note read wrongly twice in the same way would pass the comparison
    // below.
    ASSERT_TRUE(before.join("\n").contains("picture image42.png #ff0000"));
    ASSERT_TRUE(before.join("\n").contains("cell 1,1 of 2x2"));

    save_changed();
    reopen();

    // Joined into one string, so that a failure prints the differing lines.
    EXPECT_EQ(visible_form(document()).join("\n").toStdString(), before.join("\n").toStdString());
    EXPECT_EQ(document()->metaInformation(QTextDocument::DocumentTitle), title);
    // Loading takes off one level of escaping: &lt;span in the file is read as <span, and
    // &amp;lt;b&amp;gt; as &lt;b&gt;. If the save lost a level, the last words would come back as
    // <b> or vanish as a tag.
    EXPECT_TRUE(document()->toPlainText().contains(
        "b { font-weight:700; } and <span style=\"font-weight:700;\"> and "
        "style=\"font-weight:700;\" and &lt;b&gt;"))
        << qPrintable(document()->toPlainText());
    // Bold is stored as the earlier program wrote it, in the markup only.
    const QByteArray saved = read_file(noteDir + "/text.html");
    EXPECT_TRUE(saved.contains("font-weight:600;")) << saved.constData();
    // The weight 700 inside words has to stay 700 while real bold is stored as 600.
    EXPECT_TRUE(saved.contains("b { font-weight:700; }")) << saved.constData();
}

// The same danger without a file: the HTML goes straight from one editor into another.
// insertText() enters the words as characters, so the tags in them are text, and only the word
// after them is really bold.
TEST_F(EditorSafetyTest, WordsThatLookLikeBoldMarkupKeepTheirWeightInTheNewNoteText) {
    make_editor();
    const QString words = "p { font-weight:700; } <b style=\"font-weight:700;\">";
    QTextCursor cursor(document());
    cursor.insertText(words);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("strong", bold);

    const QString html = editor->get_textarea();

    // A second editor shares no document with the first, so the bold seen there has come through
    // the HTML.
    Editor other(1, write_config(starter_editor_config()));
    other.set_textarea(html);
    EXPECT_EQ(other.get_textarea_document()->toPlainText(), words + "strong");
    QTextCursor probe(other.get_textarea_document());
    // "strong" begins at words.size(), so two further on the cursor stands behind its "t" and
    // reports the format of that letter.
    probe.setPosition(words.size() + 2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
}

// The name becomes the end of the test's name, so it may hold letters, digits and underscores but
// no spaces.
struct CarryCase {
    const char *name;
    bool cut;
};

// The base fixture is already a gtest class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EditorPictureCarryTest : public EditorSafetyTest,
                               public ::testing::WithParamInterface<CarryCase> {};

// Carries "a", a picture and "b" from one note to the other, once by cut and once by copy. The
// target must end up the same both times; what happens to the source depends on the command.
TEST_P(EditorPictureCarryTest, PictureReachesTheOtherNoteAndTheSourceKeepsItOrTrashesIt) {
    const QByteArray redPng = png_bytes(Qt::red);
    write_file(noteDir + "/image1.png", redPng);
    open_note("<p>a<img src=\"image1.png\" />b</p>");
    const QString otherDir = other_note_dir();
    write_file(otherDir + "/text.html", "<p>other</p>");

    select(0, 3);
    if (GetParam().cut)
        editor->on_cut();
    else
        editor->on_copy();
    // The text names its picture by file name, which means nothing in the other note's directory,
    // so the clipboard has to hold the pictures beside the text.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(EditorTextArea::picturesMimeType));

    // bind() saves the first note before it switches, so the cut has been saved there by the time
    // the paste is made.
    bind(otherDir);
    place_cursor(5);
    editor->on_paste();
    // Five characters of "other" plus the three pasted ones, where a picture counts as one
    // character.
    ASSERT_EQ(document()->toPlainText().size(), 8);
    editor->save_textarea_full();

    // The pasted picture lives in the other note under a name of its own, with its pixels.
    const QStringList written = pictures_in(otherDir);
    ASSERT_EQ(written.size(), 1);
    EXPECT_NE(written.first(), "image1.png");
    EXPECT_EQ(QImage(otherDir + "/" + written.first()).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(picture_names(document()), written);

    // The first note lost the picture only when it was cut, and then to the trash.
    if (GetParam().cut) {
        EXPECT_TRUE(pictures_in(noteDir).isEmpty());
        // The trash puts something in front of the old name, so the file is looked up by its
        // ending. The bytes are compared, not the pixels: the file has to be the original one and
        // not a picture encoded again.
        const QStringList trashed = QDir(trashDir()).entryList({"*_image1.png"}, QDir::Files);
        ASSERT_EQ(trashed.size(), 1);
        EXPECT_EQ(read_file(trashDir() + "/" + trashed.first()), redPng);
    } else {
        EXPECT_EQ(pictures_in(noteDir), QStringList{"image1.png"});
        EXPECT_EQ(read_file(noteDir + "/image1.png"), redPng);
    }
}

// The function at the end turns each case into a readable test name, ending in /Cut or /Copy in
// place of a number.
INSTANTIATE_TEST_SUITE_P(CutOrCopy, EditorPictureCarryTest,
                         ::testing::Values(CarryCase{"Cut", true}, CarryCase{"Copy", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The text holds "x" at 0, the two pictures at 1 and 2 and "y" at 3. Selecting 1 to 3 takes both
// pictures, and the paste at 4 puts the new pair at 4 and 5.
TEST_F(EditorSafetyTest, PictureCopiedWithinOneNoteIsWrittenTwiceUnderTwoNames) {
    write_file(noteDir + "/image1.png", png_bytes(Qt::green));
    open_note("<p>x<img src=\"image1.png\" /><img src=\"image1.png\" />y</p>");

    select(1, 3);
    editor->on_copy();
    place_cursor(4);
    editor->on_paste();
    editor->save_textarea_full();

    // The picture used twice in the copy came along once and stands twice in the paste.
    const QStringList names = picture_names(document());
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], "image1.png");
    EXPECT_EQ(names[1], "image1.png");
    EXPECT_NE(names[2], "image1.png");
    EXPECT_EQ(names[2], names[3]);
    // Two files for four places in the text: the original pair still shares image1.png, and the
    // pasted pair shares one new file.
    EXPECT_EQ(pictures_in(noteDir), (QStringList{"image1.png", names[2]}));
    EXPECT_EQ(QImage(noteDir + "/" + names[2]).pixelColor(0, 0), QColor(Qt::green));

    // A picture cut and pasted back in the same note keeps its pixels; its old file is
    // in the trash.
    select(4, 6);
    editor->on_cut();
    place_cursor(0);
    editor->on_paste();
    editor->save_textarea_full();
    // Starting anew makes sure that the colour checked next was read from the saved file, not kept
    // in memory since the cut.
    reopen();
    EXPECT_EQ(picture_of(document(), 0).pixelColor(0, 0), QColor(Qt::green));
    // image1.png, which is still used, and the file written for the second paste. The file of the
    // first paste has left the directory, since no text refers to it any more.
    EXPECT_EQ(pictures_in(noteDir).size(), 2);
    EXPECT_EQ(QDir(trashDir()).entryList({"*_" + names[2]}, QDir::Files).size(), 1);
}

// The letter is at 0 and the picture at 1, so the selection from 1 to 2 is the picture alone. It
// is deleted with a real key press, and the file is expected in the trash, unchanged, after the
// save.
TEST_F(EditorSafetyTest, PictureDeletedFromTheTextGoesToTheTrash) {
    const QByteArray png = png_bytes(Qt::blue);
    write_file(noteDir + "/image3.png", png);
    open_note("<p>a<img src=\"image3.png\" /></p>");
    select(1, 2);
    QTest::keyClick(text_area(), Qt::Key_Delete);
    editor->save_textarea_full();

    EXPECT_TRUE(pictures_in(noteDir).isEmpty());
    const QStringList trashed = QDir(trashDir()).entryList({"*_image3.png"}, QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(read_file(trashDir() + "/" + trashed.first()), png);
}

TEST_F(EditorSafetyTest, UnusedPictureStaysWhenTheTrashCannotTakeIt) {
    write_file(noteDir + "/image3.png", png_bytes(Qt::blue));
    open_note("<p>a<img src=\"image3.png\" /></p>");
    select(1, 2);
    QTest::keyClick(text_area(), Qt::Key_Delete);
    // With the directory gone there is no place to move the file to. Keeping an unused picture
    // costs little, while removing it without a copy would lose it for good.
    ASSERT_TRUE(QDir(trashDir()).removeRecursively());

    editor->save_textarea_images(1);
    EXPECT_EQ(pictures_in(noteDir), QStringList{"image3.png"});
}

// Colours tell the notes apart: red belongs to the first, blue and green to the second. A document
// remembers pictures by name, so a leftover from the first note would show as red under a name
// that both use.
TEST_F(EditorSafetyTest, NextNoteShowsItsOwnPicturesNotThoseOfTheNoteBefore) {
    // A pasted picture of one note and a picture file of the note before, each with a name
    // that the next note uses for a picture of its own.
    write_file(noteDir + "/image8.png", png_bytes(Qt::red));
    open_note("<p><img src=\"image8.png\" /></p>");
    ASSERT_EQ(picture_of(document(), 0).pixelColor(0, 0), QColor(Qt::red));
    insert_picture(document(), "image9.png", Qt::red);
    // The inserted picture exists in the document and has no file of its own. With the flag
    // cleared, the note counts as unchanged when bind() saves it.
    editor->set_textarea_modified(false);

    const QString otherDir = other_note_dir();
    write_file(otherDir + "/image8.png", png_bytes(Qt::blue));
    write_file(otherDir + "/image9.png", png_bytes(Qt::green));
    write_file(otherDir + "/text.html",
               "<p><img src=\"image8.png\" /><img src=\"image9.png\" /></p>");
    bind(otherDir);

    EXPECT_EQ(picture_of(document(), 0).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(picture_of(document(), 1).pixelColor(0, 0), QColor(Qt::green));

    // Text of no file starts without the pictures of the note before as well.
    editor->set_textarea("<p><img src=\"image9.png\" /></p>");
    EXPECT_TRUE(picture_of(document(), 0).isNull());
}

// Both ends of the selection are given as a word and an offset into it, because positions in the
// text also count cell borders and pictures and would be hard to read as bare numbers.
struct TableResetCase {
    const char *name;
    const char *fromWord;
    int fromOffset;
    const char *toWord;
    int toOffset;
    // The letters of the text, bold ones in capitals; anything else is a dot.
    const char *afterReset;
};

class EditorTableResetTest : public EditorSafetyTest,
                             public ::testing::WithParamInterface<TableResetCase> {
protected:
    // Searches from the start of the document and takes the first match, so a word has to be
    // unique in the text. "delta" has a picture in its middle and cannot be found whole; the cases
    // use "lta" instead.
    int position_in(const char *word, int offset) {
        const QTextCursor found = document()->find(QString::fromLatin1(word));
        EXPECT_FALSE(found.isNull()) << word;
        return found.selectionStart() + offset;
    }

    // Writes the text with one sign per position, so the result can be compared at a glance with
    // the expected string. This works because the note's own letters are all small. The last
    // character is left out: it is the paragraph end that a document has even when empty.
    QString boldness() const {
        QString letters;
        for (int position = 0; position < document()->characterCount() - 1; ++position) {
            const QChar c = document()->characterAt(position);
            letters += !c.isLetter()                                     ? QChar('.')
                       : format_at(position).fontWeight() == QFont::Bold ? c.toUpper()
                                                                         : c;
        }
        return letters;
    }
};

TEST_P(EditorTableResetTest, ResetFormatKeepsTheTableAndResetsOnlyTheSelectedCharacters) {
    open_note("<p><b>before</b></p>"
              "<table border=\"1\"><tr><td><b>alpha</b></td><td><b>beta</b></td></tr>"
              "<tr><td><b>gamma</b></td><td><b>de<img src=\"image1.png\" />lta</b></td></tr>"
              "</table><p><b>after</b></p>");
    // Together with the one named in the markup, this makes the two pictures counted after the
    // reset.
    insert_picture(document(), "image1.png", Qt::red);
    const QString plain = document()->toPlainText();
    const QString bold = boldness();

    select(position_in(GetParam().fromWord, GetParam().fromOffset),
           position_in(GetParam().toWord, GetParam().toOffset));
    editor->on_clear_clicked();

    // One table, two by two, nothing nested, every cell with its own text.
    const QList<QTextTable *> tables = tables_in(document()->rootFrame());
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first()->rows(), 2);
    EXPECT_EQ(tables.first()->columns(), 2);
    EXPECT_EQ(document()->toPlainText(), plain);
    EXPECT_EQ(picture_names(document()).size(), 2);
    EXPECT_EQ(boldness().toStdString(), GetParam().afterReset);

    // One undo step brings the formats back.
    text_area()->undo();
    EXPECT_EQ(boldness().toStdString(), bold.toStdString());
}

// In the first case the selection runs from alpha in row 0 to gamma in row 1, both in column 0, so
// these two cells are reset whole while beta and delta in column 1 stay bold. Within one cell the
// offsets count: 1 to 3 in alpha frees "lp" and gives AlpHA. Coming from outside, "before" from
// offset 2 gives BEfore and every cell is reset, though the selection ends inside beta.
INSTANTIATE_TEST_SUITE_P(
    Selections, EditorTableResetTest,
    ::testing::Values(
        // Across cells the selection is the block of cells from the first to the last.
        TableResetCase{"FromOneCellIntoAnother", "alpha", 2, "gamma", 3,
                       "BEFORE.alpha.BETA.gamma.DE.LTA..AFTER."},
        TableResetCase{"FromOneCellIntoTheLastWithAPicture", "beta", 2, "lta", 1,
                       "BEFORE.ALPHA.beta.GAMMA.de.lta..AFTER."},
        TableResetCase{"WithinOneCell", "alpha", 1, "alpha", 3,
                       "BEFORE.AlpHA.BETA.GAMMA.DE.LTA..AFTER."},
        // From outside into a table the selection takes in the whole table.
        TableResetCase{"FromTextBeforeIntoACell", "before", 2, "beta", 2,
                       "BEfore.alpha.beta.gamma.de.lta..AFTER."},
        TableResetCase{"OverTheWholeTable", "before", 3, "after", 2,
                       "BEFore.alpha.beta.gamma.de.lta..afTER."}),
    [](const auto &info) { return std::string(info.param.name); });

class EditorReadOnlyTest : public EditorSafetyTest {
protected:
    // Shortcuts and keys reach the text area when its window is active and it has the focus, so
    // the window is shown and waited for before anything is typed.
    void SetUp() override {
        EditorSafetyTest::SetUp();
        open_note("<p>first <b>line</b></p><p style=\"margin-left:20px;\">second line</p>"
                  "<ul><li>item</li></ul><table><tr><td>cell</td></tr></table>");
        editor->resize(700, 400);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        text_area()->setFocus();
        // Something to undo and redo.
        place_cursor(0);
        // Typing and taking it back leaves a step to redo. A new edit throws such steps away, so a
        // change that slips through can later be seen from them as well.
        QTest::keyClicks(text_area(), "typed ");
        text_area()->undo();
        editor->set_textarea_modified(false);
    }

    // A button is still held down for a moment after its shortcut. The wait lets that click end
    // before the next key is sent, so a late click cannot fall into a later step. It gives up
    // after a time limit and then fails the test.
    void wait_for_tools_released() {
        const QList<QToolButton *> buttons = editor->findChildren<QToolButton *>();
        EXPECT_TRUE(QTest::qWaitFor([&buttons] {
            return std::none_of(buttons.begin(), buttons.end(),
                                [](QToolButton *button) { return button->isDown(); });
        }));
    }

    // Everything a user can do to change the text: every tool, shortcut and key, the font
    // boxes, ruler drags and the context menu's edit commands.
    void try_every_change() {
        // The first paragraph, "first line", is ten characters long, so 0 to 10 covers it whole,
        // plain and bold part alike.
        select(0, 10);
        const QStringList buttons = {"bold",
                                     "italic",
                                     "underline",
                                     "monospace",
                                     "code",
                                     "clear",
                                     "numericlist",
                                     "dotlist",
                                     "indentplus",
                                     "indentminus",
                                     "alignleft",
                                     "aligncenter",
                                     "alignright",
                                     "alignwidth",
                                     "createtable",
                                     "table_remove_row",
                                     "table_remove_col",
                                     "table_add_row",
                                     "table_add_col",
                                     "table_merge_cells",
                                     "table_split_cell"};
        for (const QString &name : buttons) {
            // Selected again for each tool, so that a tool that moved the cursor cannot leave the
            // next one with nothing to change.
            select(0, 10);
            tool(name)->click();
        }
        // The commands themselves, as other code may call them.
        for (int i = 0; i < 2; ++i) {
            // The first round has the whole paragraph selected, the second a bare cursor inside
            // "first". Commands may take a different path without a selection, and both have to
            // refuse.
            select(i == 0 ? 0 : 2, i == 0 ? 10 : 2);
            editor->on_bold_clicked();
            editor->on_italic_clicked();
            editor->on_underline_clicked();
            editor->on_monospace_clicked();
            editor->on_code_clicked();
            editor->on_clear_clicked();
            editor->on_numericlist_clicked();
            editor->on_dotlist_clicked();
            editor->on_indentplus_clicked();
            editor->on_indentminus_clicked();
            editor->on_alignleft_clicked();
            editor->on_aligncenter_clicked();
            editor->on_alignright_clicked();
            editor->on_alignwidth_clicked();
        }
        select(0, 10);
        for (const char *key :
             {"Ctrl+B", "Ctrl+I", "Ctrl+U", "Ctrl+T", "Ctrl+M", "Ctrl+K", "Ctrl+L", "Ctrl+E",
              "Ctrl+R", "Ctrl+J", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+X", "Ctrl+V", "Del",
              "Backspace", "Return", "Tab"}) {
            select(0, 10);
            // Undo, redo and the clipboard keys are in the list too, since each of them can change
            // the text without any tool.
            QTest::keySequence(text_area(), QKeySequence(key));
            wait_for_tools_released();
        }
        QTest::keyClicks(text_area(), "typed");

        select(0, 10);
        auto *sizes = tool<QComboBox>("fontsize");
        // The box is changed first, as a user would do it, and then the handler is called directly
        // with another size, so a refusal by the box alone is not enough.
        sizes->setCurrentIndex(sizes->findData(30));
        editor->on_fontsize_changed(sizes->findData(40));
        auto *families = tool<QFontComboBox>("fontselect");
        // The installed fonts differ between machines, so the entry is chosen by place and not by
        // name.
        families->setCurrentIndex(families->count() > 2 ? 1 : 0);
        editor->on_fontselect_changed(QFont("Monospace"));

        // The ruler's markers, dragged with the mouse and as signals.
        const int y = 12;
        // The drag has to start on the marker itself, so its current place is asked for. A
        // disabled widget gets no mouse input; the signals sent afterwards reach whatever is
        // connected to them all the same.
        const int x = ruler()->get_geometry_leftindent_pos();
        QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(ruler(), QPoint(x + 60, y));
        QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(x + 60, y));
        emit ruler()->change_textindent_pos(30);
        emit ruler()->change_leftindent_pos(30);
        emit ruler()->change_rightindent_pos(30);
        emit ruler()->mouse_release();

        // Gives the paste commands below something to insert.
        QApplication::clipboard()->setText("pasted");
        auto *menu = editor->findChild<EditorContextMenu *>();
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                action->trigger();
        editor->on_undo();
        editor->on_redo();
        editor->on_cut();
        editor->on_paste();
    }
};

TEST_F(EditorReadOnlyTest, EveryCommandLeavesReadOnlyTextAsItIs) {
    // The same keys change an editable text: the test reaches the commands.
    select(0, 5);
    // Proves that keys reach the text area in this setup. Without it the read-only part would pass
    // just as well if no key arrived at all.
    QTest::keySequence(text_area(), QKeySequence("Ctrl+B"));
    // A shortcut clicks its tool as an animated click, which ends a moment later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return editor->get_textarea_modified(); }));
    text_area()->undo();
    editor->set_textarea_modified(false);

    editor->set_textarea_editable(false);
    // Taken after the switch to read-only, so the comparison covers the attempts alone and not the
    // switch itself.
    const QString html = document()->toHtml();
    const bool canUndo = document()->isUndoAvailable();
    const bool canRedo = document()->isRedoAvailable();

    try_every_change();

    EXPECT_EQ(document()->toHtml(), html);
    EXPECT_FALSE(editor->get_textarea_modified());
    // Equal HTML could also result from a change that was taken back. The undo and redo state
    // shows such a detour.
    EXPECT_EQ(document()->isUndoAvailable(), canUndo);
    EXPECT_EQ(document()->isRedoAvailable(), canRedo);
    EXPECT_FALSE(tool("bold")->isEnabled());
    EXPECT_FALSE(ruler()->isEnabled());
    // The ruler shows the paragraph at the cursor, not a refused drag.
    place_cursor(0);
    // The first paragraph has no left indent, so its marker belongs at the start of the text area.
    EXPECT_EQ(ruler()->get_geometry_leftindent_pos(), text_area()->get_indent_started_left());

    // Editable again, the tools work again.
    editor->set_textarea_editable(true);
    EXPECT_TRUE(tool("bold")->isEnabled());
    select(0, 5);
    tool("bold")->click();
    EXPECT_TRUE(editor->get_textarea_modified());
}

// Drags the ruler's markers over three paragraphs, of which the second alone has an indent, 50.
// Places on the ruler are measured from the value left, and one pixel there is one unit of margin:
// a marker at left + 30 means a left margin of 30.
class EditorRulerTest : public EditorSafetyTest {
protected:
    void SetUp() override {
        EditorSafetyTest::SetUp();
        open_note("<p>first paragraph</p><p style=\"margin-left:50px;\">second paragraph</p>"
                  "<p>third paragraph</p>");
        editor->resize(700, 400);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        // Read once the window is shown, since the place of the text depends on the laid out
        // window.
        left = text_area()->get_indent_started_left();
    }

    // Presses at fromX, moves through each given place and lets go at the last one, so the list
    // must not be empty. The height picks the marker: the tests use 12 for the left and right
    // indents and 4 for the first line.
    void drag(int fromX, int y, const QList<int> &toX) {
        QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(fromX, y));
        for (int x : toX)
            QTest::mouseMove(ruler(), QPoint(x, y));
        QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(toX.last(), y));
    }

    // The ruler place that stands for an indent of 0.
    int left = 0;
};

TEST_F(EditorRulerTest, RulerFollowsTheParagraphAtTheCursorAfterADrag) {
    place_cursor(2);
    ASSERT_EQ(ruler()->get_geometry_leftindent_pos(), left);

    // Left indent of the first paragraph to 30.
    drag(left, 12, {left + 10, left + 20, left + 30});
    EXPECT_EQ(block(0).blockFormat().leftMargin(), 30);
    EXPECT_EQ(ruler()->get_geometry_leftindent_pos(), left + 30);

    // Into the third paragraph, whose indents are none: the ruler shows none.
    place_cursor(block(2).position() + 2);
    EXPECT_EQ(ruler()->get_geometry_leftindent_pos(), left);
    EXPECT_EQ(ruler()->get_geometry_textindent_pos(), left);

    // A first-line drag there is measured from the third paragraph's own left indent.
    drag(left, 4, {left + 25});
    // If the margin of 30 from the first paragraph were still in use, the same drag would give 25
    // - 30 = -5.
    EXPECT_EQ(block(2).blockFormat().textIndent(), 25);
    EXPECT_EQ(block(2).blockFormat().leftMargin(), 0);

    // Into the second one: its left indent of 50.
    place_cursor(block(1).position() + 2);
    EXPECT_EQ(ruler()->get_geometry_leftindent_pos(), left + 50);
    // The first-line marker stands at the left margin plus the first-line indent, here 50 + 0.
    EXPECT_EQ(ruler()->get_geometry_textindent_pos(), left + 50);

    // A selection that ends in another paragraph shows that paragraph.
    place_cursor(2);
    ASSERT_EQ(ruler()->get_geometry_leftindent_pos(), left + 30);
    // The cursor is the moving end of the selection, so the second paragraph with its 50 counts,
    // though the selection begins in the first one with 30.
    select(2, block(1).position() + 3);
    EXPECT_EQ(ruler()->get_geometry_leftindent_pos(), left + 50);
}

// Each mouse move changes the margin at once, yet the whole drag has to come back with one undo.
// Typing before and a second drag after it check that neighbouring steps are not drawn in.
TEST_F(EditorRulerTest, OneDragIsOneUndoStep) {
    place_cursor(2);
    QTest::keyClicks(text_area(), "typed");
    const int rightEdge = text_area()->get_indent_started_right();
    drag(rightEdge, 12, {rightEdge - 20, rightEdge - 40, rightEdge - 60, rightEdge - 80});
    ASSERT_EQ(block(0).blockFormat().rightMargin(), 80);

    drag(left, 12, {left + 5, left + 15});
    ASSERT_EQ(block(0).blockFormat().leftMargin(), 15);

    text_area()->undo();
    // The second drag made two moves, to 5 and to 15. A margin of 5 here would mean that each move
    // had become a step of its own.
    EXPECT_EQ(block(0).blockFormat().leftMargin(), 0);
    EXPECT_EQ(block(0).blockFormat().rightMargin(), 80);
    text_area()->undo();
    EXPECT_EQ(block(0).blockFormat().rightMargin(), 0);
    EXPECT_TRUE(block(0).text().contains("typed"));

    // The ruler followed the undo.
    EXPECT_EQ(ruler()->get_geometry_rightindent_pos(), rightEdge);

    // A drag whose first step changes nothing does not take the typing with it.
    drag(rightEdge, 12, {rightEdge, rightEdge - 30});
    // The first move ends where the drag began and so makes no change. If the second were then
    // joined to the step before it, that step would be the typing, and the undo below would remove
    // both.
    ASSERT_EQ(block(0).blockFormat().rightMargin(), 30);
    text_area()->undo();
    EXPECT_EQ(block(0).blockFormat().rightMargin(), 0);
    EXPECT_TRUE(block(0).text().contains("typed"));
}

TEST_F(EditorSafetyTest, PastedBoldOfTheEarlierProgramIsBold) {
    open_note("<p>start end</p>");
    // The clipboard takes ownership of the data, so the test must not delete it.
    auto *data = new QMimeData();
    data->setHtml("<html><body><p><span style=\" font-weight:600;\">heavy</span> light</p>"
                  "</body></html>");
    QApplication::clipboard()->setMimeData(data);

    place_cursor(6);
    editor->on_paste();
    // The cursor stood before "end", so the old word follows directly after the pasted text, and
    // the check looks at the beginning alone.
    ASSERT_TRUE(document()->toPlainText().startsWith("start heavy light"))
        << qPrintable(document()->toPlainText());
    // "heavy" starts at 6 and "light" at 12. The weight 600 from the markup has to arrive as
    // QFont::Bold, and it must not spill over into the word after it.
    EXPECT_EQ(format_at(6).fontWeight(), QFont::Bold);
    EXPECT_EQ(format_at(12).fontWeight(), QFont::Normal);

    // The tool shows it as bold and takes it back to normal.
    place_cursor(8);
    EXPECT_TRUE(pressed_in(tool("bold")));
    editor->on_bold_clicked();
    // The cursor stands at 8 with nothing selected, yet the letter at 6 changes too: the command
    // takes the word around the cursor, not just what is typed next.
    EXPECT_EQ(format_at(6).fontWeight(), QFont::Normal);

    // The paste with its bold is one undo step.
    text_area()->undo();
    EXPECT_EQ(format_at(6).fontWeight(), QFont::Bold);
    text_area()->undo();
    EXPECT_EQ(document()->toPlainText(), "start end");
    // Nothing is left to undo after two steps, so raising the pasted weight to bold did not add a
    // step of its own.
    EXPECT_FALSE(document()->isUndoAvailable());
}

} // namespace
