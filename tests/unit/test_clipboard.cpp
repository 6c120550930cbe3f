/*
 * Tests the two containers that carry copied notes and copied branches over the clipboard. Each is
 * filled through its add methods, read back through its getters and then asked for data the way Qt
 * asks a QMimeData object. Each answers its own format with a whole structure and other formats
 * with the number zero. The last test puts both on the application's clipboard, which takes
 * ownership of them.
 */
#include <QApplication>
#include <QClipboard>
#include <QMetaType>
#include <QPointer>

#include <gtest/gtest.h>

#include "clipboardbranch.h"
#include "clipboardrecords.h"
#include "testsupport.h"

namespace {

// Holds only what the caller supplies; the container adds the parent's id itself when the branch
// is added.
QMap<QString, QString> branch(const QString &id, const QString &name) {
    return {{"id", id}, {"name", name}};
}

TEST(ClipboardRecordsTest, HoldsCompleteNotesInOrder) {
    ClipboardRecords records;
    EXPECT_EQ(records.get_records_num(), 0);
    EXPECT_EQ(records.formats(), QStringList{"folvara/records"});
    // The format is announced even while the container is empty, so its presence does not prove
    // that there are notes to paste.
    EXPECT_TRUE(records.hasFormat("folvara/records"));

    records.add_record({{"name", "first"}, {"text", "<p>1</p>"}}, {{"a.png", "A"}});
    records.add_record({{"name", "second"}}, {});

    ASSERT_EQ(records.get_records_num(), 2);
    EXPECT_EQ(records.get_record_fields(0).value("text"), "<p>1</p>");
    EXPECT_EQ(records.get_record_files(0).value("a.png"), "A");
    EXPECT_EQ(records.get_record_fields(1).value("name"), "second");
    EXPECT_TRUE(records.get_record_files(1).isEmpty());

    // Emptying the container removes the notes but leaves the announced format as it was.
    records.init();
    EXPECT_EQ(records.get_records_num(), 0);
    EXPECT_EQ(records.formats(), QStringList{"folvara/records"});
}

TEST(ClipboardRecordsTest, NoteNumberOutsideTheContainerIsFatal) {
    ClipboardRecords records;
    records.add_record({{"name", "only"}}, {});
    // With one note only number 0 is valid, so 1 is the first number past the end and -1 the first
    // below. The message is matched as a pattern, which is why its parentheses are escaped.
    EXPECT_FATAL(records.get_record_fields(1),
                 "In clipboardrecords get_record_fields\\(\\) unavailable number 1");
    EXPECT_FATAL(records.get_record_files(-1),
                 "In clipboardrecords get_record_files\\(\\) unavailable number -1");
}

TEST(ClipboardRecordsTest, ItsFormatCarriesTheWholeStructureAndOthersTheNumberZero) {
    // retrieveData() is protected in QMimeData; the using declaration opens it to the test without
    // changing what it does.
    struct Probe : ClipboardRecords {
        using ClipboardRecords::retrieveData;
    };
    Probe probe;
    probe.add_record({{"name", "n"}}, {{"p.png", "P"}});

    // Another program asking for bytes gets none: the structure is no byte array.
    EXPECT_TRUE(probe.data("folvara/records").isEmpty());
    // The type asked for is ignored: a byte array is requested and the structure comes back.
    const QVariant value = probe.retrieveData("folvara/records", QMetaType::fromType<QByteArray>());
    ASSERT_EQ(value.metaType(), QMetaType::fromType<CLIPB_RECORDS_STRUCT>());
    const CLIPB_RECORDS_STRUCT structure = value.value<CLIPB_RECORDS_STRUCT>();
    ASSERT_EQ(structure.table.size(), 1);
    EXPECT_EQ(structure.table.at(0).files.value("p.png"), "P");

    const QVariant foreign = probe.retrieveData("text/plain", QMetaType::fromType<QString>());
    EXPECT_EQ(foreign.metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(foreign.toInt(), 0);
}

TEST(ClipboardBranchTest, StructuresAreKnownByTheirNames) {
    ClipboardRecords records;
    ClipboardBranch branches;
    // A type can be found by name only once it is registered under that name, so the containers
    // are created before the lookup.
    EXPECT_EQ(QMetaType::fromName("CLIPB_RECORDS_STRUCT"),
              QMetaType::fromType<CLIPB_RECORDS_STRUCT>());
    EXPECT_EQ(QMetaType::fromName("CLIPB_BRANCH_STRUCT"),
              QMetaType::fromType<CLIPB_BRANCH_STRUCT>());
}

// Lines come in the order the branches were added, and each lists its direct children only. R
// still appears under P although S was added in between, and S is not listed under P.
TEST(ClipboardBranchTest, IdTreeOfACopiedSubtree) {
    // P with children Q and R, grandchild S under Q, added in the order P, Q, S, R.
    ClipboardBranch clip;
    // The parent "-1" is no branch in this container, which makes P the top of the copied tree.
    clip.add_branch("-1", branch("P", "p"));
    clip.add_branch("P", branch("Q", "q"));
    clip.add_branch("Q", branch("S", "s"));
    clip.add_branch("P", branch("R", "r"));

    const QList<CLIPB_TREE_ONE_LINE> tree = clip.get_id_tree();
    ASSERT_EQ(tree.size(), 4);
    EXPECT_EQ(tree.at(0).branch_id, "P");
    EXPECT_EQ(tree.at(0).subbranches_id, (QStringList{"Q", "R"}));
    EXPECT_EQ(tree.at(1).branch_id, "Q");
    EXPECT_EQ(tree.at(1).subbranches_id, QStringList{"S"});
    EXPECT_EQ(tree.at(2).branch_id, "S");
    EXPECT_TRUE(tree.at(2).subbranches_id.isEmpty());
    EXPECT_EQ(tree.at(3).branch_id, "R");
    EXPECT_TRUE(tree.at(3).subbranches_id.isEmpty());

    // The parent_id field was not in the map passed in; it comes from the first argument of
    // add_branch().
    EXPECT_EQ(clip.get_branch_fields_by_id("S"),
              (QMap<QString, QString>{{"id", "S"}, {"name", "s"}, {"parent_id", "Q"}}));
}

TEST(ClipboardBranchTest, NotesOfABranchComeBackInTheOrderAdded) {
    ClipboardBranch clip;
    clip.add_branch("-1", branch("P", "p"));
    clip.add_record("P", {{"name", "first"}}, {{"f.png", "F"}});
    // This note sits between the two of P to show that they are picked out by branch id. Q itself
    // was never added as a branch, and the note is accepted all the same.
    clip.add_record("Q", {{"name", "elsewhere"}}, {});
    clip.add_record("P", {{"name", "second"}}, {});

    const QList<CLIPB_ONE_RECORD_STRUCT> notes = clip.get_branch_records("P");
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0).fields.value("name"), "first");
    EXPECT_EQ(notes.at(0).files.value("f.png"), "F");
    EXPECT_EQ(notes.at(1).fields.value("name"), "second");
    // An unknown id gives an empty list here, whereas asking for the fields of an unknown branch
    // is fatal.
    EXPECT_TRUE(clip.get_branch_records("none").isEmpty());
}

TEST(ClipboardBranchTest, UnknownBranchIdIsFatal) {
    ClipboardBranch clip;
    clip.add_branch("-1", branch("P", "p"));
    EXPECT_FATAL(clip.get_branch_fields_by_id("X"), "Can not find id X in clipboard data");
}

TEST(ClipboardBranchTest, FormatAndRetrievedData) {
    struct Probe : ClipboardBranch {
        using ClipboardBranch::retrieveData;
    };
    Probe clip;
    EXPECT_EQ(clip.formats(), QStringList{"folvara/branch"});
    clip.add_branch("-1", branch("P", "p"));
    clip.add_record("P", {{"name", "n"}}, {});

    // An invalid type is passed on purpose of the check: the format alone decides what comes back.
    const QVariant own = clip.retrieveData("folvara/branch", QMetaType());
    ASSERT_EQ(own.metaType(), QMetaType::fromType<CLIPB_BRANCH_STRUCT>());
    EXPECT_EQ(own.value<CLIPB_BRANCH_STRUCT>().branch.size(), 1);
    EXPECT_EQ(own.value<CLIPB_BRANCH_STRUCT>().record.size(), 1);

    // The format of the other container counts as foreign too, so a branch cannot be taken for a
    // list of notes.
    const QVariant foreign = clip.retrieveData("folvara/records", QMetaType());
    EXPECT_EQ(foreign.metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(foreign.toInt(), 0);

    clip.init();
    EXPECT_TRUE(clip.get_id_tree().isEmpty());
    EXPECT_TRUE(clip.get_branch_records("P").isEmpty());
}

TEST(ClipboardBranchTest, TheClipboardOwnsTheContainerAndAnotherCopyReplacesIt) {
    QClipboard *clipboard = QApplication::clipboard();
    // QPointer becomes null when its object is deleted, which is how the test sees that the
    // clipboard has freed the container.
    QPointer<ClipboardRecords> first = new ClipboardRecords();
    first->add_record({{"name", "old"}}, {});
    clipboard->setMimeData(first);
    EXPECT_TRUE(clipboard->mimeData()->hasFormat("folvara/records"));
    // Within the same program the clipboard gives back the very object that was set, so a cast
    // reaches the container without any conversion.
    EXPECT_EQ(qobject_cast<const ClipboardRecords *>(clipboard->mimeData()), first.data());

    auto *second = new ClipboardBranch();
    // Setting new data deletes the previous container, so a plain pointer to the first one would
    // dangle from here on.
    clipboard->setMimeData(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(clipboard->mimeData()->hasFormat("folvara/records"));
    EXPECT_TRUE(clipboard->mimeData()->hasFormat("folvara/branch"));
    // Leaves no container behind on the clipboard, which the whole application shares.
    clipboard->clear();
}

} // namespace
