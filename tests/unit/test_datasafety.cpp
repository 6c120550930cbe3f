// The user's notes under faults and hostile input: full disks, failed writes, interrupted deletes,
// names from the base file that point elsewhere, and notes too extreme to lay out.

#include <QBuffer>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "addnewrecord.h"
#include "appconfig.h"
#include "editor.h"
#include "editortestsupport.h"
#include "editortextarea.h"
#include "filehelpers.h"
#include "infofieldenter.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "testsupport.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {

// A small file system of its own, mounted for one test. Filling it makes every later write fail
// for want of space, as on a full disk.
class SmallDisk {
public:
    // The size reaches tmpfs as an option string, such as size=256k. A failed mount is only
    // remembered, with the text of errno, so that a test can skip instead of failing.
    explicit SmallDisk(const QString &path, const QByteArray &size = "256k")
        : mountPoint(path) {
        QDir().mkpath(path);
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                    ("size=" + size).constData()) == 0)
            mounted = true;
        else
            failure = QString::fromLocal8Bit(strerror(errno));
    }
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open. A plain
    // unmount would be refused as busy and leave the disk mounted inside the temporary directory.
    ~SmallDisk() {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool is_mounted() const { return mounted; }
    QString why_not() const { return failure; }
    QString path() const { return mountPoint; }

    // Takes every free block.
    void fill() {
        const int fd = ::open(QFile::encodeName(mountPoint + "/filler").constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        // The assertion leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_GE(fd, 0);
        static const char block[4096] = {};
        // Whole blocks go first, then single bytes until even one is refused, so that a remainder
        // smaller than 4096 bytes is used up as well.
        while (::write(fd, block, sizeof block) > 0) {
        }
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
    }

    // Only the filler goes. The mount and the files of the test stay, so the same save can be
    // tried again in the same place.
    void free_space() { QFile::remove(mountPoint + "/filler"); }

private:
    QString mountPoint;
    bool mounted = false;
    QString failure;
};

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would run on. Use it directly in the test body, before
// anything touches the disk.
#define MOUNT_SMALL_DISK_OR_SKIP(disk)                                                             \
    if (!(disk).is_mounted())                                                                      \
    GTEST_SKIP() << "cannot mount a tmpfs at " << qPrintable((disk).path())                        \
                 << " (the full-disk cases need root): " << qPrintable((disk).why_not())

// Encodes in memory, so that a test can place the bytes where it likes. With one plain colour a
// single pixel is enough to tell which picture was loaded.
QByteArray png_of(Qt::GlobalColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// ----- full disk ------------------------------------------------------------------------------

class FullDiskTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The mount point lies in the temporary directory, so the base class has to be set up
        // first.
        disk = std::make_unique<SmallDisk>(tempDir->path() + "/small");
    }
    void TearDown() override {
        // Taken down in reverse order: the editor, whose note may lie on the disk, then the disk,
        // and the base class last.
        editor.reset();
        disk.reset();
        EditorTest::TearDown();
    }

    // The entries of a directory, to see that no temporary file stayed behind.
    static QStringList entries(const QString &directory) {
        // Hidden files are included because a temporary file may start with a dot. QDir sorts by
        // name by default, so the expected lists stand in alphabetical order.
        return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Made anew for each test. It exists even when the mount failed, so the skip macro can ask it
    // for the reason.
    std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullDiskTest, NoteTextKeepsThePreviousFileTheBoxAndTheEdit) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    // The note is moved to the small disk before it is opened, so that its text file lies where
    // writes can be made to fail.
    noteDir = disk->path() + "/base/0000000001";
    ASSERT_TRUE(QDir().mkpath(noteDir));
    const QByteArray original = "<p>kept</p>";
    open_note(original);
    QTest::keyClicks(text_area(), "typed");

    // Filled only now, since placing the original note needs room itself.
    disk->fill();
    {
        // The answer is queued before the save, because the box opens and has to be closed while
        // the save call is still running.
        ModalScript script;
        script.then(close_window);
        EXPECT_FALSE(editor->save_textarea_full());
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen[0].startsWith("Note not saved: The note could not be saved to the "
                                              "file\n" +
                                              noteDir + "/text.html"))
            << qPrintable(script.seen[0]);
    }
    EXPECT_EQ(read_file(noteDir + "/text.html"), original);
    EXPECT_EQ(entries(noteDir), QStringList{"text.html"});
    // The file holds none of the typing, so the document is the only place where the edit still
    // exists. It has to stay marked as modified for the user to know that it is not stored.
    EXPECT_TRUE(editor->get_textarea_modified());
    EXPECT_TRUE(document()->toPlainText().contains("typed"));

    disk->free_space();
    EXPECT_TRUE(editor->save_textarea_full());
    EXPECT_TRUE(read_file(noteDir + "/text.html").contains("typed"));
}

TEST_F(FullDiskTest, PictureIsNeverLeftCutShort) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    noteDir = disk->path() + "/base/0000000001";
    ASSERT_TRUE(QDir().mkpath(noteDir));
    const QByteArray original = "<p>kept</p>";
    open_note(original);

    // A picture too large for what is left, with pixels that do not compress.
    QImage picture(200, 200, QImage::Format_RGB32);
    // For example x = 100, y = 50 gives red (700 + 650) % 256 = 70, green 5000 % 256 = 136 and
    // blue 100 ^ 50 = 86. The raw pixels take 200 * 200 * 4 = 160,000 bytes.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    // The picture exists only as a resource of the document until the save, which has to write it
    // as a file next to the text.
    document()->addResource(QTextDocument::ImageResource, QUrl("image1.png"), picture);
    text_area()->textCursor().insertImage("image1.png");

    disk->fill();
    {
        ModalScript script;
        script.then(close_window);
        EXPECT_FALSE(editor->save_textarea_full());
        ASSERT_EQ(script.seen.size(), 1);
        // The box names the picture, not the text. The text on disk must stay the old one as well,
        // since a new text would refer to a picture that was never stored.
        EXPECT_TRUE(script.seen[0].contains(noteDir + "/image1.png")) << qPrintable(script.seen[0]);
    }
    EXPECT_EQ(entries(noteDir), QStringList{"text.html"});
    EXPECT_EQ(read_file(noteDir + "/text.html"), original);
    EXPECT_TRUE(editor->get_textarea_modified());

    disk->free_space();
    EXPECT_TRUE(editor->save_textarea_full());
    // QImage equality compares the format too, and a PNG may load in another format than RGB32,
    // hence the conversion before comparing.
    EXPECT_EQ(QImage(noteDir + "/image1.png").convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(read_file(noteDir + "/text.html").contains("image1.png"));
}

TEST_F(FullDiskTest, BaseFileKeepsThePreviousFile) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    const QByteArray original =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root><format "
        "version=\"1\" subversion=\"1\"/><content><node name=\"A\" id=\"1\"/></content></root>\n";
    write_file(disk->path() + "/folvara.xml", original);
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(disk->path());
    // The change is made in memory only, so that the file on disk and the model differ when the
    // save is tried.
    model->root_item()->child(0)->setData("name", "Changed");

    disk->fill();
    QString reason;
    // With no window involved, the failure comes back as the return value and a reason, not as a
    // box.
    EXPECT_FALSE(save_knowtree_file(*model, disk->path(), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(read_file(disk->path() + "/folvara.xml"), original);
    // The base file lies at the top of the disk, so the filler is listed beside it. A third entry
    // would be a temporary file left over from the failed save.
    EXPECT_EQ(entries(disk->path()), (QStringList{"filler", "folvara.xml"}));

    disk->free_space();
    EXPECT_TRUE(save_knowtree_file(*model, disk->path()));
    EXPECT_TRUE(read_file(disk->path() + "/folvara.xml").contains("Changed"));
}

TEST_F(FullDiskTest, SafeSaveOfEverySizeKeepsThePreviousFile) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    const QString file = disk->path() + "/file.txt";
    // The sizes run from one byte to 200 KiB on a disk of 256 KiB, with 16 KiB tested exactly and
    // one byte above.
    for (const int size : {1, 100, 16 * 1024, 16 * 1024 + 1, 200 * 1024}) {
        SCOPED_TRACE(size);
        // Written anew in each round, and before the disk is filled, because the round before may
        // have replaced the text and the new one needs room.
        write_file(file, "previous");
        disk->fill();
        // Even a single byte must be refused. Written in place it would fit, as file.txt already
        // owns a block, but the previous text would be lost; the failure shows that a save needs
        // space of its own while the old file stays.
        EXPECT_EQ(save_file_safely(file, QByteArray(size, 'n'), false),
                  SafeSaveResult::WriteFailed);
        EXPECT_EQ(read_file(file), "previous");
        EXPECT_EQ(entries(disk->path()), (QStringList{"file.txt", "filler"}));
        disk->free_space();
        // The largest size ends with the refusal. The four smaller ones are saved again with room,
        // to show that the failed attempt left nothing in the way.
        if (size < 200 * 1024) {
            EXPECT_EQ(save_file_safely(file, QByteArray(size, 'n'), false), SafeSaveResult::Saved);
            EXPECT_EQ(read_file(file), QByteArray(size, 'n'));
        }
    }
}

TEST_F(FullDiskTest, SettingsKeepThePreviousFile) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    const QString file = disk->path() + "/conf.ini";
    write_file(file, "[General]\nlastnotenum=41\n");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("lastnotenum", 42);
        // setValue has only changed the value in memory so far; the file is written by sync, so
        // the disk has to be full before that call.
        disk->fill();
        settings.sync();
        EXPECT_NE(settings.status(), QSettings::NoError);
    }
    // Read only once the settings object is gone, since its destructor may write too.
    EXPECT_EQ(read_file(file), "[General]\nlastnotenum=41\n");
}

// ----- full disk at a hundred thousand notes, the base file written in its own thread --------

class LargeBaseFullDiskTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A static switch shared by the whole test program. With it off, save_knowtree_soon
        // returns while the write is still running, which is what these tests watch; TearDown has
        // to turn it on again for the others.
        TreeScreen::waitForWrites = false;
        // The data directory on a disk of its own, with room for the base file a few times.
        disk = std::make_unique<SmallDisk>(dataDir(), "96m");
        // The test bodies skip without the mount, so the large file is not built. TearDown still
        // runs and puts the switch back.
        if (!disk->is_mounted())
            return;
        QDir().mkpath(dataDir() + "/base");
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n"
                          "<root>\n <format version=\"1\" subversion=\"1\"/>\n <content>\n";
        // 1000 branches with 100 notes each make the 100,000 notes. Branch ids run from 1818 to
        // 2817 and note ids from 500000 to 599999, so neither meets the other nor the ids 9000001
        // and 9000002 that the tests add.
        for (int branch = 0; branch < 1000; ++branch) {
            text += "  <node name=\"Branch " + QByteArray::number(branch) + "\" id=\"" +
                    QByteArray::number(1818 + branch) + "\">\n   <recordtable>\n";
            for (int n = 0; n < 100; ++n) {
                // For branch 3 and n 7 the number is 307, which gives the name "Note 307", the id
                // 500307 and the directory 0001000307, padded with zeros to ten digits.
                const QByteArray number = QByteArray::number(branch * 100 + n);
                text += "    <record name=\"Note " + number +
                        "\" author=\"\" url=\"\" tags=\"\" ctime=\"20250101120000\" dir=\"" +
                        QByteArray::number(1000000 + branch * 100 + n).rightJustified(10, '0') +
                        "\" file=\"text.html\" id=\"" +
                        QByteArray::number(500000 + number.toInt()) + "\"/>\n";
            }
            text += "   </recordtable>\n  </node>\n";
        }
        text += " </content>\n</root>\n";
        write_file(knowtree_file_name(dataDir()), text);
    }
    void TearDown() override {
        // The window lets go of the disk before it goes.
        close_window();
        disk.reset();
        MainWindowTest::TearDown();
        TreeScreen::waitForWrites = true;
    }

    QString baseFile() const { return knowtree_file_name(dataDir()); }
    QStringList dataEntries() const {
        return QDir(dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<SmallDisk> disk;
};

TEST_F(LargeBaseFullDiskTest, AFailedWriteIsToldAndKeepsThePreviousFileAndTheChange) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    open_window();
    // Makes sure the whole base was loaded; with a smaller one the write could be over before the
    // test looks at it.
    ASSERT_EQ(model()->get_all_record_count(), 100000);
    const QByteArray original = read_file(baseFile());

    disk->fill();
    ModalScript script;
    // The global function, which closes the box. Without the colons the name would mean the
    // fixture's own close_window.
    script.then(::close_window);
    model()->add_new_child_branch(QModelIndex(), "9000001", "Made while the disk is full");
    tree()->save_knowtree_soon();
    // The interface goes on while the write runs; the box comes once it failed.
    EXPECT_TRUE(tree()->knowtree_writing());
    // No event loop has run since the save was asked for, so the result of the write cannot have
    // reached the interface yet.
    EXPECT_TRUE(script.seen.isEmpty());
    // qWaitFor runs the event loop, which lets the result arrive and the script close the box. The
    // 60 seconds are an upper limit, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&script] { return script.seen.size() == 1; }, 60000));
    EXPECT_TRUE(script.seen[0].startsWith("Base not saved: ")) << qPrintable(script.seen[0]);
    // The failed write must not clear the unsaved mark, or the new branch would be lost without
    // notice at the end of the program.
    EXPECT_TRUE(tree()->knowtree_unsaved());
    EXPECT_EQ(read_file(baseFile()), original);
    EXPECT_EQ(dataEntries(), (QStringList{"base", "filler", "folvara.xml"}));

    // With room again the next change writes both.
    disk->free_space();
    model()->add_new_child_branch(QModelIndex(), "9000002", "The next change");
    tree()->save_knowtree_soon();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !tree()->knowtree_unsaved(); }, 60000));
    const QByteArray saved = read_file(baseFile());
    // The file is compared with the whole tree, so the branch from the failed write has to be in
    // it along with the new one.
    EXPECT_EQ(saved, knowtree_to_xml(*model()));
    EXPECT_TRUE(saved.contains("Made while the disk is full"));
    EXPECT_TRUE(saved.contains("The next change"));
}

TEST_F(LargeBaseFullDiskTest, QuitWaitsForTheLastWriteAndTellsItsFailure) {
    MOUNT_SMALL_DISK_OR_SKIP(*disk);
    open_window();
    // Shown, so that the visibility check after the refused close means something.
    window->show();
    const QByteArray original = read_file(baseFile());

    disk->fill();
    model()->add_new_child_branch(QModelIndex(), "9000001", "Made just before Quit");
    tree()->save_knowtree_soon();
    // The test has a point only if the write is still running when the window is asked to close.
    ASSERT_TRUE(tree()->knowtree_writing());
    {
        ModalScript script;
        script.then(::close_window);
        script.then([](QWidget *box) { click_box_button(box, "&No"); });
        // Both boxes appear inside this call: first the failure of the write it waited for, then
        // the question about quitting. The answer No makes close return false.
        EXPECT_FALSE(window->close());
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(script.seen[0].startsWith("Base not saved: ")) << qPrintable(script.seen[0]);
        EXPECT_TRUE(script.seen[1].startsWith("Quit: ")) << qPrintable(script.seen[1]);
    }
    // The user went on: the change is still there, not saved, the previous file whole.
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(model()->get_item_by_id("9000001"), nullptr);
    EXPECT_TRUE(tree()->knowtree_unsaved());
    EXPECT_EQ(read_file(baseFile()), original);

    disk->free_space();
    // Nothing asks for a save here, so the file can match the tree afterwards only because close
    // itself writes the open change. The window object still exists, which is why its model can
    // still be read.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(read_file(baseFile()), knowtree_to_xml(*model()));
}

// ----- hostile names in the base file --------------------------------------------------------

// Deletes the selected notes as the user does, answering the question.
class NoteDeleteTest : public NotesWindowTest {
protected:
    // Serves a delete that raises the question alone. A test that expects a further box, such as a
    // failed save, has to queue its own script, as the one for the unwritable base file does.
    void delete_selected() {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        action("Delete note(s)")->trigger();
    }
};

class ForeignPathTest : public NoteDeleteTest {
protected:
    // A base file with one branch whose notes carry the given dir and file values.
    void open_with_records(const QList<QPair<QString, QString>> &records) {
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE folvaradoc>\n<root>"
                      "<format version=\"1\" subversion=\"1\"/><content><node name=\"A\" "
                      "id=\"10\"><recordtable>";
        int id = 500;
        // Ids count up from 501 in the order given, so index 0 becomes n501 and index 12 becomes
        // n513. Escaping lets quotes and angle brackets stand in an attribute. Both strings go
        // into one arg call, so a percent sign in the first cannot be taken for the place of the
        // second.
        for (const auto &record : records)
            xml += QString("<record name=\"n%1\" author=\"\" url=\"\" tags=\"\" ctime=\"\" "
                           "dir=\"%2\" file=\"%3\" id=\"%1\"/>")
                       .arg(++id)
                       .arg(record.first.toHtmlEscaped(), record.second.toHtmlEscaped());
        xml += "</recordtable></node></content></root>\n";
        write_file(dataDir() + "/folvara.xml", xml.toUtf8());
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(xml));
        build_window(doc);
        show_branch(0);
    }

    void select_row(int row) {
        // Making the row current opens its note, and ClearAndSelect drops the earlier selection,
        // so exactly one note is chosen.
        selection()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(ForeignPathTest, NothingOutsideTheNoteDirectoryIsReadWrittenOrDeleted) {
    // A victim beside the data directory, and one inside it, as a note's directory could name.
    const QString victim = tempDir->path() + "/victim";
    write_file(victim + "/text.html", "<p>victim text</p>");
    write_file(victim + "/image.png", png_of(Qt::red));
    write_file(dataDir() + "/secret.html", "<p>secret</p>");
    write_file(dataDir() + "/base/0000000001/text.html", "<p>plain note</p>");
    write_file(dataDir() + "/base/0000000002/text.html", "<p>second</p>");
    // Contents and listing are taken before any note is opened, so they can be compared with what
    // is left at the end. The listing would also show a file newly made beside the data directory.
    const QMap<QString, QByteArray> before = snapshot(victim);
    const QStringList beside =
        QDir(tempDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The paths count from the base directory inside the data directory. "../../victim" climbs out
    // of both and reaches the victim; "0000000001/../../.." climbs one step more because it starts
    // one level deeper. Other entries put the climb into the file name, use an absolute path, or
    // leave a part empty.
    const QList<QPair<QString, QString>> hostile = {
        {"../../victim", "text.html"},
        {"..", "secret.html"},
        {".", "0000000001"},
        {"", "folvara.xml"},
        {victim, "text.html"},
        {"0000000001/../../..", "victim/text.html"},
        {"..\\victim", "text.html"},
        {"0000000001", "../../../victim/text.html"},
        {"0000000001", "/etc/hostname"},
        {"0000000001", ""},
        // Plain names, but a directory or a text file that is a link to the victim.
        {"0000000003", "text.html"},
        {"0000000004", "text.html"},
    };
    // Here a check of the names alone finds nothing wrong. Note 3 has a directory that is itself a
    // link, while note 4 has a real directory whose files are links, so both have to be followed
    // to see where they lead.
    ASSERT_TRUE(QFile::link(victim, dataDir() + "/base/0000000003"));
    QDir().mkpath(dataDir() + "/base/0000000004");
    ASSERT_TRUE(QFile::link(victim + "/text.html", dataDir() + "/base/0000000004/text.html"));
    ASSERT_TRUE(QFile::link(victim + "/image.png", dataDir() + "/base/0000000004/image.png"));
    QList<QPair<QString, QString>> records = hostile;
    records << qMakePair(QString("0000000002"), QString("text.html"));
    open_with_records(records);
    // The plain record was added last, so its row equals the number of hostile ones: 12.
    const int plainRow = records.size() - 1;

    for (int row = 0; row < hostile.size(); ++row) {
        SCOPED_TRACE(qPrintable(hostile[row].first + " | " + hostile[row].second));
        // The plain note is opened in between, which leaves an editable editor with text in it.
        // The refused note then has to clear and lock it, and cannot pass on the state of the
        // refused note before.
        select_row(plainRow);
        select_row(row);
        // An empty result means that the editor has no note directory to save into.
        EXPECT_EQ(open_note(), QString());
        EXPECT_FALSE(editor_editable());
        EXPECT_TRUE(header("notice").contains("outside its own directory"))
            << qPrintable(header("notice"));
        EXPECT_FALSE(editor->get_textarea_document()->toPlainText().contains("victim"));
        EXPECT_FALSE(editor->get_textarea_document()->toPlainText().contains("secret"));
        // Typed into the read-only editor. Anything that got through could be written when the
        // next note is chosen, and the comparisons at the end would show it.
        QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "typed");
    }

    // Copied, and then deleted all at once.
    QList<int> rows;
    for (int row = 0; row < hostile.size(); ++row)
        rows << row;
    select_rows(rows);
    // Copying reads the files of the notes and deleting removes directories, so both go through
    // the same foreign paths once more, this time for many notes at once.
    action("&Copy note(s)")->trigger();
    delete_selected();
    // Only the plain note is left: 501 + 12 gives n513.
    EXPECT_EQ(names(0), QStringList{QString("n%1").arg(501 + plainRow)});

    // The one plain note still works.
    select_row(0);
    EXPECT_EQ(open_note(), dataDir() + "/base/0000000002");
    // Destroyed before the comparisons, so that whatever it still writes on its way out is
    // counted. The global pointer is cleared along with it.
    window.reset();
    pMainWindow = nullptr;

    EXPECT_EQ(snapshot(victim), before);
    EXPECT_EQ(read_file(dataDir() + "/secret.html"), "<p>secret</p>");
    EXPECT_EQ(QDir(tempDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), beside);
    EXPECT_TRUE(QFileInfo(dataDir() + "/folvara.xml").isFile());
}

TEST_F(ForeignPathTest, PicturesAreReadOnlyFromTheNoteDirectory) {
    const QString victim = tempDir->path() + "/victim";
    write_file(victim + "/image.png", png_of(Qt::red));
    const QString note = dataDir() + "/base/0000000001";
    write_file(note + "/own.png", png_of(Qt::green));
    // The foreign picture is named in three ways: by a relative path, by an absolute path and by a
    // file URL. The note's own picture stands beside them to show that loading works at all.
    write_file(note + "/text.html",
               ("<p><img src=\"own.png\"/><img src=\"../../../victim/image.png\"/><img src=\"" +
                victim + "/image.png\"/><img src=\"" + QUrl::fromLocalFile(victim).toString() +
                "/image.png\"/></p>")
                   .toUtf8());
    const QMap<QString, QByteArray> before = snapshot(victim);
    open_with_records({{"0000000001", "text.html"}});

    QTextDocument *document = editor->get_textarea_document();
    const auto pixel = [document](const QString &name) {
        // Asking the document for the resource makes it load a picture it has not loaded yet, so
        // the answer does not depend on whether the note was already painted. A null image becomes
        // an invalid colour, equal to neither red nor green.
        const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
        const QImage image = resource.value<QImage>();
        return image.isNull() ? QColor() : image.pixelColor(0, 0);
    };
    EXPECT_EQ(pixel("own.png"), QColor(Qt::green));
    for (const QString &name : {QString("../../../victim/image.png"), victim + "/image.png",
                                QUrl::fromLocalFile(victim).toString() + "/image.png"}) {
        SCOPED_TRACE(qPrintable(name));
        // Red marks the victim's picture. No picture and a substitute are both accepted here, so
        // the check is against that colour only.
        EXPECT_NE(pixel(name), QColor(Qt::red));
    }

    // Saving writes no picture but beside the text.
    QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "x");
    EXPECT_TRUE(editor->save_textarea_full());
    // A foreign picture copied in by the save would appear here as a third file.
    EXPECT_EQ(QDir(note).entryList(QDir::Files), (QStringList{"own.png", "text.html"}));
    EXPECT_EQ(snapshot(victim), before);
    EXPECT_EQ(QDir(tempDir->path()).entryList(QDir::Files), QStringList());
}

TEST_F(ForeignPathTest, MissingTextOrDirectoryOpensReadOnlyAndCanBeDeleted) {
    // The first note has a directory without its text, the second has no directory at all, and the
    // third is complete.
    write_file(dataDir() + "/base/0000000001/other.html", "<p>x</p>");
    write_file(dataDir() + "/base/0000000003/text.html", "<p>fine</p>");
    open_with_records(
        {{"0000000001", "text.html"}, {"0000000002", "text.html"}, {"0000000003", "text.html"}});

    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        select_row(2);
        select_row(row);
        EXPECT_EQ(open_note(), QString());
        EXPECT_FALSE(editor_editable());
        EXPECT_EQ(header("notice"), "The text file of this note is missing.");
    }
    select_row(2);
    // The notice belongs to the note and has to go when a good one is opened.
    EXPECT_EQ(header("notice"), "<hidden>");
    EXPECT_TRUE(editor_editable());

    select_rows({0, 1});
    delete_selected();
    EXPECT_EQ(names(0), QStringList{"n503"});
    // Both the list on screen and the base file on disk must have lost the two notes, even though
    // there was little or nothing of them to remove.
    EXPECT_EQ(saved_names(0), QStringList{"n503"});
}

// ----- the order of a note delete ------------------------------------------------------------

class DeleteOrderTest : public NoteDeleteTest {};

// The base file has to be written before a note's directory goes. In the other order a failed
// write would leave a file that names a note whose text is gone.
TEST_F(DeleteOrderTest, BaseFileThatCannotBeWrittenKeepsTheDirectories) {
    open_window({{"A", {NoteSpec{"one", "first", {}}, NoteSpec{"two", "second", {}}}}});
    show_branch(0);
    // Asked for before the delete, since row 0 names another note afterwards.
    const QString doomed = note_dir(0, 0);
    if (!make_undeletable(dataDir() + "/folvara.xml"))
        GTEST_SKIP() << "file system cannot protect a file";

    select_rows({0});
    {
        ModalScript script;
        script.then([](QWidget *box) { click_box_button(box, "Delete"); });
        script.then(close_window);
        action("Delete note(s)")->trigger();
        ASSERT_EQ(script.seen.size(), 2);
        EXPECT_TRUE(script.seen[1].startsWith("Base not saved: ")) << qPrintable(script.seen[1]);
    }
    // The protection comes off before the later save, which has to replace this file.
    make_deletable(dataDir() + "/folvara.xml");

    // The file on disk still names the note, and its text is still there.
    EXPECT_EQ(saved_names(0), (QStringList{"one", "two"}));
    EXPECT_TRUE(QFileInfo::exists(doomed + "/text.html"));
    EXPECT_TRUE(window->treeView->knowtree_unsaved());

    // The next save writes the tree as shown.
    EXPECT_TRUE(window->treeView->save_knowtree());
    EXPECT_EQ(saved_names(0), QStringList{"two"});
}

// ----- notes with no branch ------------------------------------------------------------------

TEST_F(DeleteOrderTest, TheInvisibleRootGivesNoTableToAddTo) {
    open_window({{"A", {NoteSpec{"one", "first", {}}}}});
    show_branch(0);
    // The tree's cursor leaves every branch, as when the last branch goes.
    window->findChild<QTreeView *>("knowtree")
        ->selectionModel()
        ->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    // Adding and pasting need a table to put the note in, so they are disabled. Find in base needs
    // none and stays enabled.
    EXPECT_FALSE(model->has_tabledata());
    EXPECT_FALSE(action("Add note")->isEnabled());
    EXPECT_FALSE(action("&Paste note(s)")->isEnabled());
    EXPECT_TRUE(action("Find in base")->isEnabled());
    EXPECT_EQ(model->rowCount(), 0);
}

// ----- extreme notes -------------------------------------------------------------------------

class ExtremeNoteTest : public NotesWindowTest {};

TEST_F(ExtremeNoteTest, NotesTooDeepOrTooLongOpenAsPlainTextUnchanged) {
    QByteArray deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<table><tr><td>";
    deep += "bottom";
    for (int i = 0; i < 3000; ++i)
        deep += "</td></tr></table>";
    QByteArray lists;
    // These lists are never closed, so the depth has to be judged from the opening tags and not
    // from matched pairs.
    for (int i = 0; i < 500; ++i)
        lists += "<ul><li>";
    const QByteArray longBlock = "<p>" + QByteArray(1000 * 1000, 'w') + "</p>";
    // One picture paragraph is 31 bytes, so 100,000 of them make 3,100,000 bytes and get the size
    // notice. The tenth part used below is 310,000 bytes, cut exactly between two paragraphs, and
    // gets the notice about pictures instead.
    const QByteArray pictures = QByteArray("<p><img src=\"image1.png\" /></p>").repeated(100000);
    // At 20 bytes a line this is 34,000,000 bytes, refused for its size. The 50,000 lines below
    // are only 1,000,000 bytes and are refused for their number.
    const QByteArray shortLines = QByteArray("<p>a short line</p>\n").repeated(1700000);
    const QByteArray manyLines = QByteArray("<p>a short line</p>\n").repeated(50000);
    const QByteArray spans =
        QByteArray("<span>").repeated(50000) + "deep" + QByteArray("</span>").repeated(50000);
    QByteArray cells = "<table>";
    for (int row = 0; row < 1000; ++row)
        cells += "<tr>" + QByteArray("<td>cell</td>").repeated(10) + "</tr>";

    struct Case {
        const char *what;
        QByteArray html;
        const char *notice;
    };
    // Each case goes with a part of the notice it must raise, so a note refused for the wrong
    // reason fails the test too.
    const Case cases[] = {
        {"3000 nested tables", deep, "nests tables or lists too deeply"},
        {"500 unclosed lists", lists, "nests tables or lists too deeply"},
        {"one paragraph of 1 MB", longBlock, "paragraph too long"},
        {"100,000 pictures", pictures, "too large"},
        {"10,000 pictures", pictures.left(pictures.size() / 10), "too many pictures"},
        {"1.7 million short lines", shortLines, "too large"},
        {"50,000 short lines", manyLines, "too many lines"},
        {"50,000 nested spans", spans, "nests its formatting too deeply"},
        {"10,000 table cells", cells, "too many table cells"},
    };
    open_window({{"A", {NoteSpec{"plain", "plain", {}}, NoteSpec{"extreme", "x", {}}}}});
    show_branch(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = note_dir(0, 1) + "/text.html";
        write_file(file, c.html);
        // Leaves the extreme note first, so that choosing it again is a real change and reads the
        // file just written.
        selection()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect);

        // Not a speed test: a guard against a hang or a crash in layout.
        QElapsedTimer timer;
        timer.start();
        selection()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
        // repaint draws at once, so the layout of what is shown falls inside the measured time.
        window->repaint();
        QApplication::processEvents();
        EXPECT_LT(timer.elapsed(), 30000);

        EXPECT_TRUE(header("notice").contains(c.notice)) << qPrintable(header("notice"));
        EXPECT_FALSE(editor_editable());
        EXPECT_EQ(open_note(), QString());
        // Typing and then leaving the note is how an edit gets saved. The file must still match
        // byte for byte, since saving the plain text shown would destroy the formatting.
        QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "typed");
        selection()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(header("notice"), "<hidden>");
        EXPECT_EQ(read_file(file), c.html);
    }
}

// The counterpart to the test above: the limits must not catch large notes that people really
// write. A table of 1000 cells opens here, while 10,000 are refused there.
TEST_F(ExtremeNoteTest, LargeOrdinaryNotesOpenEditableAndSave) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "PNG");

    const QByteArray styled = "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                              "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">A line "
                              "of a <span style=\" font-weight:600;\">long</span> note.</p>\n";
    QByteArray pictures;
    for (int i = 0; i < 300; ++i)
        pictures += "<p>picture " + QByteArray::number(i) + " <img src=\"image1.png\" /></p>";
    QByteArray table = "<table border=\"1\">";
    for (int row = 0; row < 100; ++row)
        table += "<tr>" + QByteArray("<td><p>cell</p></td>").repeated(10) + "</tr>";
    table += "</table>";
    QByteArray nesting;
    // Ten levels of lists, each with its own formatting. The twenty copies made below stand side
    // by side, so the note gets longer but not deeper.
    for (int i = 0; i < 10; ++i)
        nesting += "<ul><li><span style=\"color:#336699;\"><b><i>item</i></b>";
    for (int i = 0; i < 10; ++i)
        nesting += "</span></li></ul>";

    struct Case {
        const char *what;
        QByteArray body;
    };
    const Case cases[] = {
        {"5000 styled paragraphs", styled.repeated(5000)},
        {"300 pictures", pictures},
        {"a table of 1000 cells", table},
        {"lists and formatting ten deep", nesting.repeated(20)},
        {"5000 preformatted lines",
         "<pre>" + QByteArray("a line of code\n").repeated(5000) + "</pre>"},
    };
    open_window(
        {{"A",
          {NoteSpec{"plain", "plain", {}}, NoteSpec{"large", "large", {{"image1.png", png}}}}}});
    show_branch(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = note_dir(0, 1) + "/text.html";
        write_file(file, "<html><body>" + c.body + "</body></html>");
        selection()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
        selection()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::ClearAndSelect);

        EXPECT_EQ(header("notice"), "<hidden>");
        EXPECT_TRUE(editor_editable());
        EXPECT_EQ(open_note(), note_dir(0, 1));
        QTest::keyClicks(editor->findChild<EditorTextArea *>("textarea"), "typed");
        // There is no explicit save: choosing another note writes the edited one, which is why the
        // typed text is then looked for in the file.
        selection()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
        EXPECT_TRUE(read_file(file).contains("typed"));
    }
}

// A title of 5000 letters without a space cannot be wrapped between words. If it counted in the
// minimum width, the window could not be held at 700, so the hint is checked as well as the size.
TEST_F(ExtremeNoteTest, LongTitleDoesNotWidenTheWindow) {
    open_window({{"A", {NoteSpec{QString(5000, 'T'), "text", {}}}}});
    show_branch(0);
    window->resize(700, 600);
    QApplication::processEvents();
    EXPECT_LE(window->width(), 800);
    EXPECT_LE(window->minimumSizeHint().width(), 800);
}

class TrashLinkTest : public FolvaraTest {};

TEST_F(TrashLinkTest, TheTrashKeepsTheTextOfALinkNotTheLink) {
    write_file(tempDir->path() + "/elsewhere.html", "<p>previous</p>");
    const QString link = dataDir() + "/base/0000000001/text.html";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    // The text file of the note is a link to a file outside the data directory, whose text can
    // change independently of the note.
    ASSERT_TRUE(QFile::link(tempDir->path() + "/elsewhere.html", link));

    QString kept;
    ASSERT_TRUE(copy_file_to_trash(link, &kept));
    EXPECT_FALSE(QFileInfo(kept).isSymLink());
    // Changing the linked file later does not change what the trash holds.
    write_file(tempDir->path() + "/elsewhere.html", "<p>later</p>");
    EXPECT_EQ(read_file(kept), "<p>previous</p>");
}

class ScratchTest : public FolvaraTest {};

TEST_F(ScratchTest, ScratchDirectoryThatCannotBeMadeIsToldAtOnceAndTheNoteStays) {
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // A file where the temporary directory should be: nothing can be made in it.
    write_file(tempDir->path() + "/not-a-directory", "x");
    // Set before the dialog is made, so that it holds whenever the dialog looks for the temporary
    // directory.
    qputenv("TMPDIR", (tempDir->path() + "/not-a-directory").toLocal8Bit());

    AddNewRecord dialog;
    ModalScript script;
    // Three windows follow one another inside exec: the dialog, filled in and confirmed with OK,
    // then the box with the error, then the same dialog again, which this time is left with
    // Cancel.
    script.then([](QWidget *w) {
        w->findChild<InfoFieldEnter *>()->set_field("name", "kept");
        QTextCursor(w->findChild<Editor *>()->get_textarea_document()).insertText("typed body");
        click_dialog_button(w, QDialogButtonBox::Ok);
    });
    script.then(close_window);
    script.then([](QWidget *w) {
        // Still the dialog, with everything in it.
        EXPECT_EQ(w->findChild<InfoFieldEnter *>()->get_field("name"), "kept");
        EXPECT_TRUE(w->findChild<Editor *>()->get_textarea_document()->toPlainText().contains(
            "typed body"));
        click_dialog_button(w, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The environment belongs to the whole process, so the old value is put back at once for the
    // tests that follow.
    qputenv("TMPDIR", savedTemp);

    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_TRUE(script.seen[1].startsWith("A new note cannot be added: The scratch directory\n" +
                                          tempDir->path() + "/not-a-directory/folvara"))
        << qPrintable(script.seen[1]);
    EXPECT_EQ(script.seen[2], "Enter a new note");
}

// With one nested call per level, writing, reading or destroying such a tree could run out of
// stack, so these steps must not depend on the depth in that way. Both trees are destroyed as the
// test ends, which is part of what it tries.
TEST(DeepTree, AHundredThousandLevelsLoadSaveAndGo) {
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    TreeItem *item = root.get();
    for (int depth = 0; depth < 100000; ++depth) {
        // Each round adds one child and steps down to it, so the tree is a single chain with the
        // ids 0 to 99999.
        item->addChildren();
        item = item->child(0);
        item->setData("id", QString::number(depth));
        item->setData("name", "b");
    }
    KnowTreeModel model;
    model.setup_model(std::move(root));
    const QByteArray xml = knowtree_to_xml(model);
    // The space after the name makes the count cover opening tags only.
    EXPECT_EQ(xml.count("<node "), 100000);

    // And back: the reader takes the same depth.
    QTemporaryDir dir;
    write_file(dir.path() + "/folvara.xml", xml);
    std::unique_ptr<KnowTreeModel> reread = load_knowtree_file(dir.path());
    const TreeItem *deepest = reread->root_item();
    int depth = 0;
    // Each level has one child, so following the first one reaches the bottom. The invisible root
    // is not counted, which leaves exactly 100,000 steps.
    while (deepest->childCount() > 0) {
        deepest = deepest->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, 100000);
}

} // namespace
