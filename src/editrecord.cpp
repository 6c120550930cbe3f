/*
 * A modal form around an InfoFieldEnter: the constructor makes the widgets, connects the buttons
 * and lays them out, in that order. The caller fills the fields with set_field, runs the dialog
 * and reads them back with get_field. OK closes the dialog only when the "name" field has text.
 */
#include "editrecord.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QVBoxLayout>

#include "infofieldenter.h"
#include "main.h"

EditRecord::EditRecord(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f) {
    // The widgets have to exist before the next two steps, which use their pointers.
    setup_ui();
    setup_signals();
    assembly();
}

EditRecord::~EditRecord() = default;

void EditRecord::setup_ui() {
    // A title of its own rather than the program's name.
    setWindowTitle(tr("Edit note properties"));
    infoField = new InfoFieldEnter(this);
    buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
}

void EditRecord::setup_signals() {
    connect(buttonBox, &QDialogButtonBox::accepted, this, &EditRecord::ok_click);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &EditRecord::reject);
}

void EditRecord::assembly() {
    auto *dialogLayout = new QVBoxLayout(this);
    dialogLayout->setContentsMargins(8, 8, 8, 8);
    dialogLayout->setSpacing(10);

    dialogLayout->addWidget(infoField);
    dialogLayout->addWidget(buttonBox, 0, Qt::AlignRight);

    // The dialog follows its contents, so it shrinks when the optional fields are folded away.
    dialogLayout->setSizeConstraint(QLayout::SetFixedSize);

    infoField->set_focus_to_start();
}

void EditRecord::ok_click() {
    // With an empty title the dialog warns and stays open, so the other fields keep what was typed
    // and a caller never gets an accepted dialog without a title.
    if (infoField->get_field("name").isEmpty()) {
        QMessageBox messageBox(this);
        messageBox.setIcon(QMessageBox::Warning);
        messageBox.setWindowTitle(tr("The note's fields cannot be modified"));
        messageBox.setTextFormat(Qt::RichText);
        messageBox.setText(tr("Please enter the note's <b>title</b>."));
        messageBox.setStandardButtons(QMessageBox::Close);
        messageBox.exec();
        return;
    }

    accept();
}

QString EditRecord::get_field(QString name) {
    // A field name that infoField does not know is reported through critical_error before the
    // field is read.
    if (!infoField->check_field_name(name))
        critical_error("Can not get field " + name + " in editrecord method get_field");
    return infoField->get_field(name);
}

void EditRecord::set_field(QString name, QString value) {
    if (!infoField->check_field_name(name))
        critical_error("Can not set field " + name + " in editrecord method set_field");
    infoField->set_field(name, value);
}
