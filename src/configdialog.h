#ifndef FOLVARA_CONFIGDIALOG_H
#define FOLVARA_CONFIGDIALOG_H

#include <QDialog>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

// A settings dialog of pages: their names in a list on the left, the chosen page on the right,
// OK and Cancel below. OK lets every page store its values; Cancel stores nothing.
class ConfigDialog : public QDialog {
    Q_OBJECT

public:
    ConfigDialog();

    void set_window_title(QString title);

    // Appends a page (a ConfigPage stores its values on OK) and its name in the list.
    void add_widget(QWidget *inswidget, QString name);

    // Called on OK when a page stored a value that takes effect only after a restart; true lets
    // the dialog close, false keeps it open. Without one the user is only told.
    using RestartHandler = std::function<bool(QWidget *dialog)>;
    void set_restart_handler(RestartHandler handler);

    // Whether the last OK found a stored value that needs a restart.
    bool restart_requested() const;

public slots:
    void change_page(QListWidgetItem *current, QListWidgetItem *previous);

private slots:
    void apply_changes();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    QListWidget *contentsWidget;
    QStackedWidget *pagesWidget;
    QDialogButtonBox *confirmButtons;

    RestartHandler restartHandler;
    bool restartRequested;
};

#endif // FOLVARA_CONFIGDIALOG_H
