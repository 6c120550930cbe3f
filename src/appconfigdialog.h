#ifndef FOLVARA_APPCONFIGDIALOG_H
#define FOLVARA_APPCONFIGDIALOG_H

#include <QWidget>

class ConfigDialog;

// The application settings dialog with the pages "Main" and "Misc". Constructing it builds the
// dialog from the current settings and runs it modally; the object is discarded afterwards.
class AppConfigDialog : public QWidget {
    Q_OBJECT

public:
    AppConfigDialog();
    ~AppConfigDialog() override;

private:
    ConfigDialog *configdialog;
};

#endif // FOLVARA_APPCONFIGDIALOG_H
