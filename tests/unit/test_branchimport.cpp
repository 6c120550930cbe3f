/*
 * Runs the Markdown, CherryTree, Zim and HTML importers on small sources written on the spot and
 * checks both the result and what is left on disk. A test fills the source folder, hands an
 * importer to run_import, optionally with a progress callback, and reads the outcome, the branch
 * and the report. The rule behind the failure tests is all or nothing: a cancelled or failed
 * import leaves no entry in the base. An import that succeeds but leaves something out names it in
 * report.notCarried. The write hook and the data folder are global, so the hook is put back by a
 * scope guard.
 */
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "cherrytreefixture.h"
#include "cherrytreeimporter.h"
#include "filehelpers.h"
#include "htmlimporter.h"
#include "importtestsupport.h"
#include "markdownimporter.h"
#include "zimimporter.h"

namespace {

class BranchImportTest : public FolvaraTest {
protected:
    // The source is a subfolder of the temporary folder, so there is room beside it for files that
    // count as outside the source.
    void SetUp() override {
        FolvaraTest::SetUp();
        source = tempDir->path() + "/source";
        QDir().mkpath(source);
    }

    // A folder of notes, each with a picture of its own.
    void write_notes(int count) {
        for (int i = 0; i < count; ++i) {
            // The size grows with the index, so no two notes share the same picture bytes.
            write_file(source + QString("/pic%1.png").arg(i), png_bytes(Qt::red, 4 + i, 3));
            write_text(source + QString("/note%1.md").arg(i),
                       QString("words of note %1 ![p](pic%1.png)").arg(i));
        }
    }

    QString source;
};

TEST_F(BranchImportTest, CancelHalfWayLeavesNoDirectoryBehind) {
    write_notes(6);
    MarkdownImporter importer(source);
    QStringList seen;
    // The callback is called once before the first note and again after each one, and returning
    // false cancels. At 3/6 the test 3 < 3 fails, so 4/6 is never reported.
    const ImportResult result = run_import(importer, "source", [&](int done, int total) {
        seen << QString("%1/%2").arg(done).arg(total);
        // By now at least three notes stand on disk.
        if (done == 3) {
            // This shows that there was something to clean up; otherwise an import that writes
            // only at the end would pass as well.
            EXPECT_GE(base_entries().size(), 3);
        }
        return done < 3;
    });
    EXPECT_EQ(result.outcome, BranchImport::Outcome::Canceled);
    EXPECT_EQ(seen, QStringList({"0/6", "1/6", "2/6", "3/6"}));
    EXPECT_EQ(result.branch, nullptr);
    EXPECT_TRUE(base_entries().isEmpty()) << qPrintable(base_entries().join(' '));
}

TEST_F(BranchImportTest, AFullDiskFailsTheWholeImportAndRemovesWhatItWrote) {
    // A small file system of its own for the base; only root can make one.
    const QString small = tempDir->path() + "/small";
    QDir().mkpath(small);
    ASSERT_EQ(geteuid(), 0u) << "mounting the small file system needs root";
    ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small}), 0);
    // The guard is created only after the mount succeeded and runs on each way out of the test, a
    // failed assertion included. It comes before the fixture's teardown, when the temporary folder
    // should no longer hold a mount.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {small}); });
    ASSERT_TRUE(QDir().mkpath(small + "/base"));
    // Only the base moves to the small file system and the source stays outside, so it is the
    // import's writing that runs out of room. Six pictures of about 30 KB make some 180 KB against
    // 64 KB, so it stops partway.
    ASSERT_TRUE(folvaraconfig.set_folvadir(small));

    // More than the file system holds: pictures of about 30 KB that do not compress.
    for (int i = 0; i < 6; ++i) {
        QImage noise(100, 100, QImage::Format_RGB32);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                noise.setPixel(
                    x, y,
                    qRgb((x * 37 + y * 91 + i * 13) % 256, (x * y + i) % 256, (x ^ y) * 7 % 256));
        noise.save(source + QString("/pic%1.png").arg(i), "PNG");
        write_text(source + QString("/note%1.md").arg(i), QString("![p](pic%1.png)").arg(i));
    }
    MarkdownImporter importer(source);
    const ImportResult result = run_import(importer);
    EXPECT_EQ(result.outcome, BranchImport::Outcome::Failed);
    EXPECT_TRUE(result.failure.contains("No space left on device")) << qPrintable(result.failure);
    EXPECT_TRUE(base_entries().isEmpty()) << qPrintable(base_entries().join(' '));
}

TEST_F(BranchImportTest, AFileThatCannotBeReadInTheMiddleFailsTheWholeImport) {
    write_notes(5);
    MarkdownImporter importer(source);
    // The last progress value is kept. It ends at 2, which shows that note0 and note1 were done
    // before the missing note2 stopped the import.
    int written = 0;
    const ImportResult result = run_import(importer, "source", [&](int done, int) {
        // The third note's file is gone once the folder is read.
        if (done == 0)
            QFile::remove(source + "/note2.md");
        written = done;
        return true;
    });
    EXPECT_EQ(written, 2);
    EXPECT_EQ(result.outcome, BranchImport::Outcome::Failed);
    EXPECT_TRUE(result.failure.contains("note2.md")) << qPrintable(result.failure);
    EXPECT_TRUE(base_entries().isEmpty());
}

TEST_F(BranchImportTest, ABrokenCherryTreeDocumentWritesNothing) {
    const QString document = source + "/broken.ctd";
    // The first node is well formed and the second breaks off at a stray angle bracket. The good
    // half must not be imported on its own, and the failure text has to say where the parser
    // stopped.
    write_text(document, "<?xml version=\"1.0\"?><cherrytree><node name=\"a\" unique_id=\"1\">"
                         "<rich_text>fine</rich_text></node><node name=\"b\" unique_id=\"2\">"
                         "<rich_text>broken <here</rich_text></node></cherrytree>");
    CherryTreeImporter importer(document);
    const ImportResult result = run_import(importer);
    EXPECT_EQ(result.outcome, BranchImport::Outcome::Failed);
    EXPECT_TRUE(result.failure.contains("line")) << qPrintable(result.failure);
    EXPECT_TRUE(base_entries().isEmpty());
}

TEST_F(BranchImportTest, AWriteThatFailsAfterSomeNotesRemovesThemAll) {
    write_notes(4);
    std::atomic<int> writes = 0;
    // The counter is raised before the comparison, so writes one to four pass and the fifth is
    // refused. It is atomic, so the count also holds if the hook is called from another thread.
    BranchImport::writeHook = [&writes](const QString &) { return ++writes < 5; };
    // The hook refers to the local counter and would outlive it. Locals are destroyed in reverse
    // order, so the guard, declared after the counter, clears the hook first.
    const auto reset = qScopeGuard([] { BranchImport::writeHook = nullptr; });
    MarkdownImporter importer(source);
    const ImportResult result = run_import(importer);
    EXPECT_EQ(result.outcome, BranchImport::Outcome::Failed);
    EXPECT_EQ(result.branch, nullptr);
    EXPECT_TRUE(base_entries().isEmpty());
}

// Hostile sources: whatever a name or link says, nothing is read from outside the source and
// nothing is written outside the new note directories.
struct Hostile {
    const char *name;
    const char *markdown;
    int pictures;      // pictures the note keeps
    const char *links; // the note's links, joined by spaces
    const char *told;  // what the report names
};

class HostileMarkdownTest : public BranchImportTest,
                            public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileMarkdownTest, NothingReachesOutside) {
    const Hostile hostile = GetParam();
    // The outside picture really exists and is valid, so its absence from the note comes from a
    // refusal and not from a file that could not be found.
    write_file(tempDir->path() + "/secret.png", png_bytes(Qt::green));
    write_file(source + "/inside.png", png_bytes(Qt::red));
    // Both links have paths inside the source but targets outside it, one a file and one a folder.
    // Looking at the path text alone would not catch them.
    QFile::link(tempDir->path() + "/secret.png", source + "/link.png");
    QFile::link(tempDir->path(), source + "/escape");
    write_text(source + "/note.md", QString::fromUtf8(hostile.markdown));
    const QMap<QString, QByteArray> before = snapshot(tempDir->path());

    MarkdownImporter importer(source);
    const ImportResult result = run_import(importer);
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();
    ASSERT_EQ(top->recordtable_getrowcount(), 1);
    EXPECT_EQ(note_pictures(top, 0).size(), hostile.pictures);
    EXPECT_EQ(note_links(top, 0).join(' '), QString::fromUtf8(hostile.links));
    // Exactly one entry must name the refused item. In the "inside" row the note does not mention
    // "escape", so there the entry comes from the linked folder itself.
    EXPECT_EQ(result.report.notCarried.filter(QString::fromUtf8(hostile.told)).size(), 1)
        << qPrintable(result.report.notCarried.join('\n'));

    // Only the note's own numbered directory is new, with picture files named by the import.
    QMap<QString, QByteArray> after = snapshot(tempDir->path());
    // Snapshot keys are relative to the temporary folder, so its path is cut from the front. With
    // /tmp/t and /tmp/t/data the prefix becomes /data/base/ and the note's directory name.
    const QString noteDir =
        dataDir().mid(tempDir->path().size()) + "/base/" + note_field(top, 0, "dir");
    for (auto it = after.begin(); it != after.end();) {
        // Erasing invalidates the iterator and returns the next one, so the loop steps forward
        // only when it keeps an entry.
        if (it.key().startsWith(noteDir))
            it = after.erase(it);
        else
            ++it;
    }
    EXPECT_EQ(after.keys(), before.keys());
    // Names inside the note directory are fixed by pattern. A file that kept its source name, such
    // as secret.png, would fail here.
    for (const QString &file : QDir(note_directory(top, 0)).entryList(QDir::Files))
        EXPECT_TRUE(file == "text.html" ||
                    QRegularExpression("^image\\d+\\.png$").match(file).hasMatch())
            << qPrintable(file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileMarkdownTest,
    ::testing::Values(
        Hostile{"parent_picture", "![x](../secret.png)", 0, "", "../secret.png"},
        Hostile{"absolute_picture", "![x](/etc/hostname)", 0, "", "/etc/hostname"},
        Hostile{"file_url_picture", "![x](file:///etc/hostname)", 0, "", "file:///etc/hostname"},
        Hostile{"link_leaving", "![x](link.png)", 0, "", "link.png"},
        Hostile{"folder_link_leaving", "![x](escape/secret.png)", 0, "", "escape/secret.png"},
        Hostile{"network_picture", "![x](http://127.0.0.1/x.png)", 0, "", "127.0.0.1"},
        Hostile{"garbage_data", "![x](data:image/png;base64,AAAA)", 0, "", "embedded"},
        Hostile{"inside", "![x](inside.png) ![y](./inside.png)", 2, "", "escape"},
        Hostile{"script_link", "[click](javascript:alert(1))", 0, "", "javascript:"},
        Hostile{"file_link", "[passwd](file:///etc/passwd)", 0, "", "file:///etc/passwd"},
        Hostile{"leaving_note_link", "[up](../../outside.md)", 0, "", "../../outside.md"},
        Hostile{"web_link_stays", "[ok](https://example.org/) and [[escape]]", 0,
                "https://example.org/", "[[escape]]"}),
    [](const ::testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

TEST_F(BranchImportTest, HostileNamesStayTitlesAndHostileCherryTreeLinksStayText) {
    std::vector<CtNode> nodes(1);
    nodes[0].id = 1;
    nodes[0].name = "../../../etc/passwd";
    // Plain runs alternate with linked ones. The document has only node 1, so the link to node
    // 99999 leads nowhere. Each of the three links must lose its target but keep its words, and
    // each adds one entry to the report.
    nodes[0].runs = {CtRun{"missing ", {}}, CtRun{"node", {{"link", "node 99999"}}},
                     CtRun{" script ", {}}, CtRun{"here", {{"link", "webs javascript:alert(1)"}}},
                     CtRun{" folder ", {}}, CtRun{"there", {{"link", "fold Li4vLi4v"}}}};
    const QString document = source + "/hostile.ctd";
    ASSERT_TRUE(write_ctd(document, nodes));
    CherryTreeImporter importer(document);
    const ImportResult result = run_import(importer, "/absolute/../name");
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    EXPECT_EQ(result.branch->data("name").toString(), "/absolute/../name");
    EXPECT_EQ(note_field(result.branch.get(), 0, "name"), "../../../etc/passwd");
    // The node's name looks like a path, but it is only a title. The directory must get a plain
    // name, and it must be the only new entry in the base.
    EXPECT_TRUE(is_plain_name(note_field(result.branch.get(), 0, "dir")));
    EXPECT_EQ(base_entries(), QStringList({note_field(result.branch.get(), 0, "dir")}));
    EXPECT_TRUE(note_links(result.branch.get(), 0).isEmpty());
    EXPECT_EQ(note_words(result.branch.get(), 0).join(' '),
              "missing node script here folder there");
    EXPECT_EQ(result.report.notCarried.size(), 3)
        << qPrintable(result.report.notCarried.join('\n'));
}

TEST_F(BranchImportTest, ADeeplyNestedDocumentIsKeptAtTheDeepestLevel) {
    // Written by hand: a writer that recursed would need as deep a stack.
    QString xml = "<?xml version=\"1.0\"?><cherrytree>";
    const int depth = 3000;
    // All the opening tags are written first and the closing ones after them, so each node sits
    // inside the one before. A single arg call fills every %1: the first round gives n1, id 1 and
    // w1.
    for (int i = 0; i < depth; ++i)
        xml += QString("<node name=\"n%1\" unique_id=\"%1\" prog_lang=\"custom-colors\">"
                       "<rich_text>w%1</rich_text>")
                   .arg(i + 1);
    for (int i = 0; i < depth; ++i)
        xml += "</node>";
    xml += "</cherrytree>";
    const QString document = source + "/deep.ctd";
    write_text(document, xml);

    CherryTreeImporter importer(document);
    const ImportResult result = run_import(importer);
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    EXPECT_EQ(result.report.notes, depth);
    int levels = 0;
    int notes = 0;
    // Only the first child is followed. Since the notes on this one path must add up to all 3000,
    // none can be hidden in a side branch.
    for (const TreeItem *item = result.branch.get(); item != nullptr;
         item = item->childCount() > 0 ? item->child(0) : nullptr) {
        ++levels;
        notes += item->recordtable_getrowcount();
    }
    EXPECT_EQ(notes, depth);
    // The one extra level is the top branch of the import. Notes from deeper nodes have to gather
    // within the limit, and the report must mention it.
    EXPECT_LE(levels, ImportContext::maxDepth + 1);
    EXPECT_FALSE(result.report.notCarried.isEmpty());
}

TEST_F(BranchImportTest, AHugeFileIsLeftOutAndAHugeLineStaysPlain) {
    // Ten characters above the limit are enough to have the file left out. It costs only this
    // file: the import still succeeds with the other note.
    write_text(source + "/huge.md", QString(ImportContext::max_file_size() + 10, 'a'));
    write_text(source + "/stars.md", QString(100000, '*') + " end");
    MarkdownImporter importer(source);
    const ImportResult result = run_import(importer);
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    ASSERT_EQ(result.branch->recordtable_getrowcount(), 1);
    EXPECT_EQ(note_field(result.branch.get(), 0, "name"), "stars");
    EXPECT_EQ(result.report.notCarried.filter("huge.md").size(), 1);

    const QString notebook = tempDir->path() + "/zim";
    write_text(notebook + "/notebook.zim", "[Notebook]\nname=Z\n");
    // The first line holds 200000 characters of markers, where matching each opener against the
    // rest would take very long. The 20000 short lines after it give one word each, so the
    // expected count leaves nothing for the marker line.
    write_text(notebook + "/Long.txt", "Content-Type: text/x-zim-wiki\n\n" +
                                           QString("**//").repeated(50000) + "\n" +
                                           QString("x\n").repeated(20000));
    ZimImporter zim(notebook);
    const ImportResult zimResult = run_import(zim);
    ASSERT_EQ(zimResult.outcome, BranchImport::Outcome::Imported);
    EXPECT_EQ(note_words(zimResult.branch.get(), 0).size(), 20000);
}

TEST_F(BranchImportTest, HtmlFilesAreNotesTitledByTheirTitleWithLocalPicturesAndLinks) {
    write_file(source + "/pic.png", png_bytes(Qt::red));
    write_text(source + "/a.html",
               "<html><head><title>First page</title></head><body><h1>Hello</h1><p>Some "
               "<b>bold</b> words <img src=\"pic.png\"> <img src=\"http://127.0.0.1/x.png\"> "
               "<a href=\"b.html\">to b</a> <a href=\"https://example.org/\">web</a></p></body>"
               "</html>");
    write_text(source + "/b.html", "<p>no title here</p>");
    HtmlImporter importer({source + "/a.html", source + "/b.html"});
    const ImportResult result = run_import(importer);
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported);
    const TreeItem *top = result.branch.get();
    ASSERT_EQ(top->recordtable_getrowcount(), 2);
    EXPECT_EQ(note_field(top, 0, "name"), "First page");
    // Without a title element the file name without its ending becomes the title.
    EXPECT_EQ(note_field(top, 1, "name"), "b");
    EXPECT_EQ(note_words(top, 0).join(' '), "Hello Some bold words to b web");
    EXPECT_EQ(note_pictures(top, 0), QStringList({"image1.png"}));
    // The link to b.html has to become a link to the imported note, although that file comes
    // second in the list. The web address stays as written.
    EXPECT_EQ(note_links(top, 0), QStringList({link_to(top, 1), "https://example.org/"}));
    EXPECT_EQ(result.report.notCarried.filter("127.0.0.1").size(), 1);
}

} // namespace
