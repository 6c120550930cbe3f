/*
 * Checks the directory, file-saving and small list helpers against real files, comparing both the
 * returned value and what is left on disk. The first group builds trees in a temporary directory
 * of its fixture; its temp-directory tests work in the system temp path instead, reading the
 * shared counter in folvaraconfig first and removing what they made. The safe-save group uses the
 * data and trash directories of FolvaraTest and follows a previous version into the trash. Where a
 * test protects a file to force a failure, it lifts the protection before checking anything.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "appconfig.h"
#include "filehelpers.h"
#include "main.h"
#include "testsupport.h"
#include "trashmonitoring.h"

namespace {

class FileHelpersTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an empty base
    // path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only builds the name; nothing is created, so it serves equally for paths that must not
    // exist.
    QString path(const QString &name) const { return dir.path() + "/" + name; }

    // Each test gets its own fixture object and with it a new directory, which is why the tests
    // can reuse names such as "tree" and "note".
    QTemporaryDir dir;
};

TEST_F(FileHelpersTest, RemoveDirectoryOfNothingIsTrue) {
    // A path that does not exist counts as removed, so callers need no existence check first.
    EXPECT_TRUE(remove_directory(path("never")));
}

TEST_F(FileHelpersTest, RemoveDirectoryTakesHiddenFilesAndNestedDirectories) {
    // No mkpath comes before this: the tests rely on write_file creating the parent directories.
    write_file(path("tree/.hidden"), "h");
    write_file(path("tree/a/b/c/deep.txt"), "d");
    write_file(path("tree/a/.dot/x"), "x");
    write_file(path("tree/top.png"), "p");

    EXPECT_TRUE(remove_directory(path("tree")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
}

TEST_F(FileHelpersTest, RemoveDirectoryDoesNotFollowLinks) {
    write_file(path("outside/precious.txt"), "keep");
    write_file(path("tree/file"), "f");
    ASSERT_TRUE(QFile::link(path("outside"), path("tree/link")));

    EXPECT_TRUE(remove_directory(path("tree")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    // The link itself has to go, not what it points to. A removal that descended through tree/link
    // would have deleted this file.
    EXPECT_EQ(read_file(path("outside/precious.txt")), "keep");
}

TEST_F(FileHelpersTest, RemoveDirectoryStopsAtAnEntryThatStays) {
    write_file(path("tree/stuck"), "s");
    if (!make_undeletable(path("tree/stuck")))
        GTEST_SKIP() << "file system cannot protect a file";
    const bool removed = remove_directory(path("tree"));
    // Lifted before the checks, so that the fixture's directory can be cleaned up whatever the
    // outcome.
    make_deletable(path("tree/stuck"));

    EXPECT_FALSE(removed);
    EXPECT_TRUE(QFileInfo::exists(path("tree/stuck")));
}

TEST_F(FileHelpersTest, CopyDirectoryNeedsBothDirectories) {
    write_file(path("from/a.png"), "a");
    // A target that does not exist is refused and not created, as the next line confirms.
    EXPECT_FALSE(copy_directory(path("from"), path("to")));
    EXPECT_FALSE(QFileInfo::exists(path("to")));
    EXPECT_FALSE(copy_directory(path("nowhere"), path("from")));
}

TEST_F(FileHelpersTest, CopyDirectoryCopiesPlainFilesAndNeverOverwrites) {
    // Both directories hold an a.png with different content, so reading it afterwards tells which
    // one won.
    write_file(path("from/a.png"), "new a");
    write_file(path("from/text.html"), "text");
    write_file(path("from/.hidden"), "h");
    write_file(path("from/sub/inner.png"), "i");
    write_file(path("to/a.png"), "old a");

    EXPECT_TRUE(copy_directory(path("from"), path("to")));

    // QDir::Hidden is needed here, or a wrongly copied .hidden would go unnoticed. The exact list
    // also shows that sub was not copied.
    EXPECT_EQ(QDir(path("to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.png", "text.html"}));
    EXPECT_EQ(read_file(path("to/a.png")), "old a");
    EXPECT_EQ(read_file(path("to/text.html")), "text");

    // Now both names exist in the target. Skipping them all is still a success, so a copy can be
    // repeated.
    EXPECT_TRUE(copy_directory(path("from"), path("to")));
    EXPECT_EQ(read_file(path("to/a.png")), "old a");
}

TEST_F(FileHelpersTest, GetFilesMatchesTheMaskWithoutCaseAndSkipsHiddenFiles) {
    write_file(path("note/a.png"), "a");
    write_file(path("note/A2.PNG"), "b");
    write_file(path("note/.hidden.png"), "h");
    write_file(path("note/photo.jpg"), "j");
    write_file(path("note/text.html"), "t");
    // A directory whose own name matches the mask: it must neither be returned as a file nor be
    // searched.
    write_file(path("note/sub.png/inner.png"), "i");

    const QMap<QString, QByteArray> files = get_files_from_directory(path("note"), "*.png");

    // QMap sorts its keys by character code, so "A2.PNG" precedes "a.png" whatever order the disk
    // lists them in.
    EXPECT_EQ(files.keys(), (QStringList{"A2.PNG", "a.png"}));
    EXPECT_EQ(files.value("a.png"), "a");
    EXPECT_EQ(files.value("A2.PNG"), "b");
}

TEST_F(FileHelpersTest, GetFilesOfMissingDirectoryIsEmpty) {
    EXPECT_TRUE(get_files_from_directory(path("missing"), "*.png").isEmpty());
}

TEST_F(FileHelpersTest, GetFilesWithUnreadableFileIsFatal) {
    // Out of the private test directories, so that the file's own rights are what stops us.
    QTemporaryDir open("/tmp/folvara-test-XXXXXX");
    ASSERT_TRUE(open.isValid());
    // Others may list and enter the directory. Without these rights the unprivileged process would
    // already fail at the directory and not at the file.
    const QFileDevice::Permissions traversable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther;
    QFile::setPermissions(open.path(), traversable);
    write_file(open.path() + "/locked.png", "x");
    // No rights at all, not even for the owner. Root could still read the file, hence the change
    // to an unprivileged user below.
    QFile::setPermissions(open.path() + "/locked.png", QFileDevice::Permissions());

    EXPECT_FATAL(
        {
            remove_directory_at_exit(open.path());
            become_unprivileged();
            get_files_from_directory(open.path(), "*.png");
        },
        "get_files_from_directory\\(\\) : File '.*/locked.png' open error");
}

TEST_F(FileHelpersTest, SaveFilesWritesEveryFileAndTruncates) {
    QDir().mkpath(path("note"));
    // Longer than the new content "B", so a write that did not truncate would leave a visible
    // tail.
    write_file(path("note/b.png"), "a much longer old content");

    EXPECT_TRUE(save_files_to_directory(path("note"), {{"a.png", "A"}, {"b.png", "B"}}));
    EXPECT_EQ(read_file(path("note/a.png")), "A");
    EXPECT_EQ(read_file(path("note/b.png")), "B");
}

TEST_F(FileHelpersTest, SaveFilesEdgeCases) {
    // The directory is a precondition: it is not created on demand.
    EXPECT_FALSE(save_files_to_directory(path("missing"), {{"a.png", "A"}}));
    EXPECT_FALSE(QFileInfo::exists(path("missing")));

    QDir().mkpath(path("empty"));
    EXPECT_TRUE(save_files_to_directory(path("empty"), {}));
    EXPECT_TRUE(QDir(path("empty")).isEmpty());
}

TEST_F(FileHelpersTest, SaveFilesStopsAtTheFirstFileThatCannotBeOpened) {
    // A directory of the same name cannot be opened for writing, whoever runs the test.
    QDir().mkpath(path("note/b.png"));

    // The map is walked in key order: a.png is written, b.png fails and c.png is not tried. There
    // is no rollback, so a.png stays.
    EXPECT_FALSE(
        save_files_to_directory(path("note"), {{"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}}));
    EXPECT_EQ(read_file(path("note/a.png")), "A");
    EXPECT_FALSE(QFileInfo::exists(path("note/c.png")));
}

TEST_F(FileHelpersTest, TempDirectoriesArePrivateAndConsecutive) {
    const int before = folvaraconfig.get_lastidnum();

    const QString first = create_temp_directory();
    const QString second = create_temp_directory();

    // The name carries the counter's value before the call. Starting at 7, the two calls give
    // folvara7 and folvara8 and leave the counter at 9.
    EXPECT_EQ(first, QDir::tempPath() + "/folvara" + QString::number(before));
    EXPECT_EQ(second, QDir::tempPath() + "/folvara" + QString::number(before + 1));
    EXPECT_EQ(folvaraconfig.get_lastidnum(), before + 2);
    for (const QString &made : {first, second}) {
        const QFileInfo info(made);
        EXPECT_TRUE(info.isDir());
        // The mask keeps only the group and other bits; an empty result means that nobody but the
        // owner has access.
        EXPECT_EQ(info.permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        remove_directory(made);
    }
}

TEST_F(FileHelpersTest, TempDirectoryNeverReusesATakenName) {
    const int before = folvaraconfig.get_lastidnum();
    const QString taken = QDir::tempPath() + "/folvara" + QString::number(before);
    // Occupies the very name the next call would choose.
    ASSERT_TRUE(QDir().mkpath(taken));
    write_file(taken + "/planted", "someone else's");

    const QString made = create_temp_directory();

    EXPECT_EQ(made, QDir::tempPath() + "/folvara" + QString::number(before + 1));
    // An empty directory proves that the taken one, with its planted file, was not adopted.
    EXPECT_TRUE(QDir(made).isEmpty());
    // The occupied number is used up as well: one for the taken name, one for the new directory.
    EXPECT_EQ(folvaraconfig.get_lastidnum(), before + 2);
    remove_directory(made);
    remove_directory(taken);
}

TEST(SmallHelpers, CompareListLengthAndMinimum) {
    EXPECT_TRUE(compare_QStringList_len({"0"}, {"0", "1"}));
    // Only the lengths count, and equal lengths give false, as a strict "less than" for sorting
    // has to.
    EXPECT_FALSE(compare_QStringList_len({"0", "1"}, {"0", "2"}));
    EXPECT_FALSE(compare_QStringList_len({"0", "1", "2"}, {"0"}));
    EXPECT_EQ(imin(3, 3), 3);
    EXPECT_EQ(imin(-2, 5), -2);
    EXPECT_EQ(imin(9, 4), 4);
}

TEST(SmallHelpers, ActionAsButtonKeepsItsFrame) {
    QToolBar bar;
    auto *action = new QAction("Act", &bar);
    insert_action_as_button(&bar, action);

    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(action));
    ASSERT_NE(button, nullptr);
    // With auto-raise off, the button draws its frame even when the mouse is not over it.
    EXPECT_FALSE(button->autoRaise());
}

} // namespace

namespace {

class SafeSaveTest : public FolvaraTest {};

TEST_F(SafeSaveTest, NewFileIsWrittenWhole) {
    const QString name = dataDir() + "/folvara.xml";
    EXPECT_EQ(save_file_safely(name, "first", true), SafeSaveResult::Saved);
    EXPECT_EQ(read_file(name), "first");
    EXPECT_TRUE(trashFiles().isEmpty());
}

TEST_F(SafeSaveTest, PreviousVersionGoesToTheTrash) {
    const QString name = dataDir() + "/folvara.xml";
    write_file(name, "previous");
    // Read before the save, because the expected trash name is built on the prefix current at that
    // moment.
    const QString trashName = folvaraconfig.get_lastprefixnum_as_line() + "_folvara.xml";

    EXPECT_EQ(save_file_safely(name, "next", true), SafeSaveResult::Saved);

    EXPECT_EQ(read_file(name), "next");
    EXPECT_EQ(trashFiles(), QStringList{trashName});
    EXPECT_EQ(read_file(trashDir() + "/" + trashName), "previous");
    // An earlier copy of the base file counts against its own allowance, not the file limit.
    EXPECT_EQ(trashmonitoring.base_copy_count(), 1);
    EXPECT_EQ(trashmonitoring.file_count(), 0);
    // Only a name, no data directory entry, is left beside the file.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files), QStringList{"folvara.xml"});
}

TEST_F(SafeSaveTest, WithoutTrashTheOldContentIsSimplyReplaced) {
    const QString name = dataDir() + "/text.html";
    write_file(name, "old");
    EXPECT_EQ(save_file_safely(name, "new", false), SafeSaveResult::Saved);
    EXPECT_EQ(read_file(name), "new");
    EXPECT_TRUE(trashFiles().isEmpty());
}

TEST_F(SafeSaveTest, FailedWriteLeavesThePreviousFileComplete) {
    const QString name = dataDir() + "/folvara.xml";
    write_file(name, "previous");
    if (!make_undeletable(name))
        GTEST_SKIP() << "file system cannot protect a file";

    // The previous file can be neither moved nor replaced here, so the new content has no way into
    // its place.
    const SafeSaveResult result = save_file_safely(name, "next", true);
    make_deletable(name);

    EXPECT_EQ(result, SafeSaveResult::WriteFailed);
    EXPECT_EQ(read_file(name), "previous");
    // The exact list also shows that the failed attempt left no temporary file behind.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files), QStringList{"folvara.xml"});
}

TEST_F(SafeSaveTest, MissingDirectoryIsAWriteFailure) {
    EXPECT_EQ(save_file_safely(dataDir() + "/none/text.html", "x", false),
              SafeSaveResult::WriteFailed);
}

TEST_F(SafeSaveTest, TrashThatCannotTakeThePreviousVersionStopsTheSave) {
    const QString name = dataDir() + "/folvara.xml";
    write_file(name, "previous");
    // With the trash directory gone, the previous version has nowhere to go, and the save must
    // stop before touching the file.
    ASSERT_TRUE(QDir(trashDir()).removeRecursively());

    EXPECT_EQ(save_file_safely(name, "next", true), SafeSaveResult::TrashFailed);
    EXPECT_EQ(read_file(name), "previous");
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files), QStringList{"folvara.xml"});
}

} // namespace
