/*
 * Collects a search text with its options and sends them out in the find_text signal; the search
 * itself is left to the receiver. The window position lives in the EditorConfig that is a direct
 * child of the dialog's parent: hideEvent() stores it, and apply_saved_position() restores it in
 * the constructor and on each show event. Without such a config the dialog still works but
 * remembers no position.
 */
#include "editorfinddialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "editorconfig.h"

EditorFindDialog::EditorFindDialog(QWidget *parent)
    : QDialog(parent) {
    setup_ui();
    setup_signals();
    assembly();

    // A saved position is applied before the dialog is first shown.
    apply_saved_position();
}

void EditorFindDialog::setup_ui() {
    lineEdit = new QLineEdit(this);
    lineEdit->setAccessibleName(tr("Text to find"));
    lineEdit->setMinimumWidth(120);

    mathCase = new QCheckBox(tr("&Case sensitive"), this);
    wholeWords = new QCheckBox(tr("&Whole words only"), this);
    searchBackward = new QCheckBox(tr("Search &backward"), this);

    findButton = new QPushButton(tr("&Find"), this);
    findButton->setDefault(true);
    // The field starts empty and textChanged comes only with the first edit, so the button has to
    // be disabled by hand.
    findButton->setEnabled(false);
}

void EditorFindDialog::setup_signals() {
    connect(lineEdit, &QLineEdit::textChanged, this, &EditorFindDialog::enable_find_button);
    connect(findButton, &QPushButton::clicked, this, &EditorFindDialog::find_clicked);
}

void EditorFindDialog::assembly() {
    auto *findLine = new QHBoxLayout();
    findLine->addWidget(lineEdit);
    findLine->addWidget(findButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findLine);
    layout->addWidget(mathCase);
    layout->addWidget(wholeWords);
    layout->addWidget(searchBackward);

    setWindowTitle(tr("Find in the text"));
    // setWindowFlags() hides a window that is already visible, so it is called while the dialog is
    // still being built.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
}

void EditorFindDialog::enable_find_button(const QString &text) {
    findButton->setEnabled(!text.isEmpty());
}

// With no box ticked the flags stay empty, which for QTextDocument means a forward search that
// ignores case and also matches inside words. Ticked boxes are combined, so case and backward
// together give FindCaseSensitively | FindBackward.
void EditorFindDialog::find_clicked() {
    QTextDocument::FindFlags flags;
    if (mathCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (searchBackward->isChecked())
        flags |= QTextDocument::FindBackward;

    emit find_text(lineEdit->text(), flags);
}

// Returns null if there is no parent or it has no such direct child; both callers check for that.
// A config deeper in the object tree is deliberately not matched by the search option.
EditorConfig *EditorFindDialog::editor_config() const {
    if (parent() == nullptr)
        return nullptr;
    return parent()->findChild<EditorConfig *>("editorconfig", Qt::FindDirectChildrenOnly);
}

void EditorFindDialog::apply_saved_position() {
    qDebug() << "Show event of find dialog";
    // Done before the early returns, so the user can type at once even when no position is stored.
    lineEdit->setFocus();

    EditorConfig *config = editor_config();
    if (config == nullptr)
        return;

    const QString geometry = config->get_finddialog_geometry();
    const QStringList parts = geometry.split(",");

    // A hand-edited value may be cut short or hold no numbers; the dialog then keeps the place
    // that the window system gives it.
    bool xValid = false;
    bool yValid = false;
    // Only the first two of the stored numbers are used: "120,80,300,150" moves the dialog to 120,
    // 80 and leaves its size alone. With fewer than two parts, at() is not called and the flags
    // stay false.
    const int x = parts.size() >= 2 ? parts.at(0).trimmed().toInt(&xValid) : 0;
    const int y = parts.size() >= 2 ? parts.at(1).trimmed().toInt(&yValid) : 0;
    if (geometry.isEmpty() || !xValid || !yValid) {
        qDebug() << "Previos geometry of find dialog is not setted";
        return;
    }

    // move() places a window by the corner of its frame, which is the corner that hideEvent()
    // stores, so the dialog does not shift by the height of its title bar each time.
    move(x, y);
}

void EditorFindDialog::showEvent(QShowEvent *event) {
    apply_saved_position();
    QDialog::showEvent(event);
}

void EditorFindDialog::hideEvent(QHideEvent *event) {
    qDebug() << "Hide event of find dialog, window x " << x() << " y " << y() << " width "
             << width() << " height " << height();

    // A dialog never laid out, or parked at the top-left corner, keeps the stored position.
    EditorConfig *config = editor_config();
    // Both coordinates must be below 1 to count as the corner: a dialog at 0, 200 is stored, one
    // at 0, 0 is not.
    if (config != nullptr && width() > 0 && height() > 0 && !(x() < 1 && y() < 1)) {
        const QRect frame = frameGeometry();
        qDebug() << "Frame geometry X " << frame.x() << " Y " << frame.y() << " W " << frame.width()
                 << " H" << frame.height();
        config->set_finddialog_geometry(
            QString::number(frame.x()) + "," + QString::number(frame.y()) + "," +
            QString::number(frame.width()) + "," + QString::number(frame.height()));
    }

    QDialog::hideEvent(event);
}
