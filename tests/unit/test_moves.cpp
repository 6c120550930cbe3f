// Moving notes and branches without a cut: by the "Move to branch..." dialog and by drag and
// drop. A move keeps every field and directory, touches no note file and saves the base once.

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "knowtreefile.h"
#include "modalscript.h"
#include "movetobranchdialog.h"
#include "notestestsupport.h"

namespace {

// The branches of the fixture by id:
//   A (10): a1 a2 a3
//     A1 (11): a11
//     A2 (12)
//   B (20): b1
//     B1 (21)
//   C (30)
const char fixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE folvaradoc>
<root><format version="1" subversion="1"/><content>
<node name="A" id="10"><recordtable>
 <record name="a1" author="x" url="u1" tags="t1" ctime="20240101000001" dir="0000000101" file="text.html" id="101"/>
 <record name="a2" author="" url="" tags="" ctime="20240101000002" dir="0000000102" file="text.html" id="102"/>
 <record name="a3" author="" url="" tags="" ctime="20240101000003" dir="0000000103" file="text.html" id="103"/>
 </recordtable>
 <node name="A1" id="11"><recordtable>
  <record name="a11" author="" url="" tags="" ctime="20240101000011" dir="0000000111" file="text.html" id="111"/>
 </recordtable></node>
 <node name="A2" id="12"/>
</node>
<node name="B" id="20"><recordtable>
 <record name="b1" author="" url="" tags="" ctime="20240101000021" dir="0000000121" file="text.html" id="121"/>
 </recordtable>
 <node name="B1" id="21"/>
</node>
<node name="C" id="30"/>
</content></root>
)";

// Names with their notes in brackets and their children in parentheses, in order.
QString outline(const TreeItem *item) {
    // The item itself is not printed, only what lies below it, so the root gives the top-level
    // branches. Brackets are written even for a branch without notes and parentheses only where
    // there are children: A2 gives "A2[]" and B gives "B[b1](B1[])".
    QStringList parts;
    for (int i = 0; i < item->childCount(); ++i) {
        const TreeItem *child = item->child(i);
        QStringList notes;
        const RecordTableData *table = child->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row)
            notes << table->get_field("name", row);
        QString part = child->data("name").toString() + "[" + notes.join(",") + "]";
        if (child->childCount() > 0)
            part += "(" + outline(child) + ")";
        parts << part;
    }
    return parts.join(" ");
}

// Every note's fields by its id, and every branch's fields: what a move must keep.
QMap<QString, QString> fields_by_id(const TreeItem *item) {
    QMap<QString, QString> result;
    const QMap<QString, QString> branch = item->get_all_fields();
    // The prefix keeps a branch and a note of equal id apart. A QMap lists its values in key
    // order, so the joined text depends on the fields and not on the order they were set in.
    result.insert("branch " + branch.value("id"), QStringList(branch.values()).join("|"));
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row) {
        const QMap<QString, QString> note = table->get_all_fields(row);
        QStringList pairs;
        for (auto it = note.cbegin(); it != note.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        result.insert("note " + note.value("id"), pairs.join("|"));
    }
    // The position in the tree is no part of a key, so the map compares equal before and after a
    // move as long as no id and no field changes.
    for (int i = 0; i < item->childCount(); ++i)
        result.insert(fields_by_id(item->child(i)));
    return result;
}

// Opens a notes window on the fixture, with the note directories on disk, and gives the tests
// short ways to name branches by id and to read back the tree, the saved base and the note files.
class MoveTest : public NotesWindowTest {
protected:
    void SetUp() override {
        NotesWindowTest::SetUp();
        for (const char *dir :
             {"0000000101", "0000000102", "0000000103", "0000000111", "0000000121"}) {
            // The text names its own directory, so no two notes have the same content and a
            // swapped file would show in the hashes. The QByteArray comes first because two plain
            // character pointers cannot be added.
            write_file(dataDir() + "/base/" + dir + "/text.html",
                       QByteArray("<html><body><p>text of ") + dir + "</p></body></html>");
        }
        // A second file beside the text, so that note_files() also covers what a note has
        // attached.
        write_file(dataDir() + "/base/0000000101/picture.png", png_bytes(Qt::red));
        // The same text goes to disk and into the window. Tests where nothing is saved read the
        // disk copy back and expect the untouched outline.
        write_file(dataDir() + "/folvara.xml", fixture);
        QDomDocument doc;
        doc.setContent(QByteArray(fixture));
        build_window(doc);
        // Checks the model's signals and indexes on each change during the test. In Fatal mode an
        // inconsistency aborts at once, so a move with wrong begin and end calls cannot pass
        // unseen.
        treeTester = std::make_unique<QAbstractItemModelTester>(
            tree_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override {
        // The tester goes before the base class takes its things down, so it no longer watches the
        // model by then.
        treeTester.reset();
        NotesWindowTest::TearDown();
    }

    KnowTreeModel *tree_model() const { return window->treeView->knowTreeModel; }
    QTreeView *tree_view() const { return window->treeView->findChild<QTreeView *>("knowtree"); }
    // Looked up by id on each call. A move shifts rows, so a plain QModelIndex kept from before it
    // may point at another branch; ask again after each move.
    QModelIndex branch(const QString &id) const {
        return tree_model()->get_index_by_item(tree_model()->get_item_by_id(id));
    }
    TreeItem *item(const QString &id) const { return tree_model()->get_item_by_id(id); }
    void make_current(const QString &id) { window->treeView->set_cursor_to_index(branch(id)); }
    // Gives an empty string when no branch is current, which equals none of the fixture's ids.
    QString current_branch() const {
        const QModelIndex index = window->treeView->get_current_item_index();
        return index.isValid() ? tree_model()->getItem(index)->get_id() : QString();
    }

    // Counts the copies of the base file in the trash. The tests compare two counts: one more
    // means that the base was saved once in between.
    int saved_base_copies() const { return trashFiles().filter("_folvara.xml").size(); }
    // Reads the base from disk anew, so it shows what was really written and not what the window
    // holds. The loaded model lives until the outline is built.
    QString saved_outline() const { return outline(load_knowtree_file(dataDir())->root_item()); }

    // Every file below base/ with its size, time and content.
    QStringList note_files() const {
        QStringList files;
        QDirIterator it(dataDir() + "/base", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The time is taken to the millisecond, so a file written again with the same content
            // still counts as touched. The path is cut to start below the data directory.
            files << info.filePath().mid(dataDir().size()) + " " + QString::number(info.size()) +
                         " " + info.lastModified().toString(Qt::ISODateWithMs) + " " +
                         QCryptographicHash::hash(read_file(info.filePath()),
                                                  QCryptographicHash::Sha1)
                             .toHex();
        }
        // QDirIterator promises no order, so two listings can be compared only after sorting.
        files.sort();
        return files;
    }

    // Rows come back as text and are sorted as text, which would put "10" before "2". The branches
    // here have few enough notes for single digits.
    QStringList selected_rows() const {
        QStringList rows;
        for (const QModelIndex &index : selection()->selectedIndexes())
            rows << QString::number(index.row());
        rows.sort();
        return rows;
    }

    // Delivers a drag onto the tree's view as the window system does: it enters, moves to the
    // point and drops there. Whether the view took the drop.
    bool drop_on_tree(const QMimeData *data, QPoint pos) {
        // An item view gets its drag events through its viewport, and the point is in the
        // viewport's coordinates, the same ones visualRect() returns.
        QWidget *viewport = tree_view()->viewport();
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // A refused move ends in a leave event instead of a drop, so false can mean that the view
        // refused the place or, further down, that it refused the drop itself.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return false;
        }
        QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // What the drop leaves for after the dragging.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }

    std::unique_ptr<QAbstractItemModelTester> treeTester;
};

// The outline of the fixture as loaded, expected wherever nothing may move. It has to change
// together with the fixture.
const char untouched[] = "A[a1,a2,a3](A1[a11] A2[]) B[b1](B1[]) C[]";

// One row of the move table: which branch is current, what is moved, the outcome reported and the
// tree expected afterwards.
struct MoveCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *label;
    // Runs the move on the window's tree model; the source branch is current.
    std::function<KnowTreeModel::MoveOutcome(KnowTreeModel *, MoveTest *)> move;
    const char *source;
    KnowTreeModel::MoveOutcome outcome;
    // Expected in memory for each outcome, and on disk as well when the outcome is Moved.
    const char *tree;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const MoveCase &c) {
    return out << c.label;
}

// The table's lambdas stand outside the class and cannot reach the protected helpers of MoveTest.
// These public ones pass the calls on.
class MoveCaseTest : public MoveTest, public ::testing::WithParamInterface<MoveCase> {
public:
    QModelIndex index_of(const char *id) const { return branch(id); }
    RecordTableData *table_of(const char *id) const { return item(id)->recordtable_gettabledata(); }
};

using Outcome = KnowTreeModel::MoveOutcome;

TEST_P(MoveCaseTest, KeepsFieldsAndFilesAndSavesOnceWhenSomethingMoved) {
    const MoveCase &c = GetParam();
    // The source is made current before anything is recorded, so whatever that switch does is not
    // counted as the work of the move.
    make_current(c.source);
    const QMap<QString, QString> fieldsBefore = fields_by_id(tree_model()->root_item());
    const QStringList filesBefore = note_files();
    const int copiesBefore = saved_base_copies();
    const QByteArray baseBefore = read_file(dataDir() + "/folvara.xml");

    // The lambda gets this object as a MoveTest and casts it down to MoveCaseTest, which holds
    // because each TEST_P object is derived from that class.
    EXPECT_EQ(c.move(tree_model(), this), c.outcome);

    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(), c.tree);
    EXPECT_EQ(fields_by_id(tree_model()->root_item()), fieldsBefore);
    EXPECT_EQ(note_files(), filesBefore);
    // A real move saves exactly once, and the base loaded back from disk has the new tree with the
    // old fields. Two saves for one move would fail here too.
    if (c.outcome == Outcome::Moved) {
        EXPECT_EQ(saved_base_copies(), copiesBefore + 1);
        EXPECT_EQ(saved_outline().toStdString(), c.tree);
        EXPECT_EQ(fields_by_id(load_knowtree_file(dataDir())->root_item()), fieldsBefore);
    } else {
        // With nothing moved there is no new copy, and the base file keeps its very bytes, so even
        // a save of equal content under another layout would be noticed.
        EXPECT_EQ(saved_base_copies(), copiesBefore);
        EXPECT_EQ(read_file(dataDir() + "/folvara.xml"), baseBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCaseTest,
    ::testing::Values(
        MoveCase{"NotesToAnotherBranch",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // The rows are given out of order on purpose. Rows 2 and 0 are a3 and a1, yet
                     // they arrive behind b1 as a1, a3, in the order of their table.
                     return m->move_records(self->table_of("10"), {2, 0}, self->index_of("20"));
                 },
                 "10", Outcome::Moved, "A[a2](A1[a11] A2[]) B[b1,a1,a3](B1[]) C[]"},
        MoveCase{"NotesToASubBranch",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     return m->move_records(self->table_of("10"), {1}, self->index_of("11"));
                 },
                 "10", Outcome::Moved, "A[a1,a3](A1[a11,a2] A2[]) B[b1](B1[]) C[]"},
        MoveCase{"NotesToTheirOwnBranch",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // Source and target are the same table, so the notes keep their places
                     // instead of being appended behind a3.
                     return m->move_records(self->table_of("10"), {0, 1}, self->index_of("10"));
                 },
                 "10", Outcome::AlreadyThere, untouched},
        MoveCase{"NotesToTheInvisibleRoot",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // An invalid index stands for the invisible root, which can hold branches but
                     // takes no notes.
                     return m->move_records(self->table_of("10"), {0}, QModelIndex());
                 },
                 "10", Outcome::Refused, untouched},
        MoveCase{"BranchToAnotherParent",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // Without a position the branch goes behind the last child: A1 lands after
                     // B1, and its note a11 goes with it.
                     return m->move_branch(self->index_of("11"), self->index_of("20"));
                 },
                 "11", Outcome::Moved, "A[a1,a2,a3](A2[]) B[b1](B1[] A1[a11]) C[]"},
        MoveCase{"BranchToTheTopLevel",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // The position is a gap between the top-level branches: 1 lies between A and
                     // B.
                     return m->move_branch(self->index_of("11"), QModelIndex(), 1);
                 },
                 "11", Outcome::Moved, "A[a1,a2,a3](A2[]) A1[a11] B[b1](B1[]) C[]"},
        MoveCase{"BranchDownAmongItsSiblings",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // The gap is counted with A still in its old place: in A, B, C gap 2 lies
                     // before C. Once A is taken out it lands at row 1, between B and C.
                     return m->move_branch(self->index_of("10"), QModelIndex(), 2);
                 },
                 "10", Outcome::Moved, "B[b1](B1[]) A[a1,a2,a3](A1[a11] A2[]) C[]"},
        MoveCase{"BranchWhereItIs",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // C is already last at the top level, so appending it there would change
                     // nothing and must not cause a save.
                     return m->move_branch(self->index_of("30"), QModelIndex());
                 },
                 "30", Outcome::AlreadyThere, untouched},
        MoveCase{"BranchIntoItsOwnSubtree",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     // A1 lies below A, so this move would cut the whole subtree off from the
                     // root.
                     return m->move_branch(self->index_of("10"), self->index_of("11"));
                 },
                 "10", Outcome::Refused, untouched},
        MoveCase{"BranchOntoItself",
                 [](KnowTreeModel *m, MoveTest *t) {
                     auto *self = static_cast<MoveCaseTest *>(t);
                     return m->move_branch(self->index_of("20"), self->index_of("20"), 0);
                 },
                 "20", Outcome::Refused, untouched}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.label); });

TEST_F(MoveTest, MovedNotesAreSelectedInTheirNewBranchAndTheOpenNoteStaysOpen) {
    show_branch(0);
    // Selects a1 and a3, with row 2 as the current one, so two notes move while just one of them
    // is open.
    select_rows({0, 2}, 2); // a3 open
    ASSERT_EQ(open_note(), dataDir() + "/base/0000000103");
    // Leaves an edit that is not yet on disk. The move has to write it out, as the check of
    // text.html below shows.
    editor->get_textarea_document()->setPlainText("typed before the move");
    editor->set_textarea_modified(true);

    // B already holds b1 at row 0, so a1 and a3 become rows 1 and 2, and the open a3 is expected
    // at row 2.
    tree_model()->move_records(table(0), {0, 2}, branch("20"));

    EXPECT_EQ(current_branch(), "20");
    EXPECT_EQ(selected_rows(), QStringList({"1", "2"}));
    EXPECT_EQ(current_row(), 2);
    EXPECT_EQ(open_note(), dataDir() + "/base/0000000103");
    EXPECT_TRUE(
        read_file(dataDir() + "/base/0000000103/text.html").contains("typed before the move"));
    EXPECT_EQ(header("name"), "<b>a3</b>");
}

TEST_F(MoveTest, AMovedBranchIsCurrentInItsNewPlaceAndKeepsItsExpansion) {
    make_current("11");
    tree_view()->expand(branch("20"));
    // B1 had no children and was never expanded by the test. Finding it expanded afterwards shows
    // that the view opened the way to the moved branch.
    tree_model()->move_branch(branch("10"), branch("21"));

    EXPECT_EQ(current_branch(), "10");
    EXPECT_TRUE(tree_view()->isExpanded(branch("21")));
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "B[b1](B1[](A[a1,a2,a3](A1[a11] A2[]))) C[]");
    EXPECT_EQ(names(0), QStringList({"a1", "a2", "a3"}));
}

TEST_F(MoveTest, DraggedNotesDropOntoAnotherBranchOnly) {
    show_branch(0);
    // The caller owns what mimeData() returns, hence the unique_ptr. It carries a1 and a2 and is
    // used for all the drops below.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0), model->index(1, 0)}));
    ASSERT_NE(data, nullptr);
    KnowTreeModel *tree = tree_model();

    // By Qt's convention row -1 means onto the parent index itself, while a row from 0 up means a
    // gap between its children.
    EXPECT_TRUE(tree->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("30")));
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("10")));
    // Only a move is offered; the same place is refused when the action is a copy.
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::CopyAction, -1, 0, branch("30")));
    // Between two branches, and onto the empty part of the view, is no branch.
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, branch("20")));
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex()));

    const int copiesBefore = saved_base_copies();
    EXPECT_TRUE(tree->dropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("30")));
    EXPECT_EQ(outline(tree->root_item()).toStdString(), "A[a3](A1[a11] A2[]) B[b1](B1[]) C[a1,a2]");
    EXPECT_EQ(saved_base_copies(), copiesBefore + 1);
    EXPECT_EQ(current_branch(), "30");
    // C was empty, so the two notes are its rows 0 and 1.
    EXPECT_EQ(selected_rows(), QStringList({"0", "1"}));

    // The same drag once more finds its notes gone from their rows: nothing moves.
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("20")));
    // Called although canDropMimeData() has just said no: the drop must check for itself and not
    // rely on having been asked first.
    EXPECT_FALSE(tree->dropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("20")));
    EXPECT_EQ(saved_base_copies(), copiesBefore + 1);
}

TEST_F(MoveTest, ADraggedBranchGoesBetweenBranchesButNeverIntoItsOwnSubtree) {
    KnowTreeModel *tree = tree_model();
    // Carries A with its whole subtree, so the refused targets below are A itself, a gap under A1,
    // and A2.
    std::unique_ptr<QMimeData> data(tree->mimeData({branch("10")}));
    ASSERT_NE(data, nullptr);

    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("10")));
    EXPECT_FALSE(tree->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, branch("11")));
    EXPECT_FALSE(tree->dropMimeData(data.get(), Qt::MoveAction, -1, 0, branch("12")));
    EXPECT_EQ(outline(tree->root_item()).toStdString(), untouched);

    // Below C, at the top level: the line under C.
    EXPECT_TRUE(tree->canDropMimeData(data.get(), Qt::MoveAction, 3, 0, QModelIndex()));
    // Row 3 is counted with A still in place: A, B, C end at gap 3. With A taken out it becomes
    // the last of three, at row 2.
    EXPECT_TRUE(tree->dropMimeData(data.get(), Qt::MoveAction, 3, 0, QModelIndex()));
    EXPECT_EQ(outline(tree->root_item()).toStdString(),
              "B[b1](B1[]) C[] A[a1,a2,a3](A1[a11] A2[])");
    EXPECT_EQ(saved_outline(), outline(tree->root_item()));
    EXPECT_EQ(current_branch(), "10");

    // Foreign data, and a path that names no branch, move nothing.
    QMimeData foreign;
    foreign.setData("folvara/move-branch", "0\n99");
    EXPECT_FALSE(tree->canDropMimeData(&foreign, Qt::MoveAction, -1, 0, branch("30")));
    foreign.setData("folvara/move-records", "123\n0 101");
    EXPECT_FALSE(tree->canDropMimeData(&foreign, Qt::MoveAction, -1, 0, branch("30")));
}

TEST_F(MoveTest, ViewsOfferDragAndDrop) {
    EXPECT_EQ(tree_view()->dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_TRUE(tree_view()->showDropIndicator());
    // The note list is just a source of drags; the tree is where things are dropped.
    EXPECT_EQ(view->dragDropMode(), QAbstractItemView::DragOnly);

    // Before any branch is shown the list's stand-in offers nothing to drag.
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    show_branch(0);
    EXPECT_TRUE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(MoveTest, NoteDialogIsDrivenByKeys) {
    // Shows the notes of A, so A is the current branch and the place where the dialog's tree
    // starts.
    show_branch(0);
    select_rows({1});
    ModalScript script;
    script.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Move to branch");
        auto *tree = dialog->findChild<QTreeView *>("movetobranch_tree");
        // A failed ASSERT returns from this lambda only. The test itself goes on and fails again
        // at the checks after the trigger.
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->accessibleName(), "Branches");
        // The tree has the focus from the start, so the dialog can be used without a mouse click
        // or a Tab.
        EXPECT_TRUE(tree->hasFocus());
        // From A: past its closed children to B, then Enter.
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Return);
    });
    // The script has to be filled before this call, because the modal dialog keeps trigger() from
    // returning until it is closed.
    action("Move to branch...")->trigger();

    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "A[a1,a3](A1[a11] A2[]) B[b1,a2](B1[]) C[]");
    EXPECT_EQ(saved_outline(), outline(tree_model()->root_item()));
    EXPECT_EQ(current_branch(), "20");
    // a2 was appended behind b1, which makes it row 1 of B.
    EXPECT_EQ(selected_rows(), QStringList({"1"}));
}

TEST_F(MoveTest, EscapeInTheDialogMovesNothing) {
    show_branch(0);
    select_rows({0});
    const int copiesBefore = saved_base_copies();
    ModalScript script;
    script.then([](QWidget *dialog) {
        auto *tree = dialog->findChild<QTreeView *>("movetobranch_tree");
        // Goes to B first, so that Escape has to discard a choice that would have been a valid
        // move.
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Escape);
    });
    action("Move to branch...")->trigger();

    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(), untouched);
    EXPECT_EQ(saved_base_copies(), copiesBefore);
    EXPECT_EQ(current_branch(), "10");
}

TEST_F(MoveTest, BranchDialogRefusesItsOwnSubtreeAndStaysOpen) {
    make_current("11");
    // Three windows in a row: the dialog, the message box for the refused target, and the same
    // dialog once more.
    ModalScript script;
    script
        .then([](QWidget *dialog) {
            auto *tree = dialog->findChild<QTreeView *>("movetobranch_tree");
            ASSERT_NE(tree, nullptr);
            // Starts on its parent A; down to A1 itself.
            QTest::keyClick(tree, Qt::Key_Right);
            QTest::keyClick(tree, Qt::Key_Down);
            QTest::keyClick(tree, Qt::Key_Return);
        })
        .then([](QWidget *box) { click_box_button(box, "OK"); })
        .then([](QWidget *dialog) {
            auto *tree = dialog->findChild<QTreeView *>("movetobranch_tree");
            // The second choice begins where the refused one was left, on A1, so a single Down
            // reaches A2.
            QTest::keyClick(tree, Qt::Key_Down); // A2
            QTest::keyClick(tree, Qt::Key_Return);
        });
    tree_action("Move to branch...")->trigger();

    // Ends the test here if a window did not come up; at(1) below would otherwise read past the
    // end of the list.
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_EQ(script.seen.at(1), "Unavailable action: An item can not be moved into itself or "
                                 "into one of its sub items.");
    // A1 is now a child of its former sibling A2 and still holds a11.
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "A[a1,a2,a3](A2[](A1[a11])) B[b1](B1[]) C[]");
    EXPECT_EQ(saved_outline(), outline(tree_model()->root_item()));
    EXPECT_EQ(current_branch(), "11");
}

TEST_F(MoveTest, BranchDialogMovesToTheTopLevelByItsCheckBox) {
    make_current("21");
    ModalScript script;
    script.then([](QWidget *dialog) {
        auto *topLevel = dialog->findChild<QCheckBox *>("movetobranch_toplevel");
        ASSERT_NE(topLevel, nullptr);
        EXPECT_FALSE(topLevel->isChecked());
        EXPECT_EQ(topLevel->accessibleName(), "To the top level");
        // The key goes to whichever widget has the focus, and the check after it makes sure that
        // the box is the very next stop.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(dialog->focusWidget(), topLevel);
        QTest::keyClick(topLevel, Qt::Key_Space);
        EXPECT_TRUE(topLevel->isChecked());
        // Return on the check box confirms the dialog as well, without going back to the tree.
        QTest::keyClick(topLevel, Qt::Key_Return);
    });
    tree_action("Move to branch...")->trigger();

    // The top level means behind its last branch: B1 comes after C, and B is left without
    // children.
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "A[a1,a2,a3](A1[a11] A2[]) B[b1] C[] B1[]");
    EXPECT_EQ(current_branch(), "21");
}

TEST_F(MoveTest, AnOpenNoteThatCannotBeSavedStopsTheMove) {
    show_branch(0);
    select_rows({0});
    editor->get_textarea_document()->setPlainText("cannot be written");
    editor->set_textarea_modified(true);
    // The note's directory is gone: its text cannot be written.
    const QString edited = dataDir() + "/base/0000000101";
    // Renamed rather than deleted, so that the directory can be put back at the end and the text
    // still be written.
    ASSERT_TRUE(QDir().rename(edited, edited + ".away"));
    const int copiesBefore = saved_base_copies();

    ModalScript script;
    script.then([](QWidget *box) { click_box_button(box, "OK"); });
    action("Move to branch...")->trigger();
    // One window in all: the message about the note. The dialog for choosing a branch never
    // opened.
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen.first().startsWith("Note not saved"))
        << qPrintable(script.seen.first());

    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(), untouched);
    EXPECT_EQ(saved_base_copies(), copiesBefore);
    // The edit is still marked as unsaved, so the typed text is not lost through the stopped move.
    EXPECT_TRUE(editor->get_textarea_modified());
    EXPECT_EQ(current_branch(), "10");

    // Written at last when the window closes.
    ASSERT_TRUE(QDir().rename(edited + ".away", edited));
}

TEST_F(MoveTest, ABaseFileThatCannotBeWrittenAfterAMoveIsToldAndWrittenNextTime) {
    make_current("11");
    // Some file systems cannot protect a file this way; there the test has nothing to show and is
    // skipped.
    if (!make_undeletable(dataDir() + "/folvara.xml"))
        GTEST_SKIP() << "file system cannot protect a file";
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "OK"); });
        // The move itself succeeds and just the save after it fails, so the message box comes up
        // within this call.
        tree_model()->move_branch(branch("11"), branch("30"));
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen.first().startsWith("Base not saved: "))
            << qPrintable(script.seen.first());
    }
    // The protection is lifted before the second save below, which has to replace the same file.
    make_deletable(dataDir() + "/folvara.xml");

    // The tree stays as moved and marked unsaved; the file on disk as it was.
    const char moved[] = "A[a1,a2,a3](A2[]) B[b1](B1[]) C[](A1[a11])";
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(), moved);
    EXPECT_EQ(saved_outline().toStdString(), untouched);
    // The unsaved mark is what lets the later save_knowtree() write the move without another
    // change to the tree.
    EXPECT_TRUE(window->treeView->knowtree_unsaved());
    EXPECT_TRUE(window->treeView->save_knowtree());
    EXPECT_EQ(saved_outline().toStdString(), moved);
}

TEST_F(MoveTest, TheTreeViewTakesDropsOfNotesAndBranchesWhereTheyCanGo) {
    // Branches under a closed parent have an empty visualRect(), so no drop could be aimed at A1,
    // A2 or B1.
    tree_view()->expandAll();
    show_branch(0);
    std::unique_ptr<QMimeData> notes(model->mimeData({model->index(2, 0)}));
    // Onto their own branch, nothing: the view refuses the drop.
    EXPECT_FALSE(drop_on_tree(notes.get(), tree_view()->visualRect(branch("10")).center()));
    const int copiesBefore = saved_base_copies();
    // The rectangle is asked for at the moment of the drop, since a move changes which row lies
    // where.
    EXPECT_TRUE(drop_on_tree(notes.get(), tree_view()->visualRect(branch("12")).center()));
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "A[a1,a2](A1[a11] A2[a3]) B[b1](B1[]) C[]");
    EXPECT_EQ(saved_base_copies(), copiesBefore + 1);
    EXPECT_EQ(current_branch(), "12");

    // Made after the first drop, so A is carried along with a3 in its new place under A2.
    std::unique_ptr<QMimeData> a(tree_model()->mimeData({branch("10")}));
    EXPECT_FALSE(drop_on_tree(a.get(), tree_view()->visualRect(branch("11")).center()));
    EXPECT_TRUE(drop_on_tree(a.get(), tree_view()->visualRect(branch("21")).center()));
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "B[b1](B1[](A[a1,a2](A1[a11] A2[a3]))) C[]");
    EXPECT_EQ(saved_outline(), outline(tree_model()->root_item()));
    // Two drops that moved something, two saves; the refused ones in between added none.
    EXPECT_EQ(saved_base_copies(), copiesBefore + 2);
    EXPECT_EQ(current_branch(), "10");
}

TEST_F(MoveTest, ADropWaitsForTheOpenNoteAndStopsWhenItCannotBeSaved) {
    show_branch(0);
    select_rows({0});
    // Taken while a1 is still in row 0 of A. The same data serves both drops, which works because
    // the first one leaves the note where it is.
    std::unique_ptr<QMimeData> notes(model->mimeData({model->index(0, 0)}));
    editor->get_textarea_document()->setPlainText("cannot be written");
    editor->set_textarea_modified(true);
    const QString edited = dataDir() + "/base/0000000101";
    ASSERT_TRUE(QDir().rename(edited, edited + ".away"));
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "OK"); });
        // The message box opens inside the drop, so its script must be ready beforehand.
        EXPECT_FALSE(drop_on_tree(notes.get(), tree_view()->visualRect(branch("30")).center()));
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen.first().startsWith("Note not saved"));
    }
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(), untouched);

    // Once it can be written, the drop saves it first and then moves it.
    ASSERT_TRUE(QDir().rename(edited + ".away", edited));
    EXPECT_TRUE(drop_on_tree(notes.get(), tree_view()->visualRect(branch("30")).center()));
    EXPECT_TRUE(read_file(edited + "/text.html").contains("cannot be written"));
    EXPECT_EQ(outline(tree_model()->root_item()).toStdString(),
              "A[a2,a3](A1[a11] A2[]) B[b1](B1[]) C[a1]");
    // The note's directory is the same after the move, so the editor stays on it although its
    // branch is now C.
    EXPECT_EQ(open_note(), edited);
}

TEST_F(MoveTest, ContextMenusOfferTheMove) {
    show_branch(0);
    select_rows({0});
    QMenu *menu = pane->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(action("Move to branch...")));
    EXPECT_TRUE(action("Move to branch...")->isEnabled());
    // Without a selection there is no note to move, and the action follows the selection at once.
    selection()->clearSelection();
    EXPECT_FALSE(action("Move to branch...")->isEnabled());
}

} // namespace
