/*
 * Checks that a watch on one directory tells when an entry directly inside it comes, goes or
 * changes its name, and keeps quiet about writes further down and changed permissions. A table of
 * changes runs through one test body: fresh directories are made, the watch is started, a spy is
 * attached, the change is made, and the signals are counted after a pass of the event loop. A
 * separate test removes the watched directory itself and starts the same watch again.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "directoryentrywatch.h"
#include "testsupport.h"

namespace {

// The kernel queues an event before the call that causes it returns, so one pass of the event
// loop afterwards sees it or sees that there is none.
int changes_seen(QSignalSpy &spy) {
    QCoreApplication::processEvents();
    const int seen = int(spy.count());
    // Emptied here so that the next call counts from this point on, without the signals already
    // reported.
    spy.clear();
    return seen;
}

struct EntryCase {
    const char *what;
    std::function<void(const QString &watched, const QString &outside)> change;
    bool told;
};

class DirectoryEntryWatchTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DirectoryEntryWatchTable, TellsOfEntriesThatComeAndGoAndOfNothingInsideThem) {
    const EntryCase &c = GetParam();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString watched = work.filePath("base");
    const QString outside = work.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(watched + "/0000000001"));
    ASSERT_TRUE(QDir().mkpath(outside + "/0000000002"));
    // Made before the watch starts, so that setting up the entries is not counted as a change.
    write_file(watched + "/0000000001/text.html", "<p>before</p>");

    DirectoryEntryWatch watch;
    ASSERT_TRUE(watch.watch(watched));
    QSignalSpy spy(&watch, &DirectoryEntryWatch::entries_changed);
    ASSERT_EQ(changes_seen(spy), 0);

    c.change(watched, outside);
    // Exactly one signal is wanted, even for the rename inside the directory, where one name goes
    // and another comes.
    EXPECT_EQ(changes_seen(spy), c.told ? 1 : 0) << c.what;
    EXPECT_TRUE(watch.is_watching()) << c.what;
}

// An ASSERT in a lambda leaves just the lambda: after a failed rename the test body still goes on
// to its own checks.
const auto rename_path = [](const QString &from, const QString &to) {
    ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryEntryWatchTable,
    ::testing::Values(
        EntryCase{"a note directory made",
                  [](const QString &w, const QString &) { ASSERT_TRUE(QDir(w).mkdir("new")); },
                  true},
        EntryCase{"a note directory removed",
                  [](const QString &w, const QString &) {
                      // The text file inside goes before its directory does, and that deletion
                      // must not add a second signal.
                      ASSERT_TRUE(QDir(w + "/0000000001").removeRecursively());
                  },
                  true},
        EntryCase{"a note directory moved in",
                  [](const QString &w, const QString &o) {
                      rename_path(o + "/0000000002", w + "/0000000002");
                  },
                  true},
        EntryCase{"a note directory moved out",
                  [](const QString &w, const QString &o) {
                      rename_path(w + "/0000000001", o + "/0000000001");
                  },
                  true},
        EntryCase{"a note directory renamed",
                  [](const QString &w, const QString &) {
                      rename_path(w + "/0000000001", w + "/0000000003");
                  },
                  true},
        EntryCase{"a note text rewritten",
                  [](const QString &w, const QString &) {
                      write_file(w + "/0000000001/text.html", "<p>after</p>");
                  },
                  false},
        EntryCase{"a note directory's permissions changed",
                  [](const QString &w, const QString &) {
                      ASSERT_EQ(::chmod(QFile::encodeName(w + "/0000000001").constData(), 0700), 0);
                  },
                  false}),
    [](const ::testing::TestParamInfo<EntryCase> &info) {
        // Test names may hold letters and digits but no spaces, so "a note directory made" becomes
        // "anotedirectorymade".
        std::string name;
        for (const char *c = info.param.what; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST(DirectoryEntryWatchTest, ADirectoryGoneIsToldAndCanBeWatchedAgainOnceBack) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString watched = work.filePath("base");
    ASSERT_TRUE(QDir().mkpath(watched));

    DirectoryEntryWatch watch;
    EXPECT_FALSE(watch.watch(work.filePath("missing")));
    EXPECT_FALSE(watch.is_watching());
    ASSERT_TRUE(watch.watch(watched));
    QSignalSpy spy(&watch, &DirectoryEntryWatch::entries_changed);

    ASSERT_TRUE(QDir(watched).removeRecursively());
    // At least one, not exactly one: the loss of the directory may be told more than once.
    EXPECT_GE(changes_seen(spy), 1);
    EXPECT_FALSE(watch.is_watching());
    EXPECT_EQ(watch.path(), watched);

    // The directory has to be back before the watch is asked for, since a missing path is refused,
    // as shown above.
    ASSERT_TRUE(QDir().mkpath(watched));
    ASSERT_TRUE(watch.watch(watched));
    ASSERT_TRUE(QDir(watched).mkdir("0000000001"));
    EXPECT_EQ(changes_seen(spy), 1);
}

} // namespace
