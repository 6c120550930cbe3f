/*
 * Drives an EditorTextArea in a shown window and checks the marks for white space and line ends,
 * their drawing, the signal about its text column, and pasting. The fixture shows the area before
 * a test body starts, because cursor rectangles, scroll bars and grabbed pixels depend on a
 * laid-out view. Pastes travel through the application's clipboard into the area; the result is
 * then read from the document, picture names from its fragments and pixels from its resources.
 * Tests that predict a picture name draw numbers from the static random generator first and must
 * seed it again before the paste.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include "editortextarea.h"

namespace {

using Kind = EditorTextArea::SpecialChar;

// GoogleTest builds a new fixture for each test, so text, scroll position and signals start
// afresh. The clipboard and the random generator belong to the whole process and keep what an
// earlier test left, so a test that depends on them sets them itself.
class EditorTextAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        area.resize(400, 300);
        area.show();
        // A fatal failure in SetUp keeps the test body from running, so no test measures a view
        // that never reached the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    QTextDocument *document() { return area.document(); }

    // The image names of the document in text order.
    QStringList image_names() {
        QStringList names;
        // A picture is a fragment whose character format is an image format. A fragment is a run
        // of one format, so neighbouring pictures with different names come out as two entries.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    names << it.fragment().charFormat().toImageFormat().name();
        return names;
    }

    // An unknown name gives an empty variant and so a null image, which differs from anything
    // filled() returns.
    QImage resource_image(const QString &name) {
        return document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    }

    // The clipboard takes ownership of the data, so callers pass a heap object and must not delete
    // it.
    void paste(QMimeData *data) {
        QApplication::clipboard()->setMimeData(data);
        area.paste();
    }

    static QImage filled(QColor color) {
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }

    // Lines of words, so that the view can be scrolled into the middle of the text.
    void fill_with_lines(int count) {
        // The block break goes before each line except the first. On an empty document, count
        // lines therefore give count blocks and line i is block i; a break after the last line
        // would add an empty paragraph with a mark of its own.
        QTextCursor cursor(document());
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(QString("line %1 has\tsome words").arg(i));
        }
    }

    EditorTextArea area;
};

// The line separator breaks the line inside a paragraph, while insertBlock() starts a new
// paragraph, so the text holds both kinds of line end.
TEST_F(EditorTextAreaTest, MarksEachKindOfWhiteSpaceAndLineEndOfASmallText) {
    QTextCursor cursor(document());
    cursor.insertText("a b\tc");
    cursor.insertText(QString(QChar::LineSeparator));
    cursor.insertText("d");
    cursor.insertBlock();
    cursor.insertText("e");

    const QList<EditorTextArea::SpecialCharMark> marks = area.special_char_marks();

    // Positions count characters: a is 0, the space 1, b 2, the tab 3, c 4, the line separator 5,
    // d 6, the first paragraph's end 7, e 8. The last paragraph's end is 9, although no character
    // was inserted for it.
    const QList<std::pair<Kind, int>> expected = {{Kind::Space, 1},
                                                  {Kind::Tab, 3},
                                                  {Kind::LineBreak, 5},
                                                  {Kind::ParagraphEnd, 7},
                                                  {Kind::ParagraphEnd, 9}};
    // The loop indexes both lists with the same i, so their sizes must agree before it starts.
    ASSERT_EQ(marks.size(), expected.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].kind, expected[i].first) << i;
        EXPECT_EQ(marks[i].position, expected[i].second) << i;
        QTextCursor at(document());
        at.setPosition(expected[i].second);
        EXPECT_EQ(marks[i].rect, area.cursorRect(at)) << i;
    }
}

TEST_F(EditorTextAreaTest, AnEmptyTextShowsOnePilcrowAtTheStart) {
    const QList<EditorTextArea::SpecialCharMark> marks = area.special_char_marks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].kind, Kind::ParagraphEnd);
    EXPECT_EQ(marks[0].position, 0);
}

TEST_F(EditorTextAreaTest, DrawsTheIndentEdgeLineAndTheSymbolsOnlyWhenSwitchedOn) {
    QTextCursor cursor(document());
    cursor.insertText("a b");
    QTextCursor space(document());
    space.setPosition(1);
    const QRect r = area.cursorRect(space);
    // Image pixels are addressed with the viewport's logical coordinates, which fits a device
    // pixel ratio of 1. The sampled point is 2 pixels right of the space's left edge at half its
    // height, so moving or resizing the symbol means moving this point too.
    const QPoint dot(r.left() + 2, (r.top() + r.bottom()) / 2);
    const QPoint edge(120, 40);
    const QColor symbol(Qt::darkGray);

    EXPECT_FALSE(area.get_showformatting());
    QImage image = area.viewport()->grab().toImage();
    // Both pixels are sampled before the switch as well; otherwise a background that already had
    // the symbol's colour would pass the later checks.
    EXPECT_NE(image.pixelColor(dot), symbol);
    EXPECT_NE(image.pixelColor(edge), symbol);

    area.set_showformatting(true);
    EXPECT_TRUE(area.get_showformatting());
    area.set_indentedge_pos(edge.x());
    area.show_indetedge(true);
    image = area.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(dot), symbol);
    EXPECT_EQ(image.pixelColor(edge), symbol);

    // The edge line has a switch of its own: it goes while the formatting symbols are still
    // switched on.
    area.show_indetedge(false);
    image = area.viewport()->grab().toImage();
    EXPECT_NE(image.pixelColor(edge), symbol);
}

// Scrolled into a long text, the marks cover what is visible, start no more than one line above
// the view and end where the view ends.
class EditorTextAreaScrollTest : public EditorTextAreaTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(EditorTextAreaScrollTest, MarksExactlyTheVisibleText) {
    fill_with_lines(400);
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Scroll so that the top of line 200 lands at the view's top edge, then by the offset.
    QTextCursor line(document()->findBlockByNumber(200));
    // cursorRect() is relative to the viewport, so adding the bar's value gives the line's place
    // in the whole text. If that is 3600, a bar value of 3600 puts the line's top at 0.
    const int lineTop = area.cursorRect(line).top() + bar->value();
    bar->setValue(lineTop + GetParam());

    const QList<EditorTextArea::SpecialCharMark> marks = area.special_char_marks();
    ASSERT_FALSE(marks.isEmpty());

    const int viewportHeight = area.viewport()->height();
    QList<int> drawn;
    for (const EditorTextArea::SpecialCharMark &mark : marks) {
        drawn << mark.position;
        // A QRect's bottom is top + height - 1, so a line that ends right at the view's upper edge
        // has bottom -1. That is the furthest a mark may lie above.
        EXPECT_GE(mark.rect.bottom(), -1) << mark.position;
        EXPECT_LE(mark.rect.top(), viewportHeight) << mark.position;
    }

    // toPlainText() leaves out the end of the last paragraph. The added character makes the size
    // cover that position too; nothing but the size of this string is used.
    const QString text = document()->toPlainText() + QChar::ParagraphSeparator;
    int visibleCount = 0;
    for (int position = 0; position < text.size(); ++position) {
        QTextCursor at(document());
        at.setPosition(position);
        const QRect r = area.cursorRect(at);
        // The character comes from the document because toPlainText() turns paragraph separators
        // into newlines, which the test below would not recognise.
        const QChar c = document()->characterAt(position);
        const bool marked = c == ' ' || c == '\t' || c == QChar::ParagraphSeparator;
        // Marks are demanded just for positions that are wholly in view. Lines cut by an edge may
        // be marked or not.
        if (marked && r.top() >= 0 && r.bottom() <= viewportHeight) {
            ++visibleCount;
            EXPECT_TRUE(drawn.contains(position)) << "visible position " << position;
        }
    }
    EXPECT_GT(visibleCount, 10);
    // A line carries five marks: three spaces, a tab and its paragraph end. The surplus over the
    // wholly visible ones must therefore stay below two lines' worth, which rules out marking the
    // whole text of 400 lines.
    EXPECT_LT(marks.size(), visibleCount + 10);
}

INSTANTIATE_TEST_SUITE_P(Offsets, EditorTextAreaScrollTest, ::testing::Values(0, 3, -5, 1));

TEST_F(EditorTextAreaTest, TellsTheEditorWhenTheScrollBarComesAndGoes) {
    QSignalSpy spy(&area, &EditorTextArea::indentline_geometry_changed);
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_FALSE(bar->isVisible());
    const int rightWithoutBar = area.get_indent_started_right();

    fill_with_lines(100);
    // The bar appears while events are processed, so its visibility and the signal are checked
    // after that.
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(spy.count(), 1);
    // The bar takes its width from the viewport, so the right text edge moves left by as much: an
    // edge at 396 with a 14 pixel bar becomes 382.
    EXPECT_EQ(area.get_indent_started_right(), rightWithoutBar - bar->width());

    spy.clear();
    area.clear();
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar->isVisible());
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(area.get_indent_started_right(), rightWithoutBar);
}

TEST_F(EditorTextAreaTest, ScrollBarWatchReactsToShowAndHideAndPassesEveryEventOn) {
    fill_with_lines(100);
    QCoreApplication::processEvents();
    QScrollBar *bar = area.verticalScrollBar();
    // The spy starts after the real bar has appeared, so the exact counts below cover just the two
    // events sent by hand. sendEvent() delivers at once, and no event loop is needed in between.
    QSignalSpy spy(&area, &EditorTextArea::indentline_geometry_changed);

    QShowEvent show;
    QApplication::sendEvent(bar, &show);
    EXPECT_EQ(spy.count(), 1);
    QHideEvent hide;
    QApplication::sendEvent(bar, &hide);
    EXPECT_EQ(spy.count(), 2);

    const int before = bar->value();
    // The key must still reach the bar: a watch that swallowed events would leave the value
    // unchanged. The count staying at 2 shows that other events raise no signal.
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(EditorTextAreaTest, ResizeTellsTheEditor) {
    QSignalSpy spy(&area, &EditorTextArea::indentline_geometry_changed);
    area.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(spy.count(), 1);
}

TEST_F(EditorTextAreaTest, TextColumnEdgesFollowFrameMarginAndViewport) {
    const int margin = static_cast<int>(document()->documentMargin());
    // With a frame of 1, a margin of 4 and a viewport 398 wide, the left edge is 1 + 4 + 1 = 6 and
    // the right edge 1 + 398 + 1 - 4 = 396.
    EXPECT_EQ(area.get_indent_started_left(), area.lineWidth() + margin + 1);
    EXPECT_EQ(area.get_indent_started_right(),
              area.lineWidth() + area.viewport()->width() + 1 - margin);
}

// The three flags choose the formats put on the clipboard together. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores; expectBold is read
// just for cases without a picture.
struct PasteCase {
    const char *name;
    bool image;
    bool html;
    bool text;
    const char *expectedText; // plain text of the document afterwards
    bool expectBold;          // whether the inserted text carries the HTML's bold
};

class EditorTextAreaPasteTest : public EditorTextAreaTest,
                                public ::testing::WithParamInterface<PasteCase> {};

TEST_P(EditorTextAreaPasteTest, PrefersImageOverHtmlOverText) {
    const PasteCase c = GetParam();
    auto *data = new QMimeData;
    if (c.image)
        data->setImageData(filled(Qt::red));
    if (c.html)
        data->setHtml("<b>rich</b>");
    if (c.text)
        data->setText("plain <b>");

    paste(data);

    // A picture takes one character in the text, so the picture cases expect exactly that
    // character and would fail if the HTML or the plain text were inserted beside it.
    EXPECT_EQ(document()->toPlainText(), QString::fromUtf8(c.expectedText));
    const QStringList names = image_names();
    if (c.image) {
        ASSERT_EQ(names.size(), 1);
        EXPECT_TRUE(QRegularExpression("^image\\d+\\.png$").match(names[0]).hasMatch())
            << names[0].toStdString();
        EXPECT_EQ(resource_image(names[0]), filled(Qt::red));
    } else {
        EXPECT_TRUE(names.isEmpty());
        QTextCursor at(document());
        // charFormat() describes the character before the cursor, so position 1 reads the first
        // inserted letter.
        at.setPosition(1);
        EXPECT_EQ(at.charFormat().fontWeight() == QFont::Bold, c.expectBold);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorTextAreaPasteTest,
    ::testing::Values(PasteCase{"ImageHtmlText", true, true, true, "\xEF\xBF\xBC", false},
                      PasteCase{"ImageOnly", true, false, false, "\xEF\xBF\xBC", false},
                      PasteCase{"HtmlText", false, true, true, "rich", true},
                      PasteCase{"TextOnly", false, false, true, "plain <b>", false}),
    [](const ::testing::TestParamInfo<PasteCase> &info) { return info.param.name; });

TEST_F(EditorTextAreaTest, AcceptsImageOnlyData) {
    auto *data = new QMimeData;
    data->setImageData(filled(Qt::blue));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(area.canPaste());
}

TEST_F(EditorTextAreaTest, ReadOnlyAreaTakesNoPaste) {
    // The editor's read-only switch: text can be selected and links followed, nothing edited.
    area.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                 Qt::LinksAccessibleByKeyboard);
    auto *data = new QMimeData;
    data->setImageData(filled(Qt::blue));
    data->setText("text");
    paste(data);
    EXPECT_TRUE(document()->isEmpty());
    EXPECT_TRUE(image_names().isEmpty());
}

TEST_F(EditorTextAreaTest, PictureNameComesFromTheSeededGenerator) {
    EditorTextArea::seed_random_generator(4711);
    const int first = EditorTextArea::random_number();
    EXPECT_GE(first, 0);
    // The draw above used up the first number. Seeding again with the same value restarts the
    // sequence, so the paste draws that number again.
    EditorTextArea::seed_random_generator(4711);

    auto *data = new QMimeData;
    data->setImageData(filled(Qt::green));
    paste(data);

    EXPECT_EQ(image_names(), QStringList{QString("image%1.png").arg(first)});
}

TEST_F(EditorTextAreaTest, TwoPastedPicturesGetTwoNamesWithTheirOwnPixels) {
    auto *red = new QMimeData;
    red->setImageData(filled(Qt::red));
    paste(red);
    auto *blue = new QMimeData;
    blue->setImageData(filled(Qt::blue));
    paste(blue);

    const QStringList names = image_names();
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(resource_image(names[0]), filled(Qt::red));
    EXPECT_EQ(resource_image(names[1]), filled(Qt::blue));
}

// The note's text file may be named as a plain path or as a file URL.
class EditorTextAreaNameClashTest : public EditorTextAreaTest,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(EditorTextAreaNameClashTest, PastedPictureNeverTakesANameThatIsAlreadyUsed) {
    EditorTextArea::seed_random_generator(99);
    // With seed 99 the first two draws name the two pictures that will be in the way. After the
    // reseeding below, the paste draws the same two numbers first and has to go on to another.
    const QString cachedName = QString("image%1.png").arg(EditorTextArea::random_number());
    const QString fileName = QString("image%1.png").arg(EditorTextArea::random_number());

    // One name is a picture pasted earlier, the other a picture file beside the note.
    document()->addResource(QTextDocument::ImageResource, QUrl(cachedName), filled(Qt::red));
    // The folder is deleted when this object goes out of scope, so it must live until the paste
    // has looked for the file.
    QTemporaryDir noteDir;
    ASSERT_TRUE(filled(Qt::blue).save(noteDir.filePath(fileName), "PNG"));
    const QString textFile = noteDir.filePath("text.html");
    // The document's URL is what ties the area to the note's folder; the file name clash can be
    // noticed through it alone.
    document()->setMetaInformation(QTextDocument::DocumentUrl,
                                   GetParam() ? QUrl::fromLocalFile(textFile).toString()
                                              : textFile);

    EditorTextArea::seed_random_generator(99);
    auto *data = new QMimeData;
    data->setImageData(filled(Qt::green));
    paste(data);

    const QStringList names = image_names();
    ASSERT_EQ(names.size(), 1);
    EXPECT_NE(names[0], cachedName);
    EXPECT_NE(names[0], fileName);
    EXPECT_EQ(resource_image(names[0]), filled(Qt::green));
    // The earlier picture must keep its pixels: a reused name would have replaced the red resource
    // with the green one.
    EXPECT_EQ(resource_image(cachedName), filled(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(DocumentUrl, EditorTextAreaNameClashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "FileUrl" : "PlainPath";
                         });

} // namespace
