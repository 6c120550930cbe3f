/*
 * Each test writes a small folder of Markdown files into a temporary directory, imports it, and
 * checks the resulting branch of notes together with the report of what was left out. The files
 * have to be on disk before import_vault() runs, because it builds an importer on the source
 * folder and runs it at once. Two parameterized fixtures inherit that folder and helper: one takes
 * a single construct per case, the other a link inside a fixed set of neighbouring notes. The
 * remaining tests cover folder structure, several links in one note, and pictures.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>

#include <ostream>

#include <gtest/gtest.h>

#include "importtestsupport.h"
#include "markdownimporter.h"

namespace {

class MarkdownImportTest : public FolvaraTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the source path below is built from tempDir.
        FolvaraTest::SetUp();
        source = tempDir->path() + "/vault";
        QDir().mkpath(source);
    }

    // Returns the whole result rather than just the branch, so a test can check the outcome and
    // the report as well. "vault" is the name the top branch is expected to carry.
    ImportResult import_vault() {
        MarkdownImporter importer(source);
        return run_import(importer, "vault");
    }

    QString source;
};

TEST_F(MarkdownImportTest, FoldersBecomeBranchesAndFilesNotesWithTheirFields) {
    // Plain character order would put note10 before note9, as '1' sorts before '9', so these two
    // files tell number-aware sorting from the plain kind.
    write_text(source + "/note10.md", "ten");
    write_text(source + "/note9.md", "# Heading title\n\nnine");
    // The quotes keep the colon inside the title value. The front matter title wins over the
    // heading, and the heading still stays in the body, which is why its words are expected below.
    write_text(source + "/Fronted.md",
               "---\ntitle: \"Front: title\"\nauthor: Ann\n"
               "url: https://example.org/a\ntags: [one, two]\n"
               "created: 2021-03-04T05:06:07\n---\n# Other heading\n\nbody");
    // Covers the other spellings of the same fields: tags as a block list with one quoted item,
    // and date in place of created. A date without a time becomes midnight, so 2020-01-02 is
    // stored as 20200102000000.
    write_text(source + "/Sub folder/inner.md",
               "---\ntags:\n  - x\n  - 'y z'\ndate: 2020-01-02\n---\ninner words");
    write_text(source + "/Sub folder/Deeper/deep.md", "deep");
    // A Markdown file in a dot folder must add neither a note nor a branch; the counts at the end
    // would be higher if it did.
    write_text(source + "/.obsidian/workspace.md", "not a note");
    write_text(source + "/Empty/.keep", "");
    write_text(source + "/Empty/readme.txt", "not markdown");

    const ImportResult result = import_vault();
    // Has to be an ASSERT, because the branch is dereferenced right after it.
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    // A borrowed pointer: result owns the branch and must outlive every use of top and its
    // children.
    const TreeItem *top = result.branch.get();
    EXPECT_EQ(top->data("name").toString(), "vault");
    ASSERT_EQ(top->recordtable_getrowcount(), 3);
    // In the order a person reads the names: 9 before 10, letters without regard to case.
    EXPECT_EQ(note_field(top, 0, "name"), "Front: title");
    EXPECT_EQ(note_field(top, 1, "name"), "Heading title");
    EXPECT_EQ(note_field(top, 2, "name"), "note10");
    EXPECT_EQ(note_field(top, 0, "author"), "Ann");
    EXPECT_EQ(note_field(top, 0, "url"), "https://example.org/a");
    EXPECT_EQ(note_field(top, 0, "tags"), "one, two");
    EXPECT_EQ(note_field(top, 0, "ctime"), "20210304050607");
    EXPECT_EQ(note_words(top, 0), QStringList({"Other", "heading", "body"}));

    ASSERT_EQ(top->childCount(), 2);
    // Folders without notes still become branches, here with zero rows.
    const TreeItem *empty = top->child(0);
    const TreeItem *sub = top->child(1);
    EXPECT_EQ(empty->data("name").toString(), "Empty");
    EXPECT_EQ(empty->recordtable_getrowcount(), 0);
    EXPECT_EQ(sub->data("name").toString(), "Sub folder");
    ASSERT_EQ(sub->recordtable_getrowcount(), 1);
    EXPECT_EQ(note_field(sub, 0, "tags"), "x, y z");
    EXPECT_EQ(note_field(sub, 0, "ctime"), "20200102000000");
    ASSERT_EQ(sub->childCount(), 1);
    EXPECT_EQ(note_words(sub->child(0), 0), QStringList({"deep"}));

    // The five notes are note9, note10, Fronted, inner and deep. The four branches are the top
    // one, Empty, Sub folder and Deeper, so the top branch counts too.
    EXPECT_EQ(result.report.notes, 5);
    EXPECT_EQ(result.report.branches, 4);
    // An ordinary file that is not Markdown is reported once, while a dot file is passed over in
    // silence.
    EXPECT_EQ(result.report.notCarried.filter("readme.txt").size(), 1);
    EXPECT_TRUE(result.report.notCarried.filter(".keep").isEmpty());
}

// One Markdown snippet with two views of its import: the words a reader sees, joined by single
// spaces, and a fragment of the markup that carries the formatting.
struct Construct {
    const char *name;
    const char *markdown;
    const char *words;
    const char *html; // a piece the stored text must hold
};

class MarkdownConstructTest : public MarkdownImportTest,
                              public ::testing::WithParamInterface<Construct> {};

TEST_P(MarkdownConstructTest, ComesInAsTheEditorShowsIt) {
    const Construct construct = GetParam();
    write_text(source + "/note.md", QString::fromUtf8(construct.markdown));
    const ImportResult result = import_vault();
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    // Punctuation is not part of the words, so "int x = 1;" is compared as "int x 1".
    EXPECT_EQ(note_words(result.branch.get(), 0).join(' '), QString::fromUtf8(construct.words));
    // Looks for a substring only, so the rest of the stored markup may change without breaking the
    // case. On failure the full HTML is printed.
    EXPECT_TRUE(note_html(result.branch.get(), 0).contains(QString::fromUtf8(construct.html)))
        << qPrintable(note_html(result.branch.get(), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, MarkdownConstructTest,
    ::testing::Values(Construct{"heading", "# Big title\n\ntext", "Big title text", "<h1"},
                      Construct{"bold", "a **strong** b", "a strong b", "font-weight:"},
                      Construct{"italic", "a *slanted* b", "a slanted b", "font-style:italic"},
                      Construct{"strike", "a ~~gone~~ b", "a gone b", "line-through"},
                      Construct{"code", "```\nint x = 1;\n```", "int x 1", "<pre"},
                      Construct{"inline code", "a `mono` b", "a mono b", "monospace"},
                      Construct{"list", "- one\n- two\n  - nested", "one two nested", "<ul"},
                      Construct{"numbered", "1. first\n2. second", "first second", "<ol"},
                      Construct{"task", "- [ ] open\n- [x] done", "open done", "checked"},
                      Construct{"table", "| h1 | h2 |\n|---|---|\n| a | b |", "h1 h2 a b",
                                "<table"},
                      Construct{"quote", "> quoted words", "quoted words", "margin"},
                      Construct{"web link", "[site](https://example.org)", "site",
                                "href=\"https://example.org\""},
                      Construct{"cyrillic", "Привет, мир", "Привет мир", "Привет"}),
    [](const ::testing::TestParamInfo<Construct> &info) {
        // Test names may hold only letters, digits and underscores, so "inline code" becomes
        // "inline_code". A new case name with other punctuation would need more replacing here.
        QString name = info.param.name;
        return name.replace(' ', '_').toStdString();
    });

// A null target switches the test to its other set of expectations: no link in the note and one
// entry in the report.
struct LinkCase {
    const char *name;
    const char *markdown; // the text of Start.md
    const char *target;   // the title of the note the link leads to; nullptr when it stays text
    const char *words;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinkCase. Failure output then shows the case name instead of the raw bytes of the struct.
void PrintTo(const LinkCase &c, std::ostream *os) {
    *os << c.name;
}

class MarkdownLinkTest : public MarkdownImportTest,
                         public ::testing::WithParamInterface<LinkCase> {};

// Beside Start.md: notes found by their file names, by a title from the front matter or from the
// first heading, and one whose title is another's file name.
TEST_P(MarkdownLinkTest, LeadsToTheImportedNoteItNames) {
    const LinkCase c = GetParam();
    write_text(source + "/Start.md", QString::fromUtf8(c.markdown));
    write_text(source + "/Target note.md", "target");
    write_text(source + "/v1.2 notes.md", "dotted");
    // The front matter title and the heading differ, so a link by title shows which one names the
    // note.
    write_text(source + "/Titled.md", "---\ntitle: Front Title\n---\n# Not the title\n\nwords");
    // The heading is neither on the first line nor of the first level, and it holds emphasis. The
    // note's title is still expected to be "First Heading", without the asterisks.
    write_text(source + "/Headed.md", "Some words\n\n## First *Heading*\n\nmore");
    // Both this note and Impostor.md answer to "Shadow", one by file name and one by title. The
    // file name must win, so the expected target is the note titled "Shadow file".
    write_text(source + "/Shadow.md", "# Shadow file\n");
    write_text(source + "/Impostor.md", "---\ntitle: Shadow\n---\nwords");
    write_text(source + "/sub/Other one.md", "[back](../Start.md)");

    const ImportResult result = import_vault();
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();
    ASSERT_EQ(top->childCount(), 1);
    const TreeItem *sub = top->child(0);
    // Searches both branches by title and gives the link to the first match. ADD_FAILURE is used
    // because an ASSERT would return without a value, which a lambda returning QString cannot do.
    const auto link_to_title = [&](const QString &title) {
        for (const TreeItem *branch : {top, sub})
            for (int row = 0; row < branch->recordtable_getrowcount(); ++row)
                if (note_field(branch, row, "name") == title)
                    return link_to(branch, row);
        ADD_FAILURE() << "no note " << qPrintable(title);
        return QString();
    };
    // The row is looked up rather than assumed, since the position of Start depends on how its
    // neighbours sort. The -1 for no match stops the test at the next assertion.
    const int start = [&] {
        for (int row = 0; row < top->recordtable_getrowcount(); ++row)
            if (note_field(top, row, "name") == "Start")
                return row;
        return -1;
    }();
    ASSERT_GE(start, 0);

    const QStringList expected = c.target == nullptr
                                     ? QStringList()
                                     : QStringList{link_to_title(QString::fromUtf8(c.target))};
    // The complete list is compared, so a surplus link fails the test just as a missing one does.
    EXPECT_EQ(note_links(top, start), expected);
    EXPECT_EQ(note_words(top, start).join(' '), QString::fromUtf8(c.words));
    // A link that names no note stays plain text, and the report says which.
    EXPECT_EQ(result.report.notCarried.filter("link to").size(), c.target == nullptr ? 1 : 0)
        << qPrintable(result.report.notCarried.join('\n'));
    // The entry begins with the title of the note holding the link, followed by the link as
    // written. Only its start is matched, which leaves the shown text after the bar open.
    if (c.target == nullptr) {
        EXPECT_EQ(result.report.notCarried.filter("Start: link to [[Missing").size(), 1)
            << qPrintable(result.report.notCarried.join('\n'));
    }
    // Holds in every case whatever Start.md contains: the relative path climbs out of sub and
    // reaches the note in the top folder.
    EXPECT_EQ(note_links(sub, 0), QStringList{link_to(top, start)});
}

// The words show what remains visible when a link has no text of its own: "[[sub/Other one#Part]]"
// leads to "Other one" but still reads as "sub Other one Part". The Markdown link needs "%20"
// decoded before it matches a file name.
INSTANTIATE_TEST_SUITE_P(
    Links, MarkdownLinkTest,
    ::testing::Values(
        LinkCase{"file name", "see [[Target note]]", "Target note", "see Target note"},
        LinkCase{"file name in another case with suffix", "see [[target NOTE.md]]", "Target note",
                 "see target NOTE md"},
        LinkCase{"shown text", "see [[Target note|the alias]]", "Target note", "see the alias"},
        LinkCase{"path with heading", "see [[sub/Other one#Part]]", "Other one",
                 "see sub Other one Part"},
        LinkCase{"bare name of a note in a sub folder", "see [[other one]]", "Other one",
                 "see other one"},
        LinkCase{"dot inside the name", "see [[v1.2 notes]]", "v1.2 notes", "see v1 2 notes"},
        LinkCase{"front matter title", "see [[Front Title]]", "Front Title", "see Front Title"},
        LinkCase{"first heading", "see [[first heading]]", "First Heading", "see first heading"},
        LinkCase{"title with heading and shown text", "see [[front title#Part|there]]",
                 "Front Title", "see there"},
        LinkCase{"file name before title", "see [[Shadow]]", "Shadow file", "see Shadow"},
        LinkCase{"heading of the same note", "# Start\n\nsee [[#Part]]", "Start", "Start see Part"},
        LinkCase{"relative Markdown link", "see [rel](sub/Other%20one.md)", "Other one", "see rel"},
        LinkCase{"unresolved", "see [[Missing|gone]]", nullptr, "see gone"}),
    [](const ::testing::TestParamInfo<LinkCase> &info) {
        QString name = info.param.name;
        return name.replace(' ', '_').toStdString();
    });

TEST_F(MarkdownImportTest, WebLinksStayAndEveryLinkOfANoteIsSettled) {
    // The unresolved link stands between two good ones, so the test also shows that a failure does
    // not stop the links after it from being settled.
    write_text(source + "/Start.md", "[[Target note]] and [[Missing]] and [[Target note|again]] "
                                     "and [web](https://example.org/)");
    write_text(source + "/Target note.md", "target");

    const ImportResult result = import_vault();
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    const TreeItem *top = result.branch.get();
    // Start sorts before Target note, hence rows 0 and 1. Both links to the same note are kept, in
    // the order of the text.
    EXPECT_EQ(note_links(top, 0),
              QStringList({link_to(top, 1), link_to(top, 1), "https://example.org/"}));
    EXPECT_EQ(note_words(top, 0).join(' '), "Target note and Missing and again and web");
    EXPECT_EQ(result.report.notCarried.filter("Missing").size(), 1);
}

TEST_F(MarkdownImportTest, PicturesInsideTheFolderComeAlongAsPng) {
    QImage jpeg(5, 4, QImage::Format_RGB32);
    jpeg.fill(Qt::blue);
    // QImage::save does not create directories, so the folder has to exist before the picture is
    // written.
    QDir().mkpath(source + "/pics");
    ASSERT_TRUE(jpeg.save(source + "/pics/photo one.jpg", "JPEG"));
    write_file(source + "/red.png", png_bytes(Qt::red));
    write_file(source + "/broken.png", "not a picture");
    // A readable PNG placed beside the vault, so only its location can keep it out.
    write_file(tempDir->path() + "/outside.png", png_bytes(Qt::green));
    // Seven references, three of which can be carried: red.png twice, in two notations, and the
    // JPEG, whose path has a space and therefore needs angle brackets. The other four must each be
    // reported.
    write_text(source + "/note.md",
               "![a](red.png) ![b](<pics/photo one.jpg>) ![[red.png]] ![c](broken.png) "
               "![d](../outside.png) ![e](https://example.org/x.png) ![f](missing.png)");

    const ImportResult result = import_vault();
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    const TreeItem *top = result.branch.get();
    // The same picture twice is one file.
    EXPECT_EQ(note_pictures(top, 0), QStringList({"image1.png", "image2.png", "image1.png"}));
    // The exact file list shows that the pictures not carried leave nothing behind in the note's
    // directory.
    const QString dir = note_directory(top, 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
              QStringList({"image1.png", "image2.png", "text.html"}));
    QImage second;
    ASSERT_TRUE(second.load(dir + "/image2.png", "PNG"));
    // The JPEG was made 5 by 4, and it must keep these dimensions when it is stored as PNG.
    EXPECT_EQ(second.size(), QSize(5, 4));
    // Counts stored files, not references: three pictures are shown in the note, but two were
    // written.
    EXPECT_EQ(result.report.pictures, 2);
    const QStringList said = result.report.notCarried;
    EXPECT_EQ(said.filter("broken.png").size(), 1) << qPrintable(said.join('\n'));
    EXPECT_EQ(said.filter("outside.png").size(), 1);
    EXPECT_EQ(said.filter("https://example.org/x.png").size(), 1);
    EXPECT_EQ(said.filter("missing.png").size(), 1);
}

} // namespace
