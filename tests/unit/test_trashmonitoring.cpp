/*
 * Drives the trash keeper and the functions that move notes and files into the trash, using real
 * files in a test directory. The limit tests write a file count and a size in megabytes to
 * conf.ini, lay down files of chosen size and age, and let the keeper work through init(), which
 * scans the directory, update(), which applies the limits, or add_file(), which takes in one new
 * file and applies them too. Results are read twice, from the directory and from the keeper's own
 * counters, since the two must agree. The later tests move whole note directories and single
 * files, checking the numbered names, refusals and the way back after a failure.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include "appconfig.h"
#include "globalparameters.h"
#include "main.h"
#include "testsupport.h"
#include "trashmonitoring.h"

namespace {

// Fixture for all the tests here. It keeps the configured limits aside while a test changes them,
// and supplies helpers that build trash files of a given size and age.
class TrashTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        savedCount = folvaraconfig.get_trashmaxfilecount();
        savedSize = folvaraconfig.get_trashsize();
    }

    void TearDown() override {
        // Written back before the base class tears down, so that a limit such as 1 or a garbage
        // value left by a test does not stay in conf.ini.
        set_limits(savedCount, savedSize);
        FolvaraTest::TearDown();
    }

    // Writes the limits the way a hand-edited file may hold them (the setters refuse 0).
    void set_limits(int count, unsigned int megabytes) {
        // The local QSettings object writes its values out when it is destroyed at the end of the
        // function, so the limits are in the file before the caller's next step.
        QSettings conf(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat);
        conf.setValue("trashmaxfilecount", count);
        conf.setValue("trashsize", megabytes);
    }

    // A file in the trash whose modification time lies some seconds back, named as the trash
    // names its own files.
    void put_in_trash(const QString &name, qint64 size, qint64 secondsAgo) {
        put_foreign(own(name), size, secondsAgo);
    }

    // The same under the name as given.
    void put_foreign(const QString &name, qint64 size, qint64 secondsAgo) {
        // The assertions leave only this helper when they fail, not the calling test. resize()
        // gives the size without writing any content, and the time is set last because changing
        // the size would itself renew the modification time. setFileTime() also needs the file to
        // be open.
        QFile file(trashDir() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    // Adds a file as the moving functions do: into the directory, then announced to the keeper.
    void move_in(const QString &name, qint64 size) {
        put_in_trash(name, size, 0);
        trashmonitoring.add_file(own(name));
    }

    // A trash name with a prefix the counter has long passed.
    static QString own(const QString &name) { return "0000000001_" + name; }

    // Keeps the order given, so a list to be compared with trashFiles() must be written in name
    // order, not by age.
    static QStringList own_all(const QStringList &names) {
        QStringList result;
        for (const QString &name : names)
            result << own(name);
        return result;
    }

    int savedCount = 0;
    unsigned int savedSize = 0;
};

TEST_F(TrashTest, FullTrashLosesExactlyItsOldestFileForANewOne) {
    set_limits(200, 5);
    // Names and ages run in the same direction: f000 is 1000 seconds old and f199 is 1199, so the
    // last file by name is the first to go.
    for (int i = 0; i < 200; ++i)
        put_in_trash(QString("f%1").arg(i, 3, 10, QChar('0')), 10, 1000 + i);
    trashmonitoring.init(trashDir());
    trashmonitoring.update();
    ASSERT_EQ(trashFiles().size(), 200); // exactly at the limit: left alone

    // The 201st file exceeds the limit by one. No update() follows, so add_file() itself must do
    // the trimming.
    move_in("new", 10);

    EXPECT_EQ(trashFiles().size(), 200);
    EXPECT_FALSE(trashFiles().contains(own("f199"))); // modified longest ago
    EXPECT_TRUE(trashFiles().contains(own("f198")));
    EXPECT_TRUE(trashFiles().contains(own("new")));
    EXPECT_EQ(trashmonitoring.file_count(), 200);
    EXPECT_EQ(trashmonitoring.dir_size(), 2000u);
}

// A trash directory set to a folder of the user's documents: the limits reach only what the trash
// put there, at the start and while the program runs.
TEST_F(TrashTest, FilesTheTrashDidNotNameAreNeitherCountedNorDeleted) {
    set_limits(200, 5);
    // Each name misses the form of ten digits within the counter's reach plus an underscore: no
    // prefix at all, a number too high, a hyphen, nine digits only, or a hidden file.
    const QStringList foreign = {"a.pdf",
                                 "b.pdf",
                                 "c.pdf",
                                 "1700000000_photo.jpg", // a Unix time, beyond the counter
                                 "0000000001-scan.pdf",
                                 "000000001_short.txt",
                                 ".directory"};
    // These seven files hold 21,000,000 bytes and are older than the trash's own file. Were they
    // counted, the 5 MB limit would be broken at once and they would be the first deleted.
    for (const QString &name : foreign)
        put_foreign(name, 3000000, 10000);
    put_in_trash("old", 3000000, 5000);

    trashmonitoring.init(trashDir());
    trashmonitoring.update();
    EXPECT_EQ(trashmonitoring.file_count(), 1);
    EXPECT_EQ(trashmonitoring.dir_size(), 3000000u);

    // Own files now add up to 6,000,000 bytes, over the limit, so "old" goes. The next file brings
    // the sum to 3,000,001 and costs nothing more.
    move_in("newer", 3000000);
    move_in("newest", 1);
    EXPECT_FALSE(trashFiles().contains(own("old")));
    EXPECT_TRUE(trashFiles().contains(own("newer")));
    for (const QString &name : foreign)
        EXPECT_TRUE(trashFiles().contains(name)) << qPrintable(name);

    // Announced by a name the trash did not form, a file is left alone too.
    trashmonitoring.add_file("a.pdf");
    // The keeper holds "newer" and "newest", so a limit of 1 removes the former. The seven foreign
    // files and "newest" remain, eight in all.
    set_limits(1, 5);
    trashmonitoring.update();
    EXPECT_EQ(trashmonitoring.file_count(), 1);
    EXPECT_TRUE(trashFiles().contains("a.pdf"));
    EXPECT_EQ(trashFiles().size(), foreign.size() + 1);
}

TEST_F(TrashTest, StartupScanOrdersByModificationSecondThenName) {
    set_limits(200, 5);
    put_in_trash("older", 1, 100);
    put_in_trash("b", 1, 10);
    put_in_trash("B", 1, 10);
    put_in_trash("a", 1, 10);
    put_in_trash("newest", 1, 0);
    trashmonitoring.init(trashDir());

    // Trimming one at a time shows the order from the oldest end.
    QStringList removedOrder;
    QStringList left = trashFiles();
    // Five files meet limits of 4, 3, 2 and 1, so every pass removes one, found by comparing the
    // listings before and after.
    for (int limit = 4; limit >= 1; --limit) {
        set_limits(limit, 5);
        trashmonitoring.update();
        const QStringList now = trashFiles();
        for (const QString &name : left)
            if (!now.contains(name))
                removedOrder << name;
        left = now;
    }
    // The three files of equal age leave by descending character code: b (98), a (97), B (66). The
    // comparison is therefore case-sensitive.
    EXPECT_EQ(removedOrder, own_all({"older", "b", "a", "B"}));
    EXPECT_EQ(left, own_all({"newest"}));
}

// A megabyte here is 1,000,000 bytes, not 1,048,576: two files of 500,000 just fit, and a single
// byte more drives out the older one.
TEST_F(TrashTest, SizeLimitIsInclusive) {
    set_limits(200, 1);
    put_in_trash("half1", 500000, 20);
    put_in_trash("half2", 500000, 10);
    trashmonitoring.init(trashDir());
    trashmonitoring.update();
    EXPECT_EQ(trashFiles().size(), 2);

    move_in("byte", 1);
    EXPECT_EQ(trashFiles(), own_all({"byte", "half2"}));
}

TEST_F(TrashTest, FileOverTheWholeSizeLimitIsNotKeptAndEvictsNothing) {
    set_limits(200, 1);
    put_in_trash("old1", 100, 20);
    put_in_trash("old2", 100, 10);
    trashmonitoring.init(trashDir());

    // At 1,500,000 bytes this file could not fit even in an empty trash, so it is deleted itself.
    // Going from the oldest end instead would destroy both old files and still not help.
    move_in("huge", 1500000);

    EXPECT_EQ(trashFiles(), own_all({"old1", "old2"}));
    EXPECT_EQ(trashmonitoring.file_count(), 2);
    EXPECT_EQ(trashmonitoring.dir_size(), 200u);

    move_in("fits", 999800); // exactly the limit together with the others: all stay
    EXPECT_EQ(trashFiles(), own_all({"fits", "old1", "old2"}));
}

// A limit that is no positive number can only come from conf.ini edited while the program runs
// (the start refuses one): read as 0 it would destroy every deleted note.
TEST_F(TrashTest, LimitsThatAreNoPositiveNumbersDeleteNothing) {
    // Kept as text, so that a value which is no number can be written as well.
    const struct {
        const char *count;
        const char *size;
    } cases[] = {{"0", "5"}, {"-5", "5"}, {"200", "0"}, {"200", "-1"}, {"200", "garbage"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.count) + " files, " + c.size + " MB");
        {
            // The inner block destroys this object, and so saves the values, before the files are
            // moved in.
            QSettings conf(globalParameters.getWorkDirectory() + "/conf.ini", QSettings::IniFormat);
            conf.setValue("trashmaxfilecount", c.count);
            conf.setValue("trashsize", c.size);
        }
        // Files pile up over the cases: 0, 2, 4, 6 and 8 are there beforehand. The number also
        // keeps the new names distinct.
        const int before = trashFiles().size();
        move_in(QString("note%1").arg(before), 1);
        move_in(QString("text%1").arg(before), 1);
        EXPECT_EQ(trashFiles().size(), before + 2);
        EXPECT_EQ(trashmonitoring.file_count(), before + 2);
    }
}

// The size lies above 4,294,967,296, so a 32-bit sum would wrap to 205,032,704 and the file would
// wrongly pass the 4000 MB limit set below.
TEST_F(TrashTest, SizesBeyondFourGigabytesAreCounted) {
    set_limits(200, 5000);
    move_in("sparse", 4500000000LL); // sparse: takes no disk space
    EXPECT_EQ(trashmonitoring.dir_size(), 4500000000ULL);
    EXPECT_EQ(trashFiles(), own_all({"sparse"}));

    set_limits(200, 4000);
    trashmonitoring.update();
    EXPECT_TRUE(trashFiles().isEmpty());
}

TEST_F(TrashTest, FileTakenOutByHandIsNoReasonToStop) {
    set_limits(200, 5);
    move_in("gone", 1);
    move_in("kept", 1);
    ASSERT_TRUE(QFile::remove(trashDir() + "/" + own("gone")));

    // The keeper still lists both files. Dropping the entry whose file has already vanished must
    // neither be fatal nor cost the one that is left.
    set_limits(1, 5);
    trashmonitoring.update();
    EXPECT_EQ(trashFiles(), own_all({"kept"}));
}

TEST_F(TrashTest, UndeletableOldestFileIsFatal) {
    set_limits(200, 5);
    move_in("stuck", 1);
    move_in("newer", 1);
    // Without this protection the deletion would succeed and nothing fatal would happen, so the
    // test is skipped where it cannot be set.
    if (!make_undeletable(trashDir() + "/" + own("stuck")))
        GTEST_SKIP() << "file system cannot protect a file";

    EXPECT_FATAL(
        {
            set_limits(1, 5);
            trashmonitoring.update();
        },
        "In trash monitoring can not delete file .*/trash/0000000001_stuck");
    make_deletable(trashDir() + "/" + own("stuck"));
}

TEST_F(TrashTest, MissingTrashDirectoryIsFatal) {
    EXPECT_FATAL(trashmonitoring.init(trashDir() + "/none"),
                 "Can not open trash directory .*/trash/none");
}

TEST_F(TrashTest, NoteDirectoryGoesInNameOrderWithConsecutivePrefixes) {
    const QString note = dataDir() + "/base/0000000042";
    write_file(note + "/text.html", "<html/>");
    write_file(note + "/B.png", "b");
    write_file(note + "/a.png", "a");
    // The counter holds the next number to be given out, not the last one used: the first file
    // moved gets exactly this value.
    const int prefix = folvaraconfig.get_lastprefixnum();
    auto name = [](int number, const QString &file) {
        return QString("%1_%2").arg(number, 10, 10, QChar('0')).arg(file);
    };

    remove_directory_to_trash(note);

    // The prefixes show the order of moving. "a.png" comes before "B.png", so case is ignored
    // here, unlike in the keeper's order for files of equal age.
    EXPECT_EQ(trashFiles(), (QStringList{name(prefix, "a.png"), name(prefix + 1, "B.png"),
                                         name(prefix + 2, "text.html")}));
    EXPECT_EQ(read_file(trashDir() + "/" + name(prefix + 2, "text.html")), "<html/>");
    EXPECT_EQ(folvaraconfig.get_lastprefixnum(), prefix + 3);
    EXPECT_FALSE(QFileInfo::exists(note));
    EXPECT_EQ(trashmonitoring.file_count(), 3);
}

// Hidden files are not moved, and a directory that still holds something is not removed, so the
// file survives where it was.
TEST_F(TrashTest, HiddenFileKeepsTheNoteDirectoryInPlace) {
    const QString note = dataDir() + "/base/0000000043";
    write_file(note + "/text.html", "t");
    write_file(note + "/.hidden", "h");

    remove_directory_to_trash(note);

    EXPECT_EQ(trashFiles().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(note + "/.hidden"));
    EXPECT_FALSE(QFileInfo::exists(note + "/text.html"));
}

TEST_F(TrashTest, TakenTrashNamesAreSkippedByBothMoves) {
    const int prefix = folvaraconfig.get_lastprefixnum();
    auto name = [](int number, const QString &file) {
        return QString("%1_%2").arg(number, 10, 10, QChar('0')).arg(file);
    };
    // As after a conf.ini restored from a backup: the counter points at names in use.
    write_file(trashDir() + "/" + name(prefix, "text.html"), "older");
    // Two numbers further on, because the note's move uses up two: the taken one it skips and the
    // next one it gets.
    write_file(trashDir() + "/" + name(prefix + 2, "folvara.xml"), "older");

    const QString note = dataDir() + "/base/0000000044";
    write_file(note + "/text.html", "note");
    remove_directory_to_trash(note);
    EXPECT_EQ(read_file(trashDir() + "/" + name(prefix + 1, "text.html")), "note");

    write_file(dataDir() + "/folvara.xml", "base");
    remove_file_to_trash(dataDir() + "/folvara.xml");
    EXPECT_EQ(read_file(trashDir() + "/" + name(prefix + 3, "folvara.xml")), "base");
    EXPECT_EQ(read_file(trashDir() + "/" + name(prefix + 2, "folvara.xml")), "older");
    // Four numbers are spent, two skipped and two given, so a skipped number is not tried again.
    EXPECT_EQ(folvaraconfig.get_lastprefixnum(), prefix + 4);
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/folvara.xml"));
}

// A single file that cannot be moved is fatal, whereas the directory move below reports failure by
// returning false with a reason.
TEST_F(TrashTest, FileThatCannotBeMovedIsFatal) {
    EXPECT_FATAL(remove_file_to_trash(dataDir() + "/absent.xml"),
                 "Can not remove file\n.*/data/absent.xml\nto reserve file\n.*/trash/"
                 "[0-9]{10}_absent.xml");
}

TEST_F(TrashTest, DirectoryEntryThatCannotBeMovedBringsTheOthersBack) {
    const QString note = dataDir() + "/base/0000000045";
    write_file(note + "/a.png", "a");
    // Name order matters: "a.png" is moved before "text.html" fails, so there is something to
    // bring back.
    write_file(note + "/text.html", "t");
    if (!make_undeletable(note + "/text.html"))
        GTEST_SKIP() << "file system cannot protect a file";

    // Asked first, the trash says no and nothing moves.
    QString reason;
    EXPECT_FALSE(trash_can_take({note}, &reason));
    EXPECT_TRUE(reason.contains("0000000045/text.html")) << qPrintable(reason);
    EXPECT_TRUE(trashFiles().isEmpty());

    // Moved all the same, the picture that went first comes back.
    EXPECT_FALSE(remove_directory_to_trash(note, &reason));
    EXPECT_TRUE(reason.contains("0000000045/text.html")) << qPrintable(reason);
    make_deletable(note + "/text.html");
    EXPECT_EQ(read_file(note + "/a.png"), "a");
    EXPECT_EQ(read_file(note + "/text.html"), "t");
    EXPECT_TRUE(trashFiles().isEmpty());
    // The picture's return must also leave no entry with the keeper, or its count would include a
    // file that is not in the trash.
    EXPECT_EQ(trashmonitoring.file_count(), 0);

    EXPECT_TRUE(trash_can_take({note}));
    EXPECT_TRUE(remove_directory_to_trash(note));
    EXPECT_EQ(trashFiles().size(), 2);
}

TEST_F(TrashTest, TrashThatIsNoDirectoryTakesNothing) {
    const QString note = dataDir() + "/base/0000000046";
    write_file(note + "/text.html", "t");
    ASSERT_TRUE(QDir(trashDir()).removeRecursively());

    QString reason;
    EXPECT_FALSE(trash_can_take({note}, &reason));
    EXPECT_TRUE(reason.contains("trash directory")) << qPrintable(reason);
    EXPECT_FALSE(remove_directory_to_trash(note));
    EXPECT_EQ(read_file(note + "/text.html"), "t");

    // Now the path exists but is a plain file. Checking for existence alone would not do, and the
    // file's content must come through unchanged.
    write_file(trashDir(), "a file where the trash should be");
    EXPECT_FALSE(trash_can_take({note}));
    EXPECT_FALSE(remove_directory_to_trash(note));
    EXPECT_EQ(read_file(note + "/text.html"), "t");
    EXPECT_EQ(read_file(trashDir()), "a file where the trash should be");
}

} // namespace
