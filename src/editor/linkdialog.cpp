/*
 * Builds the form for a link and carries its result into the document. The constructor creates,
 * connects and lays out the widgets; edit_link_at_cursor() runs the form modally on a copy of the
 * area's cursor and touches the document only once the form is accepted, leaving the link
 * formatting to LinkEditing. The answer is read back from the fields themselves, and removeChosen
 * tells removal apart from Ok.
 */
#include "linkdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "linkediting.h"

LinkDialog::LinkDialog(const QString &text, const QString &url, bool editing, QWidget *parent)
    : QDialog(parent)
    , textField(nullptr)
    , urlField(nullptr)
    , removeButton(nullptr)
    , buttons(nullptr)
    , removeChosen(false) {
    // setup_ui() has to come first, as the other steps use its widgets. The initial texts are set
    // before textChanged is connected, so update_ok() needs this one direct call.
    setup_ui(text, url, editing);
    setup_signals();
    assembly();
    update_ok();
}

void LinkDialog::setup_ui(const QString &text, const QString &url, bool editing) {
    setWindowTitle(editing ? tr("Edit link") : tr("Insert link"));
    setObjectName("linkdialog");
    textField = new QLineEdit(text, this);
    textField->setObjectName("link_text");
    urlField = new QLineEdit(url, this);
    urlField->setObjectName("link_url");
    urlField->setPlaceholderText("https://");
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (editing)
        removeButton = buttons->addButton(tr("&Remove link"), QDialogButtonBox::DestructiveRole);
}

void LinkDialog::setup_signals() {
    connect(textField, &QLineEdit::textChanged, this, &LinkDialog::update_ok);
    connect(urlField, &QLineEdit::textChanged, this, &LinkDialog::update_ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &LinkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LinkDialog::reject);
    // A destructive button triggers neither accepted nor rejected, hence its own connection. It
    // calls the base accept(), because the override would refuse to close while a field is empty.
    if (removeButton != nullptr)
        connect(removeButton, &QPushButton::clicked, this, [this]() {
            removeChosen = true;
            QDialog::accept();
        });
}

void LinkDialog::assembly() {
    auto *form = new QFormLayout;
    form->addRow(tr("&Text:"), textField);
    form->addRow(tr("&URL:"), urlField);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    textField->setMinimumWidth(360);
    if (textField->text().isEmpty())
        textField->setFocus();
    else
        urlField->setFocus();
}

void LinkDialog::update_ok() {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!urlField->text().trimmed().isEmpty() &&
                     !textField->text().trimmed().isEmpty());
}

// Not trimmed, unlike url(): edit_link_at_cursor() compares it with the selected text, and a lost
// space would count as a change.
QString LinkDialog::text() const {
    return textField->text();
}

QString LinkDialog::url() const {
    return urlField->text().trimmed();
}

void LinkDialog::accept() {
    if (url().isEmpty() || text().trimmed().isEmpty())
        return;
    QDialog::accept();
}

void LinkDialog::edit_link_at_cursor(QTextEdit *area, QWidget *parent) {
    QTextCursor cursor = area->textCursor();
    QString href;
    // select_link() widens only this copy, so cancelling leaves the area's own cursor as it was.
    const bool editing = !cursor.hasSelection() && LinkEditing::select_link(cursor, &href);
    LinkDialog dialog(cursor.selectedText(), href, editing, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;

    cursor.beginEditBlock();
    if (dialog.remove_chosen()) {
        LinkEditing::remove_link(cursor);
    } else {
        // Unchanged text is not reinserted, which keeps mixed formatting inside the selection;
        // replaced text gets one single format.
        if (dialog.text() != cursor.selectedText() || !cursor.hasSelection()) {
            QTextCharFormat format =
                cursor.hasSelection() ? cursor.charFormat() : area->currentCharFormat();
            cursor.insertText(dialog.text(), format);
            // Selects the inserted text for apply_link(): four characters inserted at 10 leave the
            // cursor at 14, and moving back to 10 selects 10 to 14.
            cursor.setPosition(cursor.position() - dialog.text().size(), QTextCursor::KeepAnchor);
        }
        LinkEditing::apply_link(cursor, dialog.url());
    }
    cursor.endEditBlock();
    QTextCursor after(cursor);
    after.clearSelection();
    area->setTextCursor(after);
}
