#ifndef FOLVARA_ADDNEWRECORD_H
#define FOLVARA_ADDNEWRECORD_H

#include <QDialog>
#include <QString>

class QDialogButtonBox;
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

private slots:
    void ok_click();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    InfoFieldEnter *infoField;
    Editor *recordTextEditor;
    QDialogButtonBox *buttonBox;
    QString imagesDirName;
};

#endif // FOLVARA_ADDNEWRECORD_H
