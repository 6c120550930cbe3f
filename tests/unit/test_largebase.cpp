/*
 * Checks how a knowledge base is written to its XML file, moved to the trash and read back, and
 * how the compact form of a note keeps its fields. The large-base test builds a model, saves it
 * twice and counts what the trash then holds. The record and writer tests set a quick path against
 * a plain reference: the map that was put in, the output from text, or a note written attribute by
 * attribute. The reader tests load the same content with other line ends, or sort short documents
 * into those the plain pass takes and those it declines.
 */
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

#include "appconfig.h"
#include "globalparameters.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreetestsupport.h"
#include "main.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "xmltextwriter.h"

namespace {

// Gives its tests a trash limit of their own. The limit is stored in conf.ini and not in the test
// object, so the old value is noted once the base class has set up and has to be put back
// afterwards.
class LargeBaseTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        savedSize = folvaraconfig.get_trashsize();
    }

    void TearDown() override {
        // Restoring comes before the base class tears down, so it does not depend on what that
        // leaves of the work directory.
        set_trash_megabytes(savedSize);
        FolvaraTest::TearDown();
    }

    void set_trash_megabytes(unsigned int megabytes) {
        // The value goes straight into the file, past folvaraconfig. The QSettings object is
        // local, and its destructor flushes the pending change, so the new limit is stored before
        // the caller goes on.
        QSettings conf(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat);
        conf.setValue("trashsize", megabytes);
    }

    // One branch whose notes make a base file of well over a megabyte.
    static std::unique_ptr<KnowTreeModel> big_model() {
        auto model = std::make_unique<KnowTreeModel>();
        TreeItem *root = model->root_item();
        root->insertChildren(0, 1, 1);
        TreeItem *branch = root->child(0);
        branch->setData("name", "Big");
        branch->setData("id", "1");
        // The count is what makes the file large enough. The values of one note come to at least
        // 139 characters, so 8000 notes give 1,112,000 before any attribute names or tags are
        // added. Shortening the texts or the loop can bring the file below the size the test
        // asserts.
        for (int i = 0; i < 8000; ++i) {
            QMap<QString, QString> fields;
            fields.insert("name", QString("A note with a longish title, number %1").arg(i));
            fields.insert("author", "Somebody Who Writes");
            fields.insert("url", "https://example.org/a/rather/long/address");
            fields.insert("tags", "one, two");
            fields.insert("ctime", "20250101120000");
            // Pads the number with zeros to ten digits, so note 42 gets "0000000042", the same
            // form as the note directory used in the test below.
            fields.insert("dir", QString("%1").arg(i, 10, 10, QChar('0')));
            fields.insert("file", "text.html");
            fields.insert("id", QString::number(i));
            branch->recordtable_gettabledata()->append_record(fields);
        }
        return model;
    }

    unsigned int savedSize = 0;
};

TEST_F(LargeBaseTest, BaseFileLargerThanTheTrashLeavesDeletedNotesInIt) {
    set_trash_megabytes(1);
    const QString note = dataDir() + "/base/0000000001";
    write_file(note + "/text.html", "<html>deleted note</html>");
    write_file(note + "/a.png", "picture");
    remove_directory_to_trash(note);
    const QStringList deleted = trashFiles();
    // The positions in this list matter later: deleted.at(1) is read back as text.html, so a.png
    // has to be listed first. A wrong count stops the test here, before at() could go out of
    // range.
    ASSERT_EQ(deleted.size(), 2);

    std::unique_ptr<KnowTreeModel> model = big_model();
    save_knowtree_file(*model, dataDir());
    const qint64 baseSize = QFileInfo(dataDir() + "/folvara.xml").size();
    // Guards the premise of the test: with a smaller file the one-megabyte limit would not be
    // exceeded by the base copy, and the checks below would pass without proving anything.
    ASSERT_GT(baseSize, 1000000);

    // The previous base file is larger than the whole limit, but it counts against its own
    // allowance of copies: it is kept, and so is the deleted note.
    model->root_item()->child(0)->setData("name", "Bigger");
    save_knowtree_file(*model, dataDir());

    // Three files are in the trash: the two of the deleted note and one earlier base file. The
    // monitor counts them apart, two in file_count() and one in base_copy_count(), which is why
    // the large copy does not push the note out.
    EXPECT_EQ(trashFiles().size(), 3);
    EXPECT_TRUE(trashFiles().contains(deleted.at(0)));
    EXPECT_TRUE(trashFiles().contains(deleted.at(1)));
    EXPECT_EQ(trashmonitoring.file_count(), 2);
    EXPECT_EQ(trashmonitoring.base_copy_count(), 1);
    EXPECT_EQ(read_file(trashDir() + "/" + deleted.at(1)), "<html>deleted note</html>");
    EXPECT_TRUE(read_file(dataDir() + "/folvara.xml").contains("<node name=\"Bigger\" id=\"1\">"));
}

TEST_F(LargeBaseTest, BaseFileWithCarriageReturnsLoadsAsWithout) {
    const QByteArray fixture =
        read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/folvara.xml");
    write_file(dataDir() + "/folvara.xml", fixture);
    const QString plain = dump_tree(load_knowtree_file(dataDir())->root_item());

    QByteArray crlf = fixture;
    // Expects a fixture with bare line feeds. A file that already had "\r\n" would end up with
    // "\r\r\n", which XML reads as two line breaks.
    crlf.replace("\n", "\r\n");
    write_file(dataDir() + "/folvara.xml", crlf);
    EXPECT_EQ(dump_tree(load_knowtree_file(dataDir())->root_item()).toStdString(),
              plain.toStdString());
    // Two equal dumps could both be empty or both be wrong, so the content is pinned as well: the
    // extra field mood is kept, and "Misplaced" does not turn up.
    EXPECT_TRUE(plain.contains("mood=sunny"));
    EXPECT_FALSE(plain.contains("Misplaced"));
}

TEST(CompactRecordTest, KeepsEveryFieldItWasGiven) {
    QMap<QString, QString> fields{{"name", QString::fromUtf8("Заметка & \"note\" 😀")},
                                  {"author", ""},
                                  {"url", "https://example.org/?a=1&b=2"},
                                  {"ctime", "20250101120000"},
                                  {"id", "17"},
                                  {"mood", "sunny"},
                                  {"zz", ""}};
    CompactRecord record(fields);
    // Comparing whole maps catches a lost field, a changed value and also a field that was added:
    // an absent name such as tags must not come back as an empty entry.
    EXPECT_EQ(record.to_map(), fields);
    EXPECT_TRUE(record.contains("author")); // empty, but there
    EXPECT_FALSE(record.contains("tags"));
    EXPECT_FALSE(record.contains("dir"));
    // The preset text shows that a failed find() leaves the caller's variable alone instead of
    // clearing it.
    QString value = "unchanged";
    EXPECT_FALSE(record.find("file", &value));
    EXPECT_EQ(value, "unchanged");

    // The four inserts cover different cases: tags was absent, name shrinks to an empty value but
    // stays present, mood is replaced, and new is a further name. The same changes go into the
    // map, so one comparison checks them all, and url shows that a field not named in them keeps
    // its value.
    record.insert("tags", "a, b");
    record.insert("name", "");
    record.insert("mood", "rainy");
    record.insert("new", "field");
    fields.insert("tags", "a, b");
    fields.insert("name", "");
    fields.insert("mood", "rainy");
    fields.insert("new", "field");
    EXPECT_EQ(record.to_map(), fields);
    EXPECT_EQ(record.value("url"), "https://example.org/?a=1&b=2");

    // The copy is taken before the record changes, so it must still hold the old url even if the
    // two share storage at first.
    const CompactRecord copy = record;
    record.insert("url", "changed");
    EXPECT_EQ(copy.value("url"), "https://example.org/?a=1&b=2");
    EXPECT_TRUE(CompactRecord().to_map().isEmpty());
}

// The special characters of a value at every place of a long run too: plain runs are copied
// many bytes at a time.
QStringList awkward_values() {
    // Nine fixed values come first. Among them are unpaired surrogates, which have no valid UTF-8
    // form, and a zero character in the middle of a text, which must not end it.
    QStringList values{"plain",
                       "",
                       "a&b <tag> \"double\" 'single'",
                       "]]> ]> a]]>b]]]>c>]]",
                       "tab\there line\nbreak cr\rhere",
                       QString::fromUtf8("Ünïcödé ж € 😀"),
                       QString(QChar(0xd800)) + "lone" + QChar(0xdc00),
                       QString(QChar(0x7f)) + QChar(0x85) + QChar(0xfffe) + QChar(0xffff) +
                           QChar(0xfffd) + QChar(0xfeff),
                       QString("ctl") + QChar(1) + QChar(0x1f) + QChar(0) + "end"};
    const QString run = QString::fromUtf8("abcdefghijklmnopqrstuvwxyzж€0123456789ABCDEF");
    // Some of these are near neighbours in UTF-8: 0xffef is EF BF AF and 0xfffe is EF BF BE, so
    // only the last byte tells them apart.
    const QList<QString> specials{"&",
                                  "<",
                                  ">",
                                  "]]>",
                                  "\"",
                                  "\n",
                                  QString(QChar(2)),
                                  QString(QChar(0xfffe)),
                                  QString(QChar(0xffef)),
                                  QString(QChar(0xfeff))};
    // Puts each special text inside the run and again at its end: at 3, "&" gives "abc&defg" and
    // so on, with "&" last. Steps of 3 reach every remainder modulo 8 by position 21, still within
    // the ASCII part of the run, where characters and bytes line up. The 14 positions and 10
    // specials add 140 values to the nine above.
    for (int at = 0; at <= 40; at += 3)
        for (const QString &special : specials)
            values << run.left(at) + special + run.mid(at) + special;
    return values;
}

// A note's fields are kept in UTF-8 and written from there, byte for byte as from their text.
TEST(XmlTextWriterTest, WritesUtf8ValuesAsItWritesTheirText) {
    for (const QString &value : awkward_values()) {
        QByteArray fromText;
        XmlTextWriter::append_attribute_value(fromText, value);
        QByteArray fromUtf8;
        XmlTextWriter::append_attribute_value_utf8(fromUtf8, CompactRecord::utf8(value));
        // The two outputs are compared with each other and not with a fixed text, so a mistake
        // common to both routines would not show here.
        EXPECT_EQ(fromUtf8.toStdString(), fromText.toStdString()) << value.toStdString();
    }
}

// Notes are written in one go per note; the bytes are those of the element written attribute by
// attribute from the texts.
TEST(XmlTextWriterTest, WritesNotesAsAttributeByAttribute) {
    const QStringList values = awkward_values();
    const QStringList &names = RecordTableData::stored_field_names();
    RecordTableData table;
    QList<QMap<QString, QString>> notes;
    for (int i = 0; i < values.size(); ++i) {
        QMap<QString, QString> fields;
        // Shifts the values by 7 per field, so that neighbouring attributes differ. With 149
        // values, field 2 of note 3 gets value 17, and field 1 of note 148 wraps round to (148 +
        // 7) % 149 = 6. Over all notes each field meets each value once.
        for (int f = 0; f < names.size(); ++f)
            fields.insert(names.at(f), values.at((i + 7 * f) % values.size()));
        notes << fields;
        table.append_record(fields);
    }
    // A note without fields still has every attribute, empty.
    table.append_record(QMap<QString, QString>{{"mood", "odd"}});
    // The expected note is empty although the table's last note has mood: the export writes the
    // stored field names and leaves other fields out.
    notes << QMap<QString, QString>();

    QByteArray fast;
    XmlTextWriter fastWriter(fast);
    fastWriter.start_element("node");
    table.export_data_to_xml(fastWriter);
    fastWriter.end_element();

    QByteArray expected;
    XmlTextWriter writer(expected);
    writer.start_element("node");
    // The export opens and closes this element itself, so it is written by hand on this side only.
    writer.start_element("recordtable");
    for (const QMap<QString, QString> &fields : notes) {
        writer.start_element("record");
        // The order of stored_field_names() is the order of the attributes in the file. A missing
        // field yields an empty string from value(), so its attribute is still written.
        for (const QString &name : names)
            writer.write_attribute(name.toUtf8(), fields.value(name));
        writer.end_element();
    }
    writer.end_element();
    writer.end_element();
    EXPECT_EQ(fast.toStdString(), expected.toStdString());
}

// Texts the plain fast pass of the reader has to decline or to read exactly as the complete
// reader does.
TEST(KnowTreeReaderTest, PlainPassReadsOrDeclinesLikeTheCompleteReader) {
    // Each text here must make expect_reads_like_dom() return true. They stay within plain XML but
    // vary quotes, spacing, character references and attribute order. The bytes C2 80 and DF BF
    // are the lowest and highest two-byte UTF-8 sequences.
    const QList<QByteArray> plain{
        read_file(QString(FOLVARA_SOURCE_DIR) + "/resource/starter/data/folvara.xml"),
        read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/folvara.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root>\n"
        " <content>\n  <node name=\"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;\" id=\"1\">"
        "\n   <recordtable>\n    <record name=\"r&#xa;&#9;&#13;&#x1F600;&#1071;\" author=\"\""
        " extra=\"x\" id=\"7\"/>\n   </recordtable>\n  </node>\n </content>\n</root>\n",
        "<root><content><node id='1' name='n'></node><node id=\"2\" name='m'/></content></root>",
        "<root><content><node id='1' name='\xd0\x96 \xe2\x82\xac \xf0\x9f\x98\x80'/>"
        "</content></root>",
        "<?xml version=\"1.0\"?><root><content><node id = '1'\tname\n=\n'n' /></content></root>",
        "<root><content><node id='1' name='&#x10FFFF;&#65;'/></content></root>",
        "<root><content><node id='1' name='&#xFEFF;not a byte order mark&#65279;'/>"
        "</content></root>",
        "<root><content><node id='1' name='n'/></content></root>\n\n",
        "<root><content><node id='1' name=\"it's\" other='say \"hi\"'/></content></root>",
        "<root><content><node id='1' name='a > b ]]> c'/></content></root>",
        // Notes as this program writes them, and written otherwise.
        "<root><content><node id='1' name='n'><recordtable>"
        "<record name=\"a\" author=\"\xd0\x96\xd0\xb6\" url=\"u&amp;v\" tags=\"t\" ctime=\"c\""
        " dir=\"d\" file=\"f\" id=\"i\" extra='x'/>"
        "<record id=\"2\" name=\"b\"/><record name=\"c\" author='single' url=\"\"/>"
        "<record name=\"d\"  author=\"two spaces\" other=\"o\" url=\"\xc2\x80\xdf\xbf\"/>"
        "<record/><record name=\"e\"></record></recordtable></node></content></root>",
    };
    for (const QByteArray &xml : plain)
        EXPECT_TRUE(expect_reads_like_dom(xml)) << xml.left(200).toStdString();

    // Declined does not mean malformed: a comment after the root, a namespace declaration and a
    // reference with many leading zeros are all well-formed XML. Others sit just past a limit,
    // such as F4 90 80 80, which would be 0x110000, one above the highest code point. When adding
    // bytes, remember that a \x escape swallows every hex digit that follows it.
    const QList<QByteArray> declined{
        "<root><content><node id='1' name='&#xFFFE;'/></content></root>",
        "<root><content><node id='1' name='&#0;'/></content></root>",
        "<root><content><node id='1' name='&#xD800;'/></content></root>",
        "<root><content><node id='1' name='&#x110000;'/></content></root>",
        "<root><content><node id='1' name='&#-1;'/></content></root>",
        "<root><content><node id='1' name='&#x 41;'/></content></root>",
        "<root><content><node id='1' name='&#0000000000065;'/></content></root>",
        "<root><content><node id='1' name='\xc0\xaf overlong'/></content></root>",
        "<root><content><node id='1' name='\xed\xa0\x80 surrogate'/></content></root>",
        "<root><content><node id='1' name='\xef\xbf\xbe not a character'/></content></root>",
        "<root><content><node id='1' name='\xf4\x90\x80\x80 too high'/></content></root>",
        "<root><content><node id='1' name='cut \xe2\x82'/></content></root>",
        "<root><content><node id='1' name='n'></nodes></content></root>",
        "<root><content><node id='1'name='n'/></content></root>",
        "<root><content><node id='1' name='n' id='2'/></content></root>",
        "<root><content><node xmlns='urn:x' id='1' name='n'/></content></root>",
        "<root><content><node xmlns:p='urn:x' p:id='1' name='n'/></content></root>",
        "<root><content><node id='1' name='unclosed/></content></root>",
        "<root><content><node id='1' name='n'/></content></root><!-- after -->",
        "<!DOCTYPE folvaradoc SYSTEM 'x.dtd'><root/>",
        "<?xml version=\"1.1\"?><root/>",
        "<root><content><node id='1' name='n'/></content>",
        "<root><content><node id='1' name='n'/></content></root></root>",
        "<root><content><node id='1' name='n'><recordtable><record name=\"a\" id=\"1\""
        " name=\"b\"/></recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name=\"a\"author=\"b\"/>"
        "</recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name=\"cut \xd0\"/>"
        "</recordtable></node></content></root>",
        "<root><content><node id='1' name='n'><recordtable><record name=\"\xc1\xbf overlong\"/>"
        "</recordtable></node></content></root>",
    };
    for (const QByteArray &xml : declined)
        EXPECT_FALSE(expect_reads_like_dom(xml)) << xml.left(200).toStdString();
}

} // namespace
