/*
 * Checks how settings are read from conf.ini, judged at start, changed and written back. The
 * fixture writes a file into a temporary directory, enters a WorkDirectoryScope on it and builds
 * an AppConfig, in that order; the tests then look at the getters, at the message the program ends
 * with, or at the file. Changes may be written later than they are made, so a test closes the
 * config, calls sync() or lets events run before it looks at the file. Two parameterised suites
 * put one bad or borderline value at a time into an otherwise good file.
 */
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "appconfig.h"
#include "testsupport.h"

namespace {

// The body of a good file, without its section line. Each entry ends with a line break, so tests
// can append lines or swap a whole line for another. Several expectations depend on these numbers,
// for instance 3537 raised twice to 3539, so a change here has to be carried over to them.
const QByteArray mandatoryKeys = "version=6\n"
                                 "programm=folvara\n"
                                 "folvadir=/tmp\n"
                                 "trashdir=/tmp\n"
                                 "trashsize=5\n"
                                 "trashmaxfilecount=200\n"
                                 "interfacelanguage=en\n"
                                 "lastnotenum=3119\n"
                                 "lastidnum=3537\n"
                                 "lastprefixnum=7540\n"
                                 "addnewrecord_expand_info=1\n";

// A work directory of its own holding the given conf.ini, and an AppConfig over it.
class AppConfigTest : public ::testing::Test {
protected:
    // The file has to exist before the AppConfig is built, since a missing conf.ini ends the
    // program. Extra keys given in the body land in the [General] section, which is where
    // QSettings looks up keys without a group.
    void open(const QByteArray &body) {
        ASSERT_TRUE(dir.isValid());
        write_file(confName(), "[General]\n" + body);
        scope = std::make_unique<WorkDirectoryScope>(dir.path());
        config = std::make_unique<AppConfig>();
    }

    // Destroys the config alone. The directory and its scope stay, so a test can read the file
    // afterwards or build a second AppConfig over it.
    void close() { config.reset(); }

    QString confName() const { return dir.path() + "/conf.ini"; }

    // Reads the value as QSettings parses it, with quotes resolved; a missing key gives an empty
    // string.
    QString stored(const QString &key) const {
        const QSettings file(confName(), QSettings::IniFormat);
        return file.value(key).toString();
    }

    // What the file on the disk holds: a QSettings of this process would share the values that
    // were not written.
    QString on_disk(const QString &key) const {
        // Takes the first line that starts with the key and "=", so a longer key with the same
        // beginning doesn't match. For "trashsize=5" the key has 9 characters and mid(10) leaves
        // "5". Keys must be plain ASCII, as the length is counted in characters but applied to
        // bytes. Quotes and escapes stay in the result.
        for (const QByteArray &line : read_file(confName()).split('\n'))
            if (line.startsWith(key.toUtf8() + "="))
                return QString::fromUtf8(line.mid(key.size() + 1));
        return QString();
    }

    // The config goes first, because it may still write its file when destroyed. Resetting an
    // empty pointer does nothing, so a test may call this itself and have it run again at the end.
    void TearDown() override {
        config.reset();
        scope.reset();
    }

    // Declared first and so destroyed last, after the members that work inside the directory.
    QTemporaryDir dir;
    std::unique_ptr<WorkDirectoryScope> scope;
    std::unique_ptr<AppConfig> config;
};

// The file holds just the mandatory keys; window layout, tree position and search options are
// absent, and the getters must answer with usable defaults instead of ending the program.
TEST_F(AppConfigTest, FreshFileWithoutPreviousRunKeysStartsWithFallbacks) {
    open(mandatoryKeys);

    EXPECT_EQ(config->get_mainwingeometry(), QRect(0, 0, 500, 400));
    EXPECT_EQ(config->get_vspl_size_list(), (QList<int>{100, 100}));
    EXPECT_EQ(config->get_hspl_size_list(), (QList<int>{100, 100}));
    EXPECT_EQ(config->get_findsplitter_size_list(), (QList<int>{100, 100}));
    EXPECT_EQ(config->get_tree_position(), QStringList{"1"});
    EXPECT_EQ(config->get_recordtable_position(), 0);
    EXPECT_FALSE(config->get_findscreen_show());
    EXPECT_EQ(config->get_findscreen_wordregard(), 0);
    EXPECT_EQ(config->get_findscreen_howextract(), 0);
    for (const char *field : {"name", "author", "url", "tags", "text"})
        EXPECT_FALSE(config->get_findscreen_find_in_field(field)) << field;
    EXPECT_FALSE(config->get_cutbranchconfirm());
    EXPECT_FALSE(config->get_printdebugmessages());
    EXPECT_EQ(config->get_config_version(), 6);
    EXPECT_EQ(config->get_theme(), "system");
}

// Lines are filled with zeros to ten digits: 3119 gets six zeros in front, and 0 becomes ten
// zeros. An 11-digit counter comes back whole, as cutting it would turn it into a different
// number.
TEST_F(AppConfigTest, CountersAsLinesArePaddedButNeverCut) {
    open(mandatoryKeys);
    EXPECT_EQ(config->get_lastnotenum_as_line(), "0000003119");
    EXPECT_EQ(config->get_lastprefixnum_as_line(), "0000007540");

    close();
    QSettings file(confName(), QSettings::IniFormat);
    file.setValue("lastnotenum", "12345678901");
    file.setValue("lastprefixnum", "0");
    // Brings the two new values into the file before the next AppConfig is built over it.
    file.sync();
    config = std::make_unique<AppConfig>();
    EXPECT_EQ(config->get_lastnotenum_as_line(), "12345678901");
    EXPECT_EQ(config->get_lastprefixnum_as_line(), "0000000000");
}

TEST_F(AppConfigTest, CounterIncrementsReachTheFileAtNormalExit) {
    open(mandatoryKeys);
    EXPECT_EQ(config->get_lastidnum(), 3537);
    config->inc_lastidnum();
    config->inc_lastidnum();
    config->inc_lastnotenum();
    config->inc_lastprefixnum();
    // The getter must show both increments at once, 3537 + 2, before anything is checked in the
    // file.
    EXPECT_EQ(config->get_lastidnum(), 3539);
    close();

    EXPECT_EQ(stored("lastidnum"), "3539");
    EXPECT_EQ(stored("lastnotenum"), "3120");
    EXPECT_EQ(stored("lastprefixnum"), "7541");
}

// One test for each key; the parameter is the name of the key whose value is left empty.
class MandatoryKey : public AppConfigTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MandatoryKey, EmptyValueEndsTheProgram) {
    const QByteArray key = GetParam();
    QByteArray body;
    // Rebuilds the body with one line changed, so "trashsize=5" becomes "trashsize=" and the rest
    // stays good. The empty piece that split() yields after the last line break is skipped.
    for (const QByteArray &line : mandatoryKeys.split('\n'))
        if (!line.isEmpty())
            body += line.startsWith(key + "=") ? key + "=\n" : line + "\n";
    open(body);

    // Asks for the value by the method that belongs to the key. Two counters are reached through
    // methods that do more than read, the padded line and the increment, which must refuse an
    // empty value as well.
    auto read = [this, &key] {
        if (key == "folvadir")
            config->get_folvadir();
        else if (key == "trashdir")
            config->get_trashdir();
        else if (key == "trashsize")
            config->get_trashsize();
        else if (key == "trashmaxfilecount")
            config->get_trashmaxfilecount();
        else if (key == "interfacelanguage")
            config->get_interfacelanguage();
        else if (key == "lastnotenum")
            config->get_lastnotenum_as_line();
        else if (key == "lastidnum")
            config->inc_lastidnum();
        else if (key == "lastprefixnum")
            config->get_lastprefixnum();
        else if (key == "addnewrecord_expand_info")
            config->get_addnewrecord_expand_info();
    };
    // The config was built outside this expectation, so an empty value must not end the program
    // until it is asked for.
    EXPECT_FATAL(read(), "In config not found parameter " + std::string(key.constData()));
}

// A key added here needs a branch in the lambda above; without one nothing is read, the program
// doesn't end and the test fails. The version and programm keys of the body are not part of this
// suite.
INSTANTIATE_TEST_SUITE_P(Keys, MandatoryKey,
                         ::testing::Values("folvadir", "trashdir", "trashsize", "trashmaxfilecount",
                                           "interfacelanguage", "lastnotenum", "lastidnum",
                                           "lastprefixnum", "addnewrecord_expand_info"));

// A value the program cannot work with is refused at start, naming the key, as a missing one
// is: trash limits read as 0 would delete every note as it is deleted, and a counter that
// cannot be counted on would end the program at the first save.
enum class Refusal { None, Limit, Counter };

// One row: a key, the text put in its place and the outcome. With Refusal::None the last field is
// left empty, since no message is expected.
struct StartValue {
    const char *key;
    const char *line; // the value as it stands in the file
    Refusal refusal;
    const char *shown; // the value as the message quotes it, as a pattern
};

// Uses the same fixture as the other tests, with a StartValue row as parameter.
class StartValueCheck : public AppConfigTest, public ::testing::WithParamInterface<StartValue> {};

TEST_P(StartValueCheck, RefusesWithTheKeyNamed) {
    const StartValue c = GetParam();
    const QByteArray key = c.key;
    QByteArray body;
    // Only the line of the tested key is replaced, so a refusal can't come from one of the others.
    for (const QByteArray &line : mandatoryKeys.split('\n'))
        if (!line.isEmpty())
            body += line.startsWith(key + "=") ? key + "=" + c.line + "\n" : line + "\n";
    open(body);

    // An accepted value has nothing to compare: returning from the check with the program still
    // running is the pass.
    if (c.refusal == Refusal::None) {
        config->check_required_parameters();
        return;
    }
    // The two kinds of refusal differ in one word and in the range they name. For trashsize=0 the
    // whole message reads: In config the parameter trashsize has the value "0"; it must be a whole
    // number above 0. The full stops are escaped because the text is matched as a pattern.
    const std::string kind = c.refusal == Refusal::Limit ? "parameter " : "counter ";
    const std::string rule =
        c.refusal == Refusal::Limit ? "above 0\\." : "from 0 to 9223372036854775806\\.";
    EXPECT_FATAL(config->check_required_parameters(), "In config the " + kind + c.key +
                                                          " has the value \"" + c.shown +
                                                          "\"; it must be a whole number " + rule);
}

// The rows sit on both sides of each limit: trashsize takes 4294967295 and refuses 4294967296,
// trashmaxfilecount takes 2147483647 and refuses 2147483648. A counter stops at
// 9223372036854775806, one below the largest signed 64-bit number, which leaves room for one more
// increment. Leading zeros are accepted, a plus sign and 0x10 are not. The text "1, 2" is quoted
// as "1,2" because QSettings splits an unquoted comma into a list, which loses the space.
INSTANTIATE_TEST_SUITE_P(
    Values, StartValueCheck,
    ::testing::Values(
        StartValue{"trashsize", "garbage", Refusal::Limit, "garbage"},
        StartValue{"trashsize", "-1", Refusal::Limit, "-1"},
        StartValue{"trashsize", "0", Refusal::Limit, "0"},
        StartValue{"trashsize", "4294967296", Refusal::Limit, "4294967296"},
        StartValue{"trashsize", "5 MB", Refusal::Limit, "5 MB"},
        StartValue{"trashmaxfilecount", "-5", Refusal::Limit, "-5"},
        StartValue{"trashmaxfilecount", "0", Refusal::Limit, "0"},
        StartValue{"trashmaxfilecount", "2147483648", Refusal::Limit, "2147483648"},
        StartValue{"trashsize", "1", Refusal::None, ""},
        StartValue{"trashsize", "4294967295", Refusal::None, ""},
        StartValue{"trashmaxfilecount", "2147483647", Refusal::None, ""},
        StartValue{"lastnotenum", "garbage", Refusal::Counter, "garbage"},
        StartValue{"lastnotenum", "12345678901234567890", Refusal::Counter, "12345678901234567890"},
        StartValue{"lastnotenum", "-1", Refusal::Counter, "-1"},
        StartValue{"lastidnum", "1, 2", Refusal::Counter, "1,2"},
        StartValue{"lastidnum", "+7", Refusal::Counter, "\\+7"},
        StartValue{"lastprefixnum", "9223372036854775807", Refusal::Counter, "9223372036854775807"},
        StartValue{"lastprefixnum", "0x10", Refusal::Counter, "0x10"},
        StartValue{"lastnotenum", "0", Refusal::None, ""},
        StartValue{"lastidnum", "0000003537", Refusal::None, ""},
        StartValue{"lastprefixnum", "9223372036854775806", Refusal::None, ""}));

// A refused value must give false and also leave the earlier one in place; the second half is
// checked in the file after the config is closed.
TEST_F(AppConfigTest, RefusedSettersStoreNothing) {
    open(mandatoryKeys);

    EXPECT_FALSE(config->set_trashsize(0));
    EXPECT_FALSE(config->set_trashmaxfilecount(0));
    EXPECT_FALSE(config->set_trashmaxfilecount(-3));
    EXPECT_FALSE(config->set_folvadir(dir.path() + "/missing"));
    EXPECT_FALSE(config->set_trashdir(confName())); // a file, not a directory
    close();

    EXPECT_EQ(stored("trashsize"), "5");
    EXPECT_EQ(stored("trashmaxfilecount"), "200");
    EXPECT_EQ(stored("folvadir"), "/tmp");
    EXPECT_EQ(stored("trashdir"), "/tmp");
}

TEST_F(AppConfigTest, AcceptedSettersStore) {
    open(mandatoryKeys);
    // The directory is made first, since a path that doesn't exist is refused by set_folvadir().
    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));

    EXPECT_TRUE(config->set_trashsize(7));
    EXPECT_TRUE(config->set_trashmaxfilecount(1));
    EXPECT_TRUE(config->set_folvadir(dir.path() + "/data"));
    config->set_addnewrecord_expand_info("0");
    config->set_mainwingeometry(1, 2, 300, 400);
    config->set_tree_position({"0", "12", "14"});
    config->set_hspl_size_list({30, 70});
    close();

    EXPECT_EQ(stored("trashsize"), "7");
    EXPECT_EQ(stored("trashmaxfilecount"), "1");
    EXPECT_EQ(stored("folvadir"), dir.path() + "/data");
    EXPECT_EQ(stored("addnewrecord_expand_info"), "0");

    // List-like values are single quoted strings in the file, never INI lists.
    const QByteArray text = read_file(confName());
    // Compared as raw bytes, because reading through QSettings would take the quotes away and hide
    // whether they were written.
    EXPECT_TRUE(text.contains("mainwingeometry=\"1,2,300,400\"")) << text.constData();
    EXPECT_TRUE(text.contains("tree_position=\"0,12,14\"")) << text.constData();
    EXPECT_TRUE(text.contains("hspl_size_list=\"30,70\"")) << text.constData();
}

TEST_F(AppConfigTest, SessionValuesAsTheyStandAreNotWrittenAgain) {
    open(mandatoryKeys);
    // Stores the same set of values on each call apart from the note position, so a test can
    // repeat a session exactly or change a single value in it.
    const auto store_session = [this](int notePosition) {
        config->set_mainwingeometry(1, 2, 300, 400);
        config->set_vspl_size_list({10, 20});
        config->set_hspl_size_list({30, 40});
        config->set_findsplitter_size_list({50, 60});
        config->set_tree_position({"0", "5"});
        config->set_expanded_branches({"5", "6"});
        config->set_recordtable_position(notePosition);
    };
    // The first round brings the values into the file, so that the next one has nothing new to
    // store.
    store_session(3);
    ASSERT_TRUE(config->sync());

    // A line added by hand would be lost by any write of the file.
    const QByteArray byHand = read_file(confName()) + "; kept as written\n";
    write_file(confName(), byHand);
    store_session(3);
    ASSERT_TRUE(config->sync());
    // Equality of the whole file, with the added line at its end, shows that the second round and
    // its sync() wrote nothing.
    EXPECT_EQ(read_file(confName()), byHand);

    // Moving from 3 to 4 must lead to a write; this shows that the silence before came from equal
    // values and not from setters that store nothing. The other values have to survive that write.
    store_session(4);
    ASSERT_TRUE(config->sync());
    EXPECT_EQ(stored("recordtable_position"), "4");
    EXPECT_EQ(stored("mainwingeometry"), "1,2,300,400");
}

// A full disk or a protected file: the write that follows a change on its own is told about when
// it fails, once, and a later good write is all that counts for the next quit.
TEST_F(AppConfigTest, FailedWriteIsToldWhenItHappensAndALaterGoodWriteClearsIt) {
    open(mandatoryKeys);
    // Attached before the first change, as a spy records only the signals sent after it was made.
    QSignalSpy failed(config.get(), &AppConfig::write_failed);
    if (!make_undeletable(confName()))
        GTEST_SKIP() << "file system cannot protect a file";

    config->set_trashsize(9);
    // The setter leaves the write for later; running the event loop lets it happen, and here fail.
    QCoreApplication::processEvents();
    // An ASSERT, because the next line takes the first recorded signal and needs it to exist.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), confName());
    EXPECT_TRUE(config->write_failing());
    EXPECT_EQ(on_disk("trashsize"), "5");

    config->set_trashsize(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 1); // the same cause, not told again
    // sync() must keep answering false while the file is blocked, even though the signal is not
    // sent a second time.
    EXPECT_FALSE(config->sync());

    make_deletable(confName());
    // Only the file count is set after the block is lifted, yet trashsize must reach the disk as
    // 10: the value that failed to be written is kept and goes out with the next good write.
    config->set_trashmaxfilecount(30);
    QCoreApplication::processEvents();
    EXPECT_FALSE(config->write_failing());
    EXPECT_EQ(on_disk("trashsize"), "10");
    EXPECT_EQ(on_disk("trashmaxfilecount"), "30");
    EXPECT_TRUE(config->sync());
    EXPECT_EQ(failed.size(), 1);

    // Failing anew after a good write is told anew.
    ASSERT_TRUE(make_undeletable(confName()));
    config->set_trashsize(11);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 2);
    // Lifts the block again, so that the clean-up after the test meets an ordinary file.
    make_deletable(confName());
}

// This setter has no return value to refuse with; "0" is stored in the test of accepted values,
// while "2" ends the program.
TEST_F(AppConfigTest, UnavailableExpandInfoValueIsFatal) {
    open(mandatoryKeys);
    EXPECT_FATAL(config->set_addnewrecord_expand_info("2"),
                 "Set unavailable value for addnewrecord_expand_info 2");
}

// One hand-written line and what three getters must give with it. The line touches one key, so the
// columns of the other two hold their fallbacks.
struct TextCase {
    const char *line; // as it stands in a (possibly hand-edited) file
    QRect geometry;
    QList<int> hsplitter;
    QStringList treePath;
};

TEST_F(AppConfigTest, ListLikeValuesAsWrittenByHand) {
    // A geometry is taken whole or not at all: one part that is no number, two parts instead of
    // four, or extreme values give the fallback 0,0,500,400, while a negative position such as
    // -30,-20 with a normal size is kept. Quoted and unquoted lists read alike. A splitter key
    // that is present but empty gives a single 0, not the fallback, and an empty part in the tree
    // path stays as an empty string.
    const TextCase cases[] = {
        {"mainwingeometry=\"10,20,abc,40\"\n", QRect(0, 0, 500, 400), {100, 100}, {"1"}},
        {"mainwingeometry=\"-2147483648,-2147483648,-5,-5\"\n",
         QRect(0, 0, 500, 400),
         {100, 100},
         {"1"}},
        {"mainwingeometry=\"0,0,2147483647,2147483647\"\n",
         QRect(0, 0, 500, 400),
         {100, 100},
         {"1"}},
        {"mainwingeometry=\"-30,-20,700,500\"\n", QRect(-30, -20, 700, 500), {100, 100}, {"1"}},
        {"mainwingeometry=10,20,300,400\n", QRect(10, 20, 300, 400), {100, 100}, {"1"}},
        {"mainwingeometry=\"10,20\"\n", QRect(0, 0, 500, 400), {100, 100}, {"1"}},
        {"hspl_size_list=\n", QRect(0, 0, 500, 400), {0}, {"1"}},
        {"hspl_size_list=15,85\n", QRect(0, 0, 500, 400), {15, 85}, {"1"}},
        {"tree_position=0,5,7\n", QRect(0, 0, 500, 400), {100, 100}, {"0", "5", "7"}},
        {"tree_position=\"0,,7\"\n", QRect(0, 0, 500, 400), {100, 100}, {"0", "", "7"}},
    };

    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.line);
        // Ends the previous case before its file is replaced: a config still alive could write
        // over the new one, and open() builds the new scope before the old one is released, so the
        // two would overlap.
        TearDown();
        open(mandatoryKeys + c.line);
        EXPECT_EQ(config->get_mainwingeometry(), c.geometry);
        EXPECT_EQ(config->get_hspl_size_list(), c.hsplitter);
        EXPECT_EQ(config->get_tree_position(), c.treePath);
    }
}

// QSettings parses an unquoted comma as a list separator, so the getters have to put the parts
// together again for a path like /tmp/a,b to survive.
TEST_F(AppConfigTest, HandEditedTextWithCommasReadsAsWritten) {
    QByteArray body = mandatoryKeys;
    // The text to replace must match the line in mandatoryKeys exactly; otherwise replace()
    // changes nothing and the test would read the old value.
    body.replace("folvadir=/tmp\n", "folvadir=/tmp/a,b\n");
    body.replace("interfacelanguage=en\n", "interfacelanguage=en,ru\n");
    open(body);

    EXPECT_EQ(config->get_folvadir(), "/tmp/a,b");
    EXPECT_EQ(config->get_interfacelanguage(), "en,ru");
}

// The getters don't judge the text: "much" and "x1" both come out as 0. Refusing such values is
// the work of check_required_parameters().
TEST_F(AppConfigTest, NonNumericNumbersReadAsZero) {
    QByteArray body = mandatoryKeys;
    body.replace("trashsize=5\n", "trashsize=much\n");
    body.replace("lastidnum=3537\n", "lastidnum=x1\n");
    open(body);

    EXPECT_EQ(config->get_trashsize(), 0u);
    EXPECT_EQ(config->get_lastidnum(), 0);
}

TEST_F(AppConfigTest, MissingFileInWorkDirectoryIsFatal) {
    open(mandatoryKeys);
    // The config is destroyed before the file is removed, so that it can't write the file back
    // afterwards. The scope stays in place for the attempt that follows.
    close();
    ASSERT_TRUE(QFile::remove(confName()));
    // The declaration itself is the tested statement: the constructor has to end the program.
    EXPECT_FATAL(AppConfig missing, "File .*/conf.ini not found\\.");
}

TEST_F(AppConfigTest, PreparedWorkDirectoryHoldsTheNewestLayout) {
    // The preparation script writes conf.ini from a template; a first-version file brought up
    // to date by the program must come out with the same keys and values.
    const QString prepared = dir.path() + "/prepared";
    prepare_work_directory(prepared);
    const QSettings preparedConf(prepared + "/conf.ini", QSettings::IniFormat);

    // A first-version file with nothing but the two directories, set to the same paths as in the
    // prepared one, so that those values can be equal too.
    open("version=1\nfolvadir=" + (prepared + "/data").toUtf8() +
         "\ntrashdir=" + (prepared + "/trash").toUtf8() + "\n");
    // Closing comes before the comparison, so that the upgraded values have reached the file.
    close();
    const QSettings migrated(confName(), QSettings::IniFormat);

    // Both files must have the same keys, with none extra on either side, which is why the loop
    // below may go through the keys of just one. A key added to the template but not to the
    // upgrade, or the other way round, fails here.
    EXPECT_EQ(preparedConf.allKeys(), migrated.allKeys());
    for (const QString &key : migrated.allKeys())
        EXPECT_EQ(preparedConf.value(key).toString(), migrated.value(key).toString())
            << qPrintable(key);
}

} // namespace
