/*
 * Writes a Zim notebook into a temporary directory, imports it with ZimImporter and checks the
 * resulting tree of branches and notes. One table of markup samples supplies both the pages
 * written and the checks made on them. The first test takes its expected words from an export by
 * the installed zim program; the other two state theirs by hand. Notes are looked up by name as a
 * branch plus a row, the pair that helpers such as note_words() and note_html() take.
 */
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "importtestsupport.h"
#include "zimimporter.h"

namespace {

// The pointers refer to string literals, so a row owns nothing. The page value is used three ways:
// as the file written, as the key into zim's exported words and, through page_name_of_file(), as
// the name of the note looked up.
struct ZimConstruct {
    const char *page; // the page's file name without .txt
    const char *wiki; // its text below the title
    const char *html; // a piece the stored text must hold
};

// One page per construct; Zim's HTML export shows a page's text below its title heading only,
// so every page has one, as Zim writes it.
const QList<ZimConstruct> &constructs() {
    // Built once, on the first call, so the returned reference stays valid for later callers. Some
    // rows lean on what write_constructs() adds: Page_links needs the Target, Sub page and Child
    // pages, and Pictures needs the two image files. A new row also has to be entered in the
    // sorted name list of the order test.
    static const QList<ZimConstruct> table = {
        {"Headings", "===== Second level =====\ntext\n==== Third level ====\n=== Fourth ===\n",
         "<h2"},
        {"Inline", "**bold** //italic// __marked__ ~~struck~~ ''verbatim'' x^{up} y_{down}\n",
         "font-weight:"},
        {"Verbatim_block", "before\n'''\nverbatim block\n  indented line\n'''\nafter\n", "<pre"},
        {"Code_block",
         "before\n{{{code: lang=\"python3\" linenumbers=\"True\"\nprint(\"code\")\n}}}\nafter\n",
         "monospace"},
        {"Bullets", "* one\n\t* nested one\n\t\t* deeper\n* two\n", "<ul"},
        {"Numbers", "1. first\n2. second\n\ta. letter a\n\tb. letter b\n3. third\n", "<ol"},
        {"Checkboxes", "[ ] open box\n[*] checked box\n[x] crossed box\n[>] moved box\n",
         "checked"},
        {"Page_links",
         "[[Target]] and [[Target|labelled]] and [[:Target:Sub page]] and [[+Child]]\n",
         "folvara://note/"},
        {"Web_links", "[[https://example.org|the site]] and https://example.net/x bare\n",
         "href=\"https://example.org\""},
        {"Pictures", "red {{./red.png}} and photo {{./photo.jpg?width=20}} end\n",
         "<img src=\"image1.png\""},
        {"Table", "| Head one | Head two |\n|----------|:--------:|\n| a | b |\n| c | d |\n",
         "<table"},
        {"Rule", "above\n--------------------\nbelow @tag\n", "below"},
    };
    return table;
}

// Only the Creation-Date header follows the created argument; the "Created Monday" line under the
// heading is fixed text, the same on each page.
QString page_file(const QString &title, const QString &body, const QString &created) {
    return "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\nCreation-Date: " + created +
           "\n\n====== " + title + " ======\nCreated Monday 01 March 2021\n\n" + body;
}

// Zim's own HTML export of the notebook, as the words of each page's content by its file.
QHash<QString, QStringList> zim_words(const QString &notebook, const QString &scratch) {
    QHash<QString, QStringList> words;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home, configuration, cache, data and runtime directories all point below scratch, so the
    // user's own Zim settings neither influence the export nor get changed by it.
    environment.insert("HOME", scratch + "/home");
    environment.insert("XDG_CONFIG_HOME", scratch + "/home/.config");
    environment.insert("XDG_CACHE_HOME", scratch + "/home/.cache");
    environment.insert("XDG_DATA_HOME", scratch + "/home/.local/share");
    environment.insert("XDG_RUNTIME_DIR", scratch + "/home/run");
    environment.remove("DISPLAY");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    QDir().mkpath(scratch + "/home/run");
    process.setProcessEnvironment(environment);
    process.start("zim", {"--export", "--format=html", "--output", scratch + "/out", notebook});
    // Waits up to two minutes; the result is also false when the program could not be started.
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a hash does not allow.
    EXPECT_TRUE(process.waitForFinished(120000)) << "zim did not finish";
    QDirIterator it(scratch + "/out", {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString html = QString::fromUtf8(read_file(file));
        // Keeps just the part between the content block and the footer, so navigation and page
        // furniture around it do not count as words. A file lacking either marker is skipped and
        // shows up later as a missing key.
        const qsizetype start = html.indexOf("<div class='content'>");
        const qsizetype end = html.indexOf("<div class='page-footer'>", start);
        if (start < 0 || end < 0)
            continue;
        const QString relative = QDir(scratch + "/out").relativeFilePath(file);
        // Cutting the five characters of ".html" gives the key: "Target/Sub_page.html" becomes
        // "Target/Sub_page", the same form as the path handed to write_page().
        words.insert(relative.chopped(5), html_words(html.mid(start, end - start)));
    }
    EXPECT_FALSE(words.isEmpty()) << "zim exported nothing: "
                                  << process.readAllStandardError().toStdString();
    return words;
}

class ZimImportTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        // Set after the base class SetUp(), as tempDir is dereferenced here. The name in
        // notebook.zim, "My Notes", is what the first test expects on the top branch.
        notebook = tempDir->path() + "/notebook";
        write_text(notebook + "/notebook.zim", "[Notebook]\nversion=0.4\nname=My Notes\n"
                                               "home=Target\nendofline=unix\n");
    }

    // A slash in file puts the page into the folder named after its parent page, as in
    // "Target/Sub_page"; title is given separately because file names carry underscores for
    // spaces.
    void write_page(const QString &file, const QString &title, const QString &body,
                    const QString &created = "2021-03-01T10:20:30+00:00") {
        write_text(notebook + "/" + file + ".txt", page_file(title, body, created));
    }

    void write_constructs() {
        for (const ZimConstruct &construct : constructs()) {
            const QString file = construct.page;
            write_page(file, ZimImporter::page_name_of_file(file),
                       QString::fromUtf8(construct.wiki));
        }
        // These pages are the targets of the links in the Page_links sample, which names them by
        // plain name, by a path from the root and as a child.
        write_page("Target", "Target", "target words\n");
        write_page("Target/Sub_page", "Sub page", "sub words\n");
        write_page("Page_links/Child", "Child", "child words\n");
        write_file(notebook + "/Pictures/red.png", png_bytes(Qt::red));
        // The 6 by 5 size identifies this picture after the import. QImage::save() creates no
        // directory, so Pictures/ has to exist by the time it is called.
        QImage photo(6, 5, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        photo.save(notebook + "/Pictures/photo.jpg", "JPEG");
    }

    QString notebook;
};

// Depth first, with a branch's own rows before its children; the first match wins, so names looked
// up should be unique in the tree. On failure it returns null and leaves *row as it was. The
// returned pointer belongs to the tree, so the import result must outlive it.
const TreeItem *find_note(const TreeItem *branch, const QString &name, int *row) {
    for (int r = 0; r < branch->recordtable_getrowcount(); ++r) {
        if (note_field(branch, r, "name") == name) {
            *row = r;
            return branch;
        }
    }
    for (int c = 0; c < branch->childCount(); ++c)
        if (const TreeItem *found = find_note(branch->child(c), name, row))
            return found;
    return nullptr;
}

TEST_F(ZimImportTest, EveryConstructShowsTheWordsOfZimsOwnExport) {
    // Without the zim program this test fails instead of being skipped.
    ASSERT_TRUE(have_program("zim")) << "the zim package judges this test";
    write_constructs();
    const QHash<QString, QStringList> peer = zim_words(notebook, tempDir->path() + "/peer");

    ZimImporter importer(notebook);
    const ImportResult result = run_import(importer, ZimImporter::notebook_name(notebook));
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();
    EXPECT_EQ(top->data("name").toString(), "My Notes");

    for (const ZimConstruct &construct : constructs()) {
        SCOPED_TRACE(construct.page);
        int row = -1;
        const TreeItem *branch =
            find_note(top, ZimImporter::page_name_of_file(construct.page), &row);
        ASSERT_NE(branch, nullptr);
        ASSERT_TRUE(peer.contains(construct.page));
        // The two checks complement each other: the word lists must match in content and order,
        // while the HTML piece shows that the formatting came through, for example that a heading
        // is still an h2 and not just the same words.
        EXPECT_EQ(note_words(branch, row), peer.value(construct.page));
        EXPECT_TRUE(note_html(branch, row).contains(QString::fromUtf8(construct.html)))
            << qPrintable(note_html(branch, row));
    }
    int row = -1;
    const TreeItem *sub = find_note(top, "Sub page", &row);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(note_words(sub, row), peer.value("Target/Sub_page"));
}

TEST_F(ZimImportTest, PagesInOrderSubPagesAsBranchesLinksAndPictures) {
    write_constructs();
    // page10 is written before page9 yet expected after it, so neither the order of writing nor a
    // plain character comparison, which puts "1" before "9", would pass.
    write_page("page10", "page10", "ten\n");
    write_page("page9", "page9", "nine\n", "2020-02-03T04:05:06+00:00");
    // Neither file is a page: one is an attachment, the other has the .txt ending but lacks the
    // Zim header. Each must appear exactly once in the report's notCarried list.
    write_text(notebook + "/Target/notes.pdf", "%PDF");
    write_text(notebook + "/Target/plain.txt", "not a page: no header");

    ZimImporter importer(notebook);
    const ImportResult result = run_import(importer, "My Notes");
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();

    // Fifteen names: the twelve samples plus Target, page9 and page10. Sub page and Child are
    // absent because they belong to the branches checked next.
    QStringList names;
    for (int r = 0; r < top->recordtable_getrowcount(); ++r)
        names << note_field(top, r, "name");
    EXPECT_EQ(names, QStringList({"Bullets", "Checkboxes", "Code block", "Headings", "Inline",
                                  "Numbers", "Page links", "page9", "page10", "Pictures", "Rule",
                                  "Table", "Target", "Verbatim block", "Web links"}));
    QStringList branches;
    for (int c = 0; c < top->childCount(); ++c)
        branches << top->child(c)->data("name").toString();
    // Pictures/ holds only attachments: it is no branch of pages.
    EXPECT_EQ(branches, QStringList({"Page links", "Target"}));

    int row = -1;
    const TreeItem *nine = find_note(top, "page9", &row);
    // The expected time goes through the same conversion to local time, so the check holds in
    // whatever time zone the test runs.
    EXPECT_EQ(note_field(nine, row, "ctime"),
              QDateTime::fromString("2020-02-03T04:05:06+00:00", Qt::ISODate)
                  .toLocalTime()
                  .toString("yyyyMMddhhmmss"));

    const TreeItem *links = find_note(top, "Page links", &row);
    const int linksRow = row;
    int targetRow = -1;
    const TreeItem *target = find_note(top, "Target", &targetRow);
    int subRow = -1;
    const TreeItem *sub = find_note(top, "Sub page", &subRow);
    int childRow = -1;
    const TreeItem *child = find_note(top, "Child", &childRow);
    // In text order: [[Target]] and [[Target|labelled]] give the same link twice, then
    // [[:Target:Sub page]] and [[+Child]] give one each.
    EXPECT_EQ(note_links(links, linksRow),
              QStringList({link_to(target, targetRow), link_to(target, targetRow),
                           link_to(sub, subRow), link_to(child, childRow)}));

    const TreeItem *pictures = find_note(top, "Pictures", &row);
    EXPECT_EQ(note_pictures(pictures, row), QStringList({"image1.png", "image2.png"}));
    // The sample asks for width=20, but the stored picture must keep its own 6 by 5 pixels.
    QImage photo(note_directory(pictures, row) + "/image2.png", "PNG");
    EXPECT_EQ(photo.size(), QSize(6, 5));

    EXPECT_EQ(result.report.notCarried.filter("notes.pdf").size(), 1)
        << qPrintable(result.report.notCarried.join('\n'));
    EXPECT_EQ(result.report.notCarried.filter("plain.txt").size(), 1);
}

// The page has no heading, no Creation-Date and no final newline. Being the only page, it is row 0
// of the top branch; its name comes from No_heading.txt with the underscore turned into a space,
// and the first line of text must stay in the words.
TEST_F(ZimImportTest, APageWithoutHeadingIsNamedAfterItsFileAndKeepsItsWords) {
    write_text(notebook + "/No_heading.txt",
               "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n\nfirst words\n\nmore");
    ZimImporter importer(notebook);
    const ImportResult result = run_import(importer, "My Notes");
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    EXPECT_EQ(note_field(result.branch.get(), 0, "name"), "No heading");
    EXPECT_EQ(note_words(result.branch.get(), 0), QStringList({"first", "words", "more"}));
}

} // namespace
