#ifndef FOLVARA_LINKDIALOG_H
#define FOLVARA_LINKDIALOG_H

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// A link's text and its target. Used on plain text it makes a new link (of the selection, when
// there is one); used on a link it changes or removes that link.
class LinkDialog : public QDialog {
    Q_OBJECT

public:
    LinkDialog(const QString &text, const QString &url, bool editing, QWidget *parent = nullptr);

    QString text() const;
    QString url() const;
    bool remove_chosen() const { return removeChosen; }

    // Runs the dialog for the cursor of the area and makes its change as one undo step.
    static void edit_link_at_cursor(QTextEdit *area, QWidget *parent);

public slots:
    void accept() override;

private:
    void setup_ui(const QString &text, const QString &url, bool editing);
    void setup_signals();
    void assembly();
    void update_ok();

    QLineEdit *textField;
    QLineEdit *urlField;
    QPushButton *removeButton;
    QDialogButtonBox *buttons;
    bool removeChosen;
};

#endif // FOLVARA_LINKDIALOG_H
