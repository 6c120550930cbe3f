// A recovery copy is exported from a document rebuilt on a worker thread out of a snapshot of the
// editor's document: the rebuilt document must export exactly as the original does, and whatever
// the snapshot does not understand must be exported from the original instead.

#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <functional>

#include "documentsnapshot.h"
#include "editortestsupport.h"
#include "recoverycopy.h"
#include "recoverykeeper.h"

namespace {

// The export of the document rebuilt from its snapshot in another thread, as the keeper does it;
// a null string when the snapshot was refused or its rebuild differed.
QString exported_elsewhere(const QTextDocument &document, bool *taken = nullptr) {
    DocumentSnapshot snapshot;
    const bool ok = snapshot.take(&document);
    // Handed out separately because the returned null string alone can not tell a refused snapshot
    // from a rebuild that failed.
    if (taken != nullptr)
        *taken = ok;
    if (!ok)
        return QString();
    // The lambda holds its own copy of the snapshot and never touches the document. Waiting for
    // the result blocks the caller, so the document can not be edited before the two exports are
    // compared.
    return QtConcurrent::run([snapshot] {
               const std::unique_ptr<QTextDocument> rebuilt = snapshot.rebuild();
               return rebuilt ? rebuilt->toHtml() : QString();
           })
        .result();
}

// One document of the corpus. The name becomes part of the test name, so it has to be unique and
// made of letters and digits; build receives an empty document and fills it.
struct Case {
    const char *name;
    std::function<void(QTextDocument &)> build;
};

// The text is captured by value because the returned function is kept in the table of cases and
// runs long after the argument is gone.
std::function<void(QTextDocument &)> html(const QString &text) {
    return [text](QTextDocument &document) { document.setHtml(text); };
}

// Called while the table of cases is being initialized, so the fixture is read at program start
// and not when its test runs.
QString qt4_note() {
    return QString::fromUtf8(
        read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/qt4-bold-note/text.html"));
}

// Edits in the middle of imported text, so that formats begin and end inside words. XYZ goes in at
// position 3 and gives "firXYZst bold line"; the selection from 1 to 9 turns "irXYZst " italic.
// Position 12 is then the "d" of "bold", which is deleted and replaced by a line separator within
// the same paragraph.
void typed_and_edited(QTextDocument &document) {
    document.setHtml("<p>first <b>bold</b> line</p><p>second</p>");
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setFontWeight(600);
    cursor.insertText(" typed in red", red);
    cursor.insertBlock();
    cursor.insertText("after Enter");
    cursor.setPosition(3);
    cursor.insertText("XYZ");
    cursor.setPosition(1);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.mergeCharFormat(italic);
    cursor.setPosition(12);
    cursor.deleteChar();
    cursor.insertText(QString(QChar::LineSeparator));
}

// Builds lists whose items are not all neighbours: the outer list holds "one", "two" and "three",
// with the inner list standing between the last two. A rebuild has to keep track of which list a
// block belongs to, as the order of the blocks does not tell.
void lists_by_cursor(QTextDocument &document) {
    QTextCursor cursor(&document);
    cursor.insertText("before");
    QTextListFormat outer;
    outer.setStyle(QTextListFormat::ListDecimal);
    outer.setIndent(1);
    // The list is kept by pointer, since a block further down has to be put back into it after the
    // inner list.
    QTextList *first = cursor.insertList(outer);
    cursor.insertText("one");
    cursor.insertBlock();
    cursor.insertText("two");
    QTextListFormat inner;
    inner.setStyle(QTextListFormat::ListLowerRoman);
    inner.setIndent(2);
    inner.setNumberPrefix("(");
    inner.setNumberSuffix(")");
    cursor.insertList(inner);
    cursor.insertText("two.one");
    cursor.insertBlock();
    cursor.insertText("two.two");
    cursor.insertBlock();
    // The new block was split off an item of the inner list and belongs to that list at first.
    // Adding it to the first list makes "three" its third item.
    first->add(cursor.block());
    cursor.insertText("three");
    // Two lists of equal format side by side stay two lists.
    cursor.insertBlock(QTextBlockFormat());
    // The block format given above names no list, so this paragraph stands outside both of them.
    cursor.insertText("between");
    // The same format is used again, yet insertList makes a new list, and "again one" is numbered
    // 1 rather than 4.
    cursor.insertList(outer);
    cursor.insertText("again one");
    cursor.insertBlock();
    cursor.insertText("again two");
}

// Builds a table with merged cells, a formatted cell, a cell of two paragraphs and a table inside
// a cell.
void tables_by_cursor(QTextDocument &document) {
    QTextCursor cursor(&document);
    cursor.insertText("a table follows");
    QTextTableFormat format;
    format.setBorder(2);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 80));
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 50),
                                      QTextLength(QTextLength::VariableLength, 0),
                                      QTextLength(QTextLength::PercentageLength, 30)});
    QTextTable *table = cursor.insertTable(4, 3, format);
    // The arguments are row, column, rows and columns. Of the 4 by 3 grid, the first merge joins
    // the two left cells of the top row, the second joins rows 1 to 3 of the last column, and the
    // third joins a square of four at the bottom left. Three cells stay single, so 12 places
    // become 6 cells.
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(1, 2, 3, 1);
    table->mergeCells(2, 0, 2, 2);
    QTextTableCellFormat shaded;
    shaded.setBackground(QColor("#ffeecc"));
    shaded.setTopPadding(5);
    table->cellAt(1, 0).setFormat(shaded);
    table->cellAt(0, 0).firstCursorPosition().insertText("merged head");
    // Row 1 of column 2 is the top of the tall merged cell, so both paragraphs typed here belong
    // to that one cell.
    QTextCursor inCell = table->cellAt(1, 2).firstCursorPosition();
    inCell.insertText("tall");
    inCell.insertBlock();
    inCell.insertText("second line", QTextCharFormat());
    QTextCursor nested = table->cellAt(2, 0).firstCursorPosition();
    nested.insertText("nested:");
    // The inner table goes behind the text "nested:" in the merged square, so a cell holds both a
    // paragraph and a table. Its own top row is merged after the cell below has been filled.
    QTextTable *inner = nested.insertTable(2, 2);
    inner->cellAt(1, 1).firstCursorPosition().insertText("deep");
    inner->mergeCells(0, 0, 1, 2);
    // Empty cells, and a table right at the end of the document.
    cursor.movePosition(QTextCursor::End);
    cursor.insertTable(1, 2);
}

// Puts one frame inside another and formats the root frame too, which exists in any document and
// is not inserted by a cursor.
void frames_by_cursor(QTextDocument &document) {
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setBorder(1);
    root.setPadding(4);
    // frameFormat() returns a copy, so the border and padding take effect only once the format is
    // set back.
    document.rootFrame()->setFrameFormat(root);
    QTextCursor cursor(&document);
    cursor.insertText("outside");
    QTextFrameFormat boxed;
    boxed.setBorder(2);
    boxed.setBackground(QColor("#eeeeff"));
    boxed.setWidth(200);
    cursor.insertFrame(boxed);
    cursor.insertText("inside the frame");
    QTextFrameFormat inner;
    inner.setMargin(6);
    // insertFrame leaves the cursor inside the new frame, so this second frame is nested in the
    // first instead of following it.
    cursor.insertFrame(inner);
    cursor.insertText("deeper");
    // Moving to the end takes the cursor out of both frames, so that the last words belong to the
    // root frame again.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("after the frames");
}

// Changes what is kept by the document and not by its text: default font, text direction, margin,
// indent width and title. The numbers are off Qt's defaults, such as a margin of 9 instead of 4,
// so a freshly made document does not have them already.
void document_settings(QTextDocument &document) {
    QFont font("DejaVu Serif");
    font.setPointSizeF(13.5);
    font.setItalic(true);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(9);
    document.setIndentWidth(33);
    document.setMetaInformation(QTextDocument::DocumentTitle, "A title & more");
    document.setHtml("<p>which way</p><p>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</p><p></p>");
}

// A long note with many changes of format: each of the 400 paragraphs goes from plain to bold,
// plain, italic and plain, which makes about 2000 runs of text out of less than 27,000 characters
// of HTML.
QString megabyte_like_note() {
    QString text = "<html><body>";
    for (int i = 0; i < 400; ++i)
        text +=
            QString("<p>Paragraph %1 with <b>bold words</b> and <i>plain</i> words.</p>").arg(i);
    return text + "</body></html>";
}

// Documents come in by HTML import, by Markdown import and by cursor edits, because these ways
// leave different structures and properties behind. A new kind of content in notes is covered by
// adding an entry here; nothing else needs to change.
const Case cases[] = {
    {"Empty", [](QTextDocument &) {}},
    {"EmptyHtml", html("")},
    {"PlainParagraphs", html("<p>one</p><p>two</p><p></p><p>  spaced   text\tand tab</p>")},
    {"CharacterFormats",
     html("<p><span style=\"font-weight:600\">bold 600</span> <b>bold</b> <i>italic</i> "
          "<u>under</u> <s>strike</s> <span style=\"color:#ff0000; background-color:#00ff00\">"
          "colours</span> <span style=\"font-family:'Courier New'; font-size:14pt\">font</span> "
          "<span style=\"font-size:20px; vertical-align:super\">sup</span><sub>sub</sub> "
          "<code>code</code> <span style=\"font-variant:small-caps; letter-spacing:2px\">caps"
          "</span></p>")},
    {"BlockFormats",
     html("<p align=\"center\">centred</p><p align=\"right\">right</p><p align=\"justify\">"
          "justified text</p><p style=\"margin-left:40px; text-indent:20px; margin-top:12px\">"
          "indented</p><p style=\"-qt-block-indent:2\">block indent</p><p style=\"line-height:"
          "150%\">tall lines</p><h1>Heading</h1><h3>Small heading</h3><pre>pre  formatted\n"
          "second line</pre><p style=\"page-break-before:always\">new page</p><hr /><p "
          "style=\"background-color:#ffff00\">yellow block</p><p dir=\"rtl\">right to left</p>")},
    {"Lists", html("<ul><li>disc</li><li><b>bold</b> item<ul type=\"circle\"><li>circle</li><li>two"
                   "<ul type=\"square\"><li>square</li></ul></li></ul></li><li>back</li></ul>"
                   "<ol><li>one</li><li>two</li></ol><ol type=\"a\" start=\"3\"><li>c</li></ol>"
                   "<ol type=\"I\"><li>roman</li></ol><ol type=\"A\"><li>alpha</li></ol>"
                   "<p>after</p><ul><li></li></ul>")},
    {"ListsByCursor", lists_by_cursor},
    {"Tables",
     html("<table border=\"1\" cellpadding=\"2\" width=\"100%\"><tr><th colspan=\"2\">head</th>"
          "<th rowspan=\"2\" bgcolor=\"#ccccff\">tall</th></tr><tr><td>a</td><td valign=\"bottom\">"
          "b<br />c</td></tr><tr><td colspan=\"3\"><table><tr><td>nested</td><td></td></tr>"
          "</table></td></tr></table><p>after the table</p><table><tr><td></td></tr></table>")},
    {"TablesByCursor", tables_by_cursor},
    {"TableFirstAndLast", html("<table><tr><td>only</td><td><ul><li>list in a cell</li></ul>"
                               "</td></tr></table>")},
    {"FramesByCursor", frames_by_cursor},
    {"PicturesLinksAnchors",
     html("<p>see <img src=\"image1.png\" width=\"40\" height=\"30\" /> and <img "
          "src=\"image2.png\" /><a href=\"https://example.org/?a=1&amp;b=2\">a link</a> <a "
          "name=\"here\"></a>anchor <a href=\"#here\"><b>bold link</b></a></p><p><img "
          "src=\"image1.png\" /></p>")},
    {"NonAsciiAndRightToLeft",
     html(QString::fromUtf8("<p>Съешь же ещё этих мягких булок</p><p>مرحبا بالعالم</p><p>"
                            "שלום עולם</p><p>日本語のテキスト 😀 &lt;tag&gt; &amp; \"quotes\"</p>"
                            "<p>line<br />break</p>"))},
    {"Qt4Note", html(qt4_note())},
    {"OddStyles",
     html("<html><head><style>p.x { color: blue; } .y { font-weight: bold }</style></head>"
          "<body bgcolor=\"#fafafa\" style=\"font-size:11pt; font-family:Sans\"><p class=\"x\">"
          "styled by class</p><div style=\"margin:5px; float:right\">a div</div><p><span "
          "style=\"text-decoration: underline overline line-through; font-size:xx-large\">odd"
          "</span><span class=\"y\" style=\"font-weight:100\">thin</span><font color=\"green\" "
          "size=\"+2\">old font tag</font></p><blockquote>quoted</blockquote><p style=\""
          "white-space:nowrap\">nowrap</p><p style=\"-qt-paragraph-type:empty\"></p><div><span>"
          "</span></div></body></html>")},
    {"Markdown",
     [](QTextDocument &document) {
         // Markdown import sets block properties of its own, such as the check marks of task
         // items, the level of a quote and the fence of a code block.
         document.setMarkdown("# Title\n\nText with **bold** and `code`.\n\n- [x] done\n- [ ] "
                              "open\n\n> quote\n\n```\ncode block\n```\n\n| a | b |\n|---|---|\n| "
                              "1 | 2 |\n");
     }},
    {"TypedAndEdited", typed_and_edited},
    {"DocumentSettings", document_settings},
    {"LongNote", html(megabyte_like_note())},
};

class DocumentSnapshotCorpus : public testing::TestWithParam<Case> {};

// The three checks tell the failures apart: the snapshot was refused, the rebuilt document
// differed from it, or the exported HTML is not the same. Unlike the random documents further
// down, a document of this table may not fall back to the original.
TEST_P(DocumentSnapshotCorpus, RebuiltDocumentExportsTheSameHtml) {
    QTextDocument document;
    GetParam().build(document);
    bool taken = false;
    const QString rebuilt = exported_elsewhere(document, &taken);
    ASSERT_TRUE(taken);
    ASSERT_FALSE(rebuilt.isNull()) << "the rebuilt document differs from the snapshot";
    EXPECT_EQ(rebuilt.toStdString(), document.toHtml().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentSnapshotCorpus, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

// Documents made by random edits, as months of typing make them, and the same read back from
// their HTML: every rebuild that the worker accepts exports the same HTML.
TEST(DocumentSnapshot, DocumentsOfRandomEditsRebuildTheSame) {
    // The fixed seed gives the same run of numbers each time, so a round that fails can be
    // repeated. Adding or removing a draw shifts the ones after it and so changes the documents
    // that follow.
    QRandomGenerator random(1717);
    // Besides plain words there are two other scripts, one of them written right to left, a run of
    // two spaces, which HTML would collapse if not exported with care, and a line break within a
    // paragraph.
    const QStringList words = {"word", "Wort", QString::fromUtf8("слово"),
                               QString::fromUtf8("كلمة"), "a b  c", QString(QChar::LineSeparator)};
    int rebuiltCount = 0;
    for (int round = 0; round < 40; ++round) {
        QTextDocument document;
        QTextCursor cursor(&document);
        for (int step = 0; step < 60; ++step) {
            // characterCount() includes the final paragraph separator, so an empty document counts
            // 1 and gives length 0. The result is also the last position a cursor can take.
            const int length = document.characterCount() - 1;
            // Ten equally likely draws: two of them insert formatted text, and 9 falls to the
            // default and adds a space.
            switch (random.bounded(10)) {
            case 0:
            case 1: {
                QTextCharFormat format;
                // The properties are drawn independently, so a word may carry none of them or
                // several at once. The weights 600 and 700 are both bold, but they are different
                // values that the rebuild must not mix up.
                if (random.bounded(2))
                    format.setFontWeight(random.bounded(2) ? 600 : 700);
                if (random.bounded(3) == 0)
                    format.setFontItalic(true);
                if (random.bounded(4) == 0)
                    format.setForeground(QColor::fromRgb(random.generate() & 0xffffff));
                if (random.bounded(6) == 0)
                    format.setAnchorHref("https://example.org/" + QString::number(step));
                if (random.bounded(6) == 0)
                    format.setFontPointSize(8 + random.bounded(10));
                cursor.insertText(words.at(random.bounded(words.size())), format);
                break;
            }
            case 2: {
                QTextBlockFormat format;
                format.setAlignment(random.bounded(2) ? Qt::AlignLeft : Qt::AlignHCenter);
                format.setIndent(random.bounded(3));
                format.setTopMargin(random.bounded(3) * 4);
                cursor.insertBlock(format);
                break;
            }
            case 3: {
                const QTextListFormat::Style styles[] = {
                    QTextListFormat::ListDisc, QTextListFormat::ListDecimal,
                    QTextListFormat::ListUpperAlpha, QTextListFormat::ListSquare};
                // Turns the cursor's current block into the first item of a new list, also when
                // the block is already in a list or a table cell.
                cursor.createList(styles[random.bounded(4)]);
                break;
            }
            case 4:
                // One in three of these draws makes a table, so about 2 tables are tried in the 60
                // steps of a round. The cursor is left in the first cell, and the following steps
                // fill that cell or nest a table in it until the cursor is moved.
                if (random.bounded(3) == 0) {
                    QTextTable *table =
                        cursor.insertTable(1 + random.bounded(3), 1 + random.bounded(3));
                    // The merge joins the two top cells of the first column and therefore needs a
                    // second row; tables have from 1 to 3.
                    if (table != nullptr && table->rows() > 1 && random.bounded(2))
                        table->mergeCells(0, 0, 2, 1);
                }
                break;
            case 5:
                // The upper bound of bounded() is excluded, so length + 1 lets the cursor land at
                // the very end as well.
                cursor.setPosition(random.bounded(length + 1));
                break;
            case 6:
                // bounded() needs a bound above zero, which an empty document would not give.
                // Positions stop at length - 1, so there is a character to delete and the final
                // separator is never the one picked.
                if (length > 0) {
                    cursor.setPosition(random.bounded(length));
                    cursor.deleteChar();
                }
                break;
            case 7:
                if (length > 1) {
                    cursor.setPosition(random.bounded(length));
                    // The second position may lie before the first or be equal to it. With equal
                    // ones nothing is selected and no existing text is underlined.
                    cursor.setPosition(random.bounded(length), QTextCursor::KeepAnchor);
                    QTextCharFormat underline;
                    underline.setFontUnderline(true);
                    cursor.mergeCharFormat(underline);
                    // Without this the next insertion would replace the selected text instead of
                    // adding to the document.
                    cursor.clearSelection();
                }
                break;
            case 8:
                cursor.insertImage(QString("image%1.png").arg(random.bounded(3)));
                break;
            default:
                cursor.insertText(" ");
                break;
            }
        }
        // Every other one as a note file gives it back.
        if (round % 2 == 1)
            document.setHtml(document.toHtml());
        SCOPED_TRACE(round);
        bool taken = false;
        const QString rebuilt = exported_elsewhere(document, &taken);
        // Taking the snapshot must succeed for these documents; it is just the rebuild that may
        // give up.
        ASSERT_TRUE(taken);
        // A rebuild found different is exported from the original instead: never a wrong copy.
        if (rebuilt.isNull())
            continue;
        // Counted so that the skip above can not hide a rebuild that never works: at least 21 of
        // the 40 rounds have to get this far.
        ++rebuiltCount;
        EXPECT_EQ(rebuilt.toStdString(), document.toHtml().toStdString());
    }
    // The rebuild is what copies normally take, not the exception.
    EXPECT_GT(rebuiltCount, 20);
}

TEST(DocumentSnapshot, KnowsThePicturesOfTheText) {
    QTextDocument document;
    document.setHtml("<p><img src=\"b.png\" /> <img src=\"a.png\" /> <img src=\"b.png\" /></p>");
    DocumentSnapshot snapshot;
    ASSERT_TRUE(snapshot.take(&document));
    // The names come sorted and without repeats: b, a, b in the text gives a, b.
    EXPECT_EQ(snapshot.image_names(), (QStringList{"a.png", "b.png"}));
}

// What another thread can not read, or what is not rebuilt, is refused.
TEST(DocumentSnapshot, RefusesWhatItDoesNotUnderstand) {
    QTextDocument textured;
    textured.setHtml("<p>text</p>");
    QTextCursor cursor(&textured);
    QTextCharFormat picture;
    // A brush with a pixmap is refused because pixmaps belong to the GUI thread and a worker may
    // not use them.
    picture.setBackground(QBrush(QPixmap(QSize(2, 2))));
    cursor.insertText("on a picture", picture);
    DocumentSnapshot snapshot;
    EXPECT_FALSE(snapshot.take(&textured));

    QTextDocument custom;
    QTextCursor customCursor(&custom);
    QTextCharFormat object;
    // A type from the range Qt leaves to applications. The replacement character in the text is
    // what carries such an object.
    object.setObjectType(QTextFormat::UserObject + 7);
    customCursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    EXPECT_FALSE(snapshot.take(&custom));

    QTextDocument floating;
    // The same kind of picture is accepted when it stands in the line, as the corpus shows; here
    // the float is what leads to the refusal.
    floating.setHtml("<p>text <img src=\"image1.png\" style=\"float:right\" /></p>");
    EXPECT_FALSE(snapshot.take(&floating));
    // A refused snapshot rebuilds nothing.
    EXPECT_EQ(snapshot.rebuild(), nullptr);
}

// The keeper's copies of documents it rebuilds and of those it must export itself are the same
// as the export of the editor's document.
class SnapshotCopyTest : public EditorTest {
protected:
    // The order matters: the base class sets up the editor first, a note is opened in it, and then
    // the keeper is given the editor's pointer.
    void SetUp() override {
        EditorTest::SetUp();
        recoveryDir = dataDir() + "/recovery";
        open_note("<p>saved text</p>");
        keeper = std::make_unique<RecoveryKeeper>(editor.get(), recoveryDir,
                                                  [](const QString &, RecoveryCopy &copy) {
                                                      // The callback completes the copy with what the test
                                                      // decides, an id and a name, and returns true.
                                                      copy.id = "1";
                                                      copy.name = "Note";
                                                      return true;
                                                  });
    }
    void TearDown() override {
        // The keeper was given a bare pointer to the editor, so it goes before the base class
        // takes its own things down.
        keeper.reset();
        EditorTest::TearDown();
    }

    // Reads the copy back from disk, so what is compared is what a recovery would find. A copy
    // that can not be read gives the words "no copy", which make the failed comparison easy to
    // understand.
    QString copied_html() {
        RecoveryCopy copy;
        if (!copy.read(RecoveryCopy::file_name_for(recoveryDir, "0000000001")))
            return "no copy";
        return copy.html;
    }
    // The form that copies are compared with: the editor's own export passed through storage_html,
    // and not the bare toHtml().
    QString saved_html() { return Editor::storage_html(document()->toHtml()); }

    QString recoveryDir;
    std::unique_ptr<RecoveryKeeper> keeper;
};

TEST_F(SnapshotCopyTest, CopyOfARebuiltDocumentIsTheSaveForm) {
    // Each builder starts with a new cursor at position 0, so the lists end up ahead of the table
    // made just before. The result mixes both kinds of structure with the note's saved text.
    tables_by_cursor(*document());
    lists_by_cursor(*document());
    ASSERT_TRUE(keeper->write_copy_now());
    // Asked before the wait, this says that a snapshot was taken for the copy. The file may be
    // read only after wait_for_copy(), since a worker may still be busy with it.
    EXPECT_TRUE(keeper->last_copy_from_snapshot());
    keeper->wait_for_copy();
    EXPECT_EQ(copied_html(), saved_html());
}

TEST_F(SnapshotCopyTest, DocumentNotUnderstoodIsExportedDirectly) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat picture;
    picture.setBackground(QBrush(QPixmap(QSize(2, 2))));
    picture.setFontWeight(600);
    cursor.insertText("words on a picture brush", picture);
    ASSERT_TRUE(keeper->write_copy_now());
    // Already false before the wait, because the refusal comes when the snapshot is taken and not
    // from the worker.
    EXPECT_FALSE(keeper->last_copy_from_snapshot());
    keeper->wait_for_copy();
    EXPECT_TRUE(copied_html().contains("words on a picture brush"));
    EXPECT_EQ(copied_html(), saved_html());
}

// The notes a new base starts with, loaded as the editor loads a note, with its settings.
TEST_F(SnapshotCopyTest, StarterNotesRebuildTheSame) {
    const QString base = QString(FOLVARA_SOURCE_DIR) + "/resource/starter/data/base";
    const QStringList notes = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Without this check a wrong path would give an empty list, and the loop would pass without
    // testing a note.
    ASSERT_FALSE(notes.isEmpty());
    for (const QString &note : notes) {
        SCOPED_TRACE(note.toStdString());
        open_note(read_file(base + "/" + note + "/text.html"));
        bool taken = false;
        const QString rebuilt = exported_elsewhere(*document(), &taken);
        ASSERT_TRUE(taken);
        // A failed rebuild needs no check of its own here: its null string becomes an empty one
        // and does not match the export.
        EXPECT_EQ(rebuilt.toStdString(), document()->toHtml().toStdString());
    }
}

// Pictures side by side, as a note file gives them, are no longer apart in the rebuild: the
// worker finds its document different, and the copy comes from the editor's own export.
TEST_F(SnapshotCopyTest, RebuildThatDiffersIsExportedDirectly) {
    open_note("<p>two pictures <img src=\"image1.png\" /><img src=\"image1.png\" /></p>");
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The added words are not in the opened note, so finding them in the copy shows that it was
    // made from the current text.
    cursor.insertText(" and words");
    ASSERT_TRUE(keeper->write_copy_now());
    // The snapshot itself is accepted, so the answer is true at first. It turns false during the
    // wait, once the worker has found the difference and the copy has been exported from the
    // editor's document.
    EXPECT_TRUE(keeper->last_copy_from_snapshot());
    keeper->wait_for_copy();
    EXPECT_FALSE(keeper->last_copy_from_snapshot());
    EXPECT_TRUE(copied_html().contains("and words"));
    EXPECT_EQ(copied_html(), saved_html());
}

// Typing goes on while a copy is on its way: one copy at a time, and the newest text wins.
TEST_F(SnapshotCopyTest, TypingDuringACopyEndsInTheNewestText) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" first words");
    ASSERT_TRUE(keeper->write_copy_now());
    cursor.insertText(" and more typed meanwhile");
    // Asked for while the first copy may still be on its way; the call has to succeed then too.
    ASSERT_TRUE(keeper->write_copy_now());
    // One wait has to cover both requests: when it returns, the file must hold the later text and
    // not the first one.
    keeper->wait_for_copy();
    EXPECT_TRUE(copied_html().contains("and more typed meanwhile"));
    EXPECT_EQ(copied_html(), saved_html());
}

} // namespace
