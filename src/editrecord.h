/*
 * Declares a dialog whose fields are read and set by name, so callers need not know the widget
 * that holds them.
 */
#ifndef FOLVARA_EDITRECORD_H
#define FOLVARA_EDITRECORD_H

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class InfoFieldEnter;

// The dialog for changing the properties of an existing note.
class EditRecord : public QDialog {
    Q_OBJECT

public:
    explicit EditRecord(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~EditRecord() override;

    QString get_field(QString name);
    void set_field(QString name, QString value);

private slots:
    void ok_click();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    // Both widgets are made with the dialog as parent, so Qt deletes them with it.
    InfoFieldEnter *infoField;
    QDialogButtonBox *buttonBox;
};

#endif // FOLVARA_EDITRECORD_H
