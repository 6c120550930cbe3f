#ifndef FOLVARA_APPCONFIG_H
#define FOLVARA_APPCONFIG_H

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QEvent;
class QSettings;

// Typed access to conf.ini in the work directory. Opening it brings an older layout up to date.
class AppConfig : public QObject {
    Q_OBJECT

public:
    explicit AppConfig(QObject *parent = nullptr);
    ~AppConfig() override;

    // True while the process-wide instance folvaraconfig is fully constructed and not yet gone;
    // the message handler asks before it reads printdebugmessages.
    static bool global_instance_alive();

    // Ends the program with the message for the first key the program needs that is missing,
    // or whose value the program could not work with: trash limits that are no positive whole
    // numbers, counters that are no whole numbers it can count on.
    void check_required_parameters();

    // Writes the settings to conf.ini now; false when the file could not be replaced, which
    // leaves the previous file as it was. Only this write decides: one that failed earlier and
    // was followed by a good one is forgotten.
    bool sync();

    // True while the latest write of conf.ini, of either kind, failed.
    bool write_failing() const;

    QString get_folvadir();
    // The same, or empty when conf.ini names none, without a message: for reading the base file
    // ahead before anything can be shown.
    QString get_folvadir_if_set();
    bool set_folvadir(QString dirName);
    // Puts back the data directory that the running program uses, without the check a new one
    // gets: whatever has become of it since, the program's base belongs there and nowhere else.
    void restore_folvadir(const QString &dirName);

    QString get_trashdir();
    bool set_trashdir(QString dirName);

    unsigned int get_trashsize();
    bool set_trashsize(unsigned int mbSize);

    int get_trashmaxfilecount();
    bool set_trashmaxfilecount(int count);

    // How many earlier copies of the base file the trash keeps, apart from the two limits; the
    // default when the key is missing or no whole number.
    int get_trashbasecopies();
    bool set_trashbasecopies(int count);
    static constexpr int defaultTrashBaseCopies = 10;
    // The layout of conf.ini this program writes.
    static constexpr int currentVersion = 6;

    // "system", "light" or "dark"; the system theme when the key is missing.
    QString get_theme();
    void set_theme(const QString &theme);

    bool get_cutbranchconfirm();
    bool set_cutbranchconfirm(bool confirm);

    bool get_printdebugmessages();
    bool set_printdebugmessages(bool isPrint);

    QString get_interfacelanguage();
    bool set_interfacelanguage(QString language);

    qint64 get_lastnotenum();
    qint64 get_lastidnum();
    qint64 get_lastprefixnum();
    void inc_lastnotenum();
    void inc_lastidnum();
    void inc_lastprefixnum();
    QString get_lastnotenum_as_line();
    QString get_lastprefixnum_as_line();

    QString get_addnewrecord_expand_info();
    void set_addnewrecord_expand_info(QString state);

    QRect get_mainwingeometry();
    void set_mainwingeometry(int x, int y, int w, int h);

    QList<int> get_vspl_size_list();
    void set_vspl_size_list(QList<int> list);
    QList<int> get_hspl_size_list();
    void set_hspl_size_list(QList<int> list);
    QList<int> get_findsplitter_size_list();
    void set_findsplitter_size_list(QList<int> list);
    QList<int> get_splitter_size_list(QString name);
    void set_splitter_size_list(QString name, QList<int> list);

    QStringList get_tree_position();
    void set_tree_position(QStringList list);

    // Ids of the branches shown expanded in the tree; a file without the key has none.
    QStringList get_expanded_branches();
    void set_expanded_branches(QStringList ids);

    int get_recordtable_position();
    void set_recordtable_position(int pos);

    int get_findscreen_wordregard();
    void set_findscreen_wordregard(int pos);
    int get_findscreen_howextract();
    void set_findscreen_howextract(int pos);
    bool get_findscreen_find_in_field(QString fieldName);
    void set_findscreen_find_in_field(QString fieldName, bool isChecked);
    bool get_findscreen_show();
    void set_findscreen_show(bool isShow);

    int get_config_version();
    void set_config_version(int version);

signals:
    // A write that follows changes on its own, with no caller to tell, failed where the
    // previous write had succeeded.
    void write_failed(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open_settings();
    // Whether the key holds a whole decimal number within the bounds.
    bool holds_number(const QString &key, quint64 smallest, quint64 largest);

    QString get_parameter(QString name);
    QString get_text(const QString &key, const QString &fallback = QString());
    QString get_counter_as_line(const QString &key);
    void inc_counter(const QString &key);
    void store_session_value(const QString &key, const QString &text);

    void update_version_process();
    QStringList get_parameter_table_1(bool withEndSignature = true);
    QStringList get_parameter_table_2(bool withEndSignature = true);
    QStringList get_parameter_table_3(bool withEndSignature = true);
    QStringList get_parameter_table_4(bool withEndSignature = true);
    QStringList get_parameter_table_5(bool withEndSignature = true);
    QStringList get_parameter_table_6(bool withEndSignature = true);

    QSettings *conf;
    QString fileName;
    bool writeFailing = false;

    static bool globalInstanceAlive;
};

#endif // FOLVARA_APPCONFIG_H
