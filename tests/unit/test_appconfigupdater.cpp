/*
 * Checks that settings files of older layouts are brought up to version 6 without losing what the
 * user set, and that the table-driven updater underneath reads its tables as agreed. The migration
 * tests write a conf.ini into a temporary directory, construct an AppConfig there and compare what
 * the file holds afterwards. The updater tests skip AppConfig and hand small tables of their own
 * to AppConfigUpdater, over a settings.ini. Apart from the fatal messages, results are read from
 * the file on disk, after the object that worked on it is gone.
 */
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "appconfig.h"
#include "appconfigupdater.h"
#include "testsupport.h"

namespace {

using KeyValues = std::map<QString, QString>;

// The newest layout with the values a file gets when it had nothing but its data directory.
KeyValues newest_defaults(const QString &folvadir) {
    // The first test compares this whole map for equality, so a key added to the newest layout or
    // a changed default has to be entered here too. The order of the rows is free, since the map
    // sorts by key.
    return {
        {"addnewrecord_expand_info", "1"},
        {"findscreen_find_inname", "true"},
        {"findscreen_find_intags", "true"},
        {"findscreen_find_intext", "true"},
        {"findscreen_howextract", "1"},
        {"findscreen_show", "false"},
        {"findscreen_wordregard", "1"},
        {"findsplitter_size_list", "517,141"},
        {"hspl_size_list", "237,621"},
        {"lastidnum", "3537"},
        {"lastnotenum", "3119"},
        {"lastprefixnum", "7540"},
        {"mainwingeometry", "155,24,864,711"},
        {"recordtable_position", "0"},
        {"folvadir", folvadir},
        {"trashdir", "/opt/folvara/trash"},
        {"trashmaxfilecount", "200"},
        {"trashsize", "5"},
        {"tree_position", "0,1818,1819"},
        {"vspl_size_list", "171,487"},
        {"findscreen_find_inauthor", "true"},
        {"findscreen_find_inurl", "false"},
        {"cutbranchconfirm", "true"},
        {"printdebugmessages", "false"},
        {"interfacelanguage", "en"},
        {"programm", "folvara"},
        {"trashbasecopies", "10"},
        {"theme", "system"},
        {"version", "6"},
    };
}

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Starts the settings object over a file with this body, as the program does at start-up.
    void start_with(const QByteArray &body) {
        write_file(confName(), "[General]\n" + body);
        // Detection needs an acceptable file; the file under test is put in place afterwards,
        // so that files which detection would refuse can be tried as well.
        const QByteArray original = read_file(confName());
        write_file(confName(), "[General]\nversion=4\nprogramm=folvara\n");
        WorkDirectoryScope scope(dir.path());
        write_file(confName(), original);
        // Constructing the object is all it takes to run the migration. It is declared after the
        // scope, so it is destroyed first, while the scope is still in force.
        AppConfig config;
    }

    KeyValues stored() const {
        const QSettings file(confName(), QSettings::IniFormat);
        KeyValues result;
        // QSettings reads an unquoted 1,2 as a list of two strings, and toString() on such a list
        // gives an empty text. The size lists therefore compare equal only when the file holds
        // them quoted.
        for (const QString &key : file.allKeys())
            result[key] = file.value(key).toString();
        return result;
    }

    QString confName() const { return dir.path() + "/conf.ini"; }

    QTemporaryDir dir;
};

TEST_F(MigrationTest, FirstVersionWithOnlyDataDirectoryGetsEveryNewKey) {
    start_with("version=1\nfolvadir=/home/u/notes\n");
    EXPECT_EQ(stored(), newest_defaults("/home/u/notes"));
}

TEST_F(MigrationTest, UserValuesAreCarriedThroughEveryStep) {
    // The user values checked below differ from their defaults, for example lastidnum 9001 against
    // 3537, so a step that fell back to a default would show.
    start_with("version=2\nfolvadir=/d\ncutbranchconfirm=false\nlastidnum=9001\n"
               "tree_position=\"0,5,6\"\n");
    const KeyValues result = stored();
    EXPECT_EQ(result.at("cutbranchconfirm"), "false");
    EXPECT_EQ(result.at("lastidnum"), "9001");
    EXPECT_EQ(result.at("tree_position"), "0,5,6");
    EXPECT_EQ(result.at("printdebugmessages"), "false");
    EXPECT_EQ(result.at("version"), "6");
}

TEST_F(MigrationTest, ValuesAreWrittenByType) {
    start_with("version=3\nfolvadir=/d\nfindscreen_show=1\nfindscreen_find_inurl=true\n"
               "trashsize=lots\nhspl_size_list=1,2\n");
    const KeyValues result = stored();
    EXPECT_EQ(result.at("findscreen_show"), "false"); // only the word true is true
    EXPECT_EQ(result.at("findscreen_find_inurl"), "true");
    // Text that is no number becomes 0, not the default of 5.
    EXPECT_EQ(result.at("trashsize"), "0");
    EXPECT_EQ(result.at("hspl_size_list"), "1,2");
    // The raw bytes are checked because QSettings does not show the quotes; without them the next
    // start would read a list instead of a string.
    EXPECT_TRUE(read_file(confName()).contains("hspl_size_list=\"1,2\""));
}

TEST_F(MigrationTest, UnknownKeyGoesWithAMigrationStepOnly) {
    // A migration step drops a key that its tables do not name, so handmade is lost on the way
    // from version 3. The second file is already at version 6, takes no step and keeps the key.
    start_with("version=3\nfolvadir=/d\nhandmade=1\n");
    EXPECT_EQ(stored().count("handmade"), 0u);

    start_with(QByteArray("programm=folvara\n") + "version=6\nfolvadir=/d\nhandmade=1\n");
    EXPECT_EQ(stored().at("handmade"), "1");
}

TEST_F(MigrationTest, PreviousLayoutGetsTheBaseCopyAllowanceAndKeepsItsValues) {
    start_with("version=4\nprogramm=folvara\nfolvadir=/d\ntrashmaxfilecount=30\ntrashsize=7\n"
               "interfacelanguage=ru\n");
    const KeyValues result = stored();
    EXPECT_EQ(result.at("trashbasecopies"), "10");
    EXPECT_EQ(result.at("trashmaxfilecount"), "30");
    EXPECT_EQ(result.at("trashsize"), "7");
    EXPECT_EQ(result.at("interfacelanguage"), "ru");
    EXPECT_EQ(result.at("theme"), "system");
    EXPECT_EQ(result.at("version"), "6");
}

TEST_F(MigrationTest, PreviousLayoutGetsTheSystemThemeAndKeepsItsValues) {
    start_with("version=5\nprogramm=folvara\nfolvadir=/d\ntrashbasecopies=3\n"
               "interfacelanguage=ru\nmainwingeometry=\"1,2,300,400\"\n");
    const KeyValues result = stored();
    EXPECT_EQ(result.at("theme"), "system");
    EXPECT_EQ(result.at("trashbasecopies"), "3");
    EXPECT_EQ(result.at("interfacelanguage"), "ru");
    EXPECT_EQ(result.at("mainwingeometry"), "1,2,300,400");
    EXPECT_EQ(result.at("version"), "6");
}

// Three kinds of file take no step: one at the newest version, one without a version, which is not
// treated as an old layout, and one with a version above the newest.
TEST_F(MigrationTest, CurrentAndUnversionedFilesAreNotRewritten) {
    // Odd spacing and a comment would not survive a rewrite by the settings object.
    const QByteArray files[] = {
        "; kept by hand\nversion = 6\nprogramm=folvara\nfolvadir=/d\nlastidnum=12\n",
        "; kept by hand\nprogramm=folvara\nfolvadir=/d\nlastidnum=12\n",
        "; kept by hand\nversion = 9\nprogramm=folvara\nfolvadir=/d\n",
    };
    for (const QByteArray &body : files) {
        SCOPED_TRACE(body.constData());
        start_with(body);
        EXPECT_EQ(read_file(confName()), "[General]\n" + body);
    }
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write_file(fileName(), "[General]\nversion=1\nalpha=7\nbeta=true\n");
    }

    QString fileName() const { return dir.path() + "/settings.ini"; }

    QTemporaryDir dir;
};

TEST_F(UpdaterTest, KeyNamedTwiceInNewTableIsFatalAndLeavesTheFile) {
    const QByteArray before = read_file(fileName());
    // A table is a flat list of rows of three strings, name, type and value, closed by a row of
    // zeros.
    const QStringList base{"alpha", "int", "1", "0", "0", "0"};
    const QStringList twice{"alpha", "int", "1", "gamma", "int", "2",
                            "gamma", "int", "2", "0",     "0",   "0"};
    EXPECT_FATAL(
        {
            AppConfigUpdater updater;
            updater.set_config_file(fileName());
            updater.update_version(1, 2, base, twice);
        },
        "Error while update config from 1 to 2");
    // The doubled key is found before anything is written, so the file keeps version=1 and its old
    // values.
    EXPECT_EQ(read_file(fileName()), before);
}

TEST_F(UpdaterTest, TypeCollisionIsFatal) {
    const QStringList base{"alpha", "int", "1", "0", "0", "0"};
    const QStringList changed{"alpha", "QString", "one", "0", "0", "0"};
    // The message reports 7, the value stored in the file, and not the 1 of the old table. Its
    // version numbers are the arguments 2 and 3, although the file itself says version=1.
    EXPECT_FATAL(
        {
            AppConfigUpdater updater;
            updater.set_config_file(fileName());
            updater.update_version(2, 3, base, changed);
        },
        "Error while update config version \nFrom: 2\nTo: 3\nName: alpha\nFrom type: int\n"
        "From value: 7\nTo type: QString\nTo value: one");
}

TEST_F(UpdaterTest, MissingFileIsFatal) {
    EXPECT_FATAL(
        {
            AppConfigUpdater updater;
            updater.set_config_file(dir.path() + "/none.ini");
        },
        "appconfigupdater::set_config_file\\(\\) - File .*/none.ini not found\\.");
}

TEST_F(UpdaterTest, TableIsReadUpToItsEndRowOrHundredRows) {
    // This table has no end row. Its names are padded to three digits, key000 to key119, and
    // reading stops after 100 rows, so key099 is the last one taken.
    QStringList longTable;
    for (int row = 0; row < 120; ++row)
        longTable << QString("key%1").arg(row, 3, 10, QChar('0')) << "int"
                  << "1";
    const QStringList shortTable{"alpha", "int", "1", "0", "0", "0", "beta", "bool", "true"};

    {
        AppConfigUpdater updater;
        updater.set_config_file(fileName());
        updater.update_version(1, 2, shortTable, longTable);
    }
    const QSettings file(fileName(), QSettings::IniFormat);
    EXPECT_TRUE(file.contains("key099"));
    EXPECT_FALSE(file.contains("key100"));
    EXPECT_FALSE(file.contains("alpha"));
    EXPECT_EQ(file.value("version").toInt(), 2);

    {
        AppConfigUpdater updater;
        updater.set_config_file(fileName());
        updater.update_version(2, 3, longTable, shortTable);
    }
    const QSettings after(fileName(), QSettings::IniFormat);
    // The hundred keys go again, alpha returns from the new table, and beta stays out because it
    // stands behind the end row.
    EXPECT_EQ(after.allKeys(), (QStringList{"alpha", "version"}));
}

TEST_F(UpdaterTest, IntegerBoolsForTheEditorSettings) {
    write_file(fileName(), "[General]\nversion=1\nflag_a=true\nflag_b=1\nflag_c=0\n");
    // Each default is the opposite of the expected result: flag_a defaults to 1 and must become 0,
    // flag_b defaults to 0 and must stay 1. In the integer form the word true is no number, so it
    // counts as 0.
    const QStringList table{"flag_a", "bool", "1", "flag_b", "bool", "0",
                            "flag_c", "bool", "1", "0",      "0",    "0"};
    {
        // QSettings writes its pending changes when it is destroyed, so it has to go before the
        // raw file is read.
        QSettings settings(fileName(), QSettings::IniFormat);
        AppConfigUpdater::update_settings_version(
            settings, 1, 2, table, table, AppConfigUpdater::BoolForm::Integers,
            [](int, int, const QString &, const QString &, const QString &, const QString &,
               const QString &) {
                ADD_FAILURE() << "no collision expected";
                return QString();
            });
    }
    const QByteArray text = read_file(fileName());
    EXPECT_TRUE(text.contains("flag_a=0\n")) << text.constData();
    EXPECT_TRUE(text.contains("flag_b=1\n")) << text.constData();
    EXPECT_TRUE(text.contains("flag_c=0\n")) << text.constData();
}

} // namespace
