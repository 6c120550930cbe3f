/*
 * Writes small CherryTree documents into a temporary folder, imports them and checks the branch of
 * notes that comes out. The documents are built from tables of runs and objects, and a node's id
 * follows from its row in the table, so links, tags, dates and expected values depend on the order
 * of the rows. One test compares the imported words with CherryTree's own text export, another
 * compares two ways of writing the same note, and a third checks the tree, links and pictures.
 * These run once for each file format, while the refusal of protected documents is tested apart.
 */
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "cherrytreefixture.h"
#include "cherrytreeimporter.h"
#include "importcommand.h"
#include "importtestsupport.h"
#include "notehtmlwriter.h"

namespace {

// A construct of CherryTree's rich text, the node that holds it, and a piece the imported
// note's stored text must hold.
struct CtConstruct {
    // Doubles as the node's name and as the key by which the tests look the note up, so it must be
    // unique in the document.
    QString name;
    QList<CtRun> runs;
    QList<CtObject> objects;
    // Matched as a plain substring of the stored text, so it has to be specific enough not to turn
    // up by chance.
    QString html;
    // Rows for rich text keep this default; the code node and the plain text node at the end of
    // the table override it.
    QString syntax = "custom-colors";
};

// Without properties the run is unformatted text.
CtRun run(const QString &text, QList<std::pair<QString, QString>> properties = {}) {
    return CtRun{text, properties};
}

// Pictures are red unless the caller picks another colour, which lets a test tell from a single
// pixel which picture was stored.
CtObject picture(int offset, Qt::GlobalColor color = Qt::red) {
    CtObject object;
    object.kind = CtObject::Picture;
    object.offset = offset;
    object.data = png_bytes(color);
    return object;
}

CtObject table(int offset) {
    CtObject object;
    object.kind = CtObject::Table;
    object.offset = offset;
    object.rows = {{"Head one", "Head two"}, {"cell a", "cell b"}, {"cell c", "cell d"}};
    return object;
}

// The text holds double quotes and a line break, so the code box also covers characters that need
// care in markup.
CtObject codebox(int offset) {
    CtObject object;
    object.kind = CtObject::CodeBox;
    object.offset = offset;
    object.text = "echo \"boxed code\"\nls -l";
    return object;
}

// Node ids start at 10; the construct at row r has id 10 + r.
const QList<CtConstruct> &constructs() {
    // The list is built on the first call and shared afterwards, so callers can rely on the same
    // rows in the same order. New rows belong at the end: the "node link" row points to node 11,
    // which is "bold" only while that stays at row 1.
    static const QList<CtConstruct> table_ = [] {
        QList<CtConstruct> c;
        c << CtConstruct{"plain", {run("Plain words, и кириллица\nsecond line")}, {}, "кириллица"};
        c << CtConstruct{"bold",
                         {run("a "), run("heavy words", {{"weight", "heavy"}}), run(" b")},
                         {},
                         "font-weight:"};
        c << CtConstruct{
            "italic", {run("slanted words", {{"style", "italic"}})}, {}, "font-style:italic"};
        c << CtConstruct{"underline",
                         {run("underlined words", {{"underline", "single"}})},
                         {},
                         "text-decoration: underline"};
        c << CtConstruct{"strikethrough",
                         {run("struck words", {{"strikethrough", "true"}})},
                         {},
                         "line-through"};
        c << CtConstruct{
            "colours",
            {run("red on green", {{"foreground", "#ff0000"}, {"background", "#00ff00"}})},
            {},
            "color:#ff0000"};
        c << CtConstruct{
            "heading one", {run("Big heading", {{"scale", "h1"}}), run("\nbody")}, {}, "<h1"};
        c << CtConstruct{"heading two", {run("Middle heading", {{"scale", "h2"}})}, {}, "<h2"};
        c << CtConstruct{"heading three", {run("Small heading", {{"scale", "h3"}})}, {}, "<h3"};
        c << CtConstruct{"small", {run("tiny words", {{"scale", "small"}})}, {}, "font-size:small"};
        c << CtConstruct{
            "monospace", {run("fixed words", {{"family", "monospace"}})}, {}, "monospace"};
        c << CtConstruct{"centred",
                         {run("centred words", {{"justification", "center"}})},
                         {},
                         "align=\"center\""};
        c << CtConstruct{"web link",
                         {run("see "), run("the site", {{"link", "webs https://example.org/p"}})},
                         {},
                         "href=\"https://example.org/p\""};
        // Only the start of the address is expected here, because the id of the imported note is
        // not known in advance. Where the link leads is checked in the test of the tree.
        c << CtConstruct{"node link",
                         {run("go to "), run("bold node", {{"link", "node 11"}})},
                         {},
                         "href=\"folvara://note/"};
        // The file address does not survive as a link, so the only thing to look for is the linked
        // words themselves.
        c << CtConstruct{"file link",
                         {run("open "), run("a file", {{"link", "file L3RtcC9hLnR4dA=="}})},
                         {},
                         "a file"};
        // The words "before " take seven characters, so offset 7 puts the picture between the two
        // words. In the rows below, "above" and its line break take six, which puts the table or
        // code box at the start of the second line.
        c << CtConstruct{"picture", {run("before after")}, {picture(7)}, "<img src=\"image1.png\""};
        c << CtConstruct{"table", {run("above\nbelow")}, {table(6)}, "<table"};
        c << CtConstruct{"code box", {run("above\nbelow")}, {codebox(6)}, "<pre"};
        // The blue picture differs from the red one in the "picture" row. Both notes store theirs
        // as image1.png, so the colour is what shows a mix-up between them.
        c << CtConstruct{"objects in order",
                         {run("one two three four five six seven")},
                         {picture(3, Qt::blue), table(9), codebox(20)},
                         "<table"};
        c << CtConstruct{"code node", {run("def f():\n    return 1")}, {}, "<pre", "python"};
        c << CtConstruct{"plain text node", {run("just\ntext")}, {}, "just", "plain-text"};
        return c;
    }();
    return table_;
}

// Gives one top-level node for each construct, in table order, followed by a chain of three nested
// nodes. The 21 constructs take ids 10 to 30 and the chain takes 100 to 102, so the table can grow
// a good deal before the ids meet.
std::vector<CtNode> construct_document() {
    std::vector<CtNode> nodes;
    int row = 0;
    for (const CtConstruct &construct : constructs()) {
        CtNode node;
        node.id = 10 + row++;
        node.name = construct.name;
        node.tags = "tag-" + QString::number(node.id);
        // Each node gets a creation time of its own, one second after the node before it. Node 11
        // has 1600000011, and the test works the expected date out from the id in the same way.
        node.created = 1600000000 + node.id;
        node.syntax = construct.syntax;
        node.runs = construct.runs;
        node.objects = construct.objects;
        nodes.push_back(node);
    }
    // A node with children, which become a branch of their own.
    CtNode parent;
    parent.id = 100;
    parent.name = "parent";
    parent.runs = {run("parent words")};
    CtNode child;
    child.id = 101;
    child.name = "child";
    // This link points upwards, from a nested node to a note that will lie outside its own branch.
    child.runs = {run("child words "), run("up", {{"link", "node 100"}})};
    CtNode grandchild;
    grandchild.id = 102;
    grandchild.name = "grandchild";
    grandchild.runs = {run("grandchild words")};
    // Children are stored by value, so the chain is put together from the bottom up. A grandchild
    // added after the child was copied into its parent would be missing from the document.
    child.children.push_back(grandchild);
    parent.children.push_back(child);
    nodes.push_back(parent);
    return nodes;
}

// CherryTree's own text export of a document, as the words of each node by its id. CherryTree
// names each file after the node with its id last, and starts it with the node's name.
QHash<QString, QStringList> cherrytree_words(const QString &document, const QString &scratch) {
    QHash<QString, QStringList> words;
    // A home folder inside the scratch folder keeps the settings of whoever runs the tests out of
    // the export, and keeps the export from changing them.
    QDir().mkpath(scratch + "/home");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", scratch + "/home");
    environment.insert("XDG_CONFIG_HOME", scratch + "/home/.config");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    // With -a, xvfb-run looks for a free display number itself, so test runs going on at the same
    // time do not fight over one display.
    process.start("xvfb-run", {"-a", "cherrytree", document, "-t", scratch + "/out", "-w"});
    // The limit is two minutes. The wait also fails when the program could not be started; the
    // function then carries on and the check for an empty result below reports the error output.
    EXPECT_TRUE(process.waitForFinished(120000)) << "cherrytree did not finish";
    QDirIterator it(scratch + "/out", {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    // Anchored at the end, so digits within a node's name do no harm: a path ending in
    // "bold_11.txt" gives "11".
    static const QRegularExpression idAtEnd(QStringLiteral("_(\\d+)\\.txt$"));
    while (it.hasNext()) {
        const QString file = it.next();
        const QRegularExpressionMatch id = idAtEnd.match(file);
        if (!id.hasMatch())
            continue;
        // The heading has to go because the imported note keeps its name in a field and not in its
        // text. In a file without a line break indexOf() gives -1, so mid(0) keeps the whole text.
        QString text = QString::fromUtf8(read_file(file));
        // The first line is the node's name as a heading.
        text = text.mid(text.indexOf('\n') + 1);
        words.insert(id.captured(1), words_of(text));
    }
    // An empty result is reported here, with what the program printed, since the later failures
    // about missing ids would not show the cause.
    EXPECT_FALSE(words.isEmpty()) << "cherrytree exported nothing: "
                                  << process.readAllStandardError().toStdString();
    return words;
}

// Searches depth first: the branch's own notes come before those of its children, and the first
// match wins. A row number means something only within its branch, so the two are handed back
// together. When nothing matches the result is null and *row keeps its old value.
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

// The parameter, "ctd" or "ctb", serves both as the extension of the document and as the choice of
// the function that writes it.
class CherryTreeImportTest : public FolvaraTest, public ::testing::WithParamInterface<QString> {
protected:
    QString make_document() {
        const QString file = tempDir->path() + "/constructs." + GetParam();
        const std::vector<CtNode> nodes = construct_document();
        // An ASSERT macro cannot be used here, because it returns without a value and this
        // function returns a string. After a failed write the test therefore goes on and fails
        // again at the import.
        EXPECT_TRUE(GetParam() == "ctd" ? write_ctd(file, nodes) : write_ctb(file, nodes));
        return file;
    }
};

// The export and the import read the same file, so CherryTree's reading of it is the yardstick for
// the words. The markup, tags and dates are not in that export and are checked against the table
// instead.
TEST_P(CherryTreeImportTest, EveryConstructShowsTheWordsOfCherryTreesOwnExport) {
    // Missing programs fail the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(have_program("cherrytree") && have_program("xvfb-run"))
        << "the cherrytree and xvfb packages judge this test";
    const QString document = make_document();
    const QHash<QString, QStringList> peer = cherrytree_words(document, tempDir->path() + "/peer");

    CherryTreeImporter importer(document);
    const ImportResult result = run_import(importer, "constructs");
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();

    int row = 0;
    for (const CtConstruct &construct : constructs()) {
        SCOPED_TRACE(construct.name.toStdString());
        // Repeats the numbering of construct_document(): "picture" is at row 15, so its id is 25
        // and its tag "tag-25". Both loops must walk the table in the same order.
        const QString id = QString::number(10 + row++);
        int noteRow = -1;
        const TreeItem *branch = find_note(top, construct.name, &noteRow);
        ASSERT_NE(branch, nullptr);
        // Checked before the words are compared, since value() gives an empty list for an unknown
        // id, and that would equal a note that had lost its text.
        ASSERT_TRUE(peer.contains(id));
        EXPECT_EQ(note_words(branch, noteRow), peer.value(id));
        EXPECT_TRUE(note_html(branch, noteRow).contains(construct.html))
            << qPrintable(note_html(branch, noteRow));
        EXPECT_EQ(note_field(branch, noteRow, "tags"), "tag-" + id);
        // The seconds become local time, so the expected digits depend on the time zone of the
        // machine. In UTC, node 11 with 1600000011 gives "20200913122651".
        EXPECT_EQ(
            note_field(branch, noteRow, "ctime"),
            QDateTime::fromSecsSinceEpoch(1600000000 + id.toInt()).toString("yyyyMMddhhmmss"));
    }
    for (const QString name : {"parent", "child", "grandchild"}) {
        int noteRow = -1;
        const TreeItem *branch = find_note(top, name, &noteRow);
        ASSERT_NE(branch, nullptr) << qPrintable(name);
        const QString id = name == QString("parent")  ? "100"
                           : name == QString("child") ? "101"
                                                      : "102";
        EXPECT_EQ(note_words(branch, noteRow), peer.value(id)) << qPrintable(name);
    }
}

// Builds every note in a document, as an importer without a writer of its own does.
class DocumentOnlyImporter : public CherryTreeImporter {
public:
    using CherryTreeImporter::CherryTreeImporter;
    // Answering false without touching the writer turns down the short way for each note, which
    // leaves the text to be built through a document.
    bool write_html(ImportNote &, NoteHtmlWriter &, ImportContext &) override { return false; }
};

// Counts the notes written straight.
class CountingImporter : public CherryTreeImporter {
public:
    using CherryTreeImporter::CherryTreeImporter;
    // The real work stays with the base class and its answer is passed on unchanged, so counting
    // does not alter the import. Notes it declines are not counted.
    bool write_html(ImportNote &note, NoteHtmlWriter &writer, ImportContext &context) override {
        const bool written = CherryTreeImporter::write_html(note, writer, context);
        if (written)
            ++straight;
        return written;
    }
    // Atomic, so the count stays right even if notes are written from several threads.
    std::atomic<int> straight{0};
};

// Text nodes that try the corners of the writing: formats and their neighbours, paragraph breaks
// in formatted text, alignment carried to the next paragraph, headings, characters the markup
// escapes.
std::vector<CtNode> text_document() {
    // The place in the list gives the id, 200 for the first text and 208 for the last. The links
    // to node 201 therefore reach the second text, while node 999 exists nowhere and stands for a
    // dead link. Some entries look redundant but are cases of their own: a node without runs,
    // neighbouring runs with the same format or the same link, a colour with four hex digits per
    // channel beside one with two, a name that is no colour, an empty run that only carries an
    // alignment, and a heading made of blanks.
    const QList<QList<CtRun>> texts = {
        {},
        {run("\nstarts and ends with a break\n")},
        {run("a "), run("b", {{"weight", "heavy"}}), run("c", {{"weight", "heavy"}}), run(" d")},
        {run("bold\n\nover empty lines\n", {{"weight", "heavy"}}), run("after")},
        {run("red on green", {{"foreground", "#ffff00000000"}, {"background", "#00ff00"}}),
         run(" no colour", {{"foreground", "not a colour"}}), run(" sup", {{"scale", "sup"}}),
         run(" sub", {{"scale", "sub"}}), run(" small", {{"scale", "small"}}),
         run(" mono", {{"family", "monospace"}}), run(" under", {{"underline", "single"}}),
         run(" struck", {{"strikethrough", "true"}}), run(" slanted", {{"style", "italic"}})},
        {run("centred\nand the next line", {{"justification", "center"}}), run("\nstill centred"),
         run("\nright", {{"justification", "right"}}), run("\nstill right\n"),
         run("", {{"justification", "right"}}), run("\nfilled", {{"justification", "fill"}}),
         run("\nleft", {{"justification", "left"}})},
        {run("Big", {{"scale", "h1"}}), run("\n"), run("Mid", {{"scale", "h2"}}), run("\n"),
         run("Small", {{"scale", "h3"}}), run(" ", {}), run("four", {{"scale", "h3"}}), run("\n"),
         run("h6", {{"scale", "h6"}}), run(" and plain\n"), run("  ", {{"scale", "h1"}})},
        {run("web", {{"link", "webs https://example.org/?a=1&b=\"2\""}}), run(" "),
         run("node", {{"link", "node 201"}}), run(" "), run("gone", {{"link", "node 999"}}),
         run(" "), run("file", {{"link", "file L2V0Yy9wYXNzd2Q="}}), run(" "),
         run("node", {{"link", "node 201"}}), run("node", {{"link", "node 201"}})},
        {run(QString::fromUtf8("<tags> & \"quotes\" 'apostrophes' \t tab, no\u00a0break, line"
                               "\u2028separator, ☃ 𝄞 и"))},
    };
    std::vector<CtNode> nodes;
    for (int i = 0; i < texts.size(); ++i) {
        CtNode node;
        node.id = 200 + i;
        node.name = QString("text %1").arg(i);
        node.runs = texts.at(i);
        nodes.push_back(node);
    }
    CtNode plain;
    plain.id = 300;
    plain.name = "plain text";
    plain.syntax = "plain-text";
    // The angle brackets must come out as text, and the empty line must survive, in a node that
    // has no formatting at all.
    plain.runs = {run("plain <text>\n\nin lines")};
    nodes.push_back(plain);
    return nodes;
}

// The notes' stored texts by name, each link to a note naming the note instead of its id, which
// differs from one import to the next.
QHash<QString, QString> stored_texts(const TreeItem *branch) {
    // Texts and names are gathered from the whole tree before a link is rewritten, because a link
    // may lead to a note visited later. Results are kept by name, so two notes with the same name
    // would leave only one entry.
    QHash<QString, QString> texts;
    QHash<QString, QString> names;
    std::vector<const TreeItem *> pending{branch};
    while (!pending.empty()) {
        const TreeItem *item = pending.back();
        pending.pop_back();
        for (int row = 0; row < item->recordtable_getrowcount(); ++row) {
            texts.insert(note_field(item, row, "name"), note_html(item, row));
            names.insert(note_field(item, row, "id"), note_field(item, row, "name"));
        }
        for (int c = 0; c < item->childCount(); ++c)
            pending.push_back(item->child(c));
    }
    // The closing quote is part of the search so that one id cannot match the start of another: id
    // 1 leaves a link to note 12 alone, because there a 2 follows and not the quote.
    for (QString &text : texts)
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            text.replace("folvara://note/" + it.key() + "\"", "note:" + it.value() + "\"");
    return texts;
}

// Imports the same document twice, once with the importer's own writer and once with that writer
// switched off, and expects the same stored text for each note. The slower way through a document
// sets the standard for the short one.
TEST_P(CherryTreeImportTest, TextWrittenStraightIsWhatItsDocumentWouldStore) {
    const QString document = tempDir->path() + "/text." + GetParam();
    std::vector<CtNode> nodes = text_document();
    // The two sets can share a file because their ids and names do not overlap: 10 to 30 and 100
    // to 102 here, 200 to 208 and 300 for the texts.
    for (CtNode &node : construct_document())
        nodes.push_back(node);
    ASSERT_TRUE(GetParam() == "ctd" ? write_ctd(document, nodes) : write_ctb(document, nodes));

    // With the editor's font and without one.
    for (const std::optional<QFont> &font :
         {std::optional<QFont>(), std::optional<QFont>(QFont("Serif", 13))}) {
        SCOPED_TRACE(font ? "with a font" : "without a font");
        // Runs one import and gives back its texts. The font has to be set before run(), and the
        // branch can be taken only afterwards. The tree is freed when the lambda returns, so only
        // the copied strings leave it; without a branch the result is empty.
        const auto imported = [&](CherryTreeImporter &importer) {
            BranchImport import(importer, "text", folvaraconfig.get_folvadir() + "/base");
            if (font)
                import.set_text_font(*font);
            EXPECT_EQ(import.run(), BranchImport::Outcome::Imported);
            const std::unique_ptr<TreeItem> branch = import.take_branch();
            return branch ? stored_texts(branch.get()) : QHash<QString, QString>();
        };
        // A new importer for each font setting starts the count at zero again.
        CountingImporter straight(document);
        const QHash<QString, QString> written = imported(straight);
        DocumentOnlyImporter built(document);
        const QHash<QString, QString> expected = imported(built);

        // Every text node went the short way; those with pictures, tables or code did not.
        EXPECT_GE(straight.straight, int(text_document().size()));
        // The vector has 32 top-level nodes: 10 texts, 21 constructs and "parent". Its two nested
        // nodes are not in that number but become notes too, 34 in all, so staying below 32 means
        // that at least three went through a document.
        EXPECT_LT(straight.straight, int(nodes.size()));
        // The loop below walks only the expected notes, so a surplus note in the other import
        // would show up only here.
        ASSERT_EQ(written.size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(written.value(it.key()).toStdString(), it.value().toStdString())
                << qPrintable(it.key());
    }
}

TEST_P(CherryTreeImportTest, NodesBecomeNotesAndNodesWithChildrenBranchesToo) {
    const QString document = make_document();
    CherryTreeImporter importer(document);
    const ImportResult result = run_import(importer, "constructs");
    ASSERT_EQ(result.outcome, BranchImport::Outcome::Imported) << qPrintable(result.failure);
    const TreeItem *top = result.branch.get();

    // There is one note for each construct and one for "parent". The nested nodes are not among
    // them, as they belong to branches further down.
    ASSERT_EQ(top->recordtable_getrowcount(), constructs().size() + 1);
    EXPECT_EQ(note_field(top, 0, "name"), "plain");
    EXPECT_EQ(note_field(top, top->recordtable_getrowcount() - 1, "name"), "parent");
    ASSERT_EQ(top->childCount(), 1);
    // A node with children appears twice: as a note in the table of the branch above, and as a
    // branch of the same name that holds its children's notes.
    const TreeItem *parent = top->child(0);
    EXPECT_EQ(parent->data("name").toString(), "parent");
    ASSERT_EQ(parent->recordtable_getrowcount(), 1);
    EXPECT_EQ(note_field(parent, 0, "name"), "child");
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(note_field(parent->child(0), 0, "name"), "grandchild");

    // Node links lead to the imported notes; file links are plain text.
    int row = -1;
    const TreeItem *linking = find_note(top, "node link", &row);
    // Row 1 is "bold", the node with id 11 that the link names.
    EXPECT_EQ(note_links(linking, row), QStringList({link_to(top, 1)}));
    // The child's link climbs out of its own branch to the "parent" note, the last row of the top
    // branch.
    EXPECT_EQ(note_links(parent, 0),
              QStringList({link_to(top, top->recordtable_getrowcount() - 1)}));
    linking = find_note(top, "file link", &row);
    EXPECT_TRUE(note_links(linking, row).isEmpty());
    // The target that was dropped from the note must be named in the report, and only once.
    EXPECT_EQ(result.report.notCarried.filter("/tmp/a.txt").size(), 1);

    const TreeItem *pictured = find_note(top, "objects in order", &row);
    EXPECT_EQ(QImage(note_directory(pictured, row) + "/image1.png").pixelColor(0, 0),
              QColor(Qt::blue));
    // One picture comes from the "picture" row and one from "objects in order".
    EXPECT_EQ(result.report.pictures, 2);
}

// The format becomes the end of the test's name in place of a running number. GoogleTest accepts
// only letters, digits and underscores there, so a new value must keep to these.
INSTANTIATE_TEST_SUITE_P(Formats, CherryTreeImportTest, ::testing::Values("ctd", "ctb"),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             return info.param.toStdString();
                         });

TEST(CherryTreeProtection, APasswordProtectedDocumentIsRefusedWithAClearMessage) {
    QTemporaryDir dir;
    const QString protectedFile = dir.path() + "/secret.ctz";
    write_file(protectedFile, QByteArray("7z\xBC\xAF\x27\x1C", 6) + "rest");
    // The same bytes under the extension of an unprotected document: here the refusal has to come
    // from the content and not from the name.
    const QString disguised = dir.path() + "/secret.ctd";
    write_file(disguised, QByteArray("7z\xBC\xAF\x27\x1C", 6) + "rest");
    // The third file is never written, so its extension alone must be enough for the refusal.
    for (const QString &file : {protectedFile, disguised, dir.path() + "/other.ctx"}) {
        // Declared inside the loop, so the message for one file cannot satisfy the check for the
        // next.
        QString name;
        QString refusal;
        EXPECT_EQ(ImportCommand::make_importer(ImportCommand::Source::CherryTree, {file}, &name,
                                               &refusal),
                  nullptr)
            << qPrintable(file);
        EXPECT_TRUE(refusal.contains("password")) << qPrintable(refusal);
    }
}

} // namespace
