// The kept search forms of the note texts: kept in their file between runs, never stale, a
// damaged or foreign file ignored and written anew; several parties looking up at once; and the
// backlinks built from them off the interface thread, current across saves during the build.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

#include "backlinkindex.h"
#include "knowtreemodel.h"
#include "notetextcache.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "treeitem.h"
#include "visibletext.h"

namespace {

class NoteTextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        base = QDir::cleanPath(work.path() + "/base");
        QDir().mkpath(base);
        cache.set_store_file(work.path() + "/notetexts.cache");
    }

    void TearDown() override {
        cache.clear();
        cache.set_store_file(QString());
    }

    void write_note(const QString &dir, const QByteArray &html) {
        write_file(base + "/" + dir + "/text.html", html);
    }

    // The words of each note as the cache gives them, after keeping what it read. The notes
    // are asked for as a walk does, in the order given, each guessed at its place in the walk
    // unless other guesses are given.
    QList<QByteArray> look_up(const QStringList &dirs, const QList<int> &hints = {}) {
        cache.open_directory(base);
        cache.begin_lookups();
        std::vector<NoteTextCache::Lookup> lookups;
        for (const QString &dir : dirs)
            lookups.emplace_back(dir + "/text.html");
        for (size_t i = 0; i < lookups.size(); ++i) {
            lookups[i].order = int(i);
            lookups[i].hint = hints.isEmpty() ? int(i) : hints.at(qsizetype(i));
            cache.look_up(lookups[i]);
        }
        QList<QByteArray> words;
        positions.clear();
        for (NoteTextCache::Lookup &lookup : lookups) {
            if (!lookup.ready())
                cache.complete(lookup);
            words << lookup.words;
            positions << lookup.position;
            cache.keep(lookup);
        }
        cache.end_lookups();
        cache.close_directory();
        return words;
    }

    // As at the next start of the program.
    void restart() {
        cache.clear();
        cache.open_directory(base);
        cache.close_directory();
    }

    QTemporaryDir work;
    QString base;
    NoteTextCache &cache = NoteTextCache::instance();
    // Where the last look_up found each text among the records of the store file.
    QList<int> positions;
};

TEST_F(NoteTextCacheTest, TextsAreKeptBetweenRunsAsTheirDistinctWords) {
    write_note("a", "<p>Red apple and red <b>wine</b></p>");
    write_note("b", "<p>Links to <a href=\"folvara://note/7\">seven</a></p>");
    const QList<QByteArray> first = look_up({"a", "b"});
    EXPECT_EQ(first.at(0), QByteArray("red\napple\nand\nwine"));
    ASSERT_TRUE(cache.save_store());
    EXPECT_TRUE(QFile::exists(cache.store_file()));

    restart();
    EXPECT_EQ(cache.entry_count(), 2) << "taken from the file, nothing read yet";
    EXPECT_EQ(look_up({"a", "b"}), first);
    cache.open_directory(base);
    cache.begin_lookups();
    NoteTextCache::Lookup links("b/text.html");
    cache.look_up(links);
    cache.end_lookups();
    cache.close_directory();
    EXPECT_TRUE(links.ready());
    EXPECT_EQ(links.links, QStringList({"7"}));
}

TEST_F(NoteTextCacheTest, ANoteChangedWhileTheProgramWasNotRunningIsReadAgain) {
    write_note("a", "<p>oldword</p>");
    write_note("b", "<p>other</p>");
    look_up({"a", "b"});
    ASSERT_TRUE(cache.save_store());
    // The same size, written by another program.
    write_note("a", "<p>newword</p>");
    restart();
    EXPECT_EQ(look_up({"a", "b"}), QList<QByteArray>({"newword", "other"}));
}

TEST_F(NoteTextCacheTest, KeptTextsStandInWalkOrderAndAWrongGuessFindsThemByName) {
    for (const QString dir : {"a", "b", "c"})
        write_note(dir, "<p>" + dir.toUtf8() + "word</p>");
    const QList<QByteArray> words{"cword", "aword", "bword"};
    EXPECT_EQ(look_up({"c", "a", "b"}), words);
    ASSERT_TRUE(cache.save_store());
    restart();
    EXPECT_EQ(look_up({"c", "a", "b"}), words);
    EXPECT_EQ(positions, QList<int>({0, 1, 2})) << "written in the walk's order, not by name";
    EXPECT_EQ(look_up({"b", "c", "a"}, {0, 0, 7}), QList<QByteArray>({"bword", "cword", "aword"}));
    EXPECT_EQ(positions, QList<int>({2, 0, 1})) << "wrong or impossible guesses";

    // Nothing changed, but the last walk asked in another order: written anew in it.
    const std::shared_ptr<NoteTextCache::StoreWriting> writing = cache.begin_store_reordering();
    ASSERT_NE(writing, nullptr);
    ASSERT_TRUE(cache.finish_store_writing(*writing, NoteTextCache::write_store(*writing)));
    EXPECT_EQ(look_up({"b", "c", "a"}), QList<QByteArray>({"bword", "cword", "aword"}));
    EXPECT_EQ(positions, QList<int>({0, 1, 2}));
    restart();
    EXPECT_EQ(cache.entry_count(), 3);
    EXPECT_EQ(look_up({"b", "c", "a"}), QList<QByteArray>({"bword", "cword", "aword"}));
    EXPECT_EQ(positions, QList<int>({0, 1, 2}));
}

TEST_F(NoteTextCacheTest, ANoteChangedElsewhereIsNeverTakenFromTheKeptTexts) {
    // Each change keeps what a cheaper check could go by: the size, and the modification
    // time to the nanosecond where the change allows it.
    struct Change {
        const char *label;
        std::function<void(const QString &file)> change;
        QByteArray words;
    };
    const auto set_times = [](const QString &file, const struct stat &from) {
        const struct timespec times[2] = {from.st_atim, from.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    const QList<Change> changes{
        {"rewritten in place, its modification time set back",
         [&](const QString &file) {
             struct stat before;
             ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::ReadWrite));
             ASSERT_EQ(out.write("<p>newword</p>"), 14);
             out.close();
             set_times(file, before);
         },
         "newword"},
        {"replaced through a rename with the same size and times",
         [&](const QString &file) {
             struct stat before;
             ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
             write_file(file + ".new", "<p>newword</p>");
             set_times(file + ".new", before);
             ASSERT_EQ(::rename(QFile::encodeName(file + ".new").constData(),
                                QFile::encodeName(file).constData()),
                       0);
         },
         "newword"},
        {"deleted", [](const QString &file) { ASSERT_TRUE(QFile::remove(file)); }, ""},
    };
    for (const bool fromStoreFile : {false, true}) {
        for (const auto &[label, change, words] : changes) {
            SCOPED_TRACE(std::string(label) + (fromStoreFile ? ", kept in the file" : ""));
            cache.clear();
            QFile::remove(cache.store_file());
            write_note("a", "<p>otherword</p>");
            write_note("b", "<p>oldword</p>");
            ASSERT_EQ(look_up({"a", "b"}), QList<QByteArray>({"otherword", "oldword"}));
            if (fromStoreFile) {
                ASSERT_TRUE(cache.save_store());
                restart();
            }
            // The change must come at a later tick of the file system's clock than the note
            // was written at: only its change time tells the two apart.
            const QString file = base + "/b/text.html";
            struct stat written;
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &written), 0);
            for (struct stat probe{};;) {
                write_file(base + "/probe", "x");
                ASSERT_EQ(::stat(QFile::encodeName(base + "/probe").constData(), &probe), 0);
                if (probe.st_ctim.tv_sec != written.st_ctim.tv_sec ||
                    probe.st_ctim.tv_nsec != written.st_ctim.tv_nsec)
                    break;
            }
            change(file);
            EXPECT_EQ(look_up({"a", "b"}), QList<QByteArray>({"otherword", words}));
            if (fromStoreFile) {
                EXPECT_EQ(positions, QList<int>({0, 1})) << "found where the walk guessed";
            }
            EXPECT_EQ(look_up({"a", "b"}), QList<QByteArray>({"otherword", words})) << "again";
        }
    }
}

TEST_F(NoteTextCacheTest, ADamagedOrForeignFileIsIgnoredAndWrittenAnew) {
    struct Damage {
        const char *label;
        std::function<void(QByteArray &)> damage;
        // Whether the whole file is refused when it is opened, not only the damaged record
        // when it is asked for.
        bool wholeFile;
    };
    const QList<Damage> damages{
        {"cut short", [](QByteArray &bytes) { bytes.chop(5); }, true},
        {"one byte of the words changed",
         [](QByteArray &bytes) { bytes[bytes.indexOf("apple")] = 'A'; }, false},
        {"one byte of the stamp changed",
         [](QByteArray &bytes) { bytes[bytes.indexOf("apple") - 100] ^= 1; }, false},
        {"one byte of the table of names changed",
         [](QByteArray &bytes) { bytes[bytes.indexOf("apple") - 40] ^= 1; }, true},
        {"empty", [](QByteArray &bytes) { bytes.clear(); }, true},
        {"garbage", [](QByteArray &bytes) { bytes.fill('x'); }, true},
        {"of another base",
         [this](QByteArray &bytes) {
             const QByteArray name = QFile::encodeName(base);
             bytes.replace(name, name.left(name.size() - 1) + "X");
         },
         true},
    };
    write_note("a", "<p>apple</p>");
    for (const auto &[label, damage, wholeFile] : damages) {
        cache.clear();
        QFile::remove(cache.store_file());
        look_up({"a"});
        ASSERT_TRUE(cache.save_store()) << label;
        QFile file(cache.store_file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        damage(bytes);
        write_file(cache.store_file(), bytes);

        restart();
        EXPECT_EQ(cache.entry_count(), wholeFile ? 0 : 1) << label;
        EXPECT_EQ(look_up({"a"}), QList<QByteArray>({"apple"})) << label;
        EXPECT_EQ(cache.entry_count(), 1) << label;
        EXPECT_TRUE(cache.save_store()) << label;
        restart();
        EXPECT_EQ(cache.entry_count(), 1) << label << ": written anew";
    }
}

QStringList loggedLines;

void log_line(QtMsgType, const QMessageLogContext &, const QString &message) {
    loggedLines << message;
}

// A base whose note files are missing names the first few in the log and counts the rest in
// one line, for every run of lookups: a million missing notes are not a million lines.
TEST_F(NoteTextCacheTest, NotesThatCannotBeReadAreNamedAFewAtATime) {
    write_note("0000000000", "<p>here</p>");
    QStringList dirs;
    for (int i = 0; i < 45; ++i)
        dirs << QString::number(i).rightJustified(10, '0');
    for (int run = 0; run < 2; ++run) {
        loggedLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(log_line);
        const QList<QByteArray> words = look_up(dirs);
        qInstallMessageHandler(previous);
        EXPECT_EQ(words.first(), "here") << run;
        EXPECT_EQ(loggedLines.filter("Search cannot open note text").size(), 20) << run;
        EXPECT_TRUE(loggedLines.contains("Search could not read 24 more note texts besides "
                                         "those named"))
            << loggedLines.join("\n").toStdString();
    }
}

TEST_F(NoteTextCacheTest, ForgottenAndUnusedEntriesLeaveTheFile) {
    for (const QString dir : {"a", "b", "c"})
        write_note(dir, "<p>" + dir.toUtf8() + "word</p>");
    look_up({"a", "b", "c"});
    ASSERT_TRUE(cache.save_store());
    restart();

    // A save through the program, and a note deleted: only a and b are asked for.
    write_note("a", "<p>changed</p>");
    cache.forget(base + "/a/text.html");
    cache.drop_unused();
    EXPECT_EQ(look_up({"a", "b"}), QList<QByteArray>({"changed", "bword"}));
    cache.drop_unused();
    EXPECT_EQ(cache.entry_count(), 2);
    EXPECT_TRUE(cache.save_store(true));
    restart();
    EXPECT_EQ(cache.entry_count(), 2);
    EXPECT_EQ(look_up({"a", "b"}), QList<QByteArray>({"changed", "bword"}));
}

TEST_F(NoteTextCacheTest, WhatAPartyKeepsWhileAnotherLooksUpIsKeptWhenBothAreDone) {
    write_note("a", "<p>apple</p>");
    cache.open_directory(base);
    cache.begin_lookups(); // another party, whose lookups still run

    NoteTextCache::Lookup lookup("a/text.html");
    cache.begin_lookups();
    cache.look_up(lookup);
    cache.keep(lookup);
    cache.end_lookups();
    cache.forget(base + "/b/text.html");
    EXPECT_EQ(cache.entry_count(), 0) << "the cache does not change under the other party";
    EXPECT_FALSE(cache.save_store(true));

    cache.end_lookups();
    EXPECT_EQ(cache.entry_count(), 1);
    cache.close_directory();
    EXPECT_TRUE(cache.save_store());
}

class BacklinkBuildTest : public NoteTextCacheTest {
protected:
    // One branch of notes 1 … count, each text as given.
    void make_base(const QList<QByteArray> &texts) {
        model.root_item()->addChildren();
        TreeItem *branch = model.root_item()->child(0);
        branch->setData("id", "10");
        branch->setData("name", "branch");
        for (int i = 0; i < texts.size(); ++i) {
            const QString id = QString::number(i + 1);
            branch->recordtable_gettabledata()->append_record({{"name", "note " + id},
                                                               {"ctime", "20250101120000"},
                                                               {"dir", "n" + id},
                                                               {"file", "text.html"},
                                                               {"id", id}});
            write_note("n" + id, texts.at(i));
        }
    }

    // A second branch with note 900, linking to note 1: the branch the tests take away.
    void add_branch_to_remove() {
        model.root_item()->addChildren();
        TreeItem *other = model.root_item()->child(1);
        other->setData("id", "11");
        other->setData("name", "other");
        other->recordtable_gettabledata()->append_record({{"name", "gone"},
                                                          {"ctime", "20250101120000"},
                                                          {"dir", "gone"},
                                                          {"file", "text.html"},
                                                          {"id", "900"}});
        write_note("gone", link_to(1));
    }

    static QByteArray link_to(int id) {
        return "<p><a href=\"folvara://note/" + QByteArray::number(id) + "\">there</a></p>";
    }

    KnowTreeModel model;
};

TEST_F(BacklinkBuildTest, TheBuildRunsOnOtherThreadsAndTakesSavesMadeMeanwhile) {
    make_base({link_to(3), "<p>nothing</p>", "<p>target</p>"});
    BacklinkIndex index;
    index.set_slice(-1);
    QSignalSpy ready(&index, &BacklinkIndex::ready);
    index.start_build(&model, base);
    // The interface thread goes on at once; the build ends in its event loop.
    EXPECT_TRUE(index.is_building());
    EXPECT_TRUE(cache.lookups_running());
    EXPECT_FALSE(index.is_built());

    // Note 2 is saved with a link while the texts are read.
    write_note("n2", link_to(3));
    cache.forget(base + "/n2/text.html");
    index.update_note("2", "n2", "text.html");

    ASSERT_TRUE(ready.wait(10000));
    EXPECT_TRUE(index.is_built());
    QStringList linking = index.linking_to("3");
    linking.sort();
    EXPECT_EQ(linking, QStringList({"1", "2"}));
    // What the build read is kept for the next start.
    restart();
    EXPECT_EQ(cache.entry_count(), 3);
}

TEST_F(BacklinkBuildTest, TheTextsABuildKeepsStandInTheOrderTheSearchWalksThem) {
    // Notes n1 … n12 of one branch, then the branch's child with note n900: by name, n10
    // would come before n2 and n900 before n10.
    QList<QByteArray> texts;
    for (int i = 1; i <= 12; ++i)
        texts << "<p>word" + QByteArray::number(i) + "</p>";
    make_base(texts);
    TreeItem *branch = model.root_item()->child(0);
    branch->addChildren();
    branch->child(0)->setData("id", "20");
    branch->child(0)->recordtable_gettabledata()->append_record({{"name", "child note"},
                                                                 {"ctime", "20250101120000"},
                                                                 {"dir", "n900"},
                                                                 {"file", "text.html"},
                                                                 {"id", "900"}});
    write_note("n900", "<p>word900</p>");
    BacklinkIndex index;
    index.build(&model, base);
    ASSERT_TRUE(index.is_built());

    restart();
    QStringList walk;
    QList<QByteArray> words;
    for (const int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 900}) {
        walk << "n" + QString::number(i);
        words << "word" + QByteArray::number(i);
    }
    EXPECT_EQ(look_up(walk), words);
    QList<int> inOrder;
    for (int i = 0; i < 13; ++i)
        inOrder << i;
    EXPECT_EQ(positions, inOrder);
}

TEST_F(BacklinkBuildTest, ASearchDuringTheBuildReadsBesideItAndBothAreKept) {
    make_base({link_to(2), "<p>needle</p>"});
    BacklinkIndex index;
    index.set_slice(-1);
    QSignalSpy ready(&index, &BacklinkIndex::ready);
    index.start_build(&model, base);
    ASSERT_TRUE(cache.lookups_running());

    // A search's own lookups, as FindScreen makes them, while the build's run.
    EXPECT_EQ(look_up({"n1", "n2"}), QList<QByteArray>({"there", "needle"}));
    EXPECT_EQ(cache.entry_count(), 0) << "nothing kept while the build reads";

    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(index.linking_to("2"), QStringList({"1"}));
    EXPECT_EQ(cache.entry_count(), 2);
    EXPECT_EQ(look_up({"n1", "n2"}), QList<QByteArray>({"there", "needle"}));
}

TEST_F(BacklinkBuildTest, ABranchRemovedWhileTheNamesAreTakenStartsTheTakingAnew) {
    QList<QByteArray> texts;
    for (int i = 0; i < 600; ++i)
        texts << link_to(1);
    make_base(texts);
    add_branch_to_remove();

    BacklinkIndex index;
    index.set_slice(0); // a slice of a few hundred notes at a time
    QSignalSpy ready(&index, &BacklinkIndex::ready);
    index.start_build(&model, base);
    QCoreApplication::processEvents();
    ASSERT_FALSE(cache.lookups_running()) << "still taking names";
    ASSERT_TRUE(model.removeRows(1, 1, QModelIndex()));

    ASSERT_TRUE(ready.wait(10000));
    const QStringList linking = index.linking_to("1");
    EXPECT_EQ(linking.size(), 600); // note 1 links to itself too
    EXPECT_FALSE(linking.contains("900"));
}

TEST_F(BacklinkBuildTest, ABuildReadInChunksTakesSavesAndRemovalsBetweenThem) {
    QList<QByteArray> texts;
    for (int i = 1; i <= 10; ++i)
        texts << link_to(i == 5 ? 2 : 1);
    make_base(texts);
    add_branch_to_remove();

    BacklinkIndex index;
    index.set_chunk(4);
    QSignalSpy ready(&index, &BacklinkIndex::ready);
    index.start_build(&model, base);
    // The first chunk is read while the rest of the base is still to come.
    ASSERT_TRUE(QTest::qWaitFor([this] { return cache.lookups_running(); }, 10000));
    write_note("n9", link_to(2));
    cache.forget(base + "/n9/text.html");
    index.update_note("9", "n9", "text.html");
    ASSERT_TRUE(model.removeRows(1, 1, QModelIndex()));

    ASSERT_TRUE(ready.wait(10000));
    QStringList toFirst = index.linking_to("1");
    toFirst.sort();
    EXPECT_EQ(toFirst, QStringList({"1", "10", "2", "3", "4", "6", "7", "8"}));
    QStringList toSecond = index.linking_to("2");
    toSecond.sort();
    EXPECT_EQ(toSecond, QStringList({"5", "9"}));
}

// At a quit the index is either destroyed or first left to the end of the process.
TEST_F(BacklinkBuildTest, AnIndexEndedDuringItsBuildLeavesTheCacheUsable) {
    make_base({link_to(2), "<p>needle</p>"});
    for (const bool leftToExit : {false, true}) {
        SCOPED_TRACE(leftToExit ? "left to the end of the process" : "destroyed");
        cache.clear();
        {
            BacklinkIndex index;
            index.set_slice(-1);
            index.start_build(&model, base);
            ASSERT_TRUE(cache.lookups_running());
            if (leftToExit) {
                index.leave_to_process_exit();
                EXPECT_FALSE(cache.lookups_running());
                EXPECT_FALSE(index.is_building());
                EXPECT_TRUE(index.linking_to("2").isEmpty());
            }
        }
        EXPECT_FALSE(cache.lookups_running());
        EXPECT_EQ(look_up({"n2"}), QList<QByteArray>({"needle"}));
        EXPECT_EQ(cache.entry_count(), 1);
    }
}

// A built index left to the end of the process holds nothing afterwards.
TEST_F(BacklinkBuildTest, ABuiltIndexLeftToTheEndOfTheProcessHoldsNothing) {
    make_base({link_to(2), "<p>needle</p>"});
    BacklinkIndex index;
    index.build(&model, base);
    ASSERT_FALSE(index.linking_to("2").isEmpty());
    index.leave_to_process_exit();
    EXPECT_FALSE(index.is_built());
    EXPECT_TRUE(index.linking_to("2").isEmpty());
}

} // namespace
