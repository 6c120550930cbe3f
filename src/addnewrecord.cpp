/*
 * Builds a dialog from a property form, a text editor and a button box, and checks the input when
 * OK is pressed. The constructor creates the widgets first and then connects and lays them out,
 * since the later steps use those pointers. Escape arrives by two ways, the dialog's key handler
 * and an event filter on the text area, and both lead to the same question. The dialog is accepted
 * only after title and text are present and the pictures are saved in a directory whose path is
 * kept for the caller.
 */
#include "addnewrecord.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "editor.h"
#include "filehelpers.h"
#include "globalparameters.h"
#include "infofieldenter.h"
#include "main.h"

AddNewRecord::AddNewRecord(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f) {
    setup_ui();
    setup_signals();
    assembly();
}

AddNewRecord::~AddNewRecord() = default;

void AddNewRecord::setup_ui() {
    setWindowTitle(tr("Enter a new note"));

    infoField = new InfoFieldEnter(this);

    recordTextEditor =
        new Editor(1, globalParameters.getWorkDirectory() + "/editorconf.ini", nullptr);
    // The editor is created without a parent, so this hands it to the dialog, which then deletes
    // it with its other children.
    recordTextEditor->setParent(this);

    buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
}

void AddNewRecord::setup_signals() {
    connect(buttonBox, &QDialogButtonBox::accepted, this, &AddNewRecord::ok_click);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &AddNewRecord::reject);
}

void AddNewRecord::assembly() {
    auto *dialogLayout = new QVBoxLayout(this);
    dialogLayout->setContentsMargins(8, 8, 8, 8);
    dialogLayout->setSpacing(10);

    dialogLayout->addWidget(infoField);
    dialogLayout->addWidget(recordTextEditor);
    dialogLayout->addWidget(buttonBox, 0, Qt::AlignRight);

    setSizeGripEnabled(true);

    // Tab from the last line goes on into the note's text, Ctrl+Tab from there through the
    // editor's tools to OK and Cancel: Shift+Tab from the title comes to the buttons first, not
    // to the tools.
    textArea = recordTextEditor->findChild<QWidget *>("textarea");
    // Without a widget of that name the dialog still opens, only without this tab order and
    // without the Escape filter on the text.
    if (textArea != nullptr) {
        QWidget::setTabOrder(infoField->last_field(), textArea);
        textArea->installEventFilter(this);
    }

    infoField->set_focus_to_start();
}

// The first filled field decides; the text's document is asked only when all four fields are
// empty.
bool AddNewRecord::anything_typed() const {
    for (const char *field : {"name", "author", "url", "tags"}) {
        if (!infoField->get_field(field).isEmpty())
            return true;
    }
    return !recordTextEditor->get_textarea_document()->isEmpty();
}

void AddNewRecord::close_by_escape() {
    if (anything_typed()) {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(tr("Discard the new note"));
        box.setText(tr("The new note is not added yet. Close the dialog and discard what you "
                       "typed?"));
        QPushButton *discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
        QPushButton *keep = box.addButton(tr("Go on writing"), QMessageBox::RejectRole);
        // Another Esc, or Enter, keeps the note.
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        // Only the discard button leads on to reject; any other end of the box leaves the dialog
        // open as it was.
        if (box.clickedButton() != discard)
            return;
    }
    reject();
}

// A plain Escape is taken before QDialog sees it, because QDialog would reject at once without
// asking. Escape with a modifier goes the usual way.
void AddNewRecord::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close_by_escape();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AddNewRecord::eventFilter(QObject *watched, QEvent *event) {
    // The editor keeps the keys of its text to itself; Esc is the dialog's.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close_by_escape();
            // True ends the event here, so the text area does not handle the same key as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only the step back from OK is redirected; from Cancel, and for every forward step, Qt's own
// focus order holds.
bool AddNewRecord::focusNextPrevChild(bool next) {
    if (!next && textArea != nullptr && focusWidget() == buttonBox->button(QDialogButtonBox::Ok)) {
        textArea->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

// Both checks add to one message, so a missing title and a missing text are reported together.
// Each early return leaves the dialog open for another try.
void AddNewRecord::ok_click() {
    QString message;

    if (infoField->get_field("name").isEmpty())
        message += tr("Please enter the note's <b>title</b>. ");

    // A picture alone is text: it stands in the plain text as a placeholder character.
    const QString plainText =
        QTextDocumentFragment::fromHtml(recordTextEditor->get_textarea()).toPlainText();
    qDebug() << "recordtext " << plainText;
    if (plainText.isEmpty())
        message += tr("Please enter the note's <b>text</b>. ");

    if (!message.isEmpty()) {
        QMessageBox messageBox(this);
        messageBox.setIcon(QMessageBox::Warning);
        messageBox.setWindowTitle(tr("A new note cannot be added"));
        messageBox.setTextFormat(Qt::RichText);
        messageBox.setText(message);
        messageBox.setStandardButtons(QMessageBox::Close);
        messageBox.exec();
        return;
    }

    // Told at once, with everything typed still in the dialog: later the pictures would be lost
    // with the note.
    const QString scratch = create_temp_directory();
    if (!QFileInfo(scratch).isDir()) {
        QMessageBox::critical(this, tr("A new note cannot be added"),
                              tr("The scratch directory\n%1\ncould not be created.")
                                  .arg(QDir::toNativeSeparators(scratch)));
        return;
    }
    // Set before the pictures are saved, so the path stays filled if that fails; the next OK click
    // that gets this far replaces it.
    imagesDirName = scratch;
    recordTextEditor->set_work_directory(imagesDirName);
    if (!recordTextEditor->save_textarea_images(0))
        return;

    accept();
}

// The form is asked first, so the editor answers for "text" only as long as the form does not know
// a field of that name.
QString AddNewRecord::get_field(QString name) {
    if (infoField->check_field_name(name))
        return infoField->get_field(name);
    if (name == "text")
        return recordTextEditor->get_textarea();
    return QString();
}

QString AddNewRecord::get_images_directory() {
    if (imagesDirName.isEmpty())
        critical_error("In add new record function can not generate temp directory with saved "
                       "images.");
    return imagesDirName;
}
