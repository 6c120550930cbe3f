// The base file written in a thread of its own: the snapshot it writes from, the writer with its
// stamp check, and the tree pane that gathers the changes made while a write runs.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreesnapshot.h"
#include "knowtreetestsupport.h"
#include "knowtreewriter.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "treeitem.h"

namespace {

QMap<QString, QString> note(int number) {
    return {{"name", QString("Note <%1> & \"more\"").arg(number)},
            {"author", number % 3 == 0 ? "Somebody" : ""},
            {"url", ""},
            {"tags", number % 2 == 0 ? "one, two" : ""},
            {"ctime", "20250101120000"},
            {"dir", QString::number(2000000 + number).rightJustified(10, '0')},
            {"file", "text.html"},
            {"id", QString::number(700000 + number)}};
}

// Every branch of the tree, depth first.
QList<TreeItem *> branches_of(TreeItem *root) {
    QList<TreeItem *> all;
    QList<TreeItem *> pending{root};
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        if (item != root)
            all << item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending << item->child(i);
    }
    return all;
}

std::unique_ptr<KnowTreeModel> generated_model(int branchCount, int noteCount) {
    auto model = std::make_unique<KnowTreeModel>();
    QRandomGenerator random(17);
    for (int b = 0; b < branchCount; ++b) {
        const QList<TreeItem *> branches = branches_of(model->root_item());
        TreeItem *parent = branches.isEmpty() || random.bounded(3) == 0
                               ? model->root_item()
                               : branches.at(random.bounded(branches.size()));
        model->add_new_branch(parent, QString::number(100 + b), QString("Branch %1").arg(b));
    }
    const QList<TreeItem *> branches = branches_of(model->root_item());
    for (int n = 0; n < noteCount; ++n)
        branches.at(random.bounded(branches.size()))
            ->recordtable_gettabledata()
            ->append_record(note(n));
    return model;
}

// One change of the kind the commands make, to the notes of a branch or to the branch itself.
void change_notes(QRandomGenerator &random, TreeItem *branch, int &nextNote) {
    RecordTableData *table = branch->recordtable_gettabledata();
    const int rows = table->size();
    switch (random.bounded(5)) {
    case 0:
        table->append_record(note(nextNote++));
        break;
    case 1:
        if (rows > 1)
            table->moveup(1 + random.bounded(rows - 1));
        break;
    case 2:
        if (rows > 0)
            table->set_field("name", QString("Renamed %1").arg(nextNote++), random.bounded(rows));
        break;
    case 3:
        if (rows > 0)
            table->detach_record(random.bounded(rows));
        break;
    default:
        branch->setData("name", QString("Branch renamed %1").arg(nextNote++));
        break;
    }
}

TEST(KnowTreeSnapshotTest, KeepsTheTreeAsItWasWhenTaken) {
    std::unique_ptr<KnowTreeModel> model = generated_model(40, 2000);
    const QByteArray before = knowtree_to_xml(*model);
    const KnowTreeSnapshot snapshot(*model);
    EXPECT_EQ(snapshot.record_count(), 2000);

    QRandomGenerator random(4711);
    int nextNote = 100000;
    for (int step = 0; step < 300; ++step) {
        const QList<TreeItem *> branches = branches_of(model->root_item());
        TreeItem *branch = branches.at(random.bounded(branches.size()));
        if (random.bounded(4) != 0) {
            change_notes(random, branch, nextNote);
            continue;
        }
        // A branch moved elsewhere with its subtree, or a subtree deleted, or a new branch.
        TreeItem *target = branches.at(random.bounded(branches.size()));
        TreeItem *parent = branch->parent();
        if (random.bounded(3) == 0 && branches.size() > 10) {
            parent->removeChildren(branch->childNumber(), 1);
        } else if (!target->is_within(branch)) {
            std::unique_ptr<TreeItem> taken = parent->take_child(branch->childNumber());
            target->insert_child(random.bounded(target->childCount() + 1), std::move(taken));
        } else {
            model->add_new_branch(branch, QString::number(90000 + step), "New");
        }
    }

    EXPECT_EQ(snapshot.to_xml(), before);
    const QByteArray after = knowtree_to_xml(*model);
    EXPECT_NE(after, before);
    // The text of the changed tree is a base file that reads back as that tree.
    EXPECT_EQ(dump_tree(stream_model(after)->root_item()), dump_tree(model->root_item()));
}

class KnowTreeWriterTest : public FolvaraTest {
protected:
    QString baseFile() const { return knowtree_file_name(dataDir()); }
    QStringList dataEntries() const {
        return QDir(dataDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(KnowTreeWriterTest, WritesTheSnapshotWhileTheTreeGoesOnChanging) {
    std::unique_ptr<KnowTreeModel> model = generated_model(60, 20000);
    KnowTreeDiskState disk;
    ASSERT_TRUE(save_knowtree_file(*model, dataDir(), nullptr, &disk));
    const QByteArray previous = read_file(baseFile());

    model->root_item()->child(0)->recordtable_gettabledata()->append_record(note(50000));
    const QByteArray shown = knowtree_to_xml(*model);
    KnowTreeWriter writer;
    writer.start(KnowTreeSnapshot(*model), baseFile(), disk.stamp, trashDir(),
                 "0000000001_folvara.xml");
    ASSERT_TRUE(writer.running());
    // The interface's thread goes on with the tree while the text is formed and written.
    QRandomGenerator random(90210);
    int nextNote = 60000;
    const QList<TreeItem *> branches = branches_of(model->root_item());
    for (int step = 0; step < 2000; ++step)
        change_notes(random, branches.at(random.bounded(branches.size())), nextNote);
    const KnowTreeWriter::Result result = writer.wait();
    EXPECT_FALSE(writer.running());

    ASSERT_EQ(result.outcome, KnowTreeWriter::Outcome::Saved) << qPrintable(result.reason);
    EXPECT_EQ(read_file(baseFile()), shown);
    EXPECT_TRUE(result.state.text.isEmpty());
    EXPECT_TRUE(result.state.ancestor_text() == shown);
    EXPECT_FALSE(result.state.stamp.changed_elsewhere(baseFile()));
    EXPECT_EQ(dataEntries(), QStringList{"folvara.xml"});
    // The previous file is kept in the trash under the name formed for it.
    EXPECT_EQ(result.trashName, "0000000001_folvara.xml");
    EXPECT_EQ(read_file(trashDir() + "/0000000001_folvara.xml"), previous);
}

// What was written is kept as the file written, open, not as its text: it is the version both
// sides came from for as long as that file holds it, wherever it has been moved since.
TEST_F(KnowTreeWriterTest, KeepsTheFileWrittenOpenInsteadOfItsText) {
    std::unique_ptr<KnowTreeModel> model = generated_model(10, 500);
    KnowTreeDiskState disk;
    ASSERT_TRUE(save_knowtree_file(*model, dataDir(), nullptr, &disk));
    model->root_item()->child(0)->setData("name", "Written");
    const KnowTreeWriter::Result result =
        KnowTreeWriter::write(KnowTreeSnapshot(*model), baseFile(), disk.stamp, QString());
    ASSERT_EQ(result.outcome, KnowTreeWriter::Outcome::Saved) << qPrintable(result.reason);
    const QByteArray written = read_file(baseFile());
    const KnowTreeDiskState &state = result.state;
    EXPECT_TRUE(state.text.isEmpty());
    EXPECT_TRUE(state.ancestor_text() == written);

    // A sync tool moves it aside and puts its own version in place.
    ASSERT_TRUE(QFile::rename(baseFile(), baseFile() + ".old"));
    write_file(baseFile(), "<root/>");
    EXPECT_TRUE(state.stamp.changed_elsewhere(baseFile()));
    EXPECT_TRUE(state.ancestor_text() == written);

    // Written into where it stands, the file no longer holds the version written.
    QFile file(baseFile() + ".old");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(written.size() / 2));
    ASSERT_EQ(file.write("x"), 1);
    file.close();
    EXPECT_TRUE(state.ancestor_text().isEmpty());
}

TEST_F(KnowTreeWriterTest, LeavesAFileChangedElsewhereAsItIsAndSaysSo) {
    std::unique_ptr<KnowTreeModel> model = generated_model(10, 500);
    KnowTreeDiskState disk;
    ASSERT_TRUE(save_knowtree_file(*model, dataDir(), nullptr, &disk));
    // Another program writes the file, of the same size, after this program's last write.
    QByteArray theirs = read_file(baseFile());
    theirs.replace("Branch 1\"", "Branch X\"");
    write_file(baseFile(), theirs);

    model->root_item()->child(0)->setData("name", "Ours");
    const KnowTreeWriter::Result result = KnowTreeWriter::write(
        KnowTreeSnapshot(*model), baseFile(), disk.stamp, trashDir() + "/0000000002_folvara.xml");
    EXPECT_EQ(result.outcome, KnowTreeWriter::Outcome::ChangedElsewhere);
    EXPECT_EQ(read_file(baseFile()), theirs);
    EXPECT_EQ(dataEntries(), QStringList{"folvara.xml"});
    EXPECT_TRUE(result.trashName.isEmpty());
    EXPECT_TRUE(trashFiles().isEmpty());
}

// The tree pane with its writes running in their own thread, as in the program.
class BackgroundWriteTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        TreeScreen::waitForWrites = false;
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        TreeScreen::waitForWrites = true;
    }

    QString baseFile() const { return knowtree_file_name(dataDir()); }
    KnowTreeWriter *writer() const { return tree()->findChild<KnowTreeWriter *>(); }

    bool wait_until_saved() {
        return QTest::qWaitFor([this] { return !tree()->knowtree_unsaved(); }, 30000);
    }

    // A change through the model, as the branch commands make it: a new branch, a branch moved
    // up or down, or the notes of a branch that the note list does not show.
    void random_change(QRandomGenerator &random, int &next) {
        const QList<TreeItem *> branches = branches_of(model()->root_item());
        TreeItem *branch = branches.at(random.bounded(branches.size()));
        const QModelIndex index = model()->get_index_by_item(branch);
        switch (random.bounded(4)) {
        case 0:
            model()->add_new_child_branch(index, QString::number(next),
                                          QString("New %1").arg(next));
            ++next;
            break;
        case 1:
            model()->move_up_branch(index);
            break;
        case 2:
            model()->move_dn_branch(index);
            break;
        default:
            if (index != tree()->get_current_item_index())
                change_notes(random, branch, next);
            break;
        }
        tree()->save_knowtree_soon();
    }
};

TEST_F(BackgroundWriteTest, ChangesDuringAWriteGoIntoOneWriteAfterIt) {
    // Enough notes that the text takes a moment to form.
    ASSERT_TRUE(save_knowtree_file(*generated_model(60, 20000), dataDir()));
    open_window();
    QSignalSpy written(writer(), &KnowTreeWriter::written);
    QRandomGenerator random(20261221);
    int next = 900000;

    // The first change starts a write; the others come before it can end.
    for (int step = 0; step < 30; ++step)
        random_change(random, next);
    EXPECT_TRUE(tree()->knowtree_writing());
    EXPECT_TRUE(tree()->knowtree_unsaved());
    ASSERT_TRUE(wait_until_saved());
    EXPECT_EQ(written.count(), 2);
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));

    // Changes with the event loop turning in between now and then: whatever the writes met,
    // the last one leaves the tree as shown.
    for (int step = 0; step < 200; ++step) {
        random_change(random, next);
        if (random.bounded(4) == 0)
            QTest::qWait(random.bounded(3));
    }
    ASSERT_TRUE(wait_until_saved());
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
    EXPECT_TRUE(tree()->disk_state().ancestor_text() == knowtree_to_xml(*model()));
    const QStringList left =
        QDir(dataDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{"folvara.xml"});
}

TEST_F(BackgroundWriteTest, AChangeElsewhereMetByTheWriteIsMergedNotWrittenOver) {
    open_window();
    // Another program adds a branch; the watch has not looked yet when a change is made here.
    QByteArray theirs = read_file(baseFile());
    theirs.replace(" </content>", "  <node name=\"Theirs\" id=\"9000002\"/>\n </content>");
    write_file(baseFile(), theirs);
    model()->add_new_child_branch(QModelIndex(), "9000001", "Ours");
    tree()->save_knowtree_soon();
    ASSERT_TRUE(tree()->knowtree_writing());

    // The write finds the file changed, the change comes back here, and the merge is written
    // and then shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return !tree()->knowtree_unsaved() && model()->get_item_by_id("9000002") != nullptr;
        },
        30000));
    const QByteArray saved = read_file(baseFile());
    EXPECT_TRUE(saved.contains("name=\"Theirs\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("name=\"Ours\"")) << saved.constData();
    EXPECT_NE(model()->get_item_by_id("9000001"), nullptr);
    EXPECT_EQ(saved, knowtree_to_xml(*model()));
}

// After a write the version both sides came from is the file written, read back for the merge:
// a branch deleted elsewhere and left alone here is deleted. Written into in place, the file is
// no such version any more, and the merge goes without one, so nothing is deleted.
TEST_F(BackgroundWriteTest, AChangeElsewhereAfterAWriteIsMergedWithTheVersionWritten) {
    const QByteArray starter = read_file(baseFile());
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "file replaced" : "file written in place");
        write_file(baseFile(), starter);
        open_window();
        model()->add_new_child_branch(QModelIndex(), "9000001", "Written here");
        tree()->save_knowtree_soon();
        ASSERT_TRUE(wait_until_saved());
        const QByteArray written = read_file(baseFile());
        EXPECT_TRUE(tree()->disk_state().text.isEmpty());
        EXPECT_TRUE(tree()->disk_state().ancestor_text() == written);

        // Another program deletes that branch and adds one of its own; a change is made here
        // before the watch has looked.
        QByteArray theirs = written;
        const qsizetype at = theirs.indexOf("id=\"9000001\"");
        ASSERT_GE(at, 0);
        const qsizetype from = theirs.lastIndexOf('\n', at) + 1;
        theirs.remove(from, theirs.indexOf('\n', at) + 1 - from);
        theirs.replace(" </content>", "  <node name=\"Theirs\" id=\"9000002\"/>\n </content>");
        if (replaced) {
            write_file(baseFile() + ".sync", theirs);
            ASSERT_TRUE(QFile::remove(baseFile()));
            ASSERT_TRUE(QFile::rename(baseFile() + ".sync", baseFile()));
        } else {
            write_file(baseFile(), theirs);
        }
        model()->add_new_child_branch(QModelIndex(), "9000003", "Ours");
        tree()->save_knowtree_soon();

        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return !tree()->knowtree_unsaved() && model()->get_item_by_id("9000002") != nullptr;
            },
            30000));
        EXPECT_NE(model()->get_item_by_id("9000003"), nullptr);
        EXPECT_EQ(model()->get_item_by_id("9000001") != nullptr, !replaced);
        EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
        close_window();
    }
}

// Every write keeps the file it wrote open and lets the one before go: however many writes, in
// the background or at once, the open files stay as many, and the trash keeps no more copies of
// the base than it is set to.
TEST_F(BackgroundWriteTest, WritesLeaveNoFileOpenBehind) {
    const auto open_files = [] {
        // What the writes let go is let go in the pool's threads.
        QThreadPool::globalInstance()->waitForDone();
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size();
    };
    open_window();
    model()->add_new_child_branch(QModelIndex(), "9000000", "First");
    tree()->save_knowtree_soon();
    ASSERT_TRUE(wait_until_saved());
    const qsizetype before = open_files();
    for (int step = 1; step <= 40; ++step) {
        model()->add_new_child_branch(QModelIndex(), QString::number(9000000 + step), "More");
        if (step % 4 == 0) {
            ASSERT_TRUE(tree()->save_knowtree());
        } else {
            tree()->save_knowtree_soon();
            ASSERT_TRUE(wait_until_saved());
        }
    }
    EXPECT_EQ(open_files(), before);
    EXPECT_EQ(QDir(trashDir()).entryList({"*folvara.xml"}, QDir::Files).size(),
              folvaraconfig.get_trashbasecopies());
    EXPECT_TRUE(tree()->disk_state().text.isEmpty());
    EXPECT_TRUE(tree()->disk_state().ancestor_text() == read_file(baseFile()));
}

TEST_F(BackgroundWriteTest, QuitWaitsForTheLastWrite) {
    open_window();
    window->show();
    model()->add_new_child_branch(QModelIndex(), "9000001", "Last change");
    tree()->save_knowtree_soon();
    ASSERT_TRUE(tree()->knowtree_writing());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(tree()->knowtree_unsaved());
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
}

// ----- commands that take notes away: the files follow the write -----------------------------

// What the trash step met when it came: a directory gone already or one the base file on disk
// still named would be a note lost at a kill.
QString stepBaseFile;
QStringList stepDirectories;
QStringList stepProblems;
int stepCalls = 0;

void look_between_steps() {
    ++stepCalls;
    const QByteArray onDisk = read_file(stepBaseFile);
    for (const QString &dir : std::as_const(stepDirectories)) {
        if (!QFileInfo::exists(QFileInfo(stepBaseFile).absolutePath() + "/base/" + dir))
            stepProblems << dir + " gone before the step";
        if (onDisk.contains(dir.toUtf8()))
            stepProblems << dir + " still named by the base file";
    }
}

class TakeAwayTest : public BackgroundWriteTest {
protected:
    void SetUp() override {
        BackgroundWriteTest::SetUp();
        stepBaseFile = baseFile();
        stepProblems.clear();
        stepCalls = 0;
        TreeScreen::deleteBetweenStepsHook = look_between_steps;
    }
    void TearDown() override {
        TreeScreen::deleteBetweenStepsHook = nullptr;
        BackgroundWriteTest::TearDown();
        TreeScreen::moveSliceMs = 8;
    }

public:
    QAction *command(const QString &text) const {
        for (QAction *candidate : window->findChildren<QAction *>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << qPrintable(text);
        return nullptr;
    }
    QListView *list() const { return noteList(); }

protected:
    bool inBase(const QString &dir) const { return QFileInfo::exists(dataDir() + "/base/" + dir); }
    bool inTrash(const QString &dir) const {
        for (const QString &name : trashFiles())
            if (name.endsWith("_text.html") &&
                read_file(trashDir() + "/" + name) == read_file(stepFiles.value(dir)))
                return true;
        return false;
    }
    // The texts of the notes before they go, to find them in the trash.
    void keep_texts(const QStringList &dirs) {
        stepDirectories = dirs;
        for (const QString &dir : dirs) {
            const QString copy = tempDir->path() + "/" + dir + ".kept";
            QFile::copy(noteFile(dir), copy);
            stepFiles.insert(dir, copy);
        }
    }
    QMap<QString, QString> stepFiles;
};

// A command that takes notes away, what it takes, and whether a write of another change is
// running when it comes.
struct TakeAwayCase {
    const char *name;
    QString current;
    QStringList dirs;
    bool writeRunning;
    std::function<void(TakeAwayTest &)> command;
};

void PrintTo(const TakeAwayCase &c, std::ostream *out) {
    *out << c.name;
}

class TakeAwayCommandTest : public TakeAwayTest,
                            public ::testing::WithParamInterface<TakeAwayCase> {
public:
    void run_command() { GetParam().command(*this); }
};

void answer_and_trigger(QAction *action, const QString &answer) {
    ModalScript script;
    script.then([answer](QWidget *box) { click_box_button(box, answer); });
    action->trigger();
}

TEST_P(TakeAwayCommandTest, ReturnsBeforeItsWriteAndTheFilesMoveOnlyOnceItIsOnDisk) {
    const TakeAwayCase &c = GetParam();
    open_window();
    tree()->set_cursor_to_index(branchIndex(c.current));
    keep_texts(c.dirs);
    if (c.writeRunning) {
        model()->add_new_child_branch(QModelIndex(), "9000001", "Written before");
        tree()->save_knowtree_soon();
        ASSERT_TRUE(tree()->knowtree_writing());
    }

    run_command();
    // The command is back while its write has not been taken in: the notes are out of the tree,
    // their files still where they were.
    EXPECT_TRUE(tree()->knowtree_unsaved());
    for (const QString &dir : c.dirs)
        EXPECT_TRUE(inBase(dir)) << qPrintable(dir);
    EXPECT_EQ(stepCalls, 0);
    const QByteArray shown = knowtree_to_xml(*model());
    for (const QString &dir : c.dirs)
        EXPECT_FALSE(shown.contains(dir.toUtf8())) << qPrintable(dir);

    ASSERT_TRUE(wait_until_saved());
    ASSERT_TRUE(QTest::qWaitFor(
        [this, &c] {
            return std::none_of(c.dirs.cbegin(), c.dirs.cend(),
                                [this](const QString &dir) { return inBase(dir); });
        },
        30000));
    EXPECT_EQ(stepCalls, 1);
    EXPECT_TRUE(stepProblems.isEmpty()) << qPrintable(stepProblems.join("; "));
    for (const QString &dir : c.dirs) {
        EXPECT_FALSE(inBase(dir)) << qPrintable(dir);
        EXPECT_TRUE(inTrash(dir)) << qPrintable(dir);
    }
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
    if (c.writeRunning) {
        EXPECT_NE(model()->get_item_by_id("9000001"), nullptr);
    }
}

void delete_branch(TakeAwayTest &test) {
    answer_and_trigger(test.command("Delete item"), "Delete");
}
void cut_branch(TakeAwayTest &test) {
    folvaraconfig.set_cutbranchconfirm(false);
    test.command("Cut item")->trigger();
}
void delete_notes(TakeAwayTest &test) {
    QListView *list = test.list();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    answer_and_trigger(test.command("Delete note(s)"), "Delete");
}
void cut_note(TakeAwayTest &test) {
    QListView *list = test.list();
    list->setCurrentIndex(list->model()->index(0, 0));
    test.command("&Cut note(s)")->trigger();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TakeAwayCommandTest,
    ::testing::Values(
        TakeAwayCase{"DeleteBranch", "1822", {"0000001005"}, false, delete_branch},
        TakeAwayCase{"DeleteBranchDuringAWrite",
                     "1818",
                     {"0000001001", "0000001002", "0000001003", "0000001004"},
                     true,
                     delete_branch},
        TakeAwayCase{"CutBranchDuringAWrite", "1820", {"0000001004"}, true, cut_branch},
        TakeAwayCase{"DeleteNotes", "1819", {"0000001001", "0000001002"}, false, delete_notes},
        TakeAwayCase{"CutNoteDuringAWrite", "1823", {"0000001006"}, true, cut_note}),
    [](const ::testing::TestParamInfo<TakeAwayCase> &info) { return info.param.name; });

TEST_F(TakeAwayTest, AFailedWriteKeepsTheFilesWhereTheBaseFileNamesThemAndTellsIt) {
    open_window();
    tree()->set_cursor_to_index(branchIndex("1819"));
    keep_texts({"0000001001", "0000001002", "0000001003"});
    const QByteArray before = read_file(baseFile());
    if (!make_undeletable(baseFile()))
        GTEST_SKIP() << "file system cannot protect a file";
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        script.then([](QWidget *box) { click_box_button(box, "OK"); });
        command("Delete item")->trigger();
        ASSERT_EQ(script.seen.size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&script] { return script.seen.size() == 2; }, 30000));
        EXPECT_TRUE(script.seen[1].startsWith("Base not saved: ")) << qPrintable(script.seen[1]);
        ASSERT_TRUE(QTest::qWaitFor([] { return stepCalls == 1; }, 30000));
    }
    make_deletable(baseFile());

    // The file on disk still names the notes, and their files are all still there.
    EXPECT_EQ(read_file(baseFile()), before);
    for (const QString &dir : std::as_const(stepDirectories)) {
        EXPECT_TRUE(inBase(dir)) << qPrintable(dir);
        EXPECT_FALSE(inTrash(dir)) << qPrintable(dir);
    }
    EXPECT_TRUE(tree()->knowtree_unsaved());
    EXPECT_EQ(model()->get_item_by_id("1819"), nullptr);

    // The next save writes the tree as shown.
    EXPECT_TRUE(tree()->save_knowtree());
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
}

TEST_F(TakeAwayTest, QuitRightAfterADeleteWaitsForTheWriteAndTheMoves) {
    open_window();
    window->show();
    tree()->set_cursor_to_index(branchIndex("1821"));
    keep_texts({"0000001005"});
    answer_and_trigger(command("Delete item"), "Delete");
    ASSERT_TRUE(tree()->knowtree_writing());
    ASSERT_TRUE(inBase("0000001005"));

    EXPECT_TRUE(window->close());
    EXPECT_EQ(stepCalls, 1);
    EXPECT_TRUE(stepProblems.isEmpty()) << qPrintable(stepProblems.join("; "));
    EXPECT_FALSE(tree()->knowtree_unsaved());
    EXPECT_FALSE(inBase("0000001005"));
    EXPECT_TRUE(inTrash("0000001005"));
    const QByteArray saved = read_file(baseFile());
    EXPECT_EQ(saved, knowtree_to_xml(*model()));
    EXPECT_FALSE(saved.contains("0000001005"));
}

TEST_F(TakeAwayTest, TheMovesOfALargeDeleteGoAFewAtATimeAndQuitWaitsForTheRest) {
    TreeScreen::moveSliceMs = 0;
    open_window();
    window->show();
    tree()->set_cursor_to_index(branchIndex("1818"));
    keep_texts({"0000001001", "0000001002", "0000001003", "0000001004"});
    QSignalSpy written(writer(), &KnowTreeWriter::written);
    answer_and_trigger(command("Delete item"), "Delete");
    ASSERT_TRUE(written.wait(30000));
    // One directory a turn: the write's own turn has moved the first.
    EXPECT_EQ(stepCalls, 1);
    EXPECT_FALSE(inBase("0000001001"));
    EXPECT_TRUE(inBase("0000001004"));

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(stepProblems.isEmpty()) << qPrintable(stepProblems.join("; "));
    for (const QString &dir : std::as_const(stepDirectories)) {
        EXPECT_FALSE(inBase(dir)) << qPrintable(dir);
        EXPECT_TRUE(inTrash(dir)) << qPrintable(dir);
    }
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
}

} // namespace
