#ifndef FOLVARA_EDITORCONFIG_H
#define FOLVARA_EDITORCONFIG_H

#include <QString>
#include <QStringList>
#include <QWidget>

class QSettings;

// Typed access to editorconf.ini. Every editor owns one; all of them open the same file, so they
// share one set of values. Opening the file brings an older layout up to date.
class EditorConfig : public QWidget {
    Q_OBJECT

public:
    EditorConfig(QString config_file_name, QWidget *parent = nullptr);
    ~EditorConfig() override;

    QString get_default_font();
    void set_default_font(QString fontName);

    int get_default_font_size();
    void set_default_font_size(int size);

    QString get_monospace_font();
    void set_monospace_font(QString fontName);

    int get_monospace_font_size();
    void set_monospace_font_size(int size);

    bool get_monospace_font_size_apply();
    void set_monospace_font_size_apply(bool i);

    QString get_code_font();
    void set_code_font(QString fontName);

    int get_code_font_size();
    void set_code_font_size(int size);

    bool get_code_font_size_apply();
    void set_code_font_size_apply(bool i);

    int get_code_indent_size();
    void set_code_indent_size(int size);

    bool get_code_indent_size_apply();
    void set_code_indent_size_apply(bool i);

    int get_indent_step();
    void set_indent_step(int i);

    QString get_finddialog_geometry();
    void set_finddialog_geometry(QString geometry);

    QString get_tools_line_1();
    void set_tools_line_1(QString line);

    QString get_tools_line_2();
    void set_tools_line_2(QString line);

    bool get_spell_check();
    void set_spell_check(bool enabled);

    // A dictionary name such as en_US, or "automatic": each word by the dictionary of its script.
    QString get_spell_check_language();
    void set_spell_check_language(QString language);

    // The layouts of the file's versions as (key, type, default) rows ending with "0","0","0".
    static QStringList get_parameter_table_1(bool withEndSignature = true);
    static QStringList get_parameter_table_2(bool withEndSignature = true);
    static QStringList get_parameter_table_3(bool withEndSignature = true);
    static QStringList get_parameter_table_4(bool withEndSignature = true);
    static QStringList get_parameter_table_5(bool withEndSignature = true);

    // The tools that came with version 4, which an earlier file gets at the end of its second
    // line.
    static QStringList version_4_tools();

private:
    QString get_parameter(QString name);
    int get_number_parameter(const QString &name);
    bool get_flag_parameter(const QString &name);

    int get_config_version();
    void set_config_version(int i);

    void update_version_process();
    void update_version_from_1_to_2();
    void update_version_from_2_to_3();
    void update_version_from_3_to_4();
    void update_version_from_4_to_5();
    void update_version(int versionFrom, int versionTo, QStringList baseTable,
                        QStringList finalTable);
    QString update_version_allowcollision(int versionFrom, int versionTo, QString name,
                                          QString fromType, QString fromValue, QString toType,
                                          QString toValue);

    QSettings *conf;
};

#endif // FOLVARA_EDITORCONFIG_H
