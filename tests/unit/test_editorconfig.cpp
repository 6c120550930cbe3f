/*
 * Tests how EditorConfig reads, stores and migrates the settings in its ini file. The fixture
 * gives a test its own temporary directory, and open() writes the given text to a fresh file there
 * before constructing an EditorConfig on it. Files of versions 1 to 4 come out as version 5, and
 * the result reaches the disk once that object is destroyed. Migration tests therefore let the
 * object go first and then inspect the file through a separate QSettings, often against an
 * untouched copy of the old text.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editorconfig.h"
#include "editortestsupport.h"
#include "settingsvalue.h"
#include "testsupport.h"

namespace {

// The eight tools that a version 3 file may lack, in the order the migration appends them. The
// expected lines below are built from this text, so the order matters as much as the names.
const QString newTools =
    "paragraphstyle,strikeout,textcolor,highlight,checklist,hrule,notelink,link";
// Keys that files before version 5 do not have. They are added to the keys of the old file to get
// the key set expected after migration.
const QStringList spellingKeys = {"spell_check", "spell_check_language"};

// The starter settings as they were before the tools of version 4.
QByteArray version_3_starter() {
    QByteArray text = editor_config_with(
        starter_editor_config(), "tools_line_1",
        "\"clear,separator,bold,italic,underline,separator,monospace,code,alignleft,aligncenter,"
        "alignright,alignwidth,fontselect,fontsize\"");
    text = editor_config_with(
        text, "tools_line_2",
        "\"numericlist,dotlist,separator,indentminus,indentplus,separator,findtext,showhtml,"
        "showformatting,settings,separator,createtable,table_remove_row,table_remove_col,"
        "table_add_row,table_add_col,table_merge_cells,table_split_cell\"");
    // A null QString takes the key out of the text, whereas an empty but non-null one leaves the
    // key with an empty value.
    text = editor_config_with(text, "spell_check", QString());
    text = editor_config_with(text, "spell_check_language", QString());
    return editor_config_with(text, "version", "3");
}

class EditorConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Depends on fileNumber, so after open() it names the file written last, and a later open()
    // makes it point elsewhere.
    QString fileName() const {
        return dir.path() + "/editorconf" + QString::number(fileNumber) + ".ini";
    }

    // Each file gets a new name: the settings cache of a file rewritten within the same second
    // with the same size would hand back the previous values.
    std::unique_ptr<EditorConfig> open(const QByteArray &text) {
        // Counted up before writing, so that fileName() still gives this same file after open()
        // has returned.
        ++fileNumber;
        write_file(fileName(), text);
        return std::make_unique<EditorConfig>(fileName());
    }

    QTemporaryDir dir;
    int fileNumber = 0;
};

// One row of the reading table: the raw ini text stored under a key and the text its getter should
// lead to. Results of all types are turned into strings so that one loop can compare them.
struct ReadCase {
    const char *key;
    const char *stored;
    std::function<QString(EditorConfig &)> read;
    const char *expected;
};

TEST_F(EditorConfigTest, ReadRules) {
    // These three helpers wrap a member function pointer in a callable that returns QString. The
    // inner lambda captures the pointer by value, as it outlives the helper call.
    const auto number = [](int (EditorConfig::*getter)()) {
        return [getter](EditorConfig &c) { return QString::number((c.*getter)()); };
    };
    const auto flag = [](bool (EditorConfig::*getter)()) {
        return [getter](EditorConfig &c) { return QString((c.*getter)() ? "true" : "false"); };
    };
    const auto text = [](QString (EditorConfig::*getter)()) {
        return [getter](EditorConfig &c) { return (c.*getter)(); };
    };

    // A size of 0 is replaced by 10, and so is "wide", which converts to 0, but -3 is passed
    // through. A flag is true for the integer 1; "true" and 2 both read as false. The font is
    // stored without quotes, so QSettings splits it at the commas and the getter has to give back
    // the joined text. A tool line of one blank counts as a value, unlike an empty one.
    const ReadCase cases[] = {
        {"default_font_size", "14", number(&EditorConfig::get_default_font_size), "14"},
        {"default_font_size", "0", number(&EditorConfig::get_default_font_size), "10"},
        {"code_indent_size", "0", number(&EditorConfig::get_code_indent_size), "10"},
        {"code_indent_size", "wide", number(&EditorConfig::get_code_indent_size), "10"},
        {"monospace_font_size", "-3", number(&EditorConfig::get_monospace_font_size), "-3"},
        {"indent_step", "25", number(&EditorConfig::get_indent_step), "25"},
        {"code_font_size", "12", number(&EditorConfig::get_code_font_size), "12"},
        {"code_font_size_apply", "1", flag(&EditorConfig::get_code_font_size_apply), "true"},
        {"code_font_size_apply", "true", flag(&EditorConfig::get_code_font_size_apply), "false"},
        {"code_indent_size_apply", "2", flag(&EditorConfig::get_code_indent_size_apply), "false"},
        {"monospace_font_size_apply", "0", flag(&EditorConfig::get_monospace_font_size_apply),
         "false"},
        {"default_font", "Liberation Serif,12,-1,5,50,0,0,0,0,0",
         text(&EditorConfig::get_default_font), "Liberation Serif,12,-1,5,50,0,0,0,0,0"},
        {"tools_line_1", "clear,separator,bold", text(&EditorConfig::get_tools_line_1),
         "clear,separator,bold"},
        {"tools_line_2", "\" \"", text(&EditorConfig::get_tools_line_2), " "},
        {"finddialog_geometry", "", text(&EditorConfig::get_finddialog_geometry), ""},
        {"finddialog_geometry", "520,310,251,133", text(&EditorConfig::get_finddialog_geometry),
         "520,310,251,133"},
    };

    for (const ReadCase &c : cases) {
        auto config = open(editor_config_with(starter_editor_config(), c.key, c.stored));
        EXPECT_EQ(c.read(*config), c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(EditorConfigTest, MandatoryKeyAbsentOrEmptyIsFatal) {
    // Three keys in two forms, absent and empty, make six files with one bad key each. The
    // statement calls all three getters, so it reaches the bad one whichever it is, and the
    // message must name that key.
    for (const char *key : {"default_font", "code_font_size", "tools_line_2"}) {
        for (const QString &value : {QString(), QString("")}) {
            auto config = open(editor_config_with(starter_editor_config(), key, value));
            const QString message = QString("In editor config not found parameter ") + key;
            EXPECT_FATAL(
                {
                    config->get_default_font();
                    config->get_code_font_size();
                    config->get_tools_line_2();
                },
                message.toStdString());
        }
    }
}

TEST_F(EditorConfigTest, SettersStoreTheirValuesAndBoolsAsIntegers) {
    {
        // The inner block destroys the config before the file is read, because QSettings may hold
        // back changes until then.
        auto config = open(starter_editor_config());
        config->set_monospace_font_size_apply(false);
        config->set_code_font_size_apply(true);
        config->set_code_indent_size_apply(false);
        config->set_code_indent_size(35);
        config->set_default_font("Liberation Sans,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1");
        config->set_finddialog_geometry("520,310,251,133");
        config->set_tools_line_2("bold, italic");
    }
    const QByteArray text = read_file(fileName());
    // The raw bytes are checked, with the line end included, so that "false" or a longer number in
    // place of the 0 would not pass.
    EXPECT_TRUE(text.contains("monospace_font_size_apply=0\n")) << text.constData();
    EXPECT_TRUE(text.contains("code_font_size_apply=1\n"));
    EXPECT_TRUE(text.contains("code_indent_size_apply=0\n"));

    // A second object has to get the values from the file. The font, the geometry and the tool
    // line contain commas and must come back as one text, with the blank in "bold, italic" kept.
    EditorConfig again(fileName());
    EXPECT_EQ(again.get_code_indent_size(), 35);
    EXPECT_FALSE(again.get_monospace_font_size_apply());
    EXPECT_EQ(again.get_default_font(), "Liberation Sans,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1");
    EXPECT_EQ(again.get_finddialog_geometry(), "520,310,251,133");
    EXPECT_EQ(again.get_tools_line_2(), "bold, italic");
}

TEST_F(EditorConfigTest, FirstVersionBecomesTheCurrentLayout) {
    // The returned pointer is not kept, so the config is destroyed at the end of this statement,
    // before QSettings opens the file below.
    open("[General]\nversion=1\ndefault_font=Liberation Serif\ndefault_font_size=13\n"
         "monospace_font_size_apply=true\nmonospace_indent_size=33\n"
         "monospace_indent_size_apply=0\nfinddialog_geometry=\"10,20,30,40\"\nhandmade=yes\n");
    // The migration reaches the file when the settings object is done with it.

    const QSettings file(fileName(), QSettings::IniFormat);
    QStringList expectedKeys = {"version"};
    // The table is a flat list with three strings per parameter, the key first, hence the step of
    // 3. It has no entry for version, which is why that key is put in by hand.
    const QStringList table = EditorConfig::get_parameter_table_5(false);
    for (int i = 0; i < table.size(); i += 3)
        expectedKeys << table.at(i);
    QStringList keys = file.allKeys();
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);

    EXPECT_EQ(file.value("version").toInt(), 5);
    EXPECT_FALSE(file.contains("monospace_indent_size"));
    EXPECT_FALSE(file.contains("monospace_indent_size_apply"));
    EXPECT_FALSE(file.contains("handmade"));
    // The old indent values are dropped, not carried over under the new names: 33 gives way to 20,
    // and the flag becomes 1 although the old one was 0.
    EXPECT_EQ(file.value("code_indent_size").toString(), "20");
    EXPECT_EQ(file.value("code_indent_size_apply").toString(), "1");
    EXPECT_EQ(file.value("code_font").toString(), "DejaVu Sans Mono");
    EXPECT_EQ(file.value("code_font_size").toString(), "10");
    EXPECT_EQ(file.value("code_font_size_apply").toString(), "1");
    EXPECT_EQ(file.value("default_font").toString(), "Liberation Serif");
    EXPECT_EQ(file.value("default_font_size").toString(), "13");
    // A bool written as a word by hand is no integer: it comes out as 0.
    EXPECT_EQ(file.value("monospace_font_size_apply").toString(), "0");
    EXPECT_EQ(settings_value_text(file, "finddialog_geometry"), "10,20,30,40");
    EXPECT_EQ(settings_value_text(file, "tools_line_1"),
              "clear,separator,bold,italic,underline,separator,monospace,code,alignleft,"
              "aligncenter,alignright,alignwidth,fontselect,fontsize");
    // The old file had no second tool line, so the new tools stand alone, without a leading
    // separator.
    EXPECT_EQ(settings_value_text(file, "tools_line_2"), newTools);
}

TEST_F(EditorConfigTest, SecondVersionGetsTheToolLines) {
    // Values already present under current names, such as 44, must survive, while the missing tool
    // lines are filled in.
    open("[General]\nversion=2\ncode_indent_size=44\ncode_font=Liberation Mono\n");

    const QSettings file(fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("version").toInt(), 5);
    EXPECT_EQ(file.value("code_indent_size").toString(), "44");
    EXPECT_EQ(file.value("code_font").toString(), "Liberation Mono");
    EXPECT_TRUE(file.contains("tools_line_1"));
    EXPECT_EQ(settings_value_text(file, "tools_line_2"), newTools);
}

// A file of version 3 keeps every value; only the tools it does not place yet come at the end
// of its second line.
TEST_F(EditorConfigTest, ThirdVersionGetsTheNewToolsAtTheEndOfTheSecondLine) {
    const QByteArray starter3 = version_3_starter();
    // In the last case strikeout stands in the first line and hrule in the second, so six of the
    // eight tools are appended after a separator. The blanks beside those names must not hide them
    // from the search, yet "hrule ,italic" itself stays as written. A second line holding just a
    // blank gets the tools with no separator in front.
    const struct {
        const char *name;
        QByteArray text;
        QString line2;
    } cases[] = {
        {"the earlier starter file", starter3,
         "numericlist,dotlist,separator,indentminus,indentplus,separator,findtext,showhtml,"
         "showformatting,settings,separator,createtable,table_remove_row,table_remove_col,"
         "table_add_row,table_add_col,table_merge_cells,table_split_cell,separator," +
             newTools},
        {"an empty second line", editor_config_with(starter3, "tools_line_2", "\" \""), newTools},
        {"tools placed by hand already",
         editor_config_with(editor_config_with(starter3, "tools_line_1", "\"bold, strikeout\""),
                            "tools_line_2", "\"hrule ,italic\""),
         "hrule ,italic,separator,paragraphstyle,textcolor,highlight,checklist,notelink,link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.text);
        const QSettings migrated(fileName(), QSettings::IniFormat);
        // open() migrated its file in place, so the old text is written once more under another
        // name to compare with. The number keeps the names of the cases apart.
        const QString before = dir.path() + "/before" + QString::number(fileNumber) + ".ini";
        write_file(before, c.text);
        const QSettings earlier(before, QSettings::IniFormat);
        QStringList expectedKeys = earlier.allKeys() + spellingKeys;
        expectedKeys.sort();
        // A wrong key set ends the test here, since comparing single values would then tell
        // little.
        ASSERT_EQ(migrated.allKeys(), expectedKeys);
        for (const QString &key : earlier.allKeys()) {
            // These two are meant to change and are checked on their own after the loop.
            if (key == "tools_line_2" || key == "version")
                continue;
            EXPECT_EQ(settings_value_text(migrated, key), settings_value_text(earlier, key))
                << qPrintable(key);
        }
        EXPECT_EQ(migrated.value("version").toInt(), 5);
        EXPECT_EQ(settings_value_text(migrated, "tools_line_2"), c.line2);
    }
}

// Spell checking comes switched on in the automatic language; nothing else of the file changes,
// the tool lines included.
TEST_F(EditorConfigTest, FourthVersionGetsSpellChecking) {
    QByteArray fourth = editor_config_with(starter_editor_config(), "version", "4");
    fourth = editor_config_with(fourth, "spell_check", QString());
    fourth = editor_config_with(fourth, "spell_check_language", QString());
    // A line without the new tools shows that they are not appended to a version 4 file, as they
    // would be for version 3. The loop below expects "bold" unchanged.
    fourth = editor_config_with(fourth, "tools_line_2", "\"bold\"");
    // Kept in a variable, unlike in the other migration tests, because the getters must already
    // give the migrated values before the file is written.
    std::unique_ptr<EditorConfig> config = open(fourth);
    EXPECT_TRUE(config->get_spell_check());
    EXPECT_EQ(config->get_spell_check_language(), "automatic");
    // Must come before the file is opened below, or the migration might not be on disk yet.
    config.reset();

    const QSettings migrated(fileName(), QSettings::IniFormat);
    const QString before = dir.path() + "/before.ini";
    write_file(before, fourth);
    const QSettings earlier(before, QSettings::IniFormat);
    QStringList expectedKeys = earlier.allKeys() + spellingKeys;
    expectedKeys.sort();
    ASSERT_EQ(migrated.allKeys(), expectedKeys);
    for (const QString &key : earlier.allKeys()) {
        if (key == "version")
            continue;
        EXPECT_EQ(settings_value_text(migrated, key), settings_value_text(earlier, key))
            << qPrintable(key);
    }
    EXPECT_EQ(migrated.value("version").toInt(), 5);
    EXPECT_EQ(settings_value_text(migrated, "spell_check"), "1");
}

TEST_F(EditorConfigTest, StarterFileIsWhatAFirstVersionFileBecomes) {
    // With nothing but a version in the file, the other values must come from the migration's
    // defaults.
    open("[General]\nversion=1\n");

    const QSettings migrated(fileName(), QSettings::IniFormat);
    // This is the real starter file from the source tree. Apart from the tool lines, a default or
    // version changed in the migration has to be changed there too, or this test fails.
    const QSettings starter(QString(FOLVARA_SOURCE_DIR) + "/resource/starter/editorconf.ini",
                            QSettings::IniFormat);
    ASSERT_EQ(migrated.allKeys(), starter.allKeys());
    // Only the tool lines differ: the starter arranges them, so that a new user sees the
    // lists, find, the HTML view and the table tools the starter notes speak of, and the new
    // character tools beside bold.
    for (const QString &key : starter.allKeys()) {
        if (key == "tools_line_1" || key == "tools_line_2")
            continue;
        EXPECT_EQ(settings_value_text(migrated, key), settings_value_text(starter, key))
            << qPrintable(key);
    }
    EXPECT_EQ(settings_value_text(migrated, "tools_line_2"), newTools);
}

TEST_F(EditorConfigTest, CurrentAndUnversionedFilesAreLeftAsTheyAre) {
    // The unknown key handmade stays in a current file, though migration from version 1 drops it.
    // A file without a version is not taken for version 1 either.
    const QByteArray current = starter_editor_config() + "handmade=yes\n";
    const QByteArray unversioned = "[General]\ndefault_font=Liberation Serif\nhandmade=yes\n";
    for (const QByteArray &text : {current, unversioned}) {
        open(text);
        // Compared byte by byte, so even rewriting the same settings in another order or form
        // would fail.
        EXPECT_EQ(read_file(fileName()), text);
    }
}

TEST_F(EditorConfigTest, MissingOrLockedFileIsFatal) {
    // The expected message is a pattern: the .* covers the path of the temporary directory, which
    // differs from run to run.
    EXPECT_FATAL(EditorConfig config(dir.path() + "/missing.ini"),
                 "Editor config file .*/missing.ini not found\\.");

    const QString locked = dir.path() + "/locked.ini";
    write_file(locked, starter_editor_config());
    // The file exists with valid content but cannot be written, which must give a different
    // message from a missing file.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    ASSERT_TRUE(make_undeletable(locked));

    EXPECT_FATAL(EditorConfig config(locked),
                 "Editor config file .*/locked.ini not writable or readable\\. Please check file "
                 "permission\\.");
    // Has to happen before the fixture goes away, as QTemporaryDir then deletes the directory with
    // this file in it.
    make_deletable(locked);
}

// The migration writes the number it could read, here 0 for "wide", and not the default of 20. By
// the reading rule for zero sizes, the getter would then return 10.
TEST_F(EditorConfigTest, TextInANumberKeyBecomesZeroOnMigration) {
    open("[General]\nversion=2\ncode_indent_size=wide\n");
    const QSettings file(fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("code_indent_size").toString(), "0");
}

} // namespace
