/*
 * Checks a table of notes on both of its sides: the rows and fields held in memory, and the files
 * each note owns in its directory under base/. Tests fill a table by inserting, by appending bare
 * field maps or by loading XML, then call one operation and compare row order, fields, note
 * directories and trash. Several tests damage the disk or a field between those steps to see what
 * the table does with it. The name source and the configuration counters live outside the table,
 * so tests put the source back, and read a counter before the step that may advance it.
 */
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include "appconfig.h"
#include "filehelpers.h"
#include "knowtreetestsupport.h"
#include "main.h"
#include "newnames.h"
#include "recordtabledata.h"
#include "testsupport.h"

namespace {

class RecordTableTest : public FolvaraTest {
protected:
    // Adds a note at the end with the given title and text.
    int add(RecordTableData &table, const QString &name, int mode = 0, int pos = 0,
            const QString &text = "<p>text</p>") {
        // Mode 0, the default, is what puts the note at the end; modes 1 and 2 place it before or
        // after pos. The result is the new row, or -1 when the note was refused.
        return table.insert_new_record(mode, pos, name, "author", "url", "tags", text, QString(),
                                       {});
    }

    // Walks the rows in table order, so comparing the result with a list checks the number of
    // notes and their order at once.
    QStringList names(const RecordTableData &table) const {
        QStringList result;
        for (int i = 0; i < table.size(); ++i)
            result << table.get_field("name", i);
        return result;
    }

    // Joins the stored dir field as it stands, so the path must be taken before the row is deleted
    // or its dir is changed.
    QString noteDir(const RecordTableData &table, int row) const {
        return dataDir() + "/base/" + table.get_field("dir", row);
    }

    // AllEntries counts plain files as well as directories, so a stray file left in base/ would
    // also change the result.
    QStringList baseDirs() const {
        return QDir(dataDir() + "/base").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // A table as the base file gives it, with attributes beyond the stored eight.
    static void load(RecordTableData &table, const QByteArray &xml) {
        QDomDocument doc;
        // A failed ASSERT leaves only this helper, not the calling test, which would go on with
        // the table as it was.
        ASSERT_TRUE(doc.setContent(xml));
        table.init(doc.documentElement());
    }
};

TEST_F(RecordTableTest, InsertionModesPlaceTheNoteAndReturnItsRow) {
    struct Case {
        int mode;
        int pos;
        int expectedRow;
        QStringList expectedOrder;
    };
    // With A and B in rows 0 and 1, mode 1 at pos 1 takes row 1 and pushes B down, while mode 2 at
    // pos 1 lands behind B in row 2.
    const QList<Case> cases{
        {0, 1, 2, {"A", "B", "new"}}, // pos is ignored
        {1, 0, 0, {"new", "A", "B"}}, {1, 1, 1, {"A", "new", "B"}},
        {2, 0, 1, {"A", "new", "B"}}, {2, 1, 2, {"A", "B", "new"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pos " << c.pos);
        RecordTableData table;
        add(table, "A");
        add(table, "B");
        EXPECT_EQ(add(table, "new", c.mode, c.pos), c.expectedRow);
        EXPECT_EQ(names(table), c.expectedOrder);
    }
}

TEST_F(RecordTableTest, InsertionAfterTheSelectionOfAnEmptyTableGoesFirst) {
    RecordTableData table;
    // "After row 0" would mean row 1, but there is no row 0 yet, so the note must land in row 0.
    EXPECT_EQ(add(table, "only", 2, 0), 0);
    EXPECT_EQ(names(table), QStringList{"only"});
    // Position 7 lies beyond the single row, so the note is put at the end and the real row, 1, is
    // returned rather than the one asked for.
    EXPECT_EQ(add(table, "far", 1, 7), 1);
    EXPECT_EQ(names(table), (QStringList{"only", "far"}));
}

TEST_F(RecordTableTest, NewNotesGetDirectoriesAndIdsOfTheirOwnAndTheirText) {
    const QString lastNoteNum = QString::number(folvaraconfig.get_lastnotenum());
    // ctime is stored in whole seconds: a note made at 12:00:00.900 reads back as 12:00:00,
    // earlier than the exact start. The spare second allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    RecordTableData table;
    for (const char *name : {"one", "two", "three"})
        add(table, name, 0, 0, QString::fromUtf8("<p>Текст ") + QString(name) + "</p>");

    QSet<QString> dirs;
    QSet<QString> ids;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        dirs << table.get_field("dir", row);
        ids << table.get_field("id", row);
        EXPECT_TRUE(NewNames::is_new_form(table.get_field("dir", row)));
        EXPECT_TRUE(NewNames::is_new_form(table.get_field("id", row)));
        EXPECT_EQ(table.get_field("file", row), "text.html");
        EXPECT_EQ(table.get_field("author", row), "author");
        const QDateTime ctime =
            QDateTime::fromString(table.get_field("ctime", row), "yyyyMMddhhmmss");
        EXPECT_TRUE(ctime.isValid());
        EXPECT_GE(ctime, before);
        EXPECT_LE(ctime, QDateTime::currentDateTime());
        // Hidden files are listed too, so a leftover dot file beside the text would fail the test.
        EXPECT_EQ(QDir(noteDir(table, row)).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"text.html"});
    }
    // A set drops duplicates, so three entries mean that no two notes share a directory name; the
    // ids are checked the same way.
    EXPECT_EQ(dirs.size(), 3);
    EXPECT_EQ(ids.size(), 3);
    // Reads raw bytes, which shows the text on disk is UTF-8; the next check goes through the
    // table and its decoding.
    EXPECT_EQ(read_file(noteDir(table, 1) + "/text.html"), QByteArray("<p>Текст two</p>"));
    EXPECT_EQ(table.get_text(2), QString::fromUtf8("<p>Текст three</p>"));
    // The counter of this work directory names no notes any more.
    EXPECT_EQ(QString::number(folvaraconfig.get_lastnotenum()), lastNoteNum);
}

TEST_F(RecordTableTest, DirectoryOfAnotherNoteIsNeverWrittenInto) {
    // The first name drawn is taken, the second is free; the third is the note's id.
    QList<quint64> draws{42, 43, 44};
    // The lambda holds draws by reference, so the source has to be reset before that list goes out
    // of scope. The empty check keeps takeFirst from being called on an exhausted list.
    NewNames::set_source([&draws] { return draws.isEmpty() ? 0 : draws.takeFirst(); });
    // A draw of 42 appears in a name as 10^18 + 42, so this is the directory the first draw would
    // lead to.
    const QString taken = "1000000000000000042";
    write_file(dataDir() + "/base/" + taken + "/text.html", "another note");

    RecordTableData table;
    add(table, "new");
    NewNames::set_source({});

    // 42 is taken, so 43 becomes the directory and 44 is left for the id. The id is therefore
    // drawn only after a free directory name was found.
    EXPECT_EQ(table.get_field("dir", 0), "1000000000000000043");
    EXPECT_EQ(table.get_field("id", 0), "1000000000000000044");
    EXPECT_EQ(read_file(dataDir() + "/base/" + taken + "/text.html"), "another note");
    EXPECT_EQ(table.get_text(0), "<p>text</p>");
}

TEST_F(RecordTableTest, PicturesComeFromTheDirectoryAndTheSetWhichWins) {
    const QString images = tempDir->path() + "/images";
    write_file(images + "/a.png", "from directory a");
    write_file(images + "/b.png", "from directory b");

    RecordTableData table;
    // b.png is in both sources with different contents, which makes the winner visible; a.png and
    // c.png each come from one source only.
    table.insert_new_record(0, 0, "n", "", "", "", "<img src=\"a.png\">", images,
                            {{"b.png", "from set b"}, {"c.png", "from set c"}});

    const QString dir = noteDir(table, 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files),
              (QStringList{"a.png", "b.png", "c.png", "text.html"}));
    EXPECT_EQ(read_file(dir + "/a.png"), "from directory a");
    EXPECT_EQ(read_file(dir + "/b.png"), "from set b");
    EXPECT_EQ(read_file(dir + "/c.png"), "from set c");
    // The picture directory is used up by the insertion, so a caller must hand over one it can
    // afford to lose.
    EXPECT_FALSE(QFileInfo::exists(images));
}

TEST_F(RecordTableTest, NoteThatCannotBeWrittenIsRefusedAndLeavesNothing) {
    RecordTableData table;
    add(table, "kept");
    // A file standing where base/ should be: no note directory can be made in it.
    ASSERT_TRUE(QDir(dataDir() + "/base").removeRecursively());
    write_file(dataDir() + "/base", "not a directory");

    // A refusal must change neither side: no row is added, and the file standing in for base/
    // keeps its contents.
    EXPECT_EQ(add(table, "n"), -1);
    EXPECT_EQ(names(table), QStringList{"kept"});
    EXPECT_EQ(read_file(dataDir() + "/base"), "not a directory");
}

TEST_F(RecordTableTest, TextIsReadUpToTheFirstZeroByte) {
    RecordTableData table;
    add(table, "n");
    // The length is given because the constructor would otherwise stop at the zero byte: 9 bytes
    // before it, the zero itself and 9 after make 19.
    write_file(noteDir(table, 0) + "/text.html", QByteArray("<p>before\0after</p>", 19));
    EXPECT_EQ(table.get_text(0), "<p>before");
    // Rows outside the table give an empty text here, whereas get_field treats such a row as
    // fatal.
    EXPECT_EQ(table.get_text(1), QString());
    EXPECT_EQ(table.get_text(-1), QString());
}

TEST_F(RecordTableTest, TextThatCannotBeReadOrLiesOutsideTheNoteIsEmpty) {
    // This file does exist: from base/ and the note's directory, "../../victim.html" leads right
    // to it. An empty text therefore comes from the path being refused, not from a missing file.
    write_file(dataDir() + "/victim.html", "<p>secret</p>");
    struct Case {
        const char *what;
        std::function<void(RecordTableData &)> spoil;
    };
    const Case cases[] = {
        {"file removed",
         [this](RecordTableData &t) { QFile::remove(noteDir(t, 0) + "/text.html"); }},
        {"directory removed",
         [this](RecordTableData &t) { QDir(noteDir(t, 0)).removeRecursively(); }},
        {"a directory in the place of the file",
         [this](RecordTableData &t) {
             // The file has to go first, since mkpath cannot make a directory where a file of that
             // name stands.
             QFile::remove(noteDir(t, 0) + "/text.html");
             QDir().mkpath(noteDir(t, 0) + "/text.html");
         }},
        {"dir with ..", [](RecordTableData &t) { t.set_field("dir", "..", 0); }},
        {"file with ../", [](RecordTableData &t) { t.set_field("file", "../../victim.html", 0); }},
        {"absolute file",
         [this](RecordTableData &t) { t.set_field("file", dataDir() + "/victim.html", 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordTableData table;
        add(table, "n");
        // The note is sound when inserted and spoiled only afterwards, so each case tests reading
        // alone, on a fresh table.
        c.spoil(table);
        EXPECT_EQ(table.get_text(0), QString());
        EXPECT_EQ(table.get_record_exemplar(0).value("text"), QString());
    }
}

TEST_F(RecordTableTest, FieldAccessOutsideTheTableIsFatal) {
    RecordTableData table;
    load(table, "<recordtable><record name='n' id='1'/></recordtable>");

    EXPECT_FATAL(table.get_field("name", 1), "In recordtabledata unavailable record index 1");
    EXPECT_FATAL(table.get_field("author", 0), "In recordtabledata item not have field author");
    EXPECT_FATAL(table.set_field("name", "x", -1),
                 "Unavailable record index -1 in table while field name try set to x");
    // The expected message is a regular expression, hence the escaped parentheses. The record has
    // only name and id, so asking for the full set of fields stops at author.
    EXPECT_FATAL(table.get_fields(0), "In recordtabledata get_record\\(\\) not found field author");
    // A row beyond the end gives an empty map from these two calls, so callers can test for it
    // instead of ending the program.
    EXPECT_TRUE(table.get_fields(3).isEmpty());
    EXPECT_TRUE(table.get_record_exemplar(3).isEmpty());
}

TEST_F(RecordTableTest, LoadingKeepsEveryAttributeAndSkipsOtherElements) {
    RecordTableData table;
    load(table, "<recordtable><record name='a' mood='sunny'/><other name='skip'/>"
                "<record name='b'/></recordtable>");
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.get_field("mood", 0), "sunny");
    EXPECT_EQ(table.get_field("name", 1), "b");

    // A root element with another tag is not loaded, and the two rows from before stay in place.
    load(table, "<notatable><record name='c'/></notatable>");
    EXPECT_EQ(table.size(), 2);
}

TEST_F(RecordTableTest, ExtraAttributeStaysInMemoryUntilEditedAndIsNeverExported) {
    RecordTableData table;
    load(table, "<recordtable><record name='n' author='a' url='u' tags='t' ctime='20250101000000' "
                "dir='0000000007' file='text.html' id='77' mood='sunny'/></recordtable>");

    const QDomDocument exported = table.export_data_to_dom();
    const QDomElement record = exported.documentElement().firstChildElement("record");
    EXPECT_EQ(exported.documentElement().tagName(), "recordtable");
    EXPECT_EQ(record.attributes().count(), 8);
    EXPECT_FALSE(record.hasAttribute("mood"));
    EXPECT_EQ(record.attribute("dir"), "0000000007");
    // Export filters only its own output; the extra attribute is still in the table afterwards.
    EXPECT_EQ(table.get_field("mood", 0), "sunny");

    // Editing replaces the four given fields and carries over ctime, dir, file and id. The exact
    // map comparison shows that mood is gone after it.
    table.edit_record(0, "new name", "new author", "new url", "new tags");
    EXPECT_EQ(table.get_all_fields(0), (QMap<QString, QString>{{"name", "new name"},
                                                               {"author", "new author"},
                                                               {"url", "new url"},
                                                               {"tags", "new tags"},
                                                               {"ctime", "20250101000000"},
                                                               {"dir", "0000000007"},
                                                               {"file", "text.html"},
                                                               {"id", "77"}}));
}

TEST_F(RecordTableTest, ExportOfAnEmptyTableIsNullAndMissingFieldsAreEmpty) {
    RecordTableData table;
    EXPECT_TRUE(table.export_data_to_dom().isNull());

    table.append_record({{"name", "only a name"}});
    const QDomElement record =
        table.export_data_to_dom().documentElement().firstChildElement("record");
    EXPECT_EQ(record.attribute("name"), "only a name");
    EXPECT_TRUE(record.hasAttribute("id"));
    // The fallback "absent" is returned only when the attribute is missing, so an empty result
    // means it was written with an empty value.
    EXPECT_EQ(record.attribute("id", "absent"), "");
}

TEST_F(RecordTableTest, DeletingMovesTheNoteFilesToTheTrash) {
    RecordTableData table;
    add(table, "keep");
    table.insert_new_record(0, 0, "delete", "", "", "", "<p/>", QString(),
                            {{"B.png", "b"}, {"a.png", "a"}});
    const QString dir = noteDir(table, 1);
    // Both the path and the counter are read before the deletion, because the row disappears with
    // it and each trashed file takes a number.
    const int prefix = folvaraconfig.get_lastprefixnum();

    table.delete_record(5); // beyond the table: nothing happens
    EXPECT_EQ(table.size(), 2);
    table.delete_record(1);

    EXPECT_EQ(names(table), QStringList{"keep"});
    EXPECT_FALSE(QFileInfo::exists(dir));
    // Pads the number with zeros to ten digits, so 7 and a.png give 0000000007_a.png.
    auto trashName = [](int number, const char *file) {
        return QString::number(number).rightJustified(10, '0') + "_" + file;
    };
    // Numbers are handed out in name order regardless of case: a.png comes before B.png, which a
    // plain byte order would reverse.
    EXPECT_EQ(trashFiles(), (QStringList{trashName(prefix, "a.png"), trashName(prefix + 1, "B.png"),
                                         trashName(prefix + 2, "text.html")}));
}

TEST_F(RecordTableTest, ClearMovesFourNotesToTheTrash) {
    RecordTableData table;
    for (const char *name : {"1", "2", "3", "4"})
        add(table, name);
    ASSERT_EQ(baseDirs().size(), 4);

    // A loop that deleted row i and then stepped on would skip the note that moved up into its
    // place, and two of these four would remain.
    table.clear();

    EXPECT_EQ(table.size(), 0);
    EXPECT_TRUE(baseDirs().isEmpty());
    // All four files were called text.html, so only their differing prefixes keep them apart in
    // the trash.
    ASSERT_EQ(trashFiles().size(), 4);
    for (const QString &file : trashFiles())
        EXPECT_TRUE(file.endsWith("_text.html")) << file.toStdString();
}

TEST_F(RecordTableTest, DeletingANoteWithoutADirectoryOfItsOwnLeavesTheBaseAlone) {
    RecordTableData table;
    add(table, "other");
    // An empty dir, "." and "0000000001/.." all lead to base/ itself, and ".." to its parent.
    // Removing such a directory would take the other note along.
    for (const char *dir : {"", ".", "..", "../data", "0000000001/.."})
        table.append_record({{"name", "broken"}, {"dir", dir}, {"file", "text.html"}});

    // Later rows move up after each deletion, so deleting row 1 again and again removes the broken
    // notes and leaves row 0.
    while (table.size() > 1)
        table.delete_record(1);

    EXPECT_EQ(baseDirs().size(), 1);
    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_EQ(table.get_text(0), "<p>text</p>");
}

TEST_F(RecordTableTest, MovingStopsAtTheEnds) {
    RecordTableData table;
    for (const char *name : {"A", "B", "C"})
        table.append_record({{"name", name}});

    // The first row cannot go up nor the last one down; both calls leave the order as it was.
    table.moveup(0);
    table.movedn(2);
    EXPECT_EQ(names(table), (QStringList{"A", "B", "C"}));
    table.moveup(2);
    EXPECT_EQ(names(table), (QStringList{"A", "C", "B"}));
    // Starts from A, C, B as left by the previous move, so swapping rows 0 and 1 gives C, A, B.
    table.movedn(0);
    EXPECT_EQ(names(table), (QStringList{"C", "A", "B"}));
}

TEST_F(RecordTableTest, ExemplarIsTheStoredFieldsWithTheText) {
    RecordTableData table;
    add(table, "n", 0, 0, "<b>bold</b>");
    const QMap<QString, QString> exemplar = table.get_record_exemplar(0);
    // QMap returns its keys sorted, hence the alphabetical list: the eight stored fields plus
    // text, which is read from the note's file.
    EXPECT_EQ(exemplar.keys(),
              (QStringList{"author", "ctime", "dir", "file", "id", "name", "tags", "text", "url"}));
    EXPECT_EQ(exemplar.value("text"), "<b>bold</b>");
    EXPECT_EQ(exemplar.value("name"), "n");
}

} // namespace
