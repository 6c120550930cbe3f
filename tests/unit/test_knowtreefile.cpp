/*
 * Checks that a tree of branches and notes survives the way to its XML base file and back. The
 * input is a checked-in base file, a hand-written XML string or a pseudo-random tree with a fixed
 * seed; it goes through the reader, the writer or a save, and the result is compared as text: the
 * file's bytes, a dump of the tree, or a dump of the document object model. The document-based
 * loading serves as the yardstick for the one-pass reader, and the undivided reading for the
 * divided one. Tests of files first write the base into the data directory and then load it by
 * directory, so that order matters. The last tests cover loads that end the program, saves that
 * fail and the progress window of a long read.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <memory>
#include <vector>

#include "appconfig.h"
#include "basereadprogress.h"
#include "diskstamp.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreereader.h"
#include "knowtreetestsupport.h"
#include "main.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "treeitem.h"
#include "treescreen.h"
#include "xmltextwriter.h"
#include "xmltree.h"

namespace {

// Read anew from the source tree at each call, so a test that overwrites the base in its data
// directory still compares against the untouched original.
QByteArray fixture() {
    return read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/folvara.xml");
}

// The base in the resource directory holds nothing that a save drops, which lets one test demand
// it back byte for byte.
QByteArray starter_base() {
    return read_file(QString(FOLVARA_SOURCE_DIR) + "/resource/starter/data/folvara.xml");
}

// The fixture as a save writes it back: the attribute no note keeps and the note table that is
// not the first child of its branch are gone.
QByteArray fixture_as_saved() {
    // Each replacement must match the fixture to the last space, because QByteArray::replace
    // leaves the text as it is when it finds nothing. The first test therefore checks that the
    // result differs from the fixture before relying on it.
    QByteArray expected = fixture();
    expected.replace(" mood=\"sunny\"", "");
    // Removing the whole table element together with its indentation and final line break leaves
    // no blank line behind, which a byte comparison would notice.
    expected.replace("   <recordtable>\n"
                     "    <record name=\"Misplaced\" author=\"\" url=\"\" tags=\"\" "
                     "ctime=\"20250105000000\" dir=\"0000001005\" file=\"text.html\" "
                     "id=\"1005\"/>\n"
                     "   </recordtable>\n",
                     "");
    return expected;
}

// Gives the tests that work on real files the path of the base. They write to this path, while
// loading and saving take the directory, so both must name the same file.
class KnowTreeFileTest : public FolvaraTest {
protected:
    QString baseFile() const { return dataDir() + "/folvara.xml"; }
};

// Two rounds are needed: the first shows what a save drops from a foreign file, the second shows
// that the saved form is stable, since it loads and saves again without any further change.
TEST_F(KnowTreeFileTest, FixtureComesBackAsWrittenExceptWhatIsNotKept) {
    // An empty text would turn the comparisons below into comparisons of nothing, so the test
    // stops here if the fixture was not read.
    ASSERT_FALSE(fixture().isEmpty());
    ASSERT_NE(fixture(), fixture_as_saved()) << "the fixture lost its dropped parts";
    write_file(baseFile(), fixture());

    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    save_knowtree_file(*model, dataDir());
    // Converted to std::string because googletest prints those as readable text when they differ,
    // and multi-line ones as a line diff.
    EXPECT_EQ(read_file(baseFile()).toStdString(), fixture_as_saved().toStdString());

    // What was written once reads back and writes out unchanged.
    std::unique_ptr<KnowTreeModel> again = load_knowtree_file(dataDir());
    // The first model still holds the extra attribute, since it is the save and not the load that
    // drops it. It is cut out of that model's dump before comparing. The misplaced note table
    // needs no such care, as loading had already passed it over.
    EXPECT_EQ(dump_tree(again->root_item()).toStdString(),
              dump_tree(model->root_item()).remove("mood=sunny | ").toStdString());
    save_knowtree_file(*again, dataDir());
    EXPECT_EQ(read_file(baseFile()).toStdString(), fixture_as_saved().toStdString());
}

// Checks values by hand instead of by a round trip: a reader and a writer that made matching
// mistakes would pass the round trip but not this.
TEST_F(KnowTreeFileTest, FixtureLoadsIntoTheTreeItDescribes) {
    write_file(baseFile(), fixture());
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    const TreeItem *root = model->root_item();

    // Fatal on purpose: the lines below take children by index, and a missing one would be used
    // through a bad pointer instead of being reported.
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->recordtable_getrowcount(), 0);
    const TreeItem *work = root->child(0);
    EXPECT_EQ(work->data("name").toString(), "Work & life");
    EXPECT_EQ(work->get_id(), "12");
    ASSERT_EQ(work->recordtable_getrowcount(), 2);
    const RecordTableData *notes = work->recordtable_gettabledata();
    EXPECT_EQ(notes->get_field("name", 0), "Plan <2027> for \"Q1\"");
    EXPECT_EQ(notes->get_field("author", 0), "Ann O'Neil");
    EXPECT_EQ(notes->get_field("url", 0), "https://example.org/?a=1&b=2");
    EXPECT_EQ(notes->get_field("name", 1), QString::fromUtf8("Заметка о встрече 😀"));

    const TreeItem *meetings = work->child(0);
    // An attribute outside the stored fields can still be asked for by name after loading; a save
    // is what loses it.
    EXPECT_EQ(meetings->recordtable_gettabledata()->get_field("mood", 0), "sunny");
    const TreeItem *deep = meetings->child(0)->child(0);
    EXPECT_EQ(deep->data("name").toString(), "Deep ]]> end");
    // The path runs from the invisible root, whose id is 0, down to the branch itself, both ends
    // included.
    EXPECT_EQ(deep->get_path(), (QStringList{"0", "12", "13", "14", "15"}));
    EXPECT_EQ(deep->recordtable_gettabledata()->get_field("name", 0), "Line one\nline two\ttabbed");

    const TreeItem *archive = root->child(1);
    EXPECT_EQ(archive->childCount(), 1);
    EXPECT_EQ(archive->recordtable_getrowcount(), 0); // its table came after a sub-branch
    EXPECT_EQ(root->child(2)->data("name").toString(), "\"Quoted\" & 'single'");
    // Two notes in the first branch, one in the branch below it and one in the deepest branch make
    // four. The note in the misplaced table would be a fifth if it were read.
    EXPECT_EQ(model->get_all_record_count(), 4);
}

TEST_F(KnowTreeFileTest, StarterBaseRoundTripsByteForByte) {
    ASSERT_FALSE(starter_base().isEmpty());
    write_file(baseFile(), starter_base());

    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    EXPECT_EQ(model->get_all_record_count(), 6);
    save_knowtree_file(*model, dataDir());

    EXPECT_EQ(read_file(baseFile()).toStdString(), starter_base().toStdString());
}

// Saves twice, because the second save shows that the trash receives the file as it stood just
// before that save and not the one first loaded.
TEST_F(KnowTreeFileTest, EverySaveKeepsThePreviousFileInTheTrash) {
    write_file(baseFile(), fixture());
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    // The counter gives the prefix that the next file moved to the trash will carry, so the name
    // has to be worked out before the save that uses it up. For the same reason it is asked again
    // before the second save.
    const QString firstTrashName = folvaraconfig.get_lastprefixnum_as_line() + "_folvara.xml";

    save_knowtree_file(*model, dataDir());
    ASSERT_EQ(trashFiles(), QStringList{firstTrashName});
    EXPECT_EQ(read_file(trashDir() + "/" + firstTrashName), fixture());

    model->root_item()->child(0)->setData("name", "Renamed");
    const QString secondTrashName = folvaraconfig.get_lastprefixnum_as_line() + "_folvara.xml";
    save_knowtree_file(*model, dataDir());
    EXPECT_EQ(trashFiles(), (QStringList{firstTrashName, secondTrashName}));
    // The second file in the trash is what the first save wrote, so it lacks the dropped attribute
    // and table and does not yet have the new name.
    EXPECT_EQ(read_file(trashDir() + "/" + secondTrashName), fixture_as_saved());
    EXPECT_TRUE(read_file(baseFile()).contains("<node name=\"Renamed\" id=\"12\">"));
    // Whatever a save writes on its way to the finished file must be gone from the data directory
    // afterwards.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files), QStringList{"folvara.xml"});
}

// Pins the exact layout for empty parts: an element without children closes itself, and a branch
// without notes gets no empty note table.
TEST_F(KnowTreeFileTest, EmptyTreeAndBranchesWithoutNotes) {
    KnowTreeModel model;
    EXPECT_EQ(knowtree_to_xml(model), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<!DOCTYPE folvaradoc>\n"
                                      "<root>\n"
                                      " <format version=\"1\" subversion=\"1\"/>\n"
                                      " <content/>\n"
                                      "</root>\n");

    TreeItem *root = model.root_item();
    // Appends one child without any data, which is why its id and name are set afterwards by
    // index.
    root->addChildren();
    root->child(0)->setData("id", "5");
    root->child(0)->setData("name", "Lonely");
    EXPECT_TRUE(knowtree_to_xml(model).contains(
        "<content>\n  <node name=\"Lonely\" id=\"5\"/>\n </content>\n"));
}

TEST_F(KnowTreeFileTest, NotesOfTheInvisibleRootAreWrittenButNotRead) {
    KnowTreeModel model;
    // Sets one field out of eight. The expected text shows that a note is nonetheless written with
    // all its stored fields, in fixed order, the unset ones as empty values.
    model.root_item()->recordtable_gettabledata()->append_record({{"name", "Root note"}});
    model.root_item()->addChildren();
    model.root_item()->child(0)->setData("id", "7");
    model.root_item()->child(0)->setData("name", "Top");

    const QByteArray text = knowtree_to_xml(model);
    EXPECT_TRUE(
        text.contains(" <content>\n  <recordtable>\n   <record name=\"Root note\" author=\"\" "
                      "url=\"\" tags=\"\" ctime=\"\" dir=\"\" file=\"\" id=\"\"/>\n"
                      "  </recordtable>\n  <node name=\"Top\" id=\"7\"/>\n"));

    // The root's table stands directly in the content element, where the reader takes branches
    // only, so the note is lost on the way back while the branch after it arrives.
    std::unique_ptr<KnowTreeModel> reread = stream_model(text);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->get_all_record_count(), 0);
    EXPECT_EQ(reread->root_item()->childCount(), 1);
}

// A tree of a few hundred branches and notes with awkward texts, built at random but always the
// same way.
void grow_random_tree(TreeItem *root, int branchCount, int noteCount) {
    // The fixed seed makes each run draw the same numbers in the same order, so a failure can be
    // repeated. Adding or reordering a draw anywhere below changes the whole tree.
    QRandomGenerator random(20250101);
    // The pieces cover the markup characters, quotes, white space at the edges and inside, text
    // beyond ASCII and text that already looks like an entity or a placeholder. Joined at random
    // they also meet in combinations nobody wrote down.
    const QStringList pieces{"plain",
                             "a&b",
                             "<tag>",
                             "\"q\"",
                             "'s'",
                             "]]>",
                             "x>y",
                             "tab\tin",
                             "line\nbreak",
                             "cr\rx",
                             QString::fromUtf8("Юникод"),
                             QString::fromUtf8("😀"),
                             " lead",
                             "trail ",
                             "%1 %2",
                             "&amp;"};
    // Zero parts give an empty string, so empty names and fields occur among the generated ones as
    // well.
    auto text = [&](int parts) {
        QString result;
        for (int i = 0; i < parts; ++i)
            result += pieces.at(random.bounded(pieces.size()));
        return result;
    };

    // The list starts with the root and takes in each new branch, so a later branch may hang under
    // any earlier one. That gives both wide and deep places in the tree.
    QList<TreeItem *> branches{root};
    for (int i = 0; i < branchCount; ++i) {
        TreeItem *parent = branches.at(random.bounded(branches.size()));
        parent->addChildren();
        TreeItem *item = parent->child(parent->childCount() - 1);
        // Counting up from 100 gives every branch its own id: 300 branches get 100 to 399.
        item->setData("id", QString::number(100 + i));
        item->setData("name", text(random.bounded(4)));
        branches.append(item);
    }
    for (int i = 0; i < noteCount; ++i) {
        // Index 0, the root, is skipped because its notes are written but not read back, which
        // would break a round trip. With 300 branches the list has 301 entries, the draw gives 0
        // to 299 and the index 1 to 300. Placing notes therefore needs at least one branch.
        TreeItem *item = branches.at(1 + random.bounded(branches.size() - 1));
        // Filled with stored fields only, since any other would disappear in a save and make the
        // reloaded tree differ from this one.
        QMap<QString, QString> fields;
        for (const QString &name : RecordTableData::stored_field_names())
            fields.insert(name, text(random.bounded(3)));
        item->recordtable_gettabledata()->append_record(fields);
    }
}

// The dumps show that nothing was lost in reading, the bytes that writing the reread tree gives
// the same file. Neither check would cover the other: a loss in writing alone shows in the dump,
// not in comparing two saves.
TEST_F(KnowTreeFileTest, GeneratedTreeSurvivesSaveLoadSave) {
    auto model = std::make_unique<KnowTreeModel>();
    grow_random_tree(model->root_item(), 300, 400);
    ASSERT_EQ(model->get_all_record_count(), 400);

    save_knowtree_file(*model, dataDir());
    const QByteArray first = read_file(baseFile());

    std::unique_ptr<KnowTreeModel> reread = load_knowtree_file(dataDir());
    EXPECT_EQ(dump_tree(reread->root_item()).toStdString(),
              dump_tree(model->root_item()).toStdString());
    save_knowtree_file(*reread, dataDir());
    EXPECT_EQ(read_file(baseFile()).toStdString(), first.toStdString());
}

// Elements by name, attributes by name (the document object model does not keep their order),
// children in order.
QString dump_dom(const QDomNode &node, int depth = 0) {
    QString result;
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction()) {
            // A parsed declaration comes back with single quotes.
            result += "<?" + n.nodeName() + " " +
                      n.toProcessingInstruction().data().replace('\'', '"') + "?>\n";
        } else if (n.isElement()) {
            QStringList attributes;
            const QDomNamedNodeMap map = n.attributes();
            for (int i = 0; i < map.count(); ++i)
                attributes << map.item(i).nodeName() + "=" + map.item(i).nodeValue();
            // Sorting takes away whatever order the attribute map happens to have, leaving names
            // and values to decide whether two elements are equal.
            attributes.sort();
            result += QString(depth, ' ') + n.nodeName() + " " + attributes.join(" ") + "\n";
            result += dump_dom(n, depth + 1);
        } else {
            // Text, comments and other kinds of nodes leave a line with their type number, so an
            // unexpected one in either document makes the dumps differ instead of passing
            // unnoticed.
            result += QString(depth, ' ') + "other node " + QString::number(n.nodeType()) + "\n";
        }
    }
    return result;
}

// The two exports are separate ways out of the model. The text is parsed first, so both can be
// compared as documents, whatever order their attributes are in.
TEST_F(KnowTreeFileTest, TextAndDocumentObjectModelExportAgree) {
    auto model = std::make_unique<KnowTreeModel>();
    grow_random_tree(model->root_item(), 60, 80);

    QDomDocument written;
    ASSERT_TRUE(written.setContent(knowtree_to_xml(*model), true));
    const QDomDocument exported = knowtree_to_dom(*model);

    // The document type does not show up in the dump, where the root element directly follows the
    // declaration, so its name is compared separately.
    EXPECT_EQ(written.doctype().name(), "folvaradoc");
    EXPECT_EQ(exported.doctype().name(), "folvaradoc");
    EXPECT_EQ(dump_dom(written).toStdString(), dump_dom(exported).toStdString());
    EXPECT_TRUE(dump_dom(exported).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nroot"));
}

// QDomDocument lays a document out like the writer; with one attribute per element its
// arbitrary attribute order cannot get in the way of comparing the bytes.
TEST(XmlTextWriterTest, WritesTheBytesQDomWritesForEveryEscape) {
    // Each value stresses one decision of the writer: what to escape, what to do with a closing
    // bracket sequence, and how to treat half of a surrogate pair, which has no valid UTF-8 form
    // of its own.
    const QStringList values{"plain",
                             "",
                             "a&b &amp;",
                             "<tag>",
                             "\"double\" 'single'",
                             "]]>",
                             "]>",
                             "a]]>b]]]>c>]]",
                             "tab\there",
                             "line\nbreak",
                             "cr\rhere\r\n",
                             QString::fromUtf8("Ünïcödé ж € 😀"),
                             QString(QChar(0xd800)) + "lone high",
                             "lone low" + QString(QChar(0xdc00)),
                             QString(QChar(0x7f)) + QChar(0x85) + QChar(0x2028) + QChar(0xfffd)};

    // The expected document is built by hand next to the written one. Each step on this side has
    // its counterpart on the writer's side, in the same order, or the layouts drift apart.
    QDomDocument doc("folvaradoc");
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);

    QByteArray text;
    XmlTextWriter writer(text);
    writer.write_processing_instruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    writer.write_doctype("folvaradoc");
    writer.start_element("root");

    QDomElement parent = root;
    // Every value appears twice: in an element that is closed at once and in one that stays open
    // and holds the next pair. This tests it in both forms of a tag, and the indentation at one
    // level deeper each time.
    for (const QString &value : values) {
        QDomElement sibling = doc.createElement("empty");
        sibling.setAttribute("name", value);
        parent.appendChild(sibling);
        QDomElement node = doc.createElement("node");
        node.setAttribute("name", value);
        parent.appendChild(node);
        // Moving down here matches leaving the writer's element open, so both sides nest the next
        // pair inside this one.
        parent = node;

        writer.start_element("empty");
        writer.write_attribute("name", value);
        writer.end_element();
        writer.start_element("node");
        writer.write_attribute("name", value);
    }
    // Closes the elements left open in the loop above, one for each value; the call after it
    // closes the root.
    for (int i = 0; i < values.size(); ++i)
        writer.end_element();
    writer.end_element();

    // Saved the way the base file used to be written: through a UTF-8 text stream.
    QByteArray expected;
    QTextStream stream(&expected);
    stream.setEncoding(QStringConverter::Utf8);
    // The second argument is the indentation, one space for each level, as the writer lays its
    // text out.
    doc.save(stream, 1);
    // The stream buffers what it is given, so without this the byte array could still lack the
    // text when it is compared.
    stream.flush();
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

// Of the 32 characters below the space, XML allows tab, line feed and carriage return. The other
// 29 and the two noncharacters U+FFFE and U+FFFF must vanish, leaving the three between the two
// letters.
TEST(XmlTextWriterTest, LeavesOutWhatXmlCannotCarry) {
    QString name = "a";
    for (char16_t c = 0; c < 0x20; ++c)
        name += QChar(c);
    name += QChar(0xfffe);
    name += QChar(0xffff);
    name += "z";

    KnowTreeModel model;
    model.root_item()->addChildren();
    model.root_item()->child(0)->setData("id", "1");
    model.root_item()->child(0)->setData("name", name);

    // Reading the text back proves two things at once: the result is still well-formed XML, and
    // the three allowed characters come back as themselves and not as spaces.
    std::unique_ptr<KnowTreeModel> reread = stream_model(knowtree_to_xml(model));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->root_item()->child(0)->data("name").toString(), "a\t\n\rz");
}

// Whatever a base file holds, the one-pass reader builds the tree that the document-based
// loading builds, and refuses what that refuses with the same message and position.
TEST(KnowTreeReaderTest, ReadsExactlyWhatTheDocumentLoadingReads) {
    // Valid documents come first, refused ones mostly after them. A hexadecimal escape in C++
    // takes in every hex digit that follows, so one literal is cut in two before a digit 1. The
    // literals reach QByteArray as C strings, so none of them can hold a zero byte.
    const QList<QByteArray> cases{
        fixture(),
        starter_base(),
        "<root/>",
        "<root><format/></root>",
        "<root><content/></root>",
        "<root><content>text<!-- c --><other><node id='1' name='in "
        "other'/></other></content></root>",
        "<root><content><x/><node id='1' name='a'/>text<y/><node id='2' "
        "name='b'/></content></root>",
        "<root><content><node id='1'/></content><content><node id='2' name='second'/></content>"
        "</root>",
        "<root><wrap><content><node id='9' name='wrapped'/></content></wrap>"
        "<content><node id='1' name='real'/></content></root>",
        "<base><content><node name='any root name' id='3'/></content></base>",
        "<root><content><node/><node name='only name'/><node id='only id'/>"
        "<node id='4' name='n' extra='e'/></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1' id='10'/>"
        "<other/><record name='r2' extra='x'><record name='inner'/></record></recordtable>"
        "<recordtable><record name='second table'/></recordtable>"
        "<node id='2' name='child'/></node></content></root>",
        "<root><content><node id='1' name='n'><!-- c -->text<recordtable><record name='r'/>"
        "</recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><x/><recordtable><record name='late'/>"
        "</recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><wrap><node id='2' name='hidden'/></wrap>"
        "<node id='3' name='seen'/></node></content></root>",
        "<root xmlns:x='urn:x'><x:content><x:node x:id='5' name='prefixed'><x:recordtable>"
        "<x:record x:name='pn' id='1'/></x:recordtable></x:node><node x:id='6'/>"
        "</x:content></root>",
        "<root xmlns='urn:d'><content><node id='1' name='default ns' xmlns:y='urn:y' y:id='2'/>"
        "</content></root>",
        "<!DOCTYPE folvaradoc [<!ENTITY amp2 '&amp;&amp;'><!ENTITY n '<node id=\"8\" "
        "name=\"from entity\"/>'>]><root><content><node id='1' name='&amp2;'/>&n;</content>"
        "</root>",
        "<root><content><node id='1' name='a&#10;b&#9;c&#13;d  e\n f'/></content></root>",
        "<root><content><![CDATA[<node id='1' name='cdata'/>]]><node id='2' name='x'/>"
        "</content></root>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><root><content><node id='1' "
        "name='\xe9t\xe9'/></content></root>",
        "\xef\xbb\xbf<root><content><node id='1' name='after bom'/></content></root>",
        "<root>\r\n<content>\r\n<node id='1' name='cr&#13;lf\r\nx'/>\r\n</content>\r\n</root>\r\n",
        // Carriage returns inside values, alone and before a line feed.
        "<root><content><node id='1' name='n'><recordtable><record url=\"\r\"/>"
        "<record name=\"a\rb\" url='\r\n' tags=\"\r\r x\"/></recordtable></node>"
        "<node id='2\r' name='\rm\r'/></content></root>",
        "<root><content>\r<node id='1' name='cr\rin name'>\r</node>\r</content>\r</root>\r",
        // U+FEFF opening a value, written out and as a reference, is no byte order mark.
        "<root><content><node id='\xef\xbb\xbf"
        "1' name='&#xFEFF;n'><recordtable>"
        "<record name=\"\xef\xbb\xbfr\" author=\"&#65279;a\" extra=\"\xef\xbb\xbf\"/></recordtable>"
        "</node></content></root>",
        // Prefixes that no declaration binds, as a hand-edited base may hold: names as written.
        "<root><content><node x:name='prefixed' id='1'/><node name='n' id='2' x:id='3'/>"
        "<x:node id='4' name='not a branch'/><node id='5' name='m'><recordtable>"
        "<record x:name='q' name='r' y:z='w'/></recordtable></node></content></root>",
        "<root><x:content><node id='1' name='in x:content'/></x:content>"
        "<content><node id='2' name='real' xml:lang='en'/></content></root>",
        "<root xmlns:x='urn:x'><content><node x:id='1' y:name='bound and unbound'>"
        "<recordtable><record xmlns:z='urn:z' z:name='r' url='u'/></recordtable></node>"
        "</content></root>",
        "<root><content><node xmlns:x='' x:id='1' name='empty binding'/></content></root>",
        "<root><content><node xmlns:x='urn:x' xmlns:y='urn:x' x:id='1' y:id='2' name='twice'/>"
        "</content></root>",
        // Refused documents.
        "",
        "   ",
        "<root>",
        "<root><content><node id='1' name='n'></content></root>",
        "<root></root><second/>",
        "<root><content><node id='1' name='n'/></content></root>trailing",
        "<root><content><node id='1' name='&undefined;'/></content></root>",
        "<root><content><node id='1' id='2'/></content></root>",
        "<root><content><node id='1' name='bad \x01 char'/></content></root>",
        "<root><content><node id='1' name='bad &#1; ref'/></content></root>",
        "<root><content><node id='1' name='\xff\xfe'/></content></root>",
        "<root><y:content/></root>",
        "<root><y:content/><broken</root>",
        "<root><content><node x:id='1' x:id='2'/></content></root>",
        "<root><content><node id='1' name='fine'/></content><late<</root>",
        "<?xml version='1.0'?><?xml version='1.0'?><root/>",
        "<!DOCTYPE a><!DOCTYPE b><root/>",
        "<!DOCTYPE a>\n<!DOCTYPE b>\n<root/>",
        "<!-- c -->\n<!DOCTYPE a>\n<root/>",
        "\n<!DOCTYPE a><root/>",
        "<?xml version='1.0'?> <!DOCTYPE a><root/>",
        "<?xml version='1.0'?><!-- c --><?pi x?><!DOCTYPE a><!-- d --><!DOCTYPE b><root/>",
        "<root/><!DOCTYPE a>",
        "<root><!DOCTYPE a></root>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM 'file:///nonexistent'>]><root><content>&ext;"
        "<node id='1' name='after external'/></content></root>",
    };

    for (const QByteArray &xml : cases)
        expect_reads_like_dom(xml);
}

// U+FEFF opening a value is a character of it, not a byte order mark, whether the fast pass or
// the complete reader (here because of the comment) reads it, and however it is written.
TEST(KnowTreeReaderTest, AValueOpeningWithUFeffKeepsIt) {
    const QString mark(QChar(0xFEFF));
    // The comment stands after the root element and changes nothing in the tree; its one effect is
    // to send the same text to the other reader.
    for (const QByteArray &tail : {QByteArray(), QByteArray("<!-- c -->")}) {
        // Mixes the character's three UTF-8 bytes with its hexadecimal and decimal references;
        // 65279 is 0xFEFF.
        const QByteArray xml = "<root><content><node id='1' name='&#xFEFF;n'><recordtable>"
                               "<record name='\xef\xbb\xbfr' author='&#65279;a' extra='&#xFEFF;'/>"
                               "</recordtable></node></content></root>" +
                               tail;
        std::unique_ptr<KnowTreeModel> model = stream_model(xml);
        ASSERT_NE(model, nullptr);
        const TreeItem *branch = model->root_item()->child(0);
        EXPECT_EQ(branch->data("name").toString(), mark + "n");
        const RecordTableData *notes = branch->recordtable_gettabledata();
        EXPECT_EQ(notes->get_field("name", 0), mark + "r");
        EXPECT_EQ(notes->get_field("author", 0), mark + "a");
        // This attribute is not a stored field, so it is looked up among all the fields of the
        // note. Its value is nothing but the mark, the case in which dropping it would leave an
        // empty string.
        EXPECT_EQ(notes->get_all_fields(0).value("extra"), mark);
    }
}

// Everything that can be observed of one reading, gathered into one value so that two readings of
// the same text can be compared in a single step.
struct PartsReading {
    bool read = false;
    // Part of the comparison too: dividing a text must not change whether the fast pass could read
    // it.
    bool plain = false;
    std::string tree;
    std::string error;
    int line = 0;
    int column = 0;
    // After a plain reading, the directory hashes it made and those of the tree it built.
    std::vector<quint64> hashes;
    // Left out of the comparison below because it follows from the tree, which is compared
    // already. It serves to check the reader's own hashes against the tree.
    std::vector<quint64> treeHashes;

    bool operator==(const PartsReading &other) const {
        return read == other.read && plain == other.plain && tree == other.tree &&
               error == other.error && line == other.line && column == other.column &&
               hashes == other.hashes;
    }
};

// Joins the lists into one sorted list, so neither the number of lists nor the order in which they
// were filled matters. Duplicates stay, so a directory named by two notes must be counted twice on
// both sides.
std::vector<quint64> sorted_hashes(const std::vector<std::vector<quint64>> &lists) {
    std::vector<quint64> all;
    for (const std::vector<quint64> &list : lists)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    return all;
}

// Computes from the finished tree what the reader should have gathered along the way. The walk
// uses a stack of its own instead of recursion, and the order of visits is of no account because
// the result is sorted.
std::vector<quint64> directory_hashes_of(const TreeItem *root) {
    std::vector<std::vector<quint64>> lists(1);
    std::vector<const TreeItem *> pending{root};
    while (!pending.empty()) {
        const TreeItem *item = pending.back();
        pending.pop_back();
        const RecordTableData *table = item->recordtable_gettabledata();
        // Notes without a directory, or with an empty one, give no hash; two of them must not look
        // like notes sharing a directory.
        for (int row = 0; row < table->size(); ++row)
            if (!table->dir_utf8(row).isEmpty())
                lists[0].push_back(KnowTreeModel::directory_hash(table->dir_utf8(row)));
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
    return sorted_hashes(lists);
}

// Reads the text cut at the given offsets, or without set cuts when the list is empty. The text
// must hold still for the call, while the tree is thrown away at the end, so everything needed
// from it is taken out here.
PartsReading read_in_parts(const QByteArray &xml, const std::vector<qsizetype> &offsets) {
    QBuffer input;
    input.setData(xml);
    // Text mode makes QIODevice turn a carriage return and line feed into a line feed alone, the
    // mode in which these tests also open a real base file for the reader.
    input.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    // The cuts have to be set before the reading starts.
    reader.set_split_points(offsets);
    PartsReading reading;
    reading.read = reader.read(&input, root.get());
    reading.plain = reader.read_by_plain_pass();
    // After a refusal the tree stays out of the result, as it may have been filled partway; then
    // the message and its position are what two readings must share.
    if (reading.read)
        reading.tree = dump_tree(root.get()).toStdString();
    const auto hashes = reader.take_directory_hashes();
    // Hashes must be there exactly when the fast pass read the text to its end. This is a
    // non-fatal check because the function returns a value, and googletest's fatal ones need a
    // void function.
    EXPECT_EQ(hashes.has_value(), reading.read && reading.plain);
    if (hashes && reading.read) {
        reading.hashes = sorted_hashes(*hashes);
        reading.treeHashes = directory_hashes_of(root.get());
    }
    reading.error = reader.errorString().toStdString();
    reading.line = reader.errorLine();
    reading.column = reader.errorColumn();
    return reading;
}

// A large text's notes are read by several threads, each from wherever its part of the text
// begins: wherever the text is cut, it reads as it does in one piece, notes in odd places and
// refusals included.
TEST(KnowTreeReaderTest, ReadsTheSameWhereverTheTextIsDivided) {
    auto generated = std::make_unique<KnowTreeModel>();
    // Kept small because the text is read again for hundreds of cuts.
    grow_random_tree(generated->root_item(), 12, 40);
    const QList<QByteArray> cases{
        fixture(),
        starter_base(),
        knowtree_to_xml(*generated),
        "<root><content><node id='1' name='n'><recordtable>\n  <record name='r1' id='10'/>\n"
        "  <record name='r2' id='11' extra='x'/>\t<record\tname = 'r3'\n id=\"12\" />"
        "<other/><record name='r4'/><records name='not a note'/><record name='r5'>"
        "<record name='inner'/></record><record name='r6'/></recordtable>"
        "<recordtable><record name='second table'/></recordtable>"
        "<node id='2' name='child'><record name='outside a table'/><recordtable>"
        "<wrap><record name='wrapped'/></wrap><record name='a &amp; b &lt;c&gt; &#x41;'/>"
        "</recordtable></node></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/><record name='twice' name='again'/><record name='r3'/>"
        "</recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/><!-- later --><record name='r3'/></recordtable></node></content>"
        "</root>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/>text<record name='r3'/></recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/></recordtable></node></content></root><record name='after'/>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/></recordtable></node></content></root>  ",
        "<root><content><node id='1' name='n'><recordtable><record name='r1'/>"
        "<record name='r2'/></recordtable></node></content>",
        "<root><content><node id='1' name='n'><recordtable><record name='r1' dir='d&amp;1'/>"
        "<record name='r2' dir='d&amp;1'/><record name='r3' dir=''/><record name='r4'/>"
        "</recordtable><record name='not read' dir='d2'/></node></content></root>",
    };
    for (const QByteArray &xml : cases) {
        // The beginning of the text is enough to tell the cases apart in a failure message.
        SCOPED_TRACE(xml.left(120).toStdString());
        // Settles first that the undivided text is read correctly, so that the comparisons below
        // rest on a sound reference.
        expect_reads_like_dom(xml);
        const PartsReading whole = read_in_parts(xml, {});
        // The directories hashed while reading are those of the tree read.
        EXPECT_EQ(whole.hashes, whole.treeHashes);
        const qsizetype size = xml.size();
        // Every byte of the short texts; the long ones a few bytes apart, so that cuts still
        // fall into every kind of place.
        const qsizetype step = std::max<qsizetype>(1, size / 300);
        for (qsizetype at = 0; at <= size; at += step) {
            // Fatal, so the first cut that goes wrong ends the test instead of being followed by
            // hundreds of similar failures.
            ASSERT_EQ(read_in_parts(xml, {at}), whole) << "divided at " << at;
            if (at % 3 == 0) {
                // With a step of 1 the cuts fall at an offset and 8 and 13 bytes after it, with a
                // step of 10 at 53 and 130 after it, so they ascend for every step. Near the end
                // of the text some lie beyond it, which must do no harm either.
                ASSERT_EQ(read_in_parts(xml, {at, at + 5 * step + 3, at + 13 * step}), whole)
                    << "divided at " << at << " and after";
            }
        }
    }
}

// A base large enough to be divided on its own reads as in one piece.
TEST(KnowTreeReaderTest, LargeBaseReadInPartsIsTheWholeBase) {
    auto model = std::make_unique<KnowTreeModel>();
    grow_random_tree(model->root_item(), 200, 8000);
    const QByteArray xml = knowtree_to_xml(*model);
    // Demands more than one mebibyte. If the generator ever produced less, the test could pass
    // without the text being divided at all.
    ASSERT_GT(xml.size(), 1 << 20);

    QBuffer input;
    input.setData(xml);
    input.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    ASSERT_TRUE(reader.read(&input, root.get()));
    EXPECT_TRUE(reader.read_by_plain_pass());
    EXPECT_EQ(dump_tree(root.get()).toStdString(), dump_tree(model->root_item()).toStdString());
    // Also compares chosen cuts with none, so the tree, the hashes and the pass used must agree on
    // a large text as well.
    EXPECT_EQ(read_in_parts(xml, {xml.size() / 3, xml.size() / 2}), read_in_parts(xml, {}));
}

// The base read ahead at start, large enough for its reading and hashing to be divided and its
// pages given back: the tree is the whole base, and the state keeps no copy of the text but
// gives the version read for as long as the file it was read from still holds it.
TEST_F(KnowTreeFileTest, ABaseReadAheadKeepsTheVersionReadWithoutACopy) {
    auto model = std::make_unique<KnowTreeModel>();
    grow_random_tree(model->root_item(), 200, 20000);
    ASSERT_TRUE(save_knowtree_file(*model, dataDir()));
    const QByteArray read = read_file(baseFile());
    // Ensures that the hash covers more than two pieces, otherwise the divided hashing would go
    // untested.
    ASSERT_GT(read.size(), 2 * DiskStamp::hashPiece);

    // The same expectations hold whether or not the base was read ahead, so the reading ahead
    // cannot be told from the outcome.
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read at once");
        if (ahead)
            preload_knowtree_file(dataDir());
        KnowTreeDiskState state;
        std::unique_ptr<KnowTreeModel> loaded = load_knowtree_file(dataDir(), nullptr, &state);
        EXPECT_EQ(dump_tree(loaded->root_item()).toStdString(),
                  dump_tree(model->root_item()).toStdString());
        EXPECT_FALSE(state.stamp.changed_elsewhere(baseFile()));
        EXPECT_TRUE(state.text.isEmpty());
        // Compared inside EXPECT_TRUE, so a failure does not print two texts of this size.
        EXPECT_TRUE(state.ancestor_text() == read);

        // Replaced as a sync tool or a save replaces it: the version read is still there.
        write_file(baseFile() + ".new", "<root/>");
        // Removing and renaming puts a different file under the same name, unlike writing into the
        // old one. The old contents live on for whoever still has that file open, which is how the
        // version read can be given without a copy of the text.
        ASSERT_TRUE(QFile::remove(baseFile()));
        ASSERT_TRUE(QFile::rename(baseFile() + ".new", baseFile()));
        EXPECT_TRUE(state.stamp.changed_elsewhere(baseFile()));
        EXPECT_TRUE(state.ancestor_text() == read);
        // Puts the full base back for the second pass and for the part after the loop.
        write_file(baseFile(), read);
    }

    // Written into where it stands: what the file holds now is no version read.
    preload_knowtree_file(dataDir());
    KnowTreeDiskState state;
    ASSERT_NE(load_knowtree_file(dataDir(), nullptr, &state), nullptr);
    QFile file(baseFile());
    // Opening for reading and writing does not cut the file short, so one byte changes in the
    // middle and the size stays what it was. The change has to be noticed by something other than
    // the length.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(read.size() / 2));
    ASSERT_EQ(file.write("x"), 1);
    // Closing writes out the buffered byte; before that the file on the disk could still hold the
    // old one.
    file.close();
    EXPECT_TRUE(state.ancestor_text().isEmpty());

    // Once saved, the version is the file written, kept open in place of its text, and the
    // file read is let go: an open file that is gone from its directory would still take room
    // on the disk, and keep it from being made read-only.
    const std::weak_ptr<const KeptBaseFile> fileRead = state.keptFile;
    ASSERT_TRUE(save_knowtree_file(*model, dataDir(), nullptr, &state));
    EXPECT_TRUE(fileRead.expired());
    EXPECT_NE(state.keptFile, nullptr);
    EXPECT_TRUE(state.text.isEmpty());
    EXPECT_TRUE(state.ancestor_text() == read_file(baseFile()));
}

// Note directories named by more than one note, wherever in the tree the notes stand, are
// known as shared; every other one, and a note without a directory, is not.
TEST(KnowTreeModelTest, DirectoriesNamedByMoreThanOneNoteAreShared) {
    // Builds 20 branches of 500 notes, numbered through from 1 to 10000, each with the number
    // padded to ten digits as its directory. Note 250 gets 0000000250 and the last one 0000010000,
    // both asked for below as directories that are not shared.
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    int number = 0;
    for (int branch = 0; branch < 20; ++branch) {
        root->addChildren();
        TreeItem *item = root->child(branch);
        item->setData("id", QString::number(branch + 1));
        item->setData("name", "branch");
        RecordTableData *table = item->recordtable_gettabledata();
        for (int i = 0; i < 500; ++i)
            table->append_record({{"id", QString::number(++number)},
                                  {"dir", QString::number(number).rightJustified(10, '0')}});
        // One note in the first branch and one in the last name the same directory, as far apart
        // as the tree allows. The extra notes here and below do not advance the number, so the
        // padded directories stay unique.
        if (branch == 0 || branch == 19)
            table->append_record({{"id", "far" + QString::number(branch)}, {"dir", "faraway"}});
        // Covers a directory shared within one table, and two empty directories, which are equal
        // as strings but must not count as shared.
        if (branch == 7) {
            table->append_record({{"id", "near1"}, {"dir", "nearby"}});
            table->append_record({{"id", "near2"}, {"dir", "nearby"}});
            table->append_record({{"id", "none1"}, {"dir", ""}});
            table->append_record({{"id", "none2"}, {"dir", ""}});
        }
    }
    KnowTreeModel built;
    // The model takes the tree over and gets no hashes with it, so its answers have to come from
    // the tree itself. The second model is handed the reader's hashes, and both must answer alike.
    built.setup_model(std::move(root));
    // The same tree read from its text, with the hashes its reading made.
    QBuffer input;
    input.setData(knowtree_to_xml(built));
    input.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> readRoot = TreeModel::create_root_item();
    KnowTreeReader reader;
    ASSERT_TRUE(reader.read(&input, readRoot.get()));
    const auto hashes = reader.take_directory_hashes();
    ASSERT_TRUE(hashes.has_value());
    KnowTreeModel read;
    // The hashes are passed without being moved from, because the model further down is set up
    // with them twice more.
    read.setup_model(std::move(readRoot), *hashes);
    for (const KnowTreeModel *model : {&built, &read}) {
        EXPECT_TRUE(model->directory_is_shared("faraway"));
        EXPECT_TRUE(model->directory_is_shared("nearby"));
        EXPECT_FALSE(model->directory_is_shared("0000000250"));
        EXPECT_FALSE(model->directory_is_shared("0000010000"));
        EXPECT_FALSE(model->directory_is_shared(""));
    }

    // A tree put in place of one whose hashes are still being looked through has its own.
    KnowTreeModel replaced;
    replaced.setup_model(knowtree_from_text(knowtree_to_xml(built)), *hashes);
    replaced.setup_model(TreeModel::create_root_item());
    EXPECT_FALSE(replaced.directory_is_shared("faraway"));
    replaced.setup_model(knowtree_from_text(knowtree_to_xml(built)), *hashes);
    EXPECT_TRUE(replaced.directory_is_shared("nearby"));
}

TEST_F(KnowTreeFileTest, XmlTreeLoadsOrShowsWhyNot) {
    // Called before the two loads that are expected to fail, first for a missing file and then for
    // a malformed one.
    answer_modal_boxes();
    XmlTree tree;
    EXPECT_FALSE(tree.load(baseFile()));
    write_file(baseFile(), "<root><unclosed></root>");
    EXPECT_FALSE(tree.load(baseFile()));
    write_file(baseFile(), fixture());
    ASSERT_TRUE(tree.load(baseFile()));
    EXPECT_EQ(tree.get_dom_model().documentElement().tagName(), "root");

    // The document-based loading gives the same tree as the file loading.
    const KnowTreeModel domModel(QStringList{"Info groups"}, tree.get_dom_model());
    // The model returned by the load is a temporary that lives until the end of this statement,
    // long enough for its tree to be dumped.
    EXPECT_EQ(dump_tree(domModel.root_item()),
              dump_tree(load_knowtree_file(dataDir())->root_item()));
}

TEST_F(KnowTreeFileTest, MissingBaseFileIsShownAndEndsTheProgram) {
    // The second argument is a regular expression, hence the escaped brackets and full stop; the
    // directory differs between runs and is matched loosely.
    EXPECT_FATAL(load_knowtree_file(dataDir()),
                 "\\[BOX\\] Error: Cannot read file .*/data/folvara.xml:\nNo such file or "
                 "directory\\.");
}

TEST_F(KnowTreeFileTest, UnreadableBaseFileIsShownAndEndsTheProgram) {
    write_file(baseFile(), fixture());
    // An empty set of permissions takes away every right to read. The superuser may read the file
    // regardless, so the guarded block gives up privileges before it loads.
    QFile::setPermissions(baseFile(), QFileDevice::Permissions());
    EXPECT_FATAL(
        {
            become_unprivileged();
            load_knowtree_file(dataDir());
        },
        "\\[BOX\\] Error: Cannot read file .*/data/folvara.xml:\nPermission denied\\.");
}

TEST_F(KnowTreeFileTest, MalformedBaseFileIsShownAndEndsTheProgram) {
    write_file(baseFile(), "<?xml version=\"1.0\"?>\n<root>\n <content>\n </root>\n");
    EXPECT_FATAL(
        load_knowtree_file(dataDir()),
        "\\[BOX\\] Error converting to DOM: Parse error in file .*/data/folvara\\.xml at line "
        "4, column 8:\n"
        "Opening and ending tag mismatch\\.");
}

TEST_F(KnowTreeFileTest, BaseWithoutBranchesLoadsEmpty) {
    write_file(baseFile(), "<root><format version=\"1\" subversion=\"1\"/><content/></root>");
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    EXPECT_EQ(model->rowCount(), 0);
}

// A failed save must leave things as they were: the old file intact, no half-written one beside
// it, and a model that can still be saved later.
TEST_F(KnowTreeFileTest, SaveThatCannotReplaceTheFileKeepsItAndSaysWhy) {
    write_file(baseFile(), fixture());
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir());
    model->root_item()->child(0)->setData("name", "Changed");

    // Pairs each obstacle with the way to remove it. The function that sets it up returns whether
    // it succeeded, since not every environment lets it.
    struct Case {
        const char *what;
        std::function<bool()> spoil;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"file that cannot be replaced", [this] { return make_undeletable(baseFile()); },
         [this] { make_deletable(baseFile()); }},
        {"trash that cannot take the previous file",
         [this] { return QDir(trashDir()).removeRecursively(); },
         [this] { QDir().mkpath(trashDir()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the obstacle the save would succeed and the expectations below would be wrong,
        // so the case is skipped, after undoing whatever was done halfway.
        if (!c.spoil()) {
            c.mend();
            continue;
        }
        QString reason;
        EXPECT_FALSE(save_knowtree_file(*model, dataDir(), &reason));
        EXPECT_FALSE(reason.isEmpty());
        // Undone before the checks, because the save at the end of the loop needs the obstacle
        // gone.
        c.mend();
        EXPECT_EQ(read_file(baseFile()), fixture());
        // The pattern allows anything before and after the base's name and includes hidden
        // entries, so a temporary file named after the base would be found as well.
        EXPECT_EQ(QDir(dataDir()).entryList({"*folvara.xml*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{"folvara.xml"});

        // Once the cause is gone the same tree is written.
        EXPECT_TRUE(save_knowtree_file(*model, dataDir()));
        EXPECT_TRUE(read_file(baseFile()).contains("Changed"));
        // The successful save replaced the base, and the next case again expects to find the
        // fixture in place. The model keeps its changed name.
        write_file(baseFile(), fixture());
    }
}

} // namespace

namespace {

// A base of several megabytes, as its file holds it.
QByteArray large_base_text() {
    // Grown from the fixed seed, so every call gives the same bytes and a test may compare a later
    // result with a text made earlier.
    auto model = std::make_unique<KnowTreeModel>();
    grow_random_tree(model->root_item(), 300, 40000);
    return knowtree_to_xml(*model);
}

struct ProgressReport {
    qint64 done;
    qint64 total;
};

// Whether the reports went forward to the whole text, of that size, in several steps.
void expect_progress_to_the_end(const std::vector<ProgressReport> &reports, qint64 size) {
    // Besides asking for several steps, this makes sure that the last and the middle report exist
    // before they are looked at.
    ASSERT_GT(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, size);
        if (i > 0) {
            // Equal neighbours are allowed, going back is not.
            EXPECT_GE(reports[i].done, reports[i - 1].done) << i;
        }
    }
    EXPECT_EQ(reports.back().done, size);
    // Looks at the middle report: of ten, the sixth must still be short of the end. Reports that
    // all came once the text had been read would fail here.
    EXPECT_LT(reports[reports.size() / 2].done, size);
}

} // namespace

TEST_F(KnowTreeFileTest, ReaderReportsItsProgressThroughTheWholeText) {
    const QByteArray text = large_base_text();
    ASSERT_GT(text.size(), 4 << 20);
    // Runs one text through both ways of reading and states which of the two is expected, so a
    // case cannot silently end up in the other one.
    struct Case {
        const char *what;
        QByteArray text;
        bool plain;
    };
    // A comment is beyond the fast pass, which declines it at once: the complete reader reads
    // that text.
    const Case cases[] = {
        {"fast pass", text, true},
        {"complete reader", QByteArray(text).insert(text.indexOf("<root>"), "<!-- c -->"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(baseFile(), c.text);
        QFile file(baseFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Declared before the reader, whose callback refers to it, and so destroyed after it.
        std::vector<ProgressReport> reports;
        KnowTreeReader reader;
        reader.set_progress([&reports](qint64 done, qint64 total) {
            reports.push_back({done, total});
        });
        std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
        ASSERT_TRUE(reader.read(&file, root.get()));
        EXPECT_EQ(reader.read_by_plain_pass(), c.plain);
        expect_progress_to_the_end(reports, c.text.size());
    }
}

TEST_F(KnowTreeFileTest, ALargeBaseIsShownReadingAndTheWindowGoesWhenItIsRead) {
    const QByteArray text = large_base_text();
    write_file(baseFile(), text);
    BaseReadProgress progress(baseFile(), 0);
    bool seenWhileReading = false;
    // The window is looked at from the reading itself, through the reports it paints from.
    QObject watcher;
    QTimer timer;
    // A timer without delay fires whenever events are handled. The test runs no event loop of its
    // own, so the flag can be set only if the load itself lets events through while it works.
    QObject::connect(&timer, &QTimer::timeout, &watcher, [&] {
        if (progress.window() != nullptr && progress.window()->isVisible())
            seenWhileReading = true;
    });
    timer.start(0);
    const std::unique_ptr<KnowTreeModel> model = load_knowtree_file(dataDir(), &progress);
    EXPECT_TRUE(progress.was_shown());
    EXPECT_TRUE(seenWhileReading);
    // The window must be gone by the time the load returns, not merely when the progress object is
    // destroyed.
    EXPECT_EQ(progress.window(), nullptr);
    // The load that kept the window painted must still have read everything, down to the last byte
    // when written out again.
    EXPECT_EQ(knowtree_to_xml(*model), text);
}

TEST_F(KnowTreeFileTest, TheTreePaneShowsTheLongReadOfALargeBaseOnly) {
    // The complete reader takes seconds over a large text here, well beyond the moment after
    // which the window shows; the starter base is read at once.
    QByteArray large = large_base_text();
    large.insert(large.indexOf("<root>"), "<!-- c -->");
    struct Case {
        const char *what;
        QByteArray text;
        bool shown;
    };
    const Case cases[] = {
        {"a large base", large, true},
        {"the starter base", starter_base(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(baseFile(), c.text);
        bool seen = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&seen] {
            // The test has no access to the progress object here, so it searches the top-level
            // widgets for the window by its object name.
            for (const QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "basereadprogress" && widget->isVisible())
                    seen = true;
        });
        watcher.start(0);
        // Constructing the pane loads the base, so whatever the watcher sees, it sees during this
        // line. The timer is stopped right afterwards.
        TreeScreen screen;
        watcher.stop();
        EXPECT_EQ(seen, c.shown);
        EXPECT_GT(screen.knowTreeModel->rowCount(), 0);
        // Holds for both cases: a window that was shown is gone again, and one that was not needed
        // is not there either.
        for (const QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_NE(widget->objectName(), "basereadprogress");
    }
}

TEST_F(KnowTreeFileTest, ATruncatedLargeBaseEndsWithItsMessageAfterTheProgressWent) {
    const QByteArray text = large_base_text();
    // Multiplied before dividing, so 5,000,000 bytes give 4,500,000. The cut leaves elements open,
    // which the reader can find out only on reaching the end, after the window has had time to
    // appear.
    const QByteArray truncated = text.left(text.size() * 9 / 10);
    // A smaller file would not bring up the window, and the expected report that it was shown
    // could not come true.
    ASSERT_GT(truncated.size(), BaseReadProgress::smallestShownSize);
    write_file(baseFile(), truncated);
    // The statement runs in a process of its own, which has to end with code 1. The parent sees
    // only what that process prints to its error output, so the state of the window is printed
    // there and matched.
    EXPECT_EXIT(
        {
            BaseReadProgress progress(baseFile(), 0);
            auto *timer = new QTimer(qApp);
            QObject::connect(timer, &QTimer::timeout, timer, [&progress] {
                // The timer keeps firing during the read, when there is no message box yet, and
                // does nothing until one is up.
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box == nullptr)
                    return;
                // Printed while the box is open, which proves the order: the progress window was
                // shown and had already gone when the message appeared.
                fprintf(stderr, "[PROGRESS] shown %d, open %d\n[BOX] %s: %s\n",
                        int(progress.was_shown()), int(progress.window() != nullptr),
                        qPrintable(box->windowTitle()), qPrintable(box->text()));
                fflush(stderr);
                // Closing the box lets the load go on to end the program; left open, it would wait
                // for a click.
                box->close();
            });
            timer->start(5);
            load_knowtree_file(dataDir(), &progress);
        },
        ::testing::ExitedWithCode(1),
        "\\[PROGRESS\\] shown 1, open 0\n\\[BOX\\] Error converting to DOM: Parse error in file "
        ".*/data/folvara\\.xml at line [0-9]+, column [0-9]+:\nPremature end of document\\.");
}
