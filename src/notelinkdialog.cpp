/*
 * Offers notes in a list that shrinks as a filter is typed, and keeps a copy of the one picked.
 * The constructor fills the model, builds the widgets, connects them and lays them out, and only
 * then selects the first row, because that step uses both the list and the buttons. Typing
 * refilters the model and starts again at row 0, while the event filter turns some keys pressed in
 * the line edit into moves of the list's current row. accept() stores the result before the dialog
 * closes.
 */
#include "notelinkdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "notechoicemodel.h"

NoteLinkDialog::NoteLinkDialog(QList<NoteLocator::Note> notes, QWidget *parent)
    : QDialog(parent)
    , model(new NoteChoiceModel(this))
    , filter(nullptr)
    , list(nullptr)
    , buttons(nullptr) {
    model->set_notes(std::move(notes));
    setup_ui();
    setup_signals();
    assembly();
    select_row(0);
}

void NoteLinkDialog::setup_ui() {
    setWindowTitle(tr("Link to note"));
    setObjectName("notelinkdialog");

    filter = new QLineEdit(this);
    filter->setObjectName("notelink_filter");
    filter->setPlaceholderText(tr("Words of the title"));
    filter->setAccessibleName(tr("Filter"));
    filter->installEventFilter(this);

    list = new QTreeView(this);
    list->setObjectName("notelink_list");
    list->setAccessibleName(tr("Notes"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setModel(model);
    list->header()->setStretchLastSection(true);
    list->header()->resizeSection(0, 300);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
}

void NoteLinkDialog::setup_signals() {
    connect(filter, &QLineEdit::textChanged, this, &NoteLinkDialog::filter_changed);
    connect(list, &QTreeView::activated, this, &NoteLinkDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &NoteLinkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NoteLinkDialog::reject);
}

void NoteLinkDialog::assembly() {
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("&Find a note:"), this);
    label->setBuddy(filter);
    layout->addWidget(label);
    layout->addWidget(filter);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(600, 420);
    filter->setFocus();
}

void NoteLinkDialog::filter_changed(const QString &text) {
    model->set_filter(text);
    select_row(0);
}

// Also keeps Ok in step with the list: with no rows it is disabled and the current index is left
// alone. Callers may pass a row out of range: with 5 rows, 7 becomes 4 and -1 becomes 0.
void NoteLinkDialog::select_row(int row) {
    const bool any = model->rowCount() > 0;
    buttons->button(QDialogButtonBox::Ok)->setEnabled(any);
    if (!any)
        return;
    row = std::clamp(row, 0, model->rowCount() - 1);
    list->setCurrentIndex(model->index(row, 0));
}

bool NoteLinkDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // With no current note this is -1, so Down leads to row 0.
        const int row = list->currentIndex().row();
        // Whole rows that fit in the view: 300 pixels at 20 a row give 15. The inner max prevents
        // a division by zero or by the -1 a list without rows reports; the outer one makes a page
        // move at least one row.
        const int page =
            std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)));
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
            key == Qt::Key_PageUp) {
            const int step = (key == Qt::Key_Down)       ? 1
                             : (key == Qt::Key_Up)       ? -1
                             : (key == Qt::Key_PageDown) ? page
                                                         : -page;
            select_row(row + step);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NoteLinkDialog::accept() {
    // Ok and an activated row both end here. Without a note under the current row the dialog stays
    // open.
    const NoteLocator::Note *note = model->note(list->currentIndex().row());
    if (note == nullptr)
        return;
    choice = *note;
    QDialog::accept();
}
