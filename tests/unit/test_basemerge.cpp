/*
 * Checks the three-way merge of two edited trees of branches and notes against the ancestor they
 * both started from. Trees are written as one-line texts: TreeText parses the inputs into TreeItem
 * trees and prints the merged tree again, so a case is a comparison of strings. New ids and
 * directories come from a counter, which makes the names in the expected texts predictable. Most
 * behaviour sits in one table of cases; the tests after it cover file copies, a merge without an
 * ancestor, and notes whose text alone has changed.
 */
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "basemerge.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {

// A tree written in one line: a branch is name:id, then its notes in [] and its sub-branches
// in {}; a note is name:id, with /author and #dir when they matter (the directory is otherwise
// "d" and the id).
class TreeText {
public:
    static std::unique_ptr<TreeItem> parse(const QString &text) {
        std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
        TreeText reader(text);
        reader.branches(root.get());
        EXPECT_EQ(reader.at, text.size()) << text.toStdString();
        return root;
    }

    // Reverse of parse(), without the root itself. It shows name, id and author, and the directory
    // only when it is not "d" plus the id: note 6 in d6 prints as mine:6, note 900 in n901 as
    // mine:900#n901. A difference in url, tags, ctime or file does not show in the text.
    static QString print(const TreeItem *item) {
        QStringList parts;
        for (int i = 0; i < item->childCount(); ++i) {
            const TreeItem *child = item->child(i);
            QString part = child->get_all_fields().value("name") + ":" + child->get_id();
            const RecordTableData *table = child->recordtable_gettabledata();
            if (table->size() > 0) {
                QStringList notes;
                for (int row = 0; row < table->size(); ++row) {
                    const QMap<QString, QString> f = table->get_all_fields(row);
                    QString note = f.value("name") + ":" + f.value("id");
                    if (!f.value("author").isEmpty())
                        note += "/" + f.value("author");
                    if (f.value("dir") != "d" + f.value("id"))
                        note += "#" + f.value("dir");
                    notes << note;
                }
                part += "[" + notes.join(" ") + "]";
            }
            if (child->childCount() > 0)
                part += "{" + print(child) + "}";
            parts << part;
        }
        return parts.join(" ");
    }

private:
    explicit TreeText(const QString &text)
        : text(text) {}

    void skip_spaces() {
        while (at < text.size() && text[at] == ' ')
            ++at;
    }
    // Reads up to the next separator and may return an empty text. A space ends a word, so input
    // names cannot hold one; a name such as "theirs (changed elsewhere)" can appear in printed
    // results but cannot be parsed.
    QString word() {
        const qsizetype start = at;
        while (at < text.size() && !QString(" []{}:/#").contains(text[at]))
            ++at;
        return text.mid(start, at - start);
    }
    // Skips spaces even when the character is not there, and moves past the character only on a
    // match, so callers can use it to test for an optional part.
    bool take(QChar c) {
        skip_spaces();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    // Stops at a closing brace without consuming it, because the caller that opened the brace
    // takes it. At the top level a stray brace ends the reading early and makes the length check
    // in parse() fail.
    void branches(TreeItem *parent) {
        for (skip_spaces(); at < text.size() && text[at] != '}'; skip_spaces()) {
            const QString name = word();
            EXPECT_TRUE(take(':')) << text.toStdString();
            const QString id = word();
            parent->insert_child(parent->childCount(),
                                 std::make_unique<TreeItem>(
                                     QMap<QString, QString>{{"id", id}, {"name", name}}, parent));
            TreeItem *item = parent->child(parent->childCount() - 1);
            if (take('['))
                notes(item->recordtable_gettabledata());
            if (take('{')) {
                branches(item);
                EXPECT_TRUE(take('}')) << text.toStdString();
            }
        }
    }

    void notes(RecordTableData *table) {
        while (!take(']')) {
            skip_spaces();
            QMap<QString, QString> fields;
            fields.insert("name", word());
            EXPECT_TRUE(take(':')) << text.toStdString();
            fields.insert("id", word());
            fields.insert("dir", "d" + fields.value("id"));
            for (const QString name : {"author", "url", "tags"})
                fields.insert(name, "");
            fields.insert("ctime", "20260101120000");
            fields.insert("file", "text.html");
            // The author has to come before the directory in the text. A directory given here
            // replaces the "d" plus id entered above.
            if (take('/'))
                fields.insert("author", word());
            if (take('#'))
                fields.insert("dir", word());
            table->append_record(fields);
        }
    }

    QString text;
    qsizetype at = 0;
};

// New ids from 900 on, new directories n900 and on.
BaseMerge::Names counting_names() {
    // Both functions share one counter, and the shared pointer keeps it alive after this function
    // returns. A copy that asks for an id and then a directory gets 900 and n901; a note that
    // needs only a directory gets n900. The expected texts therefore depend on the order in which
    // the merge asks for names.
    auto next = std::make_shared<int>(900);
    return BaseMerge::Names{[next] { return QString::number((*next)++); },
                            [next] { return "n" + QString::number((*next)++); }};
}

struct MergeCase {
    const char *what;
    const char *ancestor;
    const char *ours;
    const char *theirs;
    const char *merged;
    // Words the report must hold, "|" between them; empty when nothing needs saying.
    const char *reported;
};

class BaseMergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(BaseMergeTable, MergesAsTheTableSays) {
    const MergeCase &c = GetParam();
    SCOPED_TRACE(c.what);
    const auto ancestor = TreeText::parse(c.ancestor);
    const auto ours = TreeText::parse(c.ours);
    const auto theirs = TreeText::parse(c.theirs);

    const BaseMerge::Result result =
        BaseMerge::merge(ancestor.get(), *ours, *theirs, counting_names());

    EXPECT_EQ(TreeText::print(result.root.get()).toStdString(), c.merged);
    const QString report = result.report.join("\n");
    // An empty string splits into no words, so for such a case the loop makes no check on the
    // report.
    for (const QString &word : QString(c.reported).split('|', Qt::SkipEmptyParts))
        EXPECT_TRUE(report.contains(word)) << "report lacks " << word.toStdString() << ":\n"
                                           << report.toStdString();
    // The flag is checked against the printed text, so where the merge should equal theirs, the
    // case has to write theirs exactly as print() would, without a directory that is the default
    // one.
    EXPECT_EQ(result.differsFromTheirs, TreeText::print(result.root.get()) != c.theirs);
}

// The cases fix these rules. Additions from both sides are kept, theirs first: c:12 stands before
// b:11. Edits merge field by field, so a2 from here and the author her from elsewhere give
// a2:10/her. When both change the same field of a note, ours keeps id 10 and theirs follows as
// note 900. An edit outweighs a deletion, and our place wins when both moved something. If both
// handed out the same new id, theirs keeps it and ours gets a fresh one.
const MergeCase mergeCases[] = {
    {"add here, add elsewhere", "W:1[a:10]", "W:1[a:10 b:11]", "W:1[a:10] H:2[c:12]",
     "W:1[a:10 b:11] H:2[c:12]", "Added elsewhere: branch \u201cH\u201d"},
    {"both add a note to one branch", "W:1[a:10]", "W:1[a:10 b:11]", "W:1[a:10 c:12]",
     "W:1[a:10 c:12 b:11]", "c\u201d"},
    {"add here, delete elsewhere", "W:1[a:10 b:11]", "W:1[a:10 b:11 x:13]", "W:1[a:10]",
     "W:1[a:10 x:13]", "Deleted elsewhere: note \u201cb\u201d"},
    {"delete here, add elsewhere", "W:1[a:10] H:2", "W:1[a:10]", "W:1[a:10 y:14] H:2",
     "W:1[a:10 y:14]", ""},
    {"delete here, edit elsewhere: the edit keeps the note", "W:1[a:10 b:11]", "W:1[b:11]",
     "W:1[a2:10 b:11]", "W:1[a2:10 b:11]", "deleted here, kept"},
    {"edit here, delete elsewhere: the edit keeps the note", "W:1[a:10 b:11]", "W:1[a:10/me b:11]",
     "W:1[b:11]", "W:1[a:10/me b:11]", "deleted elsewhere, kept"},
    {"edit of different fields on each side", "W:1[a:10]", "W:1[a2:10]", "W:1[a:10/her]",
     "W:1[a2:10/her]", ""},
    {"edit of one field on both sides: ours, and theirs as a copy", "W:1[a:10 b:11]",
     "W:1[mine:10 b:11]", "W:1[theirs:10 b:11]",
     "W:1[mine:10 theirs (changed elsewhere):900#n901 b:11]",
     "changed here and elsewhere|theirs (changed elsewhere)"},
    {"the same edit on both sides", "W:1[a:10]", "W:1[z:10]", "W:1[z:10]", "W:1[z:10]", ""},
    {"note moved elsewhere, renamed here", "W:1[a:10 b:11] H:2", "W:1[a2:10 b:11] H:2",
     "W:1[b:11] H:2[a:10]", "W:1[b:11] H:2[a2:10]", ""},
    {"note moved on both sides: ours wins", "W:1[a:10] H:2 K:3", "W:1 H:2[a:10] K:3",
     "W:1 H:2 K:3[a:10]", "W:1 H:2[a:10] K:3", ""},
    {"branch moved elsewhere, note added to it here", "W:1 H:2{S:3[c:12]}",
     "W:1 H:2{S:3[c:12 d:13]}", "W:1{S:3[c:12]} H:2", "W:1{S:3[c:12 d:13]} H:2", ""},
    {"notes reordered elsewhere, one added here", "W:1[a:10 b:11 c:12]", "W:1[a:10 b:11 c:12 d:13]",
     "W:1[c:12 a:10 b:11]", "W:1[c:12 a:10 b:11 d:13]", ""},
    {"branches moved into each other on both sides", "W:1 H:2", "H:2{W:1}", "W:1{H:2}", "H:2{W:1}",
     ""},
    {"branch deleted here, a note added to it elsewhere", "W:1 H:2{S:3[c:12]}", "W:1",
     "W:1 H:2{S:3[c:12 new:13]}", "W:1 H:2{S:3[new:13]}",
     "deleted here, kept|Added elsewhere: note \u201cnew\u201d"},
    {"branch deleted elsewhere, a note added to it here", "W:1 H:2{S:3[c:12]}",
     "W:1 H:2{S:3[c:12 new:13]}", "W:1", "W:1 H:2{S:3[new:13]}",
     "deleted elsewhere, kept|Deleted elsewhere: note \u201cc\u201d"},
    {"branch deleted elsewhere, unchanged here", "W:1 H:2{S:3[c:12]}", "W:1 H:2{S:3[c:12]}", "W:1",
     "W:1", "Deleted elsewhere: branch \u201cH\u201d"},
    {"branch renamed on both sides keeps ours", "W:1", "Mine:1", "Theirs:1", "Mine:1",
     "renamed here and elsewhere"},
    {"one id handed out on both sides for different branches", "W:1", "W:1 Mine:5[p:6]",
     "W:1 Theirs:5", "W:1 Theirs:5 Mine:900[p:6]", "its id was handed out elsewhere too"},
    {"one id and directory handed out on both sides for different notes", "W:1", "W:1[mine:6#d6]",
     "W:1[theirs:6#d6]", "W:1[theirs:6 mine:900#n901]",
     "id was handed out|directory was handed out"},
    {"one directory handed out on both sides", "W:1", "W:1[mine:6#dx]", "W:1[theirs:7#dx]",
     "W:1[theirs:7#dx mine:6#n900]", "directory was handed out"},
    {"nothing changed here: theirs as it is", "W:1[a:10] H:2", "W:1[a:10] H:2",
     "H:2{W:1[b:11]} Q:3", "H:2{W:1[b:11]} Q:3", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BaseMergeTable, ::testing::ValuesIn(mergeCases));

TEST(BaseMerge, CopiesTheDirectoriesOfCopiesAndRenamedNotes) {
    const auto ancestor = TreeText::parse("W:1[a:10]");
    const auto ours = TreeText::parse("W:1[mine:10 p:6#dx]");
    const auto theirs = TreeText::parse("W:1[theirs:10 q:7#dx]");
    const BaseMerge::Result result =
        BaseMerge::merge(ancestor.get(), *ours, *theirs, counting_names());
    // Note 6 clashes only in its directory, so it keeps its id and takes the first name, n900. The
    // conflicting edit of note 10 then takes id 901 and directory n902. The indexing below needs
    // both entries, hence the assertion.
    ASSERT_EQ(result.copies.size(), 2);
    // Ours gives up the directory both handed out; theirs edit is copied with its files.
    EXPECT_EQ(result.copies[0].noteId, "6");
    EXPECT_EQ(result.copies[0].from, "dx");
    EXPECT_EQ(result.copies[0].to, "n900");
    EXPECT_EQ(result.copies[1].from, "d10");
    EXPECT_EQ(result.copies[1].to, "n902");
    EXPECT_EQ(result.copies[1].noteId, "901");
}

TEST(BaseMerge, WithoutAnAncestorNothingIsDeletedAndDifferencesAreKeptBoth) {
    const auto ours = TreeText::parse("W:1[a:10 b:11]");
    const auto theirs = TreeText::parse("W:1[a2:10] H:2[c:12]");
    // With no ancestor, a note missing on one side cannot be told from one added on the other, so
    // b:11 and branch H both stay. Nor can it be told who renamed note 10, so both names are kept.
    const BaseMerge::Result result = BaseMerge::merge(nullptr, *ours, *theirs, counting_names());
    EXPECT_EQ(TreeText::print(result.root.get()).toStdString(),
              "W:1[a:10 a2 (changed elsewhere):900#n901 b:11] H:2[c:12]");
}

TEST(BaseMerge, ANoteWhoseTextChangedHereSurvivesItsDeletionElsewhere) {
    const auto ancestor = TreeText::parse("W:1[a:10 b:11]");
    const auto ours = TreeText::parse("W:1[a:10 b:11]");
    const auto theirs = TreeText::parse("W:1[b:11]");
    // The last argument holds the ids of notes whose text changed here. Ancestor and ours are the
    // same tree, so without it note 10 would look untouched and follow its deletion elsewhere, as
    // b:11 does in the "add here, delete elsewhere" case.
    const BaseMerge::Result result =
        BaseMerge::merge(ancestor.get(), *ours, *theirs, counting_names(), {"10"});
    EXPECT_EQ(TreeText::print(result.root.get()).toStdString(), "W:1[a:10 b:11]");
    EXPECT_TRUE(result.differsFromTheirs);
}

} // namespace
