// Branch commands of the tree pane: rename, delete, cut, copy and paste of whole subtrees with
// their notes, and what they leave on disk.

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDateTime>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

#include "clipboardbranch.h"
#include "editortextarea.h"
#include "knowtreefile.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "recordtabledata.h"

namespace {

// Answers an input dialog with a text, or cancels it for a null text.
ModalScript::Step answer_input(const char *text) {
    // The step keeps the bare pointer, not a copy, and runs only once the dialog is open, so the
    // text has to outlive it. The callers pass literals or null, which do.
    return [text](QWidget *window) {
        auto *dialog = qobject_cast<QInputDialog *>(window);
        // A fatal assertion needs a function that returns nothing and leaves only that function.
        // Here it ends the step, while the test body that opened the dialog runs on.
        ASSERT_NE(dialog, nullptr) << qPrintable(window->windowTitle());
        if (text == nullptr) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(QString::fromUtf8(text));
        dialog->accept();
    };
}

// The button is found by its visible text, so a changed caption breaks the step. As above, the
// pointer must stay valid until the question appears.
ModalScript::Step click(const char *button) {
    return [button](QWidget *window) { click_box_button(window, button); };
}

class BranchEditingTest : public MainWindowTest {
protected:
    // The question before a cut is switched off before the window opens, so a test that cuts
    // without setting it up again needs no scripted answer. The model tester can be attached only
    // once the window has given the model; in Fatal mode the first inconsistent insert or removal
    // ends the run at its cause. The clipboard is shared by the whole process, so it is emptied
    // here, and a branch found on it later was put there by the test itself.
    void SetUp() override {
        MainWindowTest::SetUp();
        folvaraconfig.set_cutbranchconfirm(false);
        open_window();
        window->show();
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QApplication::clipboard()->clear();
    }

    // The tester listens to the model, so it is dropped first and does not follow the model while
    // the base class takes the window down.
    void TearDown() override {
        tester.reset();
        MainWindowTest::TearDown();
    }

    // Actions are looked up among the tree pane's descendants by caption, and the first match
    // wins. A miss is reported with ADD_FAILURE because the fatal macros cannot be used in a
    // function that returns a value.
    QAction *action(const QString &text) const {
        for (QAction *candidate : tree()->findChildren<QAction *>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << qPrintable(text);
        return nullptr;
    }

    void makeCurrent(const QString &id) { tree()->set_cursor_to_index(branchIndex(id)); }

    // The id "0" stands for the invisible root, so childNames("0") lists the top-level branches.
    // Any other id must exist in the model, since the item is used without a check. The order is
    // that of the rows, which lets the tests compare positions as well as names.
    QStringList childNames(const QString &id) const {
        QStringList names;
        const TreeItem *item = id == "0" ? model()->root_item() : model()->get_item_by_id(id);
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->data("name").toString();
        return names;
    }

    // The branches and note directories the base file on disk names.
    std::unique_ptr<KnowTreeModel> saved() const { return load_knowtree_file(dataDir()); }

    bool baseHas(const QString &dir) const { return QFileInfo::exists(dataDir() + "/base/" + dir); }

    // The cast gives null for an empty clipboard and for data of another class, even if that data
    // carries the same format name. The clipboard keeps ownership, so the pointer holds only until
    // its contents are replaced.
    const ClipboardBranch *clipboardBranch() const {
        return qobject_cast<const ClipboardBranch *>(QApplication::clipboard()->mimeData());
    }

    int noteListRows() const { return noteList()->model()->rowCount(); }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A structural picture of a subtree: names, notes with their texts and pictures, in order.
// Ids, directories and times are left out, so a copy and its source compare equal.
QString describe(const TreeItem *item, const QString &dataDir, int depth = 0) {
    // The indentation encodes the level: a branch at depth 1 starts after two spaces, its notes
    // after three and their pictures after four. Two subtrees with the same names but different
    // nesting therefore give different strings. Callers start at depth 0 wherever the subtree
    // hangs, so a copy deeper in the tree can still equal its source.
    QString out = QString(depth * 2, ' ') + "branch " + item->data("name").toString() + "\n";
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int i = 0; i < table->size(); ++i) {
        const QMap<QString, QString> fields = table->get_fields(i);
        out += QString(depth * 2 + 1, ' ') + "note " + fields.value("name") + "|" +
               fields.value("author") + "|" + fields.value("url") + "|" + fields.value("tags") +
               "|" + table->get_text(i) + "\n";
        // Pictures come from the note's directory on disk, not from the model, so a lost or
        // altered file shows up. They are sorted by name because the order a file system lists
        // them in is not fixed. A hash stands in for the bytes and keeps a failed comparison
        // readable.
        const QDir dir(dataDir + "/base/" + fields.value("dir"));
        for (const QString &picture : dir.entryList({"*.png"}, QDir::Files, QDir::Name))
            out += QString(depth * 2 + 2, ' ') + picture + " " +
                   QString::number(qHash(read_file(dir.filePath(picture)))) + "\n";
    }
    for (int i = 0; i < item->childCount(); ++i)
        out += describe(item->child(i), dataDir, depth + 1);
    return out;
}

// Everything the base file holds of a subtree, ids and note fields included.
QString describe_stored(const TreeItem *item, int depth = 0) {
    // Unlike describe, this reads nothing but the model: no note texts and no pictures. That makes
    // it fit for comparing the tree in memory with one loaded from the base file, where ids and
    // directories must agree too.
    QString out = QString(depth, ' ') + item->get_id() + " " + item->data("name").toString() + "\n";
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int i = 0; i < table->size(); ++i) {
        const QMap<QString, QString> fields = table->get_fields(i);
        out += QString(depth, ' ') + " *";
        // A QMap is walked in key order, so equal fields give equal text however they were
        // inserted.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            out += " " + it.key() + "=" + it.value();
        out += "\n";
    }
    for (int i = 0; i < item->childCount(); ++i)
        out += describe_stored(item->child(i), depth + 1);
    return out;
}

// The lists are appended to and never cleared, so several subtrees can be gathered in one pair and
// then searched for duplicates. Branch ids and note ids share one list, which also catches a note
// that was given the id of a branch.
void collect_ids_and_dirs(const TreeItem *item, QStringList &ids, QStringList &dirs) {
    ids << item->get_id();
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int i = 0; i < table->size(); ++i) {
        ids << table->get_field("id", i);
        dirs << table->get_field("dir", i);
    }
    for (int i = 0; i < item->childCount(); ++i)
        collect_ids_and_dirs(item->child(i), ids, dirs);
}

TEST_F(BranchEditingTest, RenameByActionAndByDoubleClick) {
    makeCurrent("1822");
    {
        // The script has to be in place before the action is triggered: the dialog is modal, so
        // trigger() does not return until something has answered it.
        ModalScript script;
        script.then([](QWidget *window) {
            auto *dialog = qobject_cast<QInputDialog *>(window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle() + " / " + dialog->labelText(),
                      "Edit item name / Item name:");
            EXPECT_EQ(dialog->textValue(), "Garden");
            // The new name holds characters that are special in XML. Reading it back through
            // saved() shows that they survive being written and parsed, which the model in memory
            // alone could not show.
            dialog->setTextValue("Orchard & <Trees>");
            dialog->accept();
        });
        action("Edit item name")->trigger();
    }
    EXPECT_EQ(model()->get_item_by_id("1822")->data("name").toString(), "Orchard & <Trees>");
    EXPECT_EQ(saved()->get_item_by_id("1822")->data("name").toString(), "Orchard & <Trees>");
    EXPECT_TRUE(window->isEnabled());

    // An empty name and a cancelled dialog change nothing.
    for (const char *answer : {"", static_cast<const char *>(nullptr)}) {
        // The empty text is accepted and the null pointer rejects the dialog, so the two rounds
        // take different ways out of it. Both start from the double-click signal, which must open
        // the same dialog as the action.
        ModalScript script;
        script.then(answer_input(answer));
        emit treeView()->doubleClicked(branchIndex("1822"));
    }
    EXPECT_EQ(saved()->get_item_by_id("1822")->data("name").toString(), "Orchard & <Trees>");

    {
        ModalScript script;
        script.then(answer_input("Kitchen garden"));
        emit treeView()->doubleClicked(branchIndex("1822"));
    }
    EXPECT_EQ(saved()->get_item_by_id("1822")->data("name").toString(), "Kitchen garden");
}

TEST_F(BranchEditingTest, SeveralSelectedBranchesAreRefusedWithTheirMessage) {
    struct Refusal {
        const char *action;
        QString text;
    };
    // Each row pairs a caption with the full text of its refusal. Cut is expected to give the
    // wording of copy, not one of its own.
    const Refusal refusals[] = {
        {"Insert a new sibling item",
         "You've selected 2 items.\nPlease select single item for enabling insert operation."},
        {"Edit item name",
         "You've selected 2 items.\nPlease select single item for enabling edit operation."},
        {"Paste as sub item",
         "You've selected 2 items.\nPlease select single item for enabling paste operation."},
        {"Copy item", "Please select a single item for copy."},
        {"Cut item", "Please select a single item for copy."},
    };
    makeCurrent("1823");
    // A branch is put on the clipboard first, so that the refusal to paste comes from the
    // selection and not from having nothing to paste.
    action("Copy item")->trigger();
    const QString before = describe_stored(model()->root_item());

    // Select without Clear adds to the selection: 1823 stays selected from makeCurrent and 1821
    // joins it, which makes the "2 items" of the messages.
    treeView()->selectionModel()->select(branchIndex("1821"), QItemSelectionModel::Select);
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.action);
        ModalScript script;
        script.then(click("OK"));
        action(refusal.action)->trigger();
        // The list must match as a whole, so one refusal has to show exactly one dialog, with this
        // title and text.
        EXPECT_EQ(script.seen, QStringList{"Unavailable action: " + refusal.text});
    }
    EXPECT_EQ(describe_stored(model()->root_item()), before);
    EXPECT_EQ(describe_stored(saved()->root_item()), before);
}

TEST_F(BranchEditingTest, DeleteMovesEveryNoteOfTheSubtreeToTheTrash) {
    makeCurrent("1818"); // Folvara: Getting started (three notes, one picture) and Tips (one)
    // The bytes are read before the delete, since the note's directory is gone afterwards. They
    // are compared as hex so that a mismatch prints as text.
    const QString pictureBytes = read_file(dataDir() + "/base/0000001003/picture.png").toHex();
    {
        ModalScript script;
        script.then([](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            ASSERT_NE(box, nullptr);
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            // The order of buttons in a message box depends on the platform's style, so only the
            // set of captions is checked.
            buttons.sort();
            EXPECT_EQ(buttons, QStringList({"Cancel", "Delete"}));
            click_box_button(window, "Delete");
        });
        action("Delete item")->trigger();
        EXPECT_EQ(script.seen, QStringList{"Delete item(s): Are you sure you wish to delete "
                                           "item(s) <b>Folvara</b> and all sub items?"});
    }

    // From here the delete is followed through its traces: the model, the note directories, the
    // trash and the base file. The directory 0000001005 belongs to Projects and has to survive.
    EXPECT_EQ(childNames("0"), QStringList({"Projects", "Reading list"}));
    for (const char *dir : {"0000001001", "0000001002", "0000001003", "0000001004"})
        EXPECT_FALSE(baseHas(dir)) << dir;
    EXPECT_TRUE(baseHas("0000001005"));
    // A trashed file keeps its own name after a prefix, so the suffix finds it. Four texts are
    // expected: three notes of Getting started and one of Tips.
    EXPECT_EQ(trashFiles().filter("_text.html").size(), 4);
    const QStringList pictures = trashFiles().filter("_picture.png");
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(read_file(trashDir() + "/" + pictures.first()).toHex(), pictureBytes);
    EXPECT_EQ(saved()->get_item_by_id("1818"), nullptr);
    EXPECT_EQ(saved()->get_item_by_id("1819"), nullptr);
    EXPECT_NE(saved()->get_item_by_id("1822"), nullptr);
    // A window left disabled or with its signals blocked would look right and no longer respond,
    // so both are checked once the command has ended.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(window->signalsBlocked());
    // The branch the view moved to is the one whose notes are listed.
    EXPECT_EQ(noteListRows(),
              model()->getItem(tree()->get_current_item_index())->recordtable_getrowcount());

    // Cancel keeps everything.
    makeCurrent("1821");
    {
        ModalScript script;
        script.then(click("Cancel"));
        action("Delete item")->trigger();
    }
    EXPECT_EQ(childNames("0"), QStringList({"Projects", "Reading list"}));
    EXPECT_TRUE(baseHas("0000001005"));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(BranchEditingTest, DeletingTheOnlyBranchLeavesOneRenameMeAndNoCurrentBranch) {
    // Rows 1 and 2, Projects and Reading list, are taken straight from the model without the
    // delete command. Folvara remains as the only top-level branch, so the command that follows
    // meets the last one.
    model()->removeRows(1, 2);
    makeCurrent("1818");
    {
        ModalScript script;
        script.then(click("Delete"));
        action("Delete item")->trigger();
    }
    // The tree does not stay empty: a fresh branch takes the place of the deleted one, but is not
    // made current. The note list and the editor must therefore be empty too, or they would still
    // show a note that no longer exists.
    EXPECT_EQ(childNames("0"), QStringList{"Rename me"});
    EXPECT_EQ(currentBranchId(), "");
    EXPECT_EQ(noteListRows(), 0);
    EXPECT_EQ(editor()->get_work_directory(), "");
    ASSERT_EQ(saved()->root_item()->childCount(), 1);
    EXPECT_EQ(saved()->root_item()->child(0)->data("name").toString(), "Rename me");
}

TEST_F(BranchEditingTest, DeleteWithNoSelectionDeletesNothingButSaves) {
    tree()->set_cursor_to_index(QModelIndex());
    const QString before = describe_stored(model()->root_item());
    // Copies of the base file in the trash are counted because the tree itself does not change
    // here. One more copy after the command is the evidence that a save took place.
    const int trashedBefore = trashFiles().filter("_folvara.xml").size();
    {
        ModalScript script;
        script.then(click("Delete"));
        action("Delete item")->trigger();
        EXPECT_EQ(script.seen, QStringList{"Delete item(s): Are you sure you wish to delete "
                                           "item(s) <b></b> and all sub items?"});
    }
    EXPECT_EQ(describe_stored(model()->root_item()), before);
    EXPECT_EQ(trashFiles().filter("_folvara.xml").size(), trashedBefore + 1);
}

// One row of the cut test: the setting, the reply and the expected result. An answer belongs only
// to a row with confirm set; otherwise the script would wait for a question that does not come.
struct CutCase {
    const char *name;
    bool confirm;
    const char *answer; // the button clicked in the question; nullptr when none is asked
    bool removed;
};

// GoogleTest finds this by its argument type and prints the case name in reports instead of the
// raw bytes of the struct.
void PrintTo(const CutCase &c, std::ostream *os) {
    *os << c.name;
}

class BranchCutTest : public BranchEditingTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(BranchCutTest, CutCopiesAndRemovesUnlessCancelled) {
    const CutCase &c = GetParam();
    // This overrides the false that SetUp stored. The window is already open, so the cut has to
    // read the setting when it is triggered.
    folvaraconfig.set_cutbranchconfirm(c.confirm);
    makeCurrent("1821"); // Projects with Garden and its note 1005
    // The name is taken before the cut, because in two of the three cases the item is gone
    // afterwards.
    const QString noteName =
        model()->get_item_by_id("1822")->recordtable_gettabledata()->get_field("name", 0);
    {
        ModalScript script;
        if (c.answer != nullptr)
            script.then(click(c.answer));
        action("Cut item")->trigger();
        if (c.answer != nullptr) {
            EXPECT_EQ(script.seen, QStringList{"Cut item: Are you sure you wish to cut item "
                                               "<b>Projects</b> and all sub items?"});
        }
    }

    // The clipboard is checked before the outcome is looked at: it holds the branch in all three
    // cases, the cancelled one included. Cancelling stops the removal, not the copy.
    ASSERT_NE(clipboardBranch(), nullptr);
    EXPECT_EQ(clipboardBranch()->get_branch_fields_by_id("1821").value("name"), "Projects");
    ASSERT_EQ(clipboardBranch()->get_branch_records("1822").size(), 1);
    EXPECT_EQ(clipboardBranch()->get_branch_records("1822").first().fields.value("name"), noteName);
    // Comparing the null test with c.removed covers both outcomes in one line: with removed true
    // the item must be missing, with false it must still be there. The lines below use the same
    // form for the base file, the note directory and the ids.
    EXPECT_EQ(model()->get_item_by_id("1821") == nullptr, c.removed);
    EXPECT_EQ(saved()->get_item_by_id("1821") == nullptr, c.removed);
    EXPECT_EQ(baseHas("0000001005"), !c.removed);
    EXPECT_TRUE(window->isEnabled());

    // What was cut pastes back whole. A cut that went through is a move: the branches and the
    // note keep their ids, so links to the note still lead to it. A cancelled one left the
    // originals, so the paste is a copy with ids of its own.
    makeCurrent("1823");
    // The paste is a sibling of Reading list and goes to the end of the top level. After a cut
    // that gives Folvara, Reading list, Projects; after a cancelled one there are two branches
    // named Projects, so the new one is taken by position, not by name.
    action("Paste item")->trigger();
    EXPECT_EQ(childNames("0").last(), "Projects");
    EXPECT_EQ(childNames(currentBranchId()), QStringList{"Garden"});
    const TreeItem *pasted = model()->root_item()->child(model()->root_item()->childCount() - 1);
    ASSERT_EQ(pasted->childCount(), 1);
    const RecordTableData *notes = pasted->child(0)->recordtable_gettabledata();
    ASSERT_EQ(notes->size(), 1);
    EXPECT_EQ(pasted->get_id() == "1821", c.removed);
    EXPECT_EQ(pasted->child(0)->get_id() == "1822", c.removed);
    EXPECT_EQ(notes->get_field("id", 0) == "1005", c.removed);
    EXPECT_EQ(notes->get_field("name", 0), noteName);
    // The base file holds the pasted branch under the id it was given.
    EXPECT_NE(saved()->get_item_by_id(pasted->get_id()), nullptr);

    // Pasted a second time, the ids are the base's already: new ones.
    makeCurrent("1823");
    action("Paste item")->trigger();
    const TreeItem *again = model()->root_item()->child(model()->root_item()->childCount() - 1);
    // The last child must be a different item from the first paste. Otherwise a second paste that
    // added nothing would have the checks below look at the old branch again.
    ASSERT_NE(again, pasted);
    ASSERT_EQ(again->childCount(), 1);
    EXPECT_NE(again->get_id(), "1821");
    EXPECT_NE(again->child(0)->get_id(), "1822");
    EXPECT_NE(again->child(0)->recordtable_gettabledata()->get_field("id", 0), "1005");
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchCutTest,
                         ::testing::Values(CutCase{"WithoutQuestion", false, nullptr, true},
                                           CutCase{"Confirmed", true, "Cut", true},
                                           CutCase{"Cancelled", true, "Cancel", false}));

TEST_F(BranchEditingTest, CutOfABranchWithAnUnreadableNoteKeepsIt) {
    // Only a note two levels down is damaged. The cut of Folvara must still notice it, which means
    // the whole subtree is read before anything is removed.
    QDir(dataDir() + "/base/0000001004").removeRecursively(); // the note of Tips
    makeCurrent("1818");
    const QString before = describe_stored(model()->root_item());
    {
        ModalScript script;
        script.then(click("OK"));
        action("Cut item")->trigger();
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen.first().startsWith("Cannot copy item: "));
        EXPECT_TRUE(script.seen.first().contains(
            "\"" +
            model()->get_item_by_id("1820")->recordtable_gettabledata()->get_field("name", 0) +
            "\" of the item \"Tips\""))
            << qPrintable(script.seen.first());
    }
    // SetUp emptied the clipboard, so null here means that no partial branch was left on it when
    // the copy failed.
    EXPECT_EQ(clipboardBranch(), nullptr);
    EXPECT_EQ(describe_stored(model()->root_item()), before);
    EXPECT_EQ(describe_stored(saved()->root_item()), before);
    // The directories of the readable notes must still be there. 0000001004 is not in the list
    // because the test removed it itself.
    for (const char *dir : {"0000001001", "0000001002", "0000001003"})
        EXPECT_TRUE(baseHas(dir)) << dir;
}

// A three-level subtree with notes and pictures under a new top-level branch; its id.
QString build_subtree(KnowTreeModel *model) {
    // The counter is read and then advanced, so the next call gets another id. It is the program's
    // own counter, which keeps these ids apart from those that later pastes draw.
    const auto newId = [] {
        const QString id = QString::number(folvaraconfig.get_lastidnum());
        folvaraconfig.inc_lastidnum();
        return id;
    };
    // Pictures alternate in colour and grow in size: image0.png is red with 3 and 2, image1.png
    // blue with 4 and 2. Their bytes differ, so swapped files would change the result of describe.
    // The text refers to each one by file name.
    const auto addNote = [](TreeItem *branch, const QString &name, int pictures) {
        QMap<QString, QByteArray> files;
        for (int p = 0; p < pictures; ++p)
            files.insert(QString("image%1.png").arg(p),
                         png_bytes(p % 2 == 0 ? Qt::red : Qt::blue, 3 + p, 2));
        QString html = "<html><body><p>" + name + " text</p>";
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            html += "<img src=\"" + it.key() + "\" />";
        branch->recordtable_gettabledata()->insert_new_record(
            0, 0, name, "Author " + name, "http://example.org/" + name, "tag" + name,
            html + "</body></html>", QString(), files);
    };

    const QString topId = newId();
    // An invalid parent index means the top level. The item is then fetched by its id, since the
    // notes are added to the item and not to an index.
    model->add_new_child_branch(QModelIndex(), topId, "Top");
    TreeItem *top = model->get_item_by_id(topId);
    addNote(top, "T1", 1);
    addNote(top, "T2", 0);
    // Together this gives 7 branches and 12 notes: Top with two notes, then Alpha and Beta with
    // one note each and two leaves of two notes. Changing these numbers also changes the expected
    // count of directories in the copy test.
    for (const QString &name : {QString("Alpha"), QString("Beta")}) {
        const QString id = newId();
        model->add_new_child_branch(model->get_index_by_item(top), id, name);
        TreeItem *middle = model->get_item_by_id(id);
        addNote(middle, name + "1", 2);
        for (const QString &leaf : {name + "-x", name + "-y"}) {
            const QString leafId = newId();
            model->add_new_child_branch(model->get_index_by_item(middle), leafId, leaf);
            addNote(model->get_item_by_id(leafId), leaf + "1", 1);
            addNote(model->get_item_by_id(leafId), leaf + "2", 0);
        }
    }
    return topId;
}

TEST_F(BranchEditingTest, CopyThenPasteTwiceGivesTwoIndependentWholeCopies) {
    const QString topId = build_subtree(model());
    tree()->save_knowtree();
    makeCurrent(topId);
    const QString source = describe(model()->get_item_by_id(topId), dataDir());

    action("Copy item")->trigger();
    const ClipboardBranch *copied = clipboardBranch();
    ASSERT_NE(copied, nullptr);

    makeCurrent("1823");
    // Note times are stored in whole seconds, so a second of slack is left on both sides of the
    // two pastes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    action("Paste as sub item")->trigger();
    const QString first = currentBranchId();
    // Each paste makes its new branch current. Without going back to Reading list, the second copy
    // would land inside the first.
    makeCurrent("1823");
    action("Paste as sub item")->trigger();
    const QString second = currentBranchId();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // Pasting leaves the clipboard as it was.
    EXPECT_EQ(clipboardBranch(), copied);
    EXPECT_EQ(childNames("1823"), QStringList({"Top", "Top"}));
    TreeItem *readingList = model()->get_item_by_id("1823");
    ASSERT_EQ(readingList->childCount(), 2);
    EXPECT_EQ(readingList->child(0)->get_id(), first);
    EXPECT_EQ(readingList->child(1)->get_id(), second);

    QStringList ids, dirs;
    // The source goes into the lists first and the two copies are added in the loop, so the
    // duplicate check spans all three trees. The 12 notes of each make 3 * 12 directories.
    collect_ids_and_dirs(model()->get_item_by_id(topId), ids, dirs);
    for (int copy = 0; copy < 2; ++copy) {
        const TreeItem *pasted = readingList->child(copy);
        SCOPED_TRACE(copy);
        EXPECT_EQ(describe(pasted, dataDir()), source);
        collect_ids_and_dirs(pasted, ids, dirs);
    }
    // Fresh ids and directories everywhere: nothing is shared between the source and the copies.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(QSet<QString>(dirs.begin(), dirs.end()).size(), dirs.size());
    EXPECT_EQ(dirs.size(), 3 * 12);

    // The pasted notes carry the time of the paste.
    const RecordTableData *pastedTable = readingList->child(1)->recordtable_gettabledata();
    for (int i = 0; i < pastedTable->size(); ++i) {
        const QDateTime ctime =
            QDateTime::fromString(pastedTable->get_field("ctime", i), "yyyyMMddhhmmss");
        // The lower bound is cut to a whole second to match the stored form. If the pastes start
        // at 12:00:05.700, before is 12:00:04.700 and the bound 12:00:04.000, while the note may
        // carry 12:00:05.
        EXPECT_TRUE(ctime >= before.addMSecs(-before.time().msec()) && ctime <= after)
            << qPrintable(pastedTable->get_field("ctime", i));
    }

    // The second copy is current and its notes are listed and open.
    EXPECT_EQ(currentBranchId(), second);
    EXPECT_EQ(noteListRows(), 2);
    EXPECT_EQ(editor()->get_work_directory(),
              dataDir() + "/base/" + pastedTable->get_field("dir", 0));

    // A change to one copy leaves the other and the source alone.
    write_file(dataDir() + "/base/" + pastedTable->get_field("dir", 0) + "/image0.png", "x");
    EXPECT_EQ(describe(readingList->child(0), dataDir()), source);
    EXPECT_EQ(describe(model()->get_item_by_id(topId), dataDir()), source);

    // The base file as saved loads back into the model in memory.
    EXPECT_EQ(describe_stored(saved()->root_item()), describe_stored(model()->root_item()));
}

TEST_F(BranchEditingTest, PastedSiblingOfAMiddleBranchLandsAtTheEnd) {
    makeCurrent("1822");
    action("Copy item")->trigger();
    makeCurrent("1821"); // Projects, the middle one of three
    action("Paste item")->trigger();
    EXPECT_EQ(childNames("0"), QStringList({"Folvara", "Projects", "Reading list", "Garden"}));
    // Child numbers start at 0, so 3 is the fourth and last place. The current index must follow
    // the pasted branch there, not stay on Projects.
    EXPECT_EQ(model()->getItem(tree()->get_current_item_index())->childNumber(), 3);
    EXPECT_EQ(noteListRows(), 1);
    EXPECT_EQ(saved()->root_item()->child(3)->data("name").toString(), "Garden");

    // With no current branch a sibling paste lands at the top level.
    tree()->set_cursor_to_index(QModelIndex());
    action("Paste item")->trigger();
    EXPECT_EQ(childNames("0").size(), 5);
    EXPECT_EQ(childNames("0").last(), "Garden");
}

TEST_F(BranchEditingTest, CopyWithNoCurrentBranchPastesTheWholeTreeAsANamelessBranch) {
    tree()->set_cursor_to_index(QModelIndex());
    // The picture is taken before the paste, because the copy lands inside the very tree it
    // describes. The root's empty name becomes the name of the pasted branch, so the first lines
    // match as well.
    const QString whole = describe(model()->root_item(), dataDir());
    action("Copy item")->trigger();

    makeCurrent("1823");
    action("Paste as sub item")->trigger();

    const TreeItem *pasted = model()->getItem(tree()->get_current_item_index());
    EXPECT_EQ(pasted->parent()->get_id(), "1823");
    EXPECT_EQ(pasted->data("name").toString(), "");
    EXPECT_EQ(describe(pasted, dataDir()), whole);
}

TEST_F(BranchEditingTest, PasteOfForeignOrEmptyBranchDataDoesNothing) {
    const QString before = describe_stored(model()->root_item());
    // setMimeData takes ownership, so neither object is deleted here. The first is of the right
    // class but empty; the second has the right format name but is plain QMimeData. No script
    // answers dialogs, so both pastes have to end silently.
    QApplication::clipboard()->setMimeData(new ClipboardBranch());
    makeCurrent("1823");
    action("Paste as sub item")->trigger();
    auto *foreign = new QMimeData();
    foreign->setData("folvara/branch", "not ours");
    QApplication::clipboard()->setMimeData(foreign);
    action("Paste item")->trigger();
    EXPECT_EQ(describe_stored(model()->root_item()), before);
}

struct OpenNoteCase {
    const char *name;
    const char *deleted; // the branch deleted while a note of Getting started is open
};

void PrintTo(const OpenNoteCase &c, std::ostream *os) {
    *os << c.name;
}

class DeleteOpenNoteTest : public BranchEditingTest,
                           public ::testing::WithParamInterface<OpenNoteCase> {};

TEST_P(DeleteOpenNoteTest, TypedTextReachesTheTrashAndNothingIsWrittenBack) {
    makeCurrent("1819");
    // Position 1 is the second note. The directory check below makes sure that this note is the
    // one being typed into.
    window->set_recordtable_position(1);
    ASSERT_EQ(editor()->get_work_directory(), dataDir() + "/base/0000001002");
    textArea()->setFocus();
    textArea()->moveCursor(QTextCursor::End);
    QTest::keyClicks(textArea(), "typed just before the delete");
    // Without unsaved text in the editor the rest would prove nothing, so the test stops here if
    // the key presses did not mark it as modified.
    ASSERT_TRUE(editor()->get_textarea_modified());

    // For 1819 the current branch stays as it is; for 1818 the view first moves up to the parent.
    // The typed text must reach the trash by either route.
    makeCurrent(GetParam().deleted);
    {
        ModalScript script;
        script.then(click("Delete"));
        action("Delete item")->trigger();
    }

    EXPECT_FALSE(baseHas("0000001002"));
    bool found = false;
    // Trashed files have new names, so every note text there is searched and one hit is enough.
    for (const QString &name : trashFiles().filter("_text.html"))
        found =
            found || read_file(trashDir() + "/" + name).contains("typed just before the delete");
    EXPECT_TRUE(found);

    // The program goes on: other notes open and are left without a trace in the deleted one.
    makeCurrent("1822");
    ASSERT_EQ(noteListRows(), 1);
    textArea()->setFocus();
    QTest::keyClicks(textArea(), "more");
    // Leaving the branch makes the editor store what was typed. That is the moment when a
    // remembered old directory would be created again, so its absence is checked once more.
    makeCurrent("1823");
    EXPECT_FALSE(baseHas("0000001002"));
    EXPECT_FALSE(baseHas("0000001001"));
    EXPECT_TRUE(read_file(dataDir() + "/base/0000001005/text.html").contains("more"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteOpenNoteTest,
                         ::testing::Values(OpenNoteCase{"ItsBranch", "1819"},
                                           OpenNoteCase{"AnAncestor", "1818"}));

TEST_F(BranchEditingTest, DeathBetweenBaseFileAndTrashLeavesOnlyOrphanDirectories) {
    makeCurrent("1818");
    // After fork only the calling thread exists in the child. A lock held by another thread at
    // that moment would stay locked there for good, so the others are brought to rest first.
    quiet_threads_before_fork(window.get());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit ends the child at once, without destructors or exit handlers, much as a crash
        // would. The code 7 tells this end apart from a delete that ran through.
        TreeScreen::deleteBetweenStepsHook = [] { _exit(7); };
        when_modal(window.get(),
                   [] { click_box_button(QApplication::activeModalWidget(), "Delete"); });
        // Both objects live in this thread, so the call by name runs directly and returns only
        // when the delete is over. The click on the question must therefore be arranged
        // beforehand.
        QMetaObject::invokeMethod(tree(), "del_branch", Q_ARG(QString, "delete"));
        _exit(0); // the hook did not run
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is settled before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);

    // The next start loads a base that no longer holds the branch, and every note directory it
    // names exists; the deleted branch's directories are only left over.
    const std::unique_ptr<KnowTreeModel> next = saved();
    EXPECT_EQ(next->get_item_by_id("1818"), nullptr);
    QStringList ids, dirs;
    collect_ids_and_dirs(next->root_item(), ids, dirs);
    // An empty list would let the loop below pass without checking a single directory.
    EXPECT_FALSE(dirs.isEmpty());
    for (const QString &dir : dirs)
        EXPECT_TRUE(baseHas(dir)) << qPrintable(dir);
    // The directory is still there, which shows the order of the steps: first the base file drops
    // the branch, then its notes go to the trash. The other way round, a death in between would
    // leave a base file that names missing directories.
    EXPECT_TRUE(baseHas("0000001001"));
}

} // namespace
