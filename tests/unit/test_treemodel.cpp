/*
 * Checks the tree of branches on two levels: the items themselves, with their fields, order and
 * paths, and the item model that shows them to Qt views. Each fixture test gets a fresh small
 * tree, built directly on the items below the model's root, and then compares what items and model
 * say about it. Refused calls are tested next to accepted ones, often with signal spies that are
 * attached before the call. The last test loads a base from disk and changes it under Qt's own
 * model tester.
 */
#include <QAbstractItemModelTester>
#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreetestsupport.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "themepalette.h"
#include "treeitem.h"

namespace {

// addChildren() appends one blank child, so the new item is the last one and gets its id and name
// here. This works on the items without telling the model, so it suits only trees that no view or
// model tester is watching.
TreeItem *add_child(TreeItem *parent, const QString &id, const QString &name) {
    parent->addChildren();
    TreeItem *item = parent->child(parent->childCount() - 1);
    item->setData("id", id);
    item->setData("name", name);
    return item;
}

// Reads the id from the field map and not through get_id(), which is fatal for an item without
// one. A blank child therefore shows up as "".
QStringList child_ids(const TreeItem *item) {
    QStringList ids;
    for (int i = 0; i < item->childCount(); ++i)
        ids << item->child(i)->get_all_fields().value("id");
    return ids;
}

// root: A (A1 (A11), A2), B
class TreeTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        root = model.root_item();
        // Each id repeats the parent's and adds a digit, so the path of A11 is 0, 1, 11, 111 and
        // expected values can be read off the ids.
        a = add_child(root, "1", "A");
        a1 = add_child(a, "11", "A1");
        a11 = add_child(a1, "111", "A11");
        a2 = add_child(a, "12", "A2");
        b = add_child(root, "2", "B");
    }

    KnowTreeModel model;
    // These point into the tree of the model, which owns the items. They are of no use once a test
    // removes a branch or replaces the tree.
    TreeItem *root = nullptr;
    TreeItem *a = nullptr;
    TreeItem *a1 = nullptr;
    TreeItem *a11 = nullptr;
    TreeItem *a2 = nullptr;
    TreeItem *b = nullptr;
};

TEST_F(TreeTest, ItemsLeftToTheProcessExitOutliveTheirModel) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        auto own = std::make_unique<KnowTreeModel>();
        TreeItem *branch = add_child(own->root_item(), "7", "Seven");
        // The branch's table is a QObject, so its destroyed signal tells whether the branch went
        // with the model. The spy must be attached while the table still exists.
        QSignalSpy tableGone(branch->recordtable_gettabledata(), &QObject::destroyed);
        if (leave)
            own->leave_items_to_process_exit();
        own.reset();
        // Normally the table is destroyed once, together with the model. After
        // leave_items_to_process_exit() it must survive, so the count stays 0.
        EXPECT_EQ(tableGone.count(), leave ? 0 : 1);
    }
}

TEST_F(TreeTest, RootAndChildPositions) {
    EXPECT_EQ(root->get_id(), "0");
    EXPECT_EQ(root->data("name").toString(), "");
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->get_parent_id(), "");
    EXPECT_EQ(root->childNumber(), 0);
    EXPECT_EQ(a2->childNumber(), 1);
    EXPECT_EQ(a2->parent(), a);
    EXPECT_EQ(a2->get_parent_id(), "1");
    // A position outside the children gives null and is not fatal, unlike a bad path or an unknown
    // field.
    EXPECT_EQ(a->child(2), nullptr);
    EXPECT_EQ(a->child(-1), nullptr);
    EXPECT_EQ(a11->get_path(), (QStringList{"0", "1", "11", "111"}));
}

TEST_F(TreeTest, DynamicNameAndColourFollowTheBranchOwnNotes) {
    const QModelIndex index = model.get_index_by_item(b);
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), "B");
    // Without notes quieter than the text, but readable on the base; with notes the view's own
    // text colour.
    const QPalette palette = QGuiApplication::palette();
    // The colour comes from the palette in use, so the test fixes no colour value. It only asks
    // that the colour differs from normal text and keeps enough contrast.
    const QColor empty = model.data(index, Qt::ForegroundRole).value<QBrush>().color();
    EXPECT_NE(empty, palette.color(QPalette::Text));
    EXPECT_GE(ThemePalette::contrast(empty, palette.color(QPalette::Base)),
              ThemePalette::textContrast);

    b->recordtable_gettabledata()->append_record({{"name", "note"}});
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), "B [1]");
    EXPECT_EQ(model.data(index, Qt::EditRole).toString(), "B [1]");
    // An invalid value leaves the colour to the view.
    EXPECT_EQ(model.data(index, Qt::ForegroundRole), QVariant());

    // Notes of sub-branches are not counted.
    a11->recordtable_gettabledata()->append_record({{"name", "deep"}});
    // The note sits two levels below A, in A11, so A still shows its bare name without a count.
    EXPECT_EQ(a->data("dynamicname").toString(), "A");
    EXPECT_EQ(model.data(index, Qt::ToolTipRole), QVariant());
    EXPECT_EQ(model.data(QModelIndex(), Qt::DisplayRole), QVariant());
}

TEST_F(TreeTest, UnknownFieldsAreFatal) {
    // "ctime" is an allowed field that this branch does not have yet, so reading it is fatal. Once
    // it is set further down, the same call works.
    EXPECT_FATAL(a->data("ctime"), "In TreeItem data getting with unavailable name 'ctime'");
    TreeItem bare({{"name", "no id"}});
    EXPECT_FATAL(bare.get_id(), "In TreeItem data getting field with unavailable name 'id'");
    // A name that is not allowed ends the process with code 1. The check runs the call in a child
    // process, so the branch here is unchanged and can be used below.
    EXPECT_EXIT(a->setData("author", "x"), ::testing::ExitedWithCode(1),
                "Set undestand field author to item of branch tree");

    a->setData("ctime", "20250101000000");
    EXPECT_EQ(a->data("ctime").toString(), "20250101000000");
}

TEST_F(TreeTest, InsertingAndRemovingChildrenRespectsTheBounds) {
    // A has two children, so positions 0 to 2 are valid for inserting. 3 and -1 are refused and
    // the count stays at 2.
    EXPECT_FALSE(a->insertChildren(3, 1, 1));
    EXPECT_FALSE(a->insertChildren(-1, 1, 1));
    EXPECT_EQ(a->childCount(), 2);

    EXPECT_TRUE(a->insertChildren(2, 2, 1)); // at the count: appended
    ASSERT_EQ(a->childCount(), 4);
    EXPECT_TRUE(a->child(2)->get_all_fields().isEmpty());
    EXPECT_EQ(a->child(1), a2);

    // Inserting at the front moves the others down. The order is now blank, A1, A2, blank, blank.
    EXPECT_TRUE(a->insertChildren(0, 1, 1));
    EXPECT_EQ(a->child(1), a1);

    // Three children from position 3 would reach position 5, but the last one is 4. The call is
    // refused as a whole and does not remove the two that exist.
    EXPECT_FALSE(a->removeChildren(3, 3));
    EXPECT_FALSE(a->removeChildren(-1, 1));
    EXPECT_EQ(a->childCount(), 5);
    // Takes positions 2 to 4, which are A2 and the two blanks behind it. The first blank and A1
    // remain, and a2 must not be used after this.
    EXPECT_TRUE(a->removeChildren(2, 3));
    EXPECT_EQ(child_ids(a), (QStringList{"", "11"}));
}

TEST_F(TreeTest, MovingStopsAtTheEnds) {
    EXPECT_FALSE(a->move_up());
    EXPECT_FALSE(b->move_dn());
    // The root has no siblings, so it cannot move either.
    EXPECT_FALSE(root->move_up());
    EXPECT_EQ(child_ids(root), (QStringList{"1", "2"}));

    EXPECT_TRUE(b->move_up());
    EXPECT_EQ(child_ids(root), (QStringList{"2", "1"}));
    EXPECT_TRUE(b->move_dn());
    EXPECT_EQ(child_ids(root), (QStringList{"1", "2"}));
    EXPECT_EQ(a->child(0), a1); // only the parent's order changed
}

TEST_F(TreeTest, AllChildrenPathsInPreOrder) {
    // A branch comes before its children, and they come before its next sibling. The item asked is
    // not in its own list, so a leaf gives an empty one.
    EXPECT_EQ(
        root->get_all_children_path(),
        (QList<QStringList>{
            {"0", "1"}, {"0", "1", "11"}, {"0", "1", "11", "111"}, {"0", "1", "12"}, {"0", "2"}}));
    // Paths start at the root even when the question is put to a branch further down.
    EXPECT_EQ(a1->get_all_children_path(), (QList<QStringList>{{"0", "1", "11", "111"}}));
    EXPECT_TRUE(b->get_all_children_path().isEmpty());
}

TEST_F(TreeTest, PathsResolveOrAreFatal) {
    EXPECT_EQ(model.getItem(QStringList{"0"}), root);
    EXPECT_EQ(model.getItem(QStringList{}), root);
    EXPECT_EQ(model.getItem(QStringList{"0", "1", "11", "111"}), a11);
    EXPECT_EQ(model.getItem(QStringList{"anything", "2"}), b); // the first element is not compared
    EXPECT_TRUE(model.isItemValid({"0", "1", "12"}));
    EXPECT_FALSE(model.isItemValid({"0", "99"}));
    // Each step looks only among the direct children. "11" exists, but below "1", so it cannot
    // follow the root.
    EXPECT_FALSE(model.isItemValid({"0", "11"})); // not a top-level branch
    EXPECT_FALSE(model.isItemValid({"0", "1", "11", "111", "1"}));
    // The same kind of path that isItemValid() merely rejects ends the program in getItem(), so an
    // uncertain path has to be checked first. The message joins the path with commas, and its
    // brackets are escaped because the text is matched as a pattern.
    EXPECT_FATAL(model.getItem(QStringList{"0", "99", "5"}),
                 "Detect bad path in getItem\\(\\) method 0,99,5");
}

TEST_F(TreeTest, IndexesCarryTheirItems) {
    const QModelIndex aIndex = model.index(0, 0);
    EXPECT_EQ(model.getItem(aIndex), a);
    EXPECT_EQ(model.getItem(QModelIndex()), root);
    const QModelIndex a2Index = model.index(1, 0, aIndex);
    EXPECT_EQ(model.getItem(a2Index), a2);
    EXPECT_EQ(model.parent(a2Index), aIndex);
    // A top-level branch has the invalid index as its parent. That index stands for the root,
    // which is why getItem() above gives the root for it.
    EXPECT_EQ(model.parent(aIndex), QModelIndex());
    EXPECT_EQ(model.get_index_by_item(a2), a2Index);
    EXPECT_FALSE(model.index(2, 0, aIndex).isValid());
    // index(0, 1) is B, which has no children, so there is no row 0 below it.
    EXPECT_FALSE(model.index(0, 0, model.index(0, 1)).isValid());
    EXPECT_EQ(model.rowCount(aIndex), 2);
    EXPECT_EQ(model.columnCount(aIndex), 1);
    // Branches are dragged and take drops; the invisible root takes them at the top level.
    EXPECT_EQ(model.flags(aIndex), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled |
                                       Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
}

TEST_F(TreeTest, IndexWithoutItemGivesNoItem) {
    // createIndex() is protected, so a derived model is needed to make an index that is valid but
    // carries no item. Such an index must give null, whereas an invalid one gives the root.
    struct Probe : KnowTreeModel {
        QModelIndex bare() const { return createIndex(0, 0, nullptr); }
    };
    Probe probe;
    EXPECT_EQ(probe.getItem(probe.bare()), nullptr);
}

TEST_F(TreeTest, EditingSetsTheNameOnly) {
    const QModelIndex index = model.get_index_by_item(a);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(model.setData(index, "ignored", Qt::DisplayRole));
    EXPECT_TRUE(model.setData(index, "Renamed", Qt::EditRole));
    EXPECT_EQ(a->data("name").toString(), "Renamed");
    EXPECT_EQ(a->get_id(), "1");
    EXPECT_EQ(changed.count(), 0);

    // The header can be set only for the horizontal direction and the edit role. Its text is the
    // name of the root, so the accepted call below shows up there.
    EXPECT_FALSE(model.setHeaderData(0, Qt::Vertical, "x", Qt::EditRole));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, "x", Qt::DisplayRole));
    EXPECT_TRUE(model.setHeaderData(0, Qt::Horizontal, "Title", Qt::EditRole));
    EXPECT_EQ(root->data("name").toString(), "Title");
}

TEST_F(TreeTest, RowsAreInsertedAndRemovedOnlyWhereTheyCanBe) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    const QModelIndex aIndex = model.get_index_by_item(a);

    EXPECT_FALSE(model.insertRows(3, 1, aIndex));
    // Qt expects at least one row between begin and end of an insertion, so a count of zero is
    // refused.
    EXPECT_FALSE(model.insertRows(0, 0, aIndex));
    EXPECT_FALSE(model.removeRows(1, 2, aIndex));
    EXPECT_FALSE(model.removeRows(-1, 1, aIndex));
    // A refused call must stay silent. Once rows are announced, views and the tester expect them
    // to come or go.
    EXPECT_EQ(aboutToInsert.count(), 0);
    EXPECT_EQ(aboutToRemove.count(), 0);

    EXPECT_TRUE(model.insertRows(2, 2, aIndex));
    EXPECT_EQ(model.rowCount(aIndex), 4);
    ASSERT_EQ(aboutToInsert.count(), 1);
    // The signal carries the parent, the first and the last new row. Two rows inserted at 2 are
    // rows 2 to 3.
    EXPECT_EQ(aboutToInsert.at(0).at(1).toInt(), 2);
    EXPECT_EQ(aboutToInsert.at(0).at(2).toInt(), 3);

    // Removes A with everything below it, so of the fixture's branches only B may be used from
    // here on.
    EXPECT_TRUE(model.removeRows(0, 1, QModelIndex()));
    EXPECT_EQ(child_ids(root), QStringList{"2"});
}

TEST_F(TreeTest, SearchByIdIsPreOrderAndTheFirstMatchWins) {
    EXPECT_EQ(model.get_item_by_id("0"), root);
    EXPECT_EQ(model.get_item_by_id("111"), a11);
    EXPECT_EQ(model.get_item_by_id("nope"), nullptr);
    EXPECT_EQ(model.get_item_by_id(""), nullptr);

    // A second branch with the id of A11. A and its children are searched before B, so A11 is
    // found first. After A has moved below B, the same search reaches the twin first.
    TreeItem *twin = add_child(b, "111", "twin");
    EXPECT_EQ(model.get_item_by_id("111"), a11);
    a->move_dn();
    EXPECT_EQ(model.get_item_by_id("111"), twin);
}

TEST_F(TreeTest, ChildIndexesOnlyBelowARealBranch) {
    const QModelIndex aIndex = model.get_index_by_item(a);
    EXPECT_EQ(model.getItem(model.indexChildren(aIndex, 1)), a2);
    // Unlike index(), this does not take the invalid index for the root, so top-level branches
    // cannot be reached through it.
    EXPECT_FALSE(model.indexChildren(QModelIndex(), 0).isValid());
    EXPECT_FALSE(model.indexChildren(aIndex, 2).isValid());
    EXPECT_FALSE(model.indexChildren(aIndex, -1).isValid());
}

TEST_F(TreeTest, RecordCountCoversTheWholeTreeWithTheRoot) {
    EXPECT_EQ(model.get_all_record_count(), 0);
    root->recordtable_gettabledata()->append_record({{"name", "r"}});
    a11->recordtable_gettabledata()->append_record({{"name", "x"}});
    a11->recordtable_gettabledata()->append_record({{"name", "y"}});
    b->recordtable_gettabledata()->append_record({{"name", "z"}});
    // One note in the root, two in A11 and one in B make 4.
    EXPECT_EQ(model.get_all_record_count(), 4);
}

TEST_F(TreeTest, ReplacingTheTreeIsAReset) {
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    std::unique_ptr<TreeItem> other = TreeModel::create_root_item();
    add_child(other.get(), "9", "Nine");

    // The model takes over the new tree. The fixture's pointers do not belong to it, so the checks
    // below go through the model alone.
    model.setup_model(std::move(other));

    EXPECT_EQ(aboutToReset.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Nine");
}

TEST_F(TreeTest, ModelOfTheFixtureKeepsTheItemModelRules) {
    // Works on a copy in the test's data directory, so the fixture in the source tree stays as it
    // is.
    write_file(dataDir() + "/folvara.xml",
               read_file(QString(FOLVARA_SOURCE_DIR) + "/tests/fixtures/folvara.xml"));
    std::unique_ptr<KnowTreeModel> loaded = load_knowtree_file(dataDir());

    // A broken rule is reported as a failed test.
    QAbstractItemModelTester tester(loaded.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(loaded->rowCount(), 3);

    const QModelIndex work = loaded->index(0, 0);
    // Puts two blank rows behind the first child. The removal that follows takes that child and
    // one blank, so the other blank becomes row 0.
    EXPECT_TRUE(loaded->insertRows(1, 2, work));
    EXPECT_TRUE(loaded->removeRows(0, 2, work));
    // Moving an item directly does not go through the model's row signals. The first child cannot
    // move up, so the order stays the same and the tester finds nothing out of step.
    loaded->getItem(work)->child(0)->move_up();
    EXPECT_TRUE(loaded->setData(loaded->index(0, 0, work), "Changed"));
    // An empty root replaces the loaded tree while the tester is still attached, so the reset is
    // checked as well.
    loaded->setup_model(TreeModel::create_root_item());
    EXPECT_EQ(loaded->rowCount(), 0);
}

} // namespace
