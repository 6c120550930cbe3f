/*
 * Runs the intake of sync tools' conflict copies against a real data directory on disk. A test
 * drops a copy beside the original and calls take_in_now, then compares the returned lines with
 * the tree in memory, the base reloaded from disk and the trash. The intake reaches the tree and
 * the saving through hooks that the fixture fills, so a test can count saves or make them fail.
 * The later tests cover the periodic worker, the search for a common earlier version of the base
 * file, and the merge as the main window wires it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "appconfig.h"
#include "basemerge.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreetestsupport.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "newnames.h"
#include "recordtabledata.h"
#include "syncconflictintake.h"
#include "testsupport.h"
#include "treeitem.h"

namespace {

// The starter base (see copy_starter_data) with the intake over it, saving as the program does.
class SyncConflictIntakeTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        copy_starter_data(dataDir());
        model = load_knowtree_file(dataDir());
        ASSERT_NE(model, nullptr);
        // The hooks capture the fixture and look the model up at the time of the call. They must
        // be filled before the intake is built from them below.
        hooks.model = [this] { return model.get(); };
        // The comma operator counts the attempt first and then returns the result of the save, so
        // saves also grows when saving fails.
        hooks.save = [this] { return saves++, save_knowtree_file(*model, dataDir()); };
        hooks.changed = [this](TreeItem *branch) { changed << branch->get_id(); };
        intake = std::make_unique<SyncConflictIntake>(dataDir(), hooks);
    }

    QString base(const QString &path) const { return dataDir() + "/base/" + path; }

    // The id must exist in the tree and belong to a branch with a note table: the result of the
    // lookup is used without a check.
    RecordTableData *table(const QString &branchId) const {
        return model->get_item_by_id(branchId)->recordtable_gettabledata();
    }

    QStringList names(const QString &branchId) const {
        QStringList result;
        for (int i = 0; i < table(branchId)->size(); ++i)
            result << table(branchId)->get_field("name", i);
        return result;
    }

    // The trash files whose content is exactly this.
    int in_trash(const QByteArray &content) const {
        // Files are told by their bytes and not by their names, so whatever else lies in the trash
        // does not disturb the count. A match adds 1, a mismatch 0.
        int count = 0;
        for (const QString &name : trashFiles())
            count += read_file(trashDir() + "/" + name) == content;
        return count;
    }

    // Members are destroyed in reverse order, so the intake goes before the hooks and the model
    // that they reach.
    std::unique_ptr<KnowTreeModel> model;
    SyncConflictIntake::Hooks hooks;
    std::unique_ptr<SyncConflictIntake> intake;
    int saves = 0;
    QStringList changed;
};

const char *const syncthingCopy = "text.sync-conflict-20261221-154210-ABCDEF7.html";

TEST_F(SyncConflictIntakeTest, ConflictCopyOfANoteTextBecomesANoteBesideIt) {
    // Getting started (1819) holds 1001, 1002, 1003; the copy is of the second.
    const QByteArray theirs = "<p>Written on the laptop</p>";
    write_file(base("0000001002/") + syncthingCopy, theirs);
    const QByteArray ours = read_file(base("0000001002/text.html"));
    const QString title = table("1819")->get_field("name", 1);

    const QStringList lines = intake->take_in_now();

    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join("\n"));
    EXPECT_TRUE(lines.first().contains(title)) << qPrintable(lines.first());
    ASSERT_EQ(table("1819")->size(), 4);
    // Rows count from 0: the original 1002 is row 1, so the note made from its copy is expected at
    // row 2, directly behind it, and 1003 moves to row 3.
    const QMap<QString, QString> made = table("1819")->get_fields(2);
    EXPECT_EQ(made.value("name"), title + " (conflict copy)");
    EXPECT_EQ(made.value("author"), table("1819")->get_field("author", 1));
    EXPECT_TRUE(NewNames::is_new_form(made.value("id")));
    EXPECT_EQ(read_file(base(made.value("dir") + "/text.html")), theirs);
    // The original's text must come through untouched; the other version lives on in the new note
    // alone.
    EXPECT_EQ(read_file(base("0000001002/text.html")), ours);
    EXPECT_EQ(changed, QStringList{"1819"});

    // In the base on disk, and the copy went to the trash, not away.
    const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
    EXPECT_EQ(saved->get_item_by_id("1819")->recordtable_gettabledata()->get_field("id", 2),
              made.value("id"));
    EXPECT_FALSE(QFileInfo::exists(base("0000001002/") + syncthingCopy));
    EXPECT_EQ(in_trash(theirs), 1);

    // Nothing more to take in.
    EXPECT_TRUE(intake->take_in_now().isEmpty());
    EXPECT_EQ(table("1819")->size(), 4);
}

TEST_F(SyncConflictIntakeTest, BothMachinesMakeTheSameNoteOfOneCopy) {
    // 1003 has a picture, which the copy's note gets too.
    const QString other = tempDir->path() + "/other";
    QDir().mkpath(other);
    copy_starter_data(other);
    const QByteArray theirs = "<p>theirs</p><img src=\"picture.png\">";
    for (const QString &data : {dataDir(), other}) {
        write_file(data + "/base/0000001003/" + syncthingCopy, theirs);
        // The file time is set after the content is written, because writing would renew it. Both
        // machines then hold a copy with the same name, bytes and time, and QFile needs the file
        // open to change the time.
        QFile copy(data + "/base/0000001003/" + syncthingCopy);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        ASSERT_TRUE(copy.setFileTime(QDateTime(QDate(2026, 12, 21), QTime(15, 42, 10)),
                                     QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(intake->take_in_now().size(), 1);
    // The original 1003 is the last of three notes at row 2, so its copy's note is row 3.
    const QMap<QString, QString> here = table("1819")->get_fields(3);

    // The other machine's program, with its own data directory.
    ASSERT_TRUE(folvaraconfig.set_folvadir(other));
    std::unique_ptr<KnowTreeModel> otherModel = load_knowtree_file(other);
    // Just the model hook is given here; the note must be made without a save or changed hook.
    SyncConflictIntake::Hooks otherHooks;
    otherHooks.model = [&otherModel] { return otherModel.get(); };
    SyncConflictIntake otherIntake(other, otherHooks);
    ASSERT_EQ(otherIntake.take_in_now().size(), 1);
    const QMap<QString, QString> there =
        otherModel->get_item_by_id("1819")->recordtable_gettabledata()->get_fields(3);

    // The maps hold id and dir too. Two intakes working apart must therefore arrive at the same
    // values, or the next sync would bring the note in twice.
    EXPECT_EQ(here, there);
    EXPECT_EQ(read_file(other + "/base/" + there.value("dir") + "/text.html"), theirs);
    // The stamp in the copy's name and the file time set above are the same moment, 15:42:10 on 21
    // December 2026, written as digits without separators.
    EXPECT_EQ(here.value("ctime"), "20261221154210");
    EXPECT_EQ(read_file(base(here.value("dir") + "/picture.png")),
              read_file(base("0000001003/picture.png")));
}

TEST_F(SyncConflictIntakeTest, CopyAlreadyTakenInElsewhereOnlyGoesToTheTrash) {
    const QByteArray theirs = "<p>theirs</p>";
    write_file(base("0000001001/") + syncthingCopy, theirs);
    ASSERT_EQ(intake->take_in_now().size(), 1);
    // The other machine's sync tool brings the same copy again.
    write_file(base("0000001001/") + syncthingCopy, theirs);

    const QStringList lines = intake->take_in_now();

    // The second arrival is still reported with a line, but the branch stays at its three notes
    // plus the one made before, and the trash now holds both copies.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(table("1819")->size(), 4);
    EXPECT_FALSE(QFileInfo::exists(base("0000001001/") + syncthingCopy));
    EXPECT_EQ(in_trash(theirs), 2);
}

TEST_F(SyncConflictIntakeTest, WhatCannotBeTakenInStaysAndIsToldOnce) {
    // A copy in a directory no note names, a copy of a picture, a base copy without a merger.
    write_file(base("0000009999/") + syncthingCopy, "<p>orphan</p>");
    write_file(base("0000001003/picture.sync-conflict-20261221-154210-ABCDEF7.png"), "png");
    write_file(dataDir() + "/folvara.sync-conflict-20261221-154210-ABCDEF7.xml", "<root/>");
    // The snapshot is taken with the three stray copies already in place, so equality afterwards
    // means that they were neither moved nor changed.
    const auto before = snapshot(dataDir());

    const QStringList lines = intake->take_in_now();

    EXPECT_EQ(lines.size(), 3) << qPrintable(lines.join("\n"));
    EXPECT_EQ(snapshot(dataDir()), before);
    EXPECT_EQ(saves, 0);
    // The copies are still on disk, so the silence on the second run comes from the intake
    // remembering what it has told.
    EXPECT_TRUE(intake->take_in_now().isEmpty());
}

TEST_F(SyncConflictIntakeTest, BaseCopyGoesToTheMergerAndThenToTheTrash) {
    const QString copy = dataDir() + "/folvara (conflicted copy 2026-12-21 154210).xml";
    write_file(copy, "<root>theirs</root>");
    QString merged;
    // The merger receives the full path of the copy and fills in a summary, which has to reappear
    // in the line for the user. Returning true reports success, after which the copy may leave the
    // data directory.
    intake->set_base_merger([&merged](const QString &file, QString *summary, QString *) {
        merged = file;
        *summary = "one branch added";
        return true;
    });

    const QStringList lines = intake->take_in_now();

    EXPECT_EQ(merged, copy);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("one branch added"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(in_trash("<root>theirs</root>"), 1);
}

TEST_F(SyncConflictIntakeTest, FilesOfSyncToolsInTransitAreLeftAlone) {
    write_file(base(".syncthing.0000001001.tmp/x"), "x");
    // This name contains a complete conflict marker inside a temporary name. The temporary form
    // has to win, or a half-transferred file would be taken in as a note.
    write_file(base("0000001001/.syncthing.text.sync-conflict-20261221-154210-ABCDEF7.html.tmp"),
               "in transit");
    write_file(base("0000001001/~syncthing~text.html.tmp"), "in transit");
    write_file(dataDir() + "/.syncthing.folvara.xml.tmp", "in transit");
    const auto before = snapshot(dataDir());

    EXPECT_TRUE(intake->take_in_now().isEmpty());
    EXPECT_EQ(snapshot(dataDir()), before);
}

TEST_F(SyncConflictIntakeTest, BaseThatCannotBeSavedLeavesTheCopyAndNoNote) {
    hooks.save = [] { return false; };
    // The intake is built anew so that it works with the failing save hook in place of the one
    // from SetUp.
    intake = std::make_unique<SyncConflictIntake>(dataDir(), hooks);
    write_file(base("0000001002/") + syncthingCopy, "<p>theirs</p>");
    const QStringList dirsBefore = QDir(base("")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    const QStringList lines = intake->take_in_now();

    ASSERT_EQ(lines.size(), 1);
    // The note was to be added before the save could fail, so a failure has to leave neither the
    // table row nor the new note directory behind. With the copy still in place, nothing of the
    // other version is lost.
    EXPECT_EQ(table("1819")->size(), 3);
    EXPECT_TRUE(QFileInfo::exists(base("0000001002/") + syncthingCopy));
    EXPECT_EQ(QDir(base("")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), dirsBefore);
}

TEST_F(SyncConflictIntakeTest, CopyThatAppearsLaterIsFoundByTheWorker) {
    // The spy is connected before the worker starts, so an early signal could not be missed. The
    // 200 ms without a signal show that the starter base by itself gives the worker nothing to
    // take in.
    QSignalSpy taken(intake.get(), &SyncConflictIntake::taken_in);
    intake->start(50);
    QTest::qWait(200);
    EXPECT_EQ(taken.count(), 0);

    write_file(base("0000001004/") + syncthingCopy, "<p>later</p>");
    // Waiting runs the event loop, which lets the worker's find be handled in this thread;
    // take_in_now is not called here.
    ASSERT_TRUE(taken.wait(5000));
    EXPECT_EQ(table("1820")->size(), 2);
}

// A base file of branches (id, name) each with notes (id, title).
QByteArray base_text(const QList<QPair<QString, QStringList>> &branches) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root>"
                     "<format version=\"1\" subversion=\"1\"/><content>";
    for (const auto &[branch, notes] : branches) {
        // Id and name are parted at the blank, so a name must be a single word: "12 Trip" gives id
        // 12, name Trip and dir d12. Nothing is escaped for XML, so names must be free of its
        // special characters.
        const QStringList parts = branch.split(' ');
        xml += "<node name=\"" + parts.at(1).toUtf8() + "\" id=\"" + parts.at(0).toUtf8() + "\">";
        if (!notes.isEmpty()) {
            xml += "<recordtable>";
            for (const QString &note : notes) {
                const QStringList n = note.split(' ');
                xml += "<record name=\"" + n.at(1).toUtf8() +
                       "\" author=\"\" url=\"\" tags=\"\" "
                       "ctime=\"20261221100000\" dir=\"d" +
                       n.at(0).toUtf8() +
                       "\" file=\"text.html\" "
                       "id=\"" +
                       n.at(0).toUtf8() + "\"/>";
            }
            xml += "</recordtable>";
        }
        xml += "</node>";
    }
    return xml + "</content></root>\n";
}

TEST_F(SyncConflictIntakeTest, TheVersionBothGrewFromIsTheOldestInTheTrashBetweenThem) {
    // Before: branch 1 with note 11. Older still: without note 11.
    const QByteArray older = base_text({{"1 Work", {}}});
    const QByteArray common = base_text({{"1 Work", {"11 Plan"}}});
    // The laptop adds note 12 (saving once in between), then renames the branch; the desk adds
    // branch 2.
    const QByteArray laptopHalfway = base_text({{"1 Work", {"11 Plan", "12 Trip"}}});
    const QByteArray laptop = base_text({{"1 Job", {"11 Plan", "12 Trip"}}});
    const QByteArray desk = base_text({{"1 Work", {"11 Plan"}}, {"2 Home", {}}});
    // The numbers at the front of the names rise from the oldest version to the newest, which
    // gives the search its order.
    write_file(trashDir() + "/0000000100_folvara.xml", older);
    write_file(trashDir() + "/0000000101_folvara.xml", common);
    write_file(trashDir() + "/0000000102_folvara.xml", laptopHalfway);

    const std::unique_ptr<TreeItem> ours = knowtree_from_text(desk);
    const std::unique_ptr<TreeItem> theirs = knowtree_from_text(laptop);
    ASSERT_TRUE(ours && theirs);
    // The choice decides what counts as deleted. From the halfway version, note 12 would seem
    // deleted on the desk, which never had it; from the older one, note 11 would seem added on
    // both sides.
    const std::unique_ptr<TreeItem> found = find_common_version(trashDir(), *ours, *theirs);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(dump_tree(found.get()), dump_tree(knowtree_from_text(common).get()));

    // Merged from it, both sides' changes are kept: the rename too.
    const BaseMerge::Result merged = BaseMerge::merge(found.get(), *ours, *theirs);
    // The desk still has the common name Work, so the laptop's Job is the one change and wins.
    // Branch 2 comes from the desk and note 12 from the laptop, which makes two branches, and two
    // notes in the first.
    EXPECT_EQ(merged.root->child(0)->data("name").toString(), "Job");
    EXPECT_EQ(merged.root->childCount(), 2);
    EXPECT_EQ(merged.root->child(0)->recordtable_gettabledata()->size(), 2);

    // A trash with no version between them gives none: nothing is then taken as deleted.
    for (const QString &name : trashFiles())
        QFile::remove(trashDir() + "/" + name);
    write_file(trashDir() + "/0000000100_folvara.xml", older);
    EXPECT_EQ(find_common_version(trashDir(), *ours, *theirs), nullptr);
}

// The program's own wiring: the window's intake merges a conflict copy of the base file.
class WindowConflictCopyTest : public MainWindowTest {};

TEST_F(WindowConflictCopyTest, ConflictCopyOfTheBaseFileIsMergedIntoTheTree) {
    open_window();
    window->show();
    // The other machine's version: a branch of its own, and a note of Garden renamed there.
    QByteArray theirs = read_file(dataDir() + "/folvara.xml");
    // Both replacements depend on the exact text of the starter base. If that text changes they
    // silently do nothing, and the checks for the planting plan or the new branch fail further
    // down.
    theirs.replace("name=\"Spring planting plan\"", "name=\"Autumn planting plan\"");
    theirs.replace("</content>",
                   " <node name=\"From the laptop\" id=\"4711000000000000815\"/>\n</content>");
    const QString copy = dataDir() + "/folvara.sync-conflict-20261221-154210-ABCDEF7.xml";
    write_file(copy, theirs);

    window->take_in_conflict_copies();
    const QStringList lines = window->sync_conflict_intake()->take_in_now();

    // The line is returned by the direct call, so the window's own call before it must not have
    // used up the copy.
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join("\n"));
    EXPECT_NE(model()->get_item_by_id("4711000000000000815"), nullptr);

    const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
    ASSERT_NE(saved->get_item_by_id("4711000000000000815"), nullptr);
    // Ours kept, theirs beside it: nothing lost.
    QStringList names;
    const RecordTableData *garden = saved->get_item_by_id("1822")->recordtable_gettabledata();
    for (int i = 0; i < garden->size(); ++i)
        names << garden->get_field("name", i);
    EXPECT_EQ(names.size(), 2) << qPrintable(names.join(", "));
    EXPECT_TRUE(names.contains("Spring planting plan")) << qPrintable(names.join(", "));
    // The name is searched for inside the joined list because the note set beside ours may carry
    // an addition to its title, while our own name has to match exactly.
    EXPECT_TRUE(names.join(",").contains("Autumn planting plan")) << qPrintable(names.join(", "));
    EXPECT_FALSE(QFileInfo::exists(copy));
    int inTrash = 0;
    for (const QString &name : trashFiles())
        inTrash += read_file(trashDir() + "/" + name) == theirs;
    EXPECT_EQ(inTrash, 1);
}

} // namespace
