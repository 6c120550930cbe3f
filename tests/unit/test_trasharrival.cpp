// What goes into the trash carries its story: a description file names the deleted notes with
// their fields, the branch they came from and the trash files that hold their text and pictures;
// the trash trims such an arrival whole; earlier copies of the base file keep to their own
// allowance.

#include <QClipboard>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "filehelpers.h"
#include "globalparameters.h"
#include "knowtreefile.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "tmpfsover.h"
#include "trasharchive.h"
#include "trasharrival.h"
#include "trashmonitoring.h"

namespace {

// Returns bare file names sorted by name; callers put the trash directory in front.
QStringList descriptions(const QString &trashDirectory) {
    return QDir(trashDirectory)
        .entryList({QString("*") + trashDescriptionSuffix}, QDir::Files, QDir::Name);
}

// A description that cannot be parsed marks the test as failed but does not stop it, since a
// function that returns a value cannot use ASSERT. The caller then goes on with whatever the story
// holds.
TrashStory read_story(const QString &fileName) {
    TrashStory story;
    QString why;
    EXPECT_TRUE(TrashStory::from_xml(read_file(fileName), &story, &why)) << qPrintable(why);
    return story;
}

// The fields compared between a note, its description and its restored copy. The directory is
// compared in the description only, because a restored note gets a new one.
const QStringList keptFields = {"name", "author", "url", "tags", "ctime", "id", "dir"};

// A base of a branch A with a sub-branch S, which has a sub-branch T of its own; each note's
// directory holds its text, the first also two pictures.
class ArrivalTest : public NotesWindowTest {
protected:
    void SetUp() override {
        NotesWindowTest::SetUp();
        // Without the confirmation a cut runs straight through, so the tests that cut need no
        // script to answer a box.
        folvaraconfig.set_cutbranchconfirm(false);
        // The clipboard belongs to the application and outlives the window, so what an earlier
        // test cut has to be dropped here.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        NotesWindowTest::TearDown();
        // One test lowers this limit in conf.ini to 30; it is put back so that later tests do not
        // trim at the lower number.
        QSettings(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat)
            .setValue("trashmaxfilecount", 200);
    }

    // Writes the base to disk, opens it in a window and records its notes. It has to run before
    // anything is deleted, since the checks below compare with that record.
    void open_nested() {
        struct Note {
            const char *branch;
            const char *name;
            const char *dir;
            bool pictures;
        };
        // A (10) holds one and two, S (20) holds three and T (30) holds four. Their ids end in the
        // last three digits of the directory: 5101, 5102, 5103 and 5104.
        const Note notes[] = {{"10", "one", "0000000101", true},
                              {"10", "two", "0000000102", false},
                              {"20", "three", "0000000103", true},
                              {"30", "four", "0000000104", false}};
        const auto records = [&notes](const char *branch) {
            QString xml = "<recordtable>";
            for (const Note &note : notes) {
                // One side is made a QString so that the texts are compared and not the two
                // pointers.
                if (QString(note.branch) != branch)
                    continue;
                // For the first note this gives author "au one", directory 0000000101 and id 5101:
                // the id is a 5 followed by the last three characters of the directory.
                xml += QString("<record name=\"%1\" author=\"au %1\" url=\"http://x/%1\" "
                               "tags=\"t1, %1\" ctime=\"20250101000000\" dir=\"%2\" "
                               "file=\"text.html\" id=\"5%3\"/>")
                           .arg(note.name, note.dir, QString(note.dir).right(3));
            }
            return xml + "</recordtable>";
        };
        // The directories are filled before the window opens the tree that names them.
        for (const Note &note : notes) {
            const QString dir = dataDir() + "/base/" + note.dir;
            write_file(
                dir + "/text.html",
                QString("<html><body><p>text of %1</p></body></html>").arg(note.name).toUtf8());
            if (note.pictures) {
                // The bytes of a picture name its note and its number, so a file that ends up with
                // the wrong note or under the wrong name shows in a comparison.
                write_file(dir + "/image1.png", "png one of " + QByteArray(note.name));
                write_file(dir + "/image2.png", "png two of " + QByteArray(note.name));
            }
        }
        // T lies inside S and S inside A, so removing S takes two notes along and removing A takes
        // four. B is empty and serves as the target for restores that need another branch.
        const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n"
                            "<root><format version=\"1\" subversion=\"1\"/><content>"
                            "<node name=\"A\" id=\"10\">" +
                            records("10") + "<node name=\"S\" id=\"20\">" + records("20") +
                            "<node name=\"T\" id=\"30\">" + records("30") +
                            "</node></node></node><node name=\"B\" id=\"40\"/></content></root>\n";
        // The same text goes to disk and into the window, so the tree in memory and the base file
        // start out equal.
        write_file(dataDir() + "/folvara.xml", xml.toUtf8());
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(xml));
        build_window(doc);
        originals = notes_on_disk();
    }

    // Every note of the tree by id: its fields and the files of its directory.
    struct Original {
        // The fields come from the table in memory, the files are read from disk with their names
        // as keys.
        QMap<QString, QString> fields;
        QMap<QString, QByteArray> files;
    };
    QMap<QString, Original> notes_on_disk() {
        QMap<QString, Original> result;
        collect(window->treeView->knowTreeModel->root_item(), result);
        return result;
    }
    // Adds a branch's own notes first and then descends into its children. The result is keyed by
    // note id, so ids have to be unique in the tree when this runs.
    void collect(const TreeItem *item, QMap<QString, Original> &result) {
        const RecordTableData *t = item->recordtable_gettabledata();
        for (int row = 0; row < t->size(); ++row) {
            Original original;
            original.fields = t->get_all_fields(row);
            const QString dir = dataDir() + "/base/" + original.fields.value("dir");
            original.files = get_files_from_directory(dir, "*");
            result.insert(original.fields.value("id"), original);
        }
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i), result);
    }

    QModelIndex branch_index(const QString &id) {
        KnowTreeModel *tree = window->treeView->knowTreeModel;
        return tree->get_index_by_item(tree->get_item_by_id(id));
    }

    // The delete and cut actions take no argument and work on the current branch, so this comes
    // before them.
    void make_current_branch(const QString &id) {
        window->treeView->set_cursor_to_index(branch_index(id));
    }

    // The note's fields as the description holds them, and each of its trash files holding what
    // its directory held.
    void expect_told(const TrashNote &told, bool withPictures = true) {
        const QString id = told.fields.value("id");
        // Checked first because operator[] on the map would insert an empty entry for an unknown
        // id, and the comparisons below would run against nothing.
        ASSERT_TRUE(originals.contains(id)) << qPrintable(id);
        const Original &original = originals[id];
        // The directory is among these fields, so the description has to name the one the note had
        // before it was deleted.
        for (const QString &field : keptFields)
            EXPECT_EQ(told.fields.value(field), original.fields.value(field)) << qPrintable(field);
        QMap<QString, QByteArray> original_files = original.files;
        if (!withPictures)
            original_files = {{"text.html", original.files.value("text.html")}};
        // A QMap returns its keys in sorted order, so the two lists agree exactly when the same
        // file names are present, with none missing and none added.
        EXPECT_EQ(told.files.keys(), original_files.keys());
        // The key is the file's name in the note's directory, the value its name in the trash. The
        // content is therefore read under the value and compared with the original under the key.
        for (auto it = told.files.cbegin(); it != told.files.cend(); ++it) {
            EXPECT_TRUE(is_trash_file_name(it.value())) << qPrintable(it.value());
            EXPECT_EQ(read_file(trashDir() + "/" + it.value()), original_files.value(it.key()))
                << qPrintable(it.key());
        }
    }

    // The notes are in the base file on disk with their own fields, in fresh directories
    // holding what their old ones held.
    void expect_restored(const QStringList &ids) {
        // Loaded afresh from the base file and not taken from the window, so a restore that
        // changed only the tree in memory would fail here.
        const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
        QMap<QString, QMap<QString, QString>> found;
        // A std::function, because the lambda has to call itself by name for the child branches.
        std::function<void(const TreeItem *)> visit = [&](const TreeItem *item) {
            const RecordTableData *t = item->recordtable_gettabledata();
            for (int row = 0; row < t->size(); ++row)
                found.insert(t->get_field("id", row), t->get_all_fields(row));
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i));
        };
        visit(saved->root_item());
        for (const QString &id : ids) {
            SCOPED_TRACE(qPrintable(id));
            ASSERT_TRUE(found.contains(id));
            const QMap<QString, QString> fields = found.value(id);
            for (const QString &field : keptFields) {
                // The directory is left out of the comparison: it has to differ from the old one,
                // as checked after the loop, while its files have to be the same.
                if (field != "dir") {
                    EXPECT_EQ(fields.value(field), originals[id].fields.value(field))
                        << qPrintable(field);
                }
            }
            EXPECT_NE(fields.value("dir"), originals[id].fields.value("dir"));
            const QString dir = dataDir() + "/base/" + fields.value("dir");
            EXPECT_EQ(get_files_from_directory(dir, "*"), originals[id].files);
        }
    }

    // Keeps the order of the list, so callers can check the order of the notes and not just which
    // ones there are.
    static QStringList ids_of(const QList<const TrashNote *> &notes) {
        QStringList ids;
        for (const TrashNote *note : notes)
            ids << note->fields.value("id");
        return ids;
    }

    // The notes as open_nested() left them, by id. The tests change the tree and the directories
    // but not this record, which is what they compare with.
    QMap<QString, Original> originals;
};

// The ways a note or branch leaves the tree in the parameterized test. The first two differ only
// in the branch that is current, the last two only in the tree action used.
enum class Deletion { NoteWithPictures, NoteInSubBranch, BranchWithSubBranches, CutBranch };

struct DeletionCase {
    const char *label;
    Deletion deletion;
    TrashStory::Kind kind;
    // The path from the root down to the branch that held what was deleted, with the names in the
    // same order. A note in S has the ids 0, 10, 20 and the names "", "A", "S"; the root has an
    // empty name.
    QStringList fromIds;
    QStringList fromNames;
    QStringList noteIds; // in the order of the base
    int row;             // of the note, or of the branch under its parent
};

// GoogleTest finds this overload by the type of its argument and prints the label for a failing
// case in place of the object's bytes.
void PrintTo(const DeletionCase &c, std::ostream *os) {
    *os << c.label;
}

class DeletionStoryTest : public ArrivalTest, public ::testing::WithParamInterface<DeletionCase> {};

// Each case goes the whole way: delete, read the description, compare the trash files with the
// originals, restore, and look for the notes in the saved base. The second half relies on the
// single entry the first half left.
TEST_P(DeletionStoryTest, DescriptionTellsEveryNoteWithItsFilesInTheTrash) {
    const DeletionCase &c = GetParam();
    open_nested();
    const QByteArray baseBefore = read_file(dataDir() + "/folvara.xml");

    switch (c.deletion) {
    case Deletion::NoteWithPictures:
    case Deletion::NoteInSubBranch: {
        make_current_branch(c.deletion == Deletion::NoteWithPictures ? "10" : "20");
        select_rows({0});
        // The script is set up before the action is triggered, since a modal box would hold the
        // call until somebody answers it.
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
        break;
    }
    case Deletion::BranchWithSubBranches: {
        make_current_branch("20");
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        tree_action("Delete item")->trigger();
        break;
    }
    case Deletion::CutBranch:
        // No script is needed here, as the set-up switched the confirmation for cutting off.
        make_current_branch("20");
        tree_action("Cut item")->trigger();
        break;
    }

    // The deletion has to have reached the base file on disk and not just the tree in memory.
    ASSERT_NE(read_file(dataDir() + "/folvara.xml"), baseBefore);
    const QStringList told = descriptions(trashDir());
    // One description for the whole deletion, even when it took two notes from two branches.
    ASSERT_EQ(told.size(), 1) << qPrintable(trashFiles().join(" "));
    EXPECT_TRUE(is_trash_file_name(told.first()));
    const TrashStory story = read_story(trashDir() + "/" + told.first());
    EXPECT_EQ(story.kind, c.kind);
    EXPECT_EQ(story.fromIds, c.fromIds);
    EXPECT_EQ(story.fromNames, c.fromNames);
    // Allows a minute either way, so a slow run passes while a wrong date or a time zone mistake
    // does not.
    EXPECT_LE(qAbs(story.time.secsTo(QDateTime::currentDateTimeUtc())), 60);
    // The order counts too: for S it is 5103, its own note, before 5104 from the sub-branch T.
    EXPECT_EQ(ids_of(story.all_notes()), c.noteIds);
    for (const TrashNote *note : story.all_notes()) {
        expect_told(*note);
        // The files were moved, not copied: the directory the note had in the base is gone.
        EXPECT_FALSE(QFileInfo::exists(dataDir() + "/base/" + note->fields.value("dir")));
    }

    if (c.kind == TrashStory::Kind::Branch) {
        // The row is the branch's place under its parent; S is the first child of A, hence 0. T
        // has to be nested inside S with its own note and not be listed beside it.
        EXPECT_EQ(story.branch.row, c.row);
        EXPECT_EQ(story.branch.fields.value("name"), "S");
        EXPECT_EQ(story.branch.fields.value("id"), "20");
        ASSERT_EQ(story.branch.branches.size(), 1);
        EXPECT_EQ(story.branch.branches.first().fields.value("name"), "T");
        EXPECT_EQ(story.branch.branches.first().notes.size(), 1);
    } else {
        EXPECT_EQ(story.note.row, c.row);
    }

    // The keeper counts the arrival as one: every file of it, the description too.
    const QStringList kept = trashmonitoring.file_names();
    EXPECT_TRUE(kept.contains(told.first()));
    for (const QString &file : story.trash_files())
        EXPECT_TRUE(kept.contains(file)) << qPrintable(file);

    // Restored, every note is back where it was with its fields, text and pictures, and the
    // entry has left the trash.
    TrashArchive archive(window->treeView->knowTreeModel,
                         [this] { return window->treeView->save_knowtree(); });
    const QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    // The nameless root is dropped before joining, so "", "A", "S" is shown as "A / S".
    EXPECT_EQ(entries.first().from, QStringList(c.fromNames.mid(1)).join(" / "));
    EXPECT_TRUE(archive.text(entries.first()).contains("text of"));
    QString why;
    // Receives the place of what came back: the restored branch itself, or for a note the branch
    // that now holds it.
    TreeItem *where = nullptr;
    // No target branch is given, so the entry has to find its way back by the path in its own
    // story.
    ASSERT_TRUE(archive.restore(entries.first(), nullptr, &where, &why)) << qPrintable(why);
    expect_restored(c.noteIds);
    if (c.kind == TrashStory::Kind::Branch) {
        const TreeItem *s = window->treeView->knowTreeModel->get_item_by_id("20");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(where, s);
        EXPECT_EQ(s->parent()->get_id(), "10");
        ASSERT_EQ(s->childCount(), 1);
        EXPECT_EQ(s->child(0)->get_id(), "30");
    } else {
        EXPECT_EQ(where->get_id(), c.fromIds.last());
        // The note has to be at its old row, not merely somewhere in the branch.
        EXPECT_EQ(window->treeView->knowTreeModel->get_item_by_id(c.fromIds.last())
                      ->recordtable_gettabledata()
                      ->get_field("id", c.row),
                  c.noteIds.first());
    }
    EXPECT_TRUE(descriptions(trashDir()).isEmpty());
    EXPECT_TRUE(archive.entries().isEmpty());
}

// Deleting and cutting S expect identical values, so both actions have to tell the same story. The
// labels become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletionStoryTest,
    ::testing::Values(DeletionCase{"NoteWithPictures", Deletion::NoteWithPictures,
                                   TrashStory::Kind::Note, QStringList{"0", "10"},
                                   QStringList{"", "A"}, QStringList{"5101"}, 0},
                      DeletionCase{"NoteInSubBranch", Deletion::NoteInSubBranch,
                                   TrashStory::Kind::Note, QStringList{"0", "10", "20"},
                                   QStringList{"", "A", "S"}, QStringList{"5103"}, 0},
                      DeletionCase{"BranchWithSubBranches", Deletion::BranchWithSubBranches,
                                   TrashStory::Kind::Branch, QStringList{"0", "10"},
                                   QStringList{"", "A"}, QStringList{"5103", "5104"}, 0},
                      DeletionCase{"CutBranch", Deletion::CutBranch, TrashStory::Kind::Branch,
                                   QStringList{"0", "10"}, QStringList{"", "A"},
                                   QStringList{"5103", "5104"}, 0}),
    [](const ::testing::TestParamInfo<DeletionCase> &info) { return info.param.label; });

TEST_F(ArrivalTest, ReplacedTextIsToldWithItsNote) {
    open_nested();
    make_current_branch("10");
    select_rows({1});
    // Makes sure that the editor has the second note open before anything is typed, as the typed
    // words decide which note's text is replaced.
    ASSERT_EQ(open_note(), dataDir() + "/base/0000000102");
    editor->findChild<EditorTextArea *>("textarea")->setFocus();
    QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "new words ");
    // Saving writes the changed text into the note's directory and sends the previous one to the
    // trash, which the rest of the test looks at.
    ASSERT_TRUE(editor->save_textarea_full());

    const QStringList told = descriptions(trashDir());
    ASSERT_EQ(told.size(), 1) << qPrintable(trashFiles().join(" "));
    const TrashStory story = read_story(trashDir() + "/" + told.first());
    EXPECT_EQ(story.kind, TrashStory::Kind::EarlierText);
    EXPECT_EQ(story.note.fields.value("id"), "5102");
    EXPECT_EQ(story.note.fields.value("dir"), "0000000102");
    EXPECT_EQ(story.note.fields.value("name"), "two");
    // Only the text was replaced, so the story names that one file, while the fields still
    // identify the note it belongs to.
    ASSERT_EQ(story.note.files.size(), 1);
    // The trash holds the old bytes and the note's directory the new ones; a swap of the two would
    // fail one of these checks.
    EXPECT_EQ(read_file(trashDir() + "/" + story.note.files.value("text.html")),
              originals["5102"].files.value("text.html"));
    EXPECT_TRUE(read_file(dataDir() + "/base/0000000102/text.html").contains("new words"));
}

TEST_F(ArrivalTest, EarlierTextComesBackAndTheReplacedOneGoesToTheTrash) {
    open_nested();
    make_current_branch("10");
    select_rows({1});
    auto *area = editor->findChild<EditorTextArea *>("textarea");
    area->setFocus();
    QTest::keyClicks(area, "new words ");
    ASSERT_TRUE(editor->save_textarea_full());
    // Read back from disk because the editor writes its own HTML; the exact bytes are needed to
    // recognize this text in the trash and in the new note.
    const QByteArray edited = read_file(dataDir() + "/base/0000000102/text.html");
    // Selects another note, so the one whose text is about to be replaced on disk is no longer the
    // selected one.
    select_rows({0});

    TrashArchive archive(window->treeView->knowTreeModel,
                         [this] { return window->treeView->save_knowtree(); });
    QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().kind, TrashArchive::Kind::EarlierText);
    EXPECT_EQ(entries.first().title, "two");
    QString why;
    ASSERT_TRUE(archive.restore(entries.first(), nullptr, nullptr, &why)) << qPrintable(why);
    EXPECT_EQ(read_file(dataDir() + "/base/0000000102/text.html"),
              originals["5102"].files.value("text.html"));

    // The text it replaced is an earlier text now, and comes back as a new note beside it.
    entries = archive.entries();
    // Still one entry, but a different one: the restored text has left the trash and the text it
    // replaced has taken its place.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(read_file(trashDir() + "/" + entries.first().story.note.files.value("text.html")),
              edited);
    ASSERT_TRUE(archive.restore_as_new_note(entries.first(), nullptr, nullptr, &why))
        << qPrintable(why);
    // The new note carries the same name and stands right after the one it came from, at row 2.
    EXPECT_EQ(names(0), (QStringList{"one", "two", "two"}));
    EXPECT_EQ(read_file(note_dir(0, 2) + "/text.html"), edited);
    // The id 5102 still belongs to the note in the tree, so the copy needs another one.
    EXPECT_NE(table(0)->get_field("id", 2), "5102");
    EXPECT_TRUE(archive.entries().isEmpty());
}

// The branch of a deleted note went later, and its id was given to another note meanwhile: the
// note comes back into the branch given, with a fresh id and everything else of its own.
TEST_F(ArrivalTest, NoteWhoseBranchIsGoneGoesToTheGivenBranchWithAFreshIdIfItsOwnIsTaken) {
    open_nested();
    make_current_branch("20");
    select_rows({0});
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
    // Cutting S after its note was deleted leaves two entries in the trash: the note 5103, and the
    // branch with what was left in it.
    make_current_branch("20");
    tree_action("Cut item")->trigger();
    ASSERT_EQ(window->treeView->knowTreeModel->get_item_by_id("20"), nullptr);
    // The note "one" in A takes over the id 5103, so the deleted note cannot have its own back.
    window->treeView->knowTreeModel->get_item_by_id("10")->recordtable_gettabledata()->set_field(
        "id", "5103", 0);

    TrashArchive archive(window->treeView->knowTreeModel,
                         [this] { return window->treeView->save_knowtree(); });
    QList<TrashArchive::Entry> notes = archive.entries();
    // Drops the entry of the cut branch. The note is restored alone, while its old branch is still
    // in the trash.
    notes.removeIf([](const TrashArchive::Entry &e) { return e.kind != TrashArchive::Kind::Note; });
    ASSERT_EQ(notes.size(), 1);
    TreeItem *b = window->treeView->knowTreeModel->get_item_by_id("40");
    TreeItem *where = nullptr;
    QString why;
    // B is used because the branch 20 named in the story no longer exists in the tree.
    ASSERT_TRUE(archive.restore(notes.first(), b, &where, &why)) << qPrintable(why);
    EXPECT_EQ(where, b);
    const RecordTableData *t = b->recordtable_gettabledata();
    ASSERT_EQ(t->size(), 1);
    EXPECT_EQ(t->get_field("name", 0), "three");
    EXPECT_EQ(t->get_field("author", 0), "au three");
    // Only the id and the directory may change; name, author and files are those of the deleted
    // note.
    EXPECT_NE(t->get_field("id", 0), "5103");
    EXPECT_EQ(get_files_from_directory(dataDir() + "/base/" + t->get_field("dir", 0), "*"),
              originals["5103"].files);
}

// A text an earlier version put into the trash alone is an earlier text, restored as a note.
TEST_F(ArrivalTest, TextWithoutDescriptionIsAnEarlierTextRestoredAsANewNote) {
    open_nested();
    // Written straight into the trash with no description beside it, so the archive has nothing
    // but the file to go by.
    write_file(trashDir() + "/0000000077_text.html", "<html><body><p>old words</p></body></html>");
    TrashArchive archive(window->treeView->knowTreeModel,
                         [this] { return window->treeView->save_knowtree(); });
    const QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().kind, TrashArchive::Kind::EarlierText);
    EXPECT_TRUE(archive.text(entries.first()).contains("old words"));
    TreeItem *b = window->treeView->knowTreeModel->get_item_by_id("40");
    QString why;
    ASSERT_TRUE(archive.restore_as_new_note(entries.first(), b, nullptr, &why)) << qPrintable(why);
    ASSERT_EQ(b->recordtable_gettabledata()->size(), 1);
    // The text has moved into the new note and its file must not stay behind, or it would be
    // offered again.
    EXPECT_FALSE(QFileInfo::exists(trashDir() + "/0000000077_text.html"));
}

// A restore whose base file cannot be written leaves the base and the trash as they were.
TEST_F(ArrivalTest, RestoreThatCannotSaveTheBaseChangesNothing) {
    open_nested();
    make_current_branch("20");
    tree_action("Cut item")->trigger();
    // The snapshots are taken after the cut, so they describe the state that the failed restore
    // has to leave.
    const QStringList trashBefore = trashFiles();
    const QStringList dirsBefore = note_dirs_on_disk();
    const QByteArray baseBefore = read_file(dataDir() + "/folvara.xml");

    // A callback that returns false stands for a save that failed. The restore learns this only
    // after it has begun, so it has to take its changes back.
    TrashArchive archive(window->treeView->knowTreeModel, [] { return false; });
    const QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    QString why;
    EXPECT_FALSE(archive.restore(entries.first(), nullptr, nullptr, &why));
    EXPECT_FALSE(why.isEmpty());
    // The tree in memory is checked as well as the disk: the branch must not stay visible in a
    // base that was not saved.
    EXPECT_EQ(window->treeView->knowTreeModel->get_item_by_id("20"), nullptr);
    EXPECT_EQ(window->treeView->knowTreeModel->get_item_by_id("10")->childCount(), 0);
    EXPECT_EQ(trashFiles(), trashBefore);
    // The directories prepared for the restored notes have to be gone again.
    EXPECT_EQ(note_dirs_on_disk(), dirsBefore);
    EXPECT_EQ(read_file(dataDir() + "/folvara.xml"), baseBefore);
}

// A branch comes back at its old row under its old parent, not at the end.
TEST_F(ArrivalTest, BranchComesBackAtItsOldRow) {
    open_nested();
    // A is the first of two branches under the root. Cutting it moves B up to row 0, so a branch
    // appended on its return would end up at row 1, after B.
    make_current_branch("10");
    tree_action("Cut item")->trigger();
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    ASSERT_EQ(tree->root_item()->childCount(), 1);

    TrashArchive archive(tree, [this] { return window->treeView->save_knowtree(); });
    const QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    QString why;
    ASSERT_TRUE(archive.restore(entries.first(), nullptr, nullptr, &why)) << qPrintable(why);
    ASSERT_EQ(tree->root_item()->childCount(), 2);
    EXPECT_EQ(tree->root_item()->child(0)->get_id(), "10");
    EXPECT_EQ(tree->root_item()->child(1)->get_id(), "40");
    // The order has to hold in the saved file too, as that is what the next start reads.
    const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
    ASSERT_EQ(saved->root_item()->childCount(), 2);
    EXPECT_EQ(saved->root_item()->child(0)->get_id(), "10");
    expect_restored({"5101", "5102", "5103", "5104"});
}

// Two ways for writing to fail that the test can switch on and off again while the window stays
// open.
enum class Fault { FullDisk, ReadOnlyBase };

struct FailureCase {
    const char *label;
    bool branch; // a cut branch, else a deleted note
    Fault fault;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.label;
}

class RestoreFailureTest : public ArrivalTest, public ::testing::WithParamInterface<FailureCase> {};

// A restore onto a full disk or into a read-only base says why, and leaves the base, the tree
// and the trash as they were; once the disk takes files again, the same entry comes back.
TEST_P(RestoreFailureTest, LeavesTheBaseAndTheEntryAsTheyWere) {
    const FailureCase &c = GetParam();
    // Mounted before open_nested() writes anything, so the base, its directories and the trash all
    // lie on the disk that the test fills or locks.
    TmpfsOver disk(dataDir(), false);
    if (!disk.is_mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(disk.why_not());
    // The mount hides what the data directory held before, so the base directory has to be made
    // again on the empty disk.
    ASSERT_TRUE(QDir().mkpath(dataDir() + "/base"));
    open_nested();
    if (c.branch) {
        make_current_branch("20");
        tree_action("Cut item")->trigger();
    } else {
        make_current_branch("10");
        select_rows({0});
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    // Taken after the deletion and before the fault, so the comparison shows only what the failed
    // restore did.
    const QStringList trashBefore = trashFiles();
    const QStringList dirsBefore = note_dirs_on_disk();
    const QByteArray baseBefore = read_file(dataDir() + "/folvara.xml");
    TrashArchive archive(tree, [this] { return window->treeView->save_knowtree(); });
    ASSERT_EQ(archive.entries().size(), 1);

    if (c.fault == Fault::FullDisk)
        disk.fill();
    else
        ASSERT_TRUE(disk.set_read_only(true));
    QString why;
    EXPECT_FALSE(archive.restore(archive.entries().first(), nullptr, nullptr, &why));
    EXPECT_FALSE(why.isEmpty());
    // The fault is lifted before the comparison, since the second restore below has to be able to
    // write.
    if (c.fault == Fault::FullDisk)
        disk.free_space();
    else
        ASSERT_TRUE(disk.set_read_only(false));

    EXPECT_EQ(trashFiles(), trashBefore);
    EXPECT_EQ(note_dirs_on_disk(), dirsBefore);
    EXPECT_EQ(read_file(dataDir() + "/folvara.xml"), baseBefore);
    if (c.branch)
        EXPECT_EQ(tree->get_item_by_id("20"), nullptr);
    else
        EXPECT_EQ(names(0), QStringList{"two"});

    // The list is read again from the same archive, which has to be usable after a failure and
    // still offer the entry.
    const QList<TrashArchive::Entry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_TRUE(archive.restore(entries.first(), nullptr, nullptr, &why)) << qPrintable(why);
    expect_restored(c.branch ? QStringList{"5103", "5104"} : QStringList{"5101"});
}

// Both kinds of entry are tried with both faults, which makes the four cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFailureTest,
    ::testing::Values(FailureCase{"NoteOnAFullDisk", false, Fault::FullDisk},
                      FailureCase{"NoteIntoAReadOnlyBase", false, Fault::ReadOnlyBase},
                      FailureCase{"BranchOnAFullDisk", true, Fault::FullDisk},
                      FailureCase{"BranchIntoAReadOnlyBase", true, Fault::ReadOnlyBase}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.label; });

struct HostileCase {
    const char *label;
    QByteArray description; // %V is the victim directory's absolute path
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.label;
}

class HostileDescriptionTest : public ArrivalTest,
                               public ::testing::WithParamInterface<HostileCase> {};

// Descriptions that lead outside the trash or the base: nothing outside changes, the base gets
// no note that was not in the trash, and the reason is told.
TEST_P(HostileDescriptionTest, RestoresNothingOutside) {
    open_nested();
    // Lies beside the data directory in the test's own temporary directory. Its two files have
    // known content, so any change to them can be seen.
    const QString victim = tempDir->path() + "/victim";
    write_file(victim + "/text.html", "victim text");
    write_file(victim + "/keep.png", "victim picture");
    // This file really is in the trash, so a description that names it is not refused merely
    // because the file is absent.
    write_file(trashDir() + "/0000000070_text.html", "<p>fine</p>");
    // Copied because the parameter is constant and the marker %V is only now replaced by the real
    // path, which differs from run to run.
    QByteArray xml = GetParam().description;
    xml.replace("%V", victim.toUtf8());
    write_file(trashDir() + "/0000000071_arrival.xml", xml);
    const QByteArray baseBefore = read_file(dataDir() + "/folvara.xml");

    TrashArchive archive(window->treeView->knowTreeModel,
                         [this] { return window->treeView->save_knowtree(); });
    TreeItem *b = window->treeView->knowTreeModel->get_item_by_id("40");
    // A description that yields no entry is not restored here at all; the checks after the loop
    // apply to it just the same.
    for (const TrashArchive::Entry &entry : archive.entries()) {
        QString why;
        if (entry.description.isEmpty())
            continue; // the fine text, listed as an earlier text
        EXPECT_FALSE(archive.restore(entry, b, nullptr, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(read_file(victim + "/text.html"), "victim text");
    EXPECT_EQ(read_file(victim + "/keep.png"), "victim picture");
    // Still two files, so nothing was added or removed there.
    EXPECT_EQ(QDir(victim).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(read_file(dataDir() + "/folvara.xml"), baseBefore);
    // B was offered as the target each time, and it has to stay empty.
    EXPECT_EQ(b->recordtable_gettabledata()->size(), 0);
}

// FileNameWithSlash points the name inside the note outward, AbsoluteTrashPath the source of the
// text. MissingFiles names a trash file that the test never writes, this time inside a branch, and
// BrokenXml ends in the middle of a tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDescriptionTest,
    ::testing::Values(
        HostileCase{"DirWithDots",
                    "<folvaratrash version=\"1\" kind=\"note\"><from/>"
                    "<note row=\"0\" name=\"x\" dir=\"../../victim\" file=\"text.html\">"
                    "<file name=\"text.html\" trash=\"0000000069_text.html\"/>"
                    "</note></folvaratrash>"},
        HostileCase{"FileNameWithSlash",
                    "<folvaratrash version=\"1\" kind=\"note\"><from/>"
                    "<note row=\"0\" name=\"x\" dir=\"0000000999\" file=\"text.html\">"
                    "<file name=\"../../../victim/keep.png\" trash=\"0000000070_text.html\"/>"
                    "</note></folvaratrash>"},
        HostileCase{"AbsoluteTrashPath",
                    "<folvaratrash version=\"1\" kind=\"note\"><from/>"
                    "<note row=\"0\" name=\"x\" dir=\"0000000999\" file=\"text.html\">"
                    "<file name=\"text.html\" trash=\"%V/text.html\"/>"
                    "</note></folvaratrash>"},
        HostileCase{"MissingFiles",
                    "<folvaratrash version=\"1\" kind=\"branch\"><from/>"
                    "<branch row=\"0\" id=\"900\" name=\"gone\">"
                    "<note row=\"0\" name=\"x\" dir=\"0000000999\" file=\"text.html\">"
                    "<file name=\"text.html\" trash=\"0000000068_text.html\"/></note>"
                    "</branch></folvaratrash>"},
        HostileCase{"BrokenXml", "<folvaratrash version=\"1\" kind=\"note\"><note name="}),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return info.param.label; });

// Killed after the base file stopped naming the branch and before its files moved: the trash
// already tells every note, and the files it names are still where the notes had them.
TEST_F(ArrivalTest, KillBetweenBaseFileAndMovesLeavesTheStoryInTheTrash) {
    open_nested();
    make_current_branch("20");
    // A forked child has only the thread that called fork(). A lock held by another thread at that
    // moment would stay locked in the child for good.
    quiet_threads_before_fork(window.get());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A cut asks nothing here: a box painted in a forked child can hang on the painting
        // threads the parent had.
        TreeScreen::deleteBetweenStepsHook = [] { _exit(7); };
        // Called by name within the same thread, so it runs at once and reaches the hook before
        // the call returns.
        QMetaObject::invokeMethod(window->treeView, "del_branch", Q_ARG(QString, "cut"));
        // Reached only if the hook did not run; the parent expects status 7 and fails on 0.
        // _exit() also skips destructors, so the child does not clean up files that the parent
        // still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);

    // The child worked on its own copy of the memory, so the parent's tree still has S. What
    // happened can be seen only on disk.
    EXPECT_FALSE(read_file(dataDir() + "/folvara.xml").contains("name=\"S\""));
    const QStringList told = descriptions(trashDir());
    ASSERT_EQ(told.size(), 1);
    const TrashStory story = read_story(trashDir() + "/" + told.first());
    EXPECT_EQ(ids_of(story.all_notes()), (QStringList{"5103", "5104"}));
    // The files are looked for in the note's old directory under their old names, not in the
    // trash, because the child ended before they were moved.
    for (const TrashNote *note : story.all_notes()) {
        const QString dir = dataDir() + "/base/" + note->fields.value("dir");
        for (auto it = note->files.cbegin(); it != note->files.cend(); ++it)
            EXPECT_EQ(read_file(dir + "/" + it.key()),
                      originals[note->fields.value("id")].files.value(it.key()));
    }

    // The next start knows the names as the trash's own: the counter on disk is past them.
    const qint64 counterOnDisk =
        QSettings(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat)
            .value("lastprefixnum")
            .toLongLong();
    // The first ten characters of a trash name are its number, so "0000000012_arrival.xml" gives
    // 12. The counter has to be higher, or the next file could be given a number already in use.
    EXPECT_GT(counterOnDisk, told.first().left(10).toLongLong());
    // The child changed conf.ini behind the parent's back, so the settings are synced before the
    // trash is set up again as at a start.
    folvaraconfig.sync();
    trashmonitoring.init(trashDir());
    EXPECT_TRUE(trashmonitoring.file_names().contains(told.first()));
}

// A restore killed at any of its steps: the next start finds every note of the entry either in
// the base file, with its text and pictures, or still restorable from the trash.
TEST_F(ArrivalTest, RestoreKilledAtAnyStepLosesNoNote) {
    // The branch is cut once and then restored in two child processes, each ended at another step.
    // The parent's tree stays without the branch throughout.
    open_nested();
    make_current_branch("20");
    tree_action("Cut item")->trigger();
    for (const int step : {1, 2}) {
        SCOPED_TRACE(step);
        // Listed before the fork: the shared thread pool's workers do not live on in the child.
        TrashArchive parentArchive(window->treeView->knowTreeModel,
                                   [this] { return window->treeView->save_knowtree(); });
        const QList<TrashArchive::Entry> listed = parentArchive.entries();
        ASSERT_EQ(listed.size(), 1);
        quiet_threads_before_fork(window.get());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Static, so the hook can read it without a capture. The child is a process of its own
            // and its value does not reach the parent.
            static int killAt = 0;
            killAt = step;
            TrashArchive::restoreStepHook = [](int reached) {
                if (reached == killAt)
                    _exit(7);
            };
            parentArchive.restore(listed.first(), nullptr, nullptr, nullptr);
            // A restore that never reaches the wanted step ends with 0, which the parent's check
            // for 7 turns into a failure.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);

        // As the next start reads it: the base file from disk and the trash.
        const std::unique_ptr<KnowTreeModel> saved = load_knowtree_file(dataDir());
        // Maps each note id in the saved base to its directory, which is a new one if the restore
        // got as far as saving.
        QMap<QString, QString> dirInBase;
        std::function<void(const TreeItem *)> visit = [&](const TreeItem *item) {
            const RecordTableData *t = item->recordtable_gettabledata();
            for (int row = 0; row < t->size(); ++row)
                dirInBase.insert(t->get_field("id", row), t->get_field("dir", row));
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i));
        };
        visit(saved->root_item());
        // Built on the tree just loaded from disk. It only lists entries here, so the callback has
        // nothing to save.
        TrashArchive archive(saved.get(), [] { return true; });
        const QList<TrashArchive::Entry> entries = archive.entries();
        for (const QString &id : {QString("5103"), QString("5104")}) {
            SCOPED_TRACE(qPrintable(id));
            // A note named by the base file needs its complete directory, since it may be gone
            // from the trash by now. Having the name in the base without the files would be a
            // loss.
            if (dirInBase.contains(id)) {
                EXPECT_EQ(get_files_from_directory(dataDir() + "/base/" + dirInBase.value(id), "*"),
                          originals[id].files);
                continue;
            }
            // Required only if a note is not in the base: then the trash still has to hold the
            // entry that can bring it back.
            ASSERT_EQ(entries.size(), 1);
            // Shows that the id was found among the notes of the entry; without it a story that
            // omits the note would pass with no check made.
            bool told = false;
            for (const TrashNote *note : entries.first().story.all_notes()) {
                if (note->fields.value("id") != id)
                    continue;
                told = true;
                expect_told(*note);
            }
            EXPECT_TRUE(told);
        }
        // The next round starts from the cut again.
        if (step == 1) {
            // The first kill comes before the base names the note, so the entry is still whole and
            // the second round can list and restore it.
            EXPECT_FALSE(dirInBase.contains("5103"));
        }
    }
}

// With a small file limit, saving the tree again and again puts copies of the base file into the
// trash; they keep to their own allowance and never push out the deleted note.
TEST_F(ArrivalTest, BaseCopiesNeverPushOutADeletedNote) {
    // Set before the window is opened, and lower than the 40 saves that follow, so the limit would
    // be passed if copies counted like other files.
    QSettings(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat)
        .setValue("trashmaxfilecount", 30);
    open_nested();
    make_current_branch("10");
    select_rows({0});
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
    const QStringList told = descriptions(trashDir());
    ASSERT_EQ(told.size(), 1);
    // Kept so that the files it names can be looked up again after the saves.
    const TrashStory story = read_story(trashDir() + "/" + told.first());

    TreeItem *branchB = window->treeView->knowTreeModel->get_item_by_id("40");
    for (int i = 0; i < 40; ++i) {
        // The name changes each time, so each save writes a base file that differs from the
        // previous one.
        branchB->setData("name", QString("B %1").arg(i));
        ASSERT_TRUE(window->treeView->save_knowtree());
    }

    // The same description is still there and, as the next line checks, so are the files it names
    // with their content.
    EXPECT_EQ(descriptions(trashDir()), told);
    expect_told(story.note);
    EXPECT_EQ(trashFiles().filter(QRegularExpression("_folvara\\.xml$")).size(),
              AppConfig::defaultTrashBaseCopies);
    // The number the keeper counts has to agree with the number of copies found in the directory.
    EXPECT_EQ(trashmonitoring.base_copy_count(), AppConfig::defaultTrashBaseCopies);
}

// ----- trimming ---------------------------------------------------------------------------------

class ArrivalTrimTest : public FolvaraTest {
protected:
    // Limits are put back before the base class cleans up, so the small numbers used here do not
    // reach later tests.
    void TearDown() override {
        set_limits(200, 5);
        FolvaraTest::TearDown();
    }

    // Goes through conf.ini, where the limits are kept. The local QSettings writes its changes out
    // when it is destroyed at the end of the function.
    void set_limits(int count, unsigned int megabytes) {
        QSettings conf(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat);
        conf.setValue("trashmaxfilecount", count);
        conf.setValue("trashsize", megabytes);
    }

    // Trimming goes by age, so the file is given a modification time in the past after its content
    // is written; writing later would reset it.
    void put(const QString &name, const QByteArray &content, qint64 secondsAgo) {
        write_file(trashDir() + "/" + name, content);
        QFile file(trashDir() + "/" + name);
        // setFileTime() works only on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    // A deleted note of a text and two pictures, its files of different ages as renames leave
    // them, the description the newest.
    void put_arrival(const QString &prefix, qint64 secondsAgo) {
        // The prefix has nine digits, and one more makes each file's number: "000000001" gives
        // 0000000011_text.html up to 0000000014_arrival.xml.
        TrashStory story;
        story.kind = TrashStory::Kind::Note;
        story.note.fields = {{"id", prefix}, {"name", "n"}, {"dir", prefix}};
        story.note.files = {{"text.html", prefix + "1_text.html"},
                            {"a.png", prefix + "2_a.png"},
                            {"b.png", prefix + "3_b.png"}};
        // With secondsAgo = 3000 the text is 8000 seconds old, the first picture 3100, the second
        // picture and the description 3000.
        put(prefix + "1_text.html", "t", secondsAgo + 5000);
        put(prefix + "2_a.png", "a", secondsAgo + 100);
        put(prefix + "3_b.png", "b", secondsAgo);
        put(prefix + "4_arrival.xml", story.to_xml(), secondsAgo);
    }
};

TEST_F(ArrivalTrimTest, ArrivalIsTrimmedWholeAtStartAndWhileRunning) {
    // Four files of the arrival and two loose ones make six, which is just within the limit, so
    // nothing may go at the start.
    set_limits(6, 5);
    put_arrival("000000001", 3000);
    put("0000000050_loose.html", "x", 2000);
    put("0000000051_loose.html", "x", 1000);
    trashmonitoring.init(trashDir());
    trashmonitoring.update();
    EXPECT_EQ(trashmonitoring.file_count(), 6);

    // One more file is over the limit by one: the whole arrival goes, though its text is the
    // only file older than the loose ones.
    put("0000000052_loose.html", "x", 0);
    // Seven files against a limit of six. Removing the oldest file alone would be enough, but it
    // belongs to the arrival, so all four go and the three loose ones remain.
    trashmonitoring.add_file("0000000052_loose.html");
    EXPECT_EQ(trashFiles(), (QStringList{"0000000050_loose.html", "0000000051_loose.html",
                                         "0000000052_loose.html"}));

    // While running: an arrival added is counted whole and goes whole.
    put_arrival("000000006", 0);
    // The description comes first and its files as a list, so the keeper counts and removes them
    // together. Three loose files and these four make seven, one over the limit.
    trashmonitoring.add_arrival("0000000064_arrival.xml",
                                {"0000000061_text.html", "0000000062_a.png", "0000000063_b.png"});
    EXPECT_EQ(trashmonitoring.file_count(), 7 - 1); // the oldest loose file made room
    // The new file makes seven against a limit of three. With the two older loose files gone five
    // are left, still too many, so the arrival goes whole and a single file remains, fewer than
    // the limit allows.
    set_limits(3, 5);
    put("0000000070_loose.html", "x", 0);
    trashmonitoring.add_file("0000000070_loose.html");
    EXPECT_EQ(trashFiles(), (QStringList{"0000000070_loose.html"}));
}

TEST_F(ArrivalTrimTest, NewestArrivalStaysWholeEvenAloneOverTheLimit) {
    // The arrival has four files and the limit is two. Cutting it down would leave a story without
    // its files, so it stays complete and the limit is exceeded.
    set_limits(2, 5);
    put_arrival("000000001", 0);
    trashmonitoring.init(trashDir());
    trashmonitoring.update();
    EXPECT_EQ(trashFiles().size(), 4);
    // The keeper's count has to include all four files, in agreement with the directory.
    EXPECT_EQ(trashmonitoring.file_count(), 4);
}

} // namespace
