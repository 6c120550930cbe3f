#ifndef FOLVARA_APPCONFIGDIALOG_H
#define FOLVARA_APPCONFIGDIALOG_H

#include <QWidget>

class ConfigDialog;
class ProgramRestarter;

// The application settings dialog with the pages "Main" and "Misc". Constructing it builds the
// dialog from the current settings and runs it modally; the object is discarded afterwards. A
// change that needs a restart is handed to the restarter, which offers to restart now.
class AppConfigDialog : public QWidget {
    Q_OBJECT

public:
    explicit AppConfigDialog(ProgramRestarter *restarter);
    ~AppConfigDialog() override;

private:
    ConfigDialog *configdialog;
};

#endif // FOLVARA_APPCONFIGDIALOG_H
