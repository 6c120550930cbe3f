/*
 * Keeps the editor's settings in an INI file behind typed getters and setters, and upgrades an
 * older file while the object is constructed. Most getters go through get_parameter(), where a
 * missing or empty value is a critical error; the find dialog's geometry and the version number
 * are read without that check. Each parameter table describes one version of the file as a flat
 * list of name, type and default value. An upgrade step hands the tables of two neighbouring
 * versions to AppConfigUpdater, and the step to version 4 also edits the tool lines.
 */
#include "editorconfig.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include "appconfigupdater.h"
#include "main.h"
#include "settingsvalue.h"

namespace {

// Tool names joined by commas, without spaces. This is the default of tools_line_1 from version 3
// on.
const char *const defaultToolsLine1 = "clear,separator,bold,italic,underline,separator,monospace,"
                                      "code,alignleft,aligncenter,alignright,alignwidth,"
                                      "fontselect,fontsize";

// One more group of three strings, so a table keeps its step of three. It has to be the last
// group, which is why a table that extends another asks for the base without it.
QStringList end_signature() {
    return {"0", "0", "0"};
}

} // namespace

EditorConfig::EditorConfig(QString config_file_name, QWidget *parent)
    : QWidget(parent)
    , conf(nullptr) {
    // A settings holder among the editor's widgets: it must never cover any of them.
    hide();

    // Checked before QSettings is created, because QSettings accepts a missing file and would
    // simply start empty.
    const QFileInfo info(config_file_name);
    if (!info.exists())
        critical_error("Editor config file " + config_file_name + " not found.");
    if (!info.isWritable() || !info.isReadable())
        critical_error("Editor config file " + config_file_name +
                       " not writable or readable. Please check file permission.");

    conf = new QSettings(config_file_name, QSettings::IniFormat, this);

    // Comes last, since the upgrade reads and writes through conf.
    update_version_process();
}

EditorConfig::~EditorConfig() {
    qDebug() << "Save editor config file";
    // conf is a child of this widget and is deleted only after this body has run, so it can still
    // write its pending changes here.
    conf->sync();
}

// An empty value is refused just like a missing key. A parameter that may be empty therefore needs
// a getter of its own, as the find dialog's geometry has.
QString EditorConfig::get_parameter(QString name) {
    const QString value = settings_value_text(*conf, name);
    if (!conf->contains(name) || value.isEmpty())
        critical_error("In editor config not found parameter " + name);
    return value;
}

int EditorConfig::get_number_parameter(const QString &name) {
    // A zero would make a font or an indent vanish; text that is no number counts as zero.
    const int value = get_parameter(name).toInt();
    // "12" gives 12, while "0", "abc" and "12.5" all give 10. Negative numbers pass through
    // unchanged.
    return value == 0 ? 10 : value;
}

// Only the number 1 means true. The word "true" is no number and reads as false, which is why the
// flag setters store 1 or 0 and not a bool, which QSettings would write as a word.
bool EditorConfig::get_flag_parameter(const QString &name) {
    return get_parameter(name).toInt() == 1;
}

QString EditorConfig::get_default_font() {
    return get_parameter("default_font");
}

// As with the other setters, the value is visible to the getters at once, while QSettings writes
// the file later, at the latest with the sync in the destructor. Nothing is checked here: an empty
// name would make the next get_default_font() a critical error.
void EditorConfig::set_default_font(QString fontName) {
    conf->setValue("default_font", fontName);
}

int EditorConfig::get_default_font_size() {
    return get_number_parameter("default_font_size");
}

void EditorConfig::set_default_font_size(int size) {
    conf->setValue("default_font_size", size);
}

QString EditorConfig::get_monospace_font() {
    return get_parameter("monospace_font");
}

void EditorConfig::set_monospace_font(QString fontName) {
    conf->setValue("monospace_font", fontName);
}

int EditorConfig::get_monospace_font_size() {
    return get_number_parameter("monospace_font_size");
}

void EditorConfig::set_monospace_font_size(int size) {
    conf->setValue("monospace_font_size", size);
}

// The flag does not influence get_monospace_font_size(), which returns the stored size either way;
// the caller has to combine the two. The flags for the code font and the code indent work the same
// way.
bool EditorConfig::get_monospace_font_size_apply() {
    return get_flag_parameter("monospace_font_size_apply");
}

void EditorConfig::set_monospace_font_size_apply(bool i) {
    conf->setValue("monospace_font_size_apply", i ? 1 : 0);
}

QString EditorConfig::get_code_font() {
    return get_parameter("code_font");
}

void EditorConfig::set_code_font(QString fontName) {
    conf->setValue("code_font", fontName);
}

int EditorConfig::get_code_font_size() {
    return get_number_parameter("code_font_size");
}

void EditorConfig::set_code_font_size(int size) {
    conf->setValue("code_font_size", size);
}

bool EditorConfig::get_code_font_size_apply() {
    return get_flag_parameter("code_font_size_apply");
}

void EditorConfig::set_code_font_size_apply(bool i) {
    conf->setValue("code_font_size_apply", i ? 1 : 0);
}

// The fallback of get_number_parameter() applies here too: a stored 0 reads as 10, not as the 20
// that the tables give as default.
int EditorConfig::get_code_indent_size() {
    return get_number_parameter("code_indent_size");
}

void EditorConfig::set_code_indent_size(int size) {
    conf->setValue("code_indent_size", size);
}

bool EditorConfig::get_code_indent_size_apply() {
    return get_flag_parameter("code_indent_size_apply");
}

void EditorConfig::set_code_indent_size_apply(bool i) {
    conf->setValue("code_indent_size_apply", i ? 1 : 0);
}

int EditorConfig::get_indent_step() {
    return get_number_parameter("indent_step");
}

void EditorConfig::set_indent_step(int i) {
    conf->setValue("indent_step", i);
}

// Read directly because the default is empty, which get_parameter() would treat as an error. The
// caller gets an empty string until a geometry has been stored.
QString EditorConfig::get_finddialog_geometry() {
    return settings_value_text(*conf, "finddialog_geometry");
}

void EditorConfig::set_finddialog_geometry(QString geometry) {
    conf->setValue("finddialog_geometry", geometry);
}

QString EditorConfig::get_tools_line_1() {
    return get_parameter("tools_line_1");
}

void EditorConfig::set_tools_line_1(QString line) {
    conf->setValue("tools_line_1", line);
}

// May return white space only, the default for a line without tools, so the caller has to trim
// before testing for content.
QString EditorConfig::get_tools_line_2() {
    return get_parameter("tools_line_2");
}

// A line without tools has to be stored as a space, because an empty string would fail the check
// in get_parameter() on the next read.
void EditorConfig::set_tools_line_2(QString line) {
    conf->setValue("tools_line_2", line);
}

bool EditorConfig::get_spell_check() {
    return get_flag_parameter("spell_check");
}

void EditorConfig::set_spell_check(bool enabled) {
    conf->setValue("spell_check", enabled ? 1 : 0);
}

QString EditorConfig::get_spell_check_language() {
    return get_parameter("spell_check_language");
}

void EditorConfig::set_spell_check_language(QString language) {
    conf->setValue("spell_check_language", language);
}

// A file without a version number counts as version 0. No upgrade step starts from 0, so such a
// file is left as it is.
int EditorConfig::get_config_version() {
    return conf->value("version", 0).toInt();
}

void EditorConfig::set_config_version(int i) {
    conf->setValue("version", i);
}

// The parameters of version 1, three strings for each: name, type and default. The table describes
// files already in use, so a new parameter belongs in the table of a new version and not in this
// one.
QStringList EditorConfig::get_parameter_table_1(bool withEndSignature) {
    QStringList table;
    table << "default_font"
          << "QString"
          << "DejaVu Sans";
    table << "default_font_size"
          << "int"
          << "10";
    table << "monospace_font"
          << "QString"
          << "DejaVu Sans Mono";
    table << "monospace_font_size"
          << "int"
          << "10";
    table << "monospace_font_size_apply"
          << "bool"
          << "1";
    table << "monospace_indent_size"
          << "int"
          << "10";
    table << "monospace_indent_size_apply"
          << "bool"
          << "1";
    table << "indent_step"
          << "int"
          << "10";
    table << "finddialog_geometry"
          << "QString"
          << "";
    if (withEndSignature)
        table << end_signature();
    return table;
}

// Written out in full instead of extending table 1, because parameters also disappear: the two
// monospace_indent entries go and five code_ entries come in. The later tables only add, so each
// builds on the one before it.
QStringList EditorConfig::get_parameter_table_2(bool withEndSignature) {
    QStringList table;
    table << "default_font"
          << "QString"
          << "DejaVu Sans";
    table << "default_font_size"
          << "int"
          << "10";
    table << "monospace_font"
          << "QString"
          << "DejaVu Sans Mono";
    table << "monospace_font_size"
          << "int"
          << "10";
    table << "monospace_font_size_apply"
          << "bool"
          << "1";
    table << "code_font"
          << "QString"
          << "DejaVu Sans Mono";
    table << "code_font_size"
          << "int"
          << "10";
    table << "code_font_size_apply"
          << "bool"
          << "1";
    table << "code_indent_size"
          << "int"
          << "20";
    table << "code_indent_size_apply"
          << "bool"
          << "1";
    table << "indent_step"
          << "int"
          << "10";
    table << "finddialog_geometry"
          << "QString"
          << "";
    if (withEndSignature)
        table << end_signature();
    return table;
}

QStringList EditorConfig::get_parameter_table_3(bool withEndSignature) {
    // Taken without the end signature, which would otherwise stand in the middle of the list,
    // ahead of the tool lines.
    QStringList table = get_parameter_table_2(false);
    table << "tools_line_1"
          << "QString" << defaultToolsLine1;
    // One space, not empty: the line is mandatory, and white space alone gives an empty line.
    table << "tools_line_2"
          << "QString"
          << " ";
    if (withEndSignature)
        table << end_signature();
    return table;
}

// Holds the same parameters as table 3. Version 4 differs in the content of the tool lines, which
// update_version_from_3_to_4() changes after the table update.
QStringList EditorConfig::get_parameter_table_4(bool withEndSignature) {
    QStringList table = get_parameter_table_3(false);
    if (withEndSignature)
        table << end_signature();
    return table;
}

QStringList EditorConfig::get_parameter_table_5(bool withEndSignature) {
    QStringList table = get_parameter_table_4(false);
    table << "spell_check"
          << "bool"
          << "1";
    table << "spell_check_language"
          << "QString"
          << "automatic";
    if (withEndSignature)
        table << end_signature();
    return table;
}

// Missing tools are appended in this order, so it decides how they appear on the second line.
QStringList EditorConfig::version_4_tools() {
    return {"paragraphstyle", "strikeout", "textcolor", "highlight",
            "checklist",      "hrule",     "notelink",  "link"};
}

// The version is read again before each test, so a file at version 1 can pass through all four
// steps in one start. This needs the tests in rising order and relies on each step leaving its new
// number in the settings. A new version needs its step added at the end.
void EditorConfig::update_version_process() {
    if (get_config_version() == 1)
        update_version_from_1_to_2();
    if (get_config_version() == 2)
        update_version_from_2_to_3();
    if (get_config_version() == 3)
        update_version_from_3_to_4();
    if (get_config_version() == 4)
        update_version_from_4_to_5();
}

void EditorConfig::update_version_from_4_to_5() {
    update_version(4, 5, get_parameter_table_4(), get_parameter_table_5());
}

void EditorConfig::update_version_from_1_to_2() {
    update_version(1, 2, get_parameter_table_1(), get_parameter_table_2());
}

void EditorConfig::update_version_from_2_to_3() {
    update_version(2, 3, get_parameter_table_2(), get_parameter_table_3());
}

void EditorConfig::update_version_from_3_to_4() {
    // Runs before the tool lines are touched, so they are read from settings that already went
    // through the table update.
    update_version(3, 4, get_parameter_table_3(), get_parameter_table_4());

    // The new tools go where a user who arranged the lines by hand looks for them least likely
    // to have placed something: at the end of the second line, each one not placed already.
    const auto names = [](const QString &line) {
        QStringList trimmed;
        // A line arranged by hand may hold "bold, italic"; without trimming, " italic" would not
        // match and the tool would be added a second time.
        for (const QString &name : line.split(","))
            trimmed << name.trimmed();
        return trimmed;
    };
    const QString line1 = get_tools_line_1();
    const QString line2 = get_tools_line_2();
    // Both lines count, so a tool the user put on the first line is not repeated on the second.
    const QStringList placed = names(line1) + names(line2);
    QStringList added;
    for (const QString &tool : version_4_tools())
        if (!placed.contains(tool))
            added << tool;
    if (added.isEmpty())
        return;
    // A blank line is replaced, so the result does not begin with a separator. A second line of
    // "bold" with only "link" missing from both lines becomes "bold,separator,link".
    if (line2.trimmed().isEmpty())
        set_tools_line_2(added.join(","));
    else
        set_tools_line_2(line2 + ",separator," + added.join(","));
}

// The numbers have to match the tables passed with them. Flags are requested as integers because
// get_flag_parameter() accepts only the number 1 as true. The callback passes each reported
// collision on to update_version_allowcollision() with both types and both values.
void EditorConfig::update_version(int versionFrom, int versionTo, QStringList baseTable,
                                  QStringList finalTable) {
    // The result stays in the settings object; it reaches the file with the object's next sync.
    AppConfigUpdater::update_settings_version(
        *conf, versionFrom, versionTo, baseTable, finalTable, AppConfigUpdater::BoolForm::Integers,
        [this](int from, int to, const QString &name, const QString &fromType,
               const QString &fromValue, const QString &toType, const QString &toValue) {
            return update_version_allowcollision(from, to, name, fromType, fromValue, toType,
                                                 toValue);
        });
}

QString EditorConfig::update_version_allowcollision(int versionFrom, int versionTo, QString name,
                                                    QString fromType, QString fromValue,
                                                    QString toType, QString toValue) {
    AppConfigUpdater::report_collision(versionFrom, versionTo, name, fromType, fromValue, toType,
                                       toValue);
}
