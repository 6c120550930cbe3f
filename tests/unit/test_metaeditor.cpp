// The note header of the main window's editor: what each label shows, when it is shown, the
// link, and clearing.

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "editortextarea.h"
#include "metaeditor.h"
#include "testsupport.h"

namespace {

// What a label's rich text renders to.
struct Rendered {
    QString text;
    // Holds one entry for each formatted run inside a link, so a link whose text changed format
    // midway would be listed more than once.
    QStringList anchors;
    int images = 0;
    bool bold = false;
    bool italic = false;
};

// Parses the label's markup the way rich text is parsed, so tests can compare what is seen instead
// of how it was escaped. For "<b>Recipes</b>" the text is "Recipes" and bold is true, while an
// escaped "&lt;b&gt;" comes back as ordinary characters.
Rendered render(const QLabel *label) {
    QTextDocument document;
    document.setHtml(label->text());
    Rendered rendered;
    rendered.text = document.toPlainText();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                ++rendered.images;
            if (format.isAnchor())
                rendered.anchors << format.anchorHref();
            // One bold run is enough to set the flag, so a false value means that no part of the
            // label is bold.
            rendered.bold |= format.fontWeight() == QFont::Bold;
            rendered.italic |= format.fontItalic();
        }
    }
    return rendered;
}

class MetaEditorTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        editor = std::make_unique<MetaEditor>();
        // The click test needs a laid-out label with real geometry, so the editor gets a fixed
        // size and is shown.
        editor->resize(700, 500);
        editor->show();
    }

    // Finds a label by object name, so "url" means the child called "metaeditor_url". An unknown
    // name gives null, which most callers here dereference without checking.
    QLabel *label(const QString &name) const {
        return editor->findChild<QLabel *>("metaeditor_" + name);
    }
    // Asks about visibility relative to the editor, so the answer depends on whether the label
    // itself is hidden and not on the state of the window.
    bool shown(const QString &name) const { return label(name)->isVisibleTo(editor.get()); }

    std::unique_ptr<MetaEditor> editor;
};

TEST_F(MetaEditorTest, LayoutPutsTitleAndAuthorAboveTheTextAndUrlAndTagsBelow) {
    auto *grid = qobject_cast<QGridLayout *>(editor->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), "metaeditor_assembly_layout");
    // Packs a grid position into one number: row 6, column 1 gives 61. This stays unambiguous
    // while there are fewer than ten columns.
    auto rowOf = [grid](QWidget *widget) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return row * 10 + column;
    };
    EXPECT_EQ(rowOf(label("name")), 10);
    EXPECT_EQ(rowOf(label("author")), 20);
    EXPECT_EQ(rowOf(label("backlinks")), 30);
    EXPECT_EQ(rowOf(label("notice")), 40);
    EXPECT_EQ(rowOf(editor->findChild<EditorTextArea *>("textarea")), 50);
    EXPECT_EQ(rowOf(label("label_url")), 60);
    EXPECT_EQ(rowOf(label("url")), 61);
    EXPECT_EQ(rowOf(label("label_tags")), 70);
    EXPECT_EQ(rowOf(label("tags")), 71);
    // Before any field is set, every label is hidden, including the name, which later stays
    // visible even when empty.
    for (const char *name :
         {"name", "author", "label_url", "url", "label_tags", "tags", "notice", "backlinks"})
        EXPECT_FALSE(shown(name)) << name;
}

TEST_F(MetaEditorTest, FieldsShowWithTheirMarkupAndOnlyWhenNotEmpty) {
    editor->set_field("name", "Recipes");
    editor->set_field("author", "");
    editor->set_field("url", "");
    editor->set_field("tags", "");
    EXPECT_TRUE(shown("name"));
    // The captions follow their values: with an empty url or tags, the "Url:" or "Tags:" label
    // must be hidden as well.
    for (const char *name : {"author", "label_url", "url", "label_tags", "tags"})
        EXPECT_FALSE(shown(name)) << name;

    editor->set_field("author", "Ann");
    editor->set_field("url", "https://example.org/");
    editor->set_field("tags", "food, home");
    for (const char *name : {"name", "author", "label_url", "url", "label_tags", "tags"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_EQ(label("name")->text(), "<b>Recipes</b>");
    EXPECT_EQ(label("author")->text(), "<i>Ann</i>");
    EXPECT_EQ(label("url")->text(), "<a href=\"https://example.org/\">https://example.org/</a>");
    EXPECT_EQ(label("tags")->text(), "food, home");
    EXPECT_EQ(label("label_url")->text(), "<B>Url:</B> ");
    EXPECT_EQ(label("label_tags")->text(), "<B>Tags:</B> ");

    // The name is the exception to hiding empty fields: its label stays in place and renders as
    // nothing.
    editor->set_field("name", "");
    EXPECT_TRUE(shown("name"));
    EXPECT_EQ(render(label("name")).text, "");

    // Notes do have a ctime field, but the header has no label for it, and passing such a field is
    // a fatal error rather than being ignored.
    EXPECT_FATAL(editor->set_field("ctime", "2026"),
                 "metaeditor.set_field Undestand field ctime with value 2026");
}

// Opens the links a click hands to the desktop, for https.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Must remain a slot taking a QUrl, because QDesktopServices calls it by its name through the
    // meta-object system.
    void open(const QUrl &url) { opened << url; }
};

TEST_F(MetaEditorTest, UrlIsShortenedAfter64CharactersAndOpensWhole) {
    const QString url64 = "https://example.org/" + QString(44, 'a');
    const QString url65 = url64 + "b";
    ASSERT_EQ(url64.size(), 64);

    editor->set_url(url64);
    EXPECT_EQ(render(label("url")).text, url64);
    EXPECT_EQ(render(label("url")).anchors, QStringList({url64}));

    editor->set_url(url65);
    // Only the visible text is cut. The link target keeps all 65 characters, so a click still
    // opens the whole address.
    EXPECT_EQ(render(label("url")).text, url64 + "...");
    EXPECT_EQ(render(label("url")).anchors, QStringList({url65}));

    LinkCatcher catcher;
    // The handler is registered for the whole process and points at a local object, so it has to
    // be removed before catcher goes out of scope. An ASSERT between the two calls could return
    // early and skip the removal.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QLabel *link = label("url");
    // The click has to land on the link text itself, so it is aimed slightly inside the left edge
    // at mid height.
    const QPoint onLink(link->contentsRect().left() + 4, link->contentsRect().center().y());
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, onLink);
    QDesktopServices::unsetUrlHandler("https");

    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(url65)}));
}

TEST_F(MetaEditorTest, HostileValuesAreShownAsText) {
    // Closes the label's own bold tag, then adds a link and a picture. If the value were inserted
    // unescaped, render() would find an anchor and an image.
    const QString title = "</b><a href=\"https://evil.example/\">click</a><img src=\"x.png\">";
    const QString author = "</i><b>boss</b>";
    // The quote would end the href attribute if it were not escaped, and the literal "&amp;" would
    // turn into a plain "&" if it were not escaped again.
    const QString url = "https://e.example/\"><img src=\"x.png\"><a href=\"https://evil/\">&amp;";
    const QString tags = "<a href=\"https://evil/\">t</a> & <img src=x>";
    editor->set_name(title);
    editor->set_author(author);
    editor->set_url(url);
    editor->set_tags(tags);

    const Rendered name = render(label("name"));
    EXPECT_EQ(name.text, title);
    EXPECT_TRUE(name.anchors.isEmpty());
    EXPECT_EQ(name.images, 0);
    EXPECT_TRUE(name.bold);

    const Rendered authorShown = render(label("author"));
    EXPECT_EQ(authorShown.text, author);
    EXPECT_TRUE(authorShown.italic);
    // The label's own style is italic only, so bold could come only from the tag inside the value.
    EXPECT_FALSE(authorShown.bold);

    const Rendered urlShown = render(label("url"));
    // The limit counts characters of the raw value. This one has 66, so the shown text breaks off
    // within "&amp;", after "&am", which would come out differently if the escaped form were cut.
    EXPECT_EQ(urlShown.text, url.left(64) + "...");
    EXPECT_EQ(urlShown.anchors, QStringList({url}));
    EXPECT_EQ(urlShown.images, 0);

    const Rendered tagsShown = render(label("tags"));
    EXPECT_EQ(tagsShown.text, tags);
    EXPECT_TRUE(tagsShown.anchors.isEmpty());
    EXPECT_EQ(tagsShown.images, 0);
}

TEST_F(MetaEditorTest, ClearAllEmptiesTheHeaderAndUnbindsTheNote) {
    const QString note = dataDir() + "/base/0000000001";
    ASSERT_TRUE(QDir().mkpath(note));
    write_file(note + "/text.html", "<html><body><p>Body text</p></body></html>");
    // load_textarea() takes no arguments, so the directory and file name must be set before it is
    // called.
    editor->set_work_directory(note);
    editor->set_file_name("text.html");
    editor->load_textarea();
    editor->set_name("Title");
    editor->set_author("Ann");
    editor->set_url("https://example.org/");
    editor->set_tags("one");

    editor->clear_all();

    // Clearing leaves the header as empty fields do, with the name label visible but blank, and
    // not as in a new editor, where it is hidden.
    EXPECT_TRUE(shown("name"));
    EXPECT_EQ(render(label("name")).text, "");
    for (const char *name : {"author", "label_url", "url", "label_tags", "tags"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(editor->get_textarea_document()->toPlainText(), "");
    // Directory and file name together bind the editor to a note, and both must be empty for it to
    // be unbound.
    EXPECT_EQ(editor->get_work_directory(), "");
    EXPECT_EQ(editor->get_file_name(), "");

    // Unbound, the editor saves nothing however its text changes.
    QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "loose text");
    // The text was changed by typing, so there is something to save, but no file to save it to.
    // The file loaded earlier must still hold exactly its first contents.
    editor->save_textarea_full();
    EXPECT_EQ(read_file(note + "/text.html"), "<html><body><p>Body text</p></body></html>");
}

} // namespace

#include "test_metaeditor.moc"
