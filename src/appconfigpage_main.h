#ifndef FOLVARA_APPCONFIGPAGE_MAIN_H
#define FOLVARA_APPCONFIGPAGE_MAIN_H

#include <QString>
#include <QStringList>

#include "configpage.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

// The "Main" page of the application settings: the data and trash directories, the trash
// limits, the interface language and the theme.
class AppConfigPage_Main : public ConfigPage {
    Q_OBJECT

public:
    explicit AppConfigPage_Main(QWidget *parent = nullptr);

    // A new data directory or language needs a restart; a refused directory keeps its old value.
    // A new theme is put on at once.
    int apply_changes() override;

private slots:
    void open_folvadir_select_dialog();
    void open_trashdir_select_dialog();

private:
    void select_directory(QLineEdit *input, const QString &title);
    void warn(const QString &text);
    // Tells why a new trash directory is refused, or asks when it holds files not its own.
    bool accept_trash_directory(const QString &dir, const QStringList &dataDirectories);

    QLineEdit *folvadirInput;
    QLineEdit *trashdirInput;
    QSpinBox *trashsizeInput;
    QSpinBox *trashmaxfilecountInput;
    QSpinBox *trashbasecopiesInput;
    QComboBox *interfaceLanguage;
    QComboBox *themeInput;
};

#endif // FOLVARA_APPCONFIGPAGE_MAIN_H
