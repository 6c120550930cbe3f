#ifndef FOLVARA_ADDNEWRECORD_H
#define FOLVARA_ADDNEWRECORD_H

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QKeyEvent;
class Editor;
class InfoFieldEnter;

// The dialog for a new note: its properties and its text. Accepting it leaves the text's
// pictures in a scratch directory for the note's creation to take over.
class AddNewRecord : public QDialog {
    Q_OBJECT

public:
    explicit AddNewRecord(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~AddNewRecord() override;

    // "name", "author", "url", "tags", and "text" for the HTML body; "" for any other name.
    QString get_field(QString name);

    // Where the pictures of the text were written; only after the dialog was accepted.
    QString get_images_directory();

protected:
    // Esc asks before it drops what was typed, also from the note's text; Cancel does not.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Back from the buttons Shift+Tab goes to the note's text; the editor's tools are reached
    // from the text, with Ctrl+Tab.
    bool focusNextPrevChild(bool next) override;

private slots:
    void ok_click();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    bool anything_typed() const;
    void close_by_escape();

    InfoFieldEnter *infoField;
    Editor *recordTextEditor;
    QWidget *textArea = nullptr;
    QDialogButtonBox *buttonBox;
    QString imagesDirName;
};

#endif // FOLVARA_ADDNEWRECORD_H
