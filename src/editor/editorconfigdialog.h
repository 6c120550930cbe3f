#ifndef FOLVARA_EDITORCONFIGDIALOG_H
#define FOLVARA_EDITORCONFIGDIALOG_H

#include <QWidget>

class ConfigDialog;

// The editor settings dialog with the pages "Fonts" and "Misc". Constructing it builds the
// dialog from the editor settings and runs it modally; the object is discarded afterwards.
class EditorConfigDialog : public QWidget {
    Q_OBJECT

public:
    explicit EditorConfigDialog(QWidget *parent = nullptr);
    ~EditorConfigDialog() override;

private:
    ConfigDialog *configDialog;
};

#endif // FOLVARA_EDITORCONFIGDIALOG_H
