#ifndef FOLVARA_EDITORFINDDIALOG_H
#define FOLVARA_EDITORFINDDIALOG_H

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QHideEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;
class EditorConfig;

// The editor's in-text find dialog. It stays alive with its editor and keeps its screen position
// in the editor settings.
class EditorFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit EditorFindDialog(QWidget *parent = nullptr);

signals:
    void find_text(const QString &text, QTextDocument::FindFlags flags);

public slots:
    void find_clicked();
    void enable_find_button(const QString &text);

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    void apply_saved_position();
    EditorConfig *editor_config() const;

    QLineEdit *lineEdit;
    QCheckBox *mathCase;
    QCheckBox *wholeWords;
    QCheckBox *searchBackward;
    QPushButton *findButton;
};

#endif // FOLVARA_EDITORFINDDIALOG_H
