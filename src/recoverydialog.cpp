/*
 * Lists the recovery copies of a directory and either puts the selected ones back into the note
 * base or deletes them. The entry point reads the copies and runs the dialog modally; the buttons
 * then work through the selected rows, and a row leaves the list only when its action succeeded.
 * Rows of the tree widget and entries of the copies list correspond by index, so they must be
 * removed together. Restoring works on the tree of the "treeview" screen, which therefore has to
 * exist before the dialog is used.
 */
#include "recoverydialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "appconfig.h"
#include "filehelpers.h"
#include "knowtreemodel.h"
#include "main.h"
#include "newnames.h"
#include "plaintext.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

// Result of a search: a null branch means that the note was not found, and the row counts only
// together with a branch.
struct NotePlace {
    TreeItem *branch = nullptr;
    int row = -1;
};

// Searches depth first, a branch's own table before its children, and stops at the first match. An
// item without a table is passed over, but its children are still searched.
NotePlace find_note_by_id(TreeItem *item, const QString &id) {
    if (const RecordTableData *table = item->recordtable_gettabledata()) {
        for (int row = 0; row < table->size(); ++row)
            if (table->get_field("id", row) == id)
                return {item, row};
    }
    for (int i = 0; i < item->childCount(); ++i) {
        const NotePlace found = find_note_by_id(item->child(i), id);
        if (found.branch != nullptr)
            return found;
    }
    return {};
}

// The branch a lost note goes back to: its own, else the top-level "Recovered" one, made when
// missing.
TreeItem *branch_for_new_note(KnowTreeModel *model, const RecoveryCopy &copy) {
    // Only the last id of the path is looked up, so a branch that was moved elsewhere is still
    // found: for "0", "12", "57" the search is for "57". A path that is empty or ends at the root
    // "0" leads to the "Recovered" branch.
    if (!copy.branchPath.isEmpty() && copy.branchPath.last() != "0")
        if (TreeItem *own = model->get_item_by_id(copy.branchPath.last()))
            return own;

    const QString name = QCoreApplication::translate("RecoveryDialog", "Recovered");
    TreeItem *root = model->root_item();
    // The match is by translated name, so a top-level branch the user gave that name is used as
    // well.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data("name").toString() == name)
            return root->child(i);

    const QString id = NewNames::take_id();
    // The invalid index stands for the root. The return below relies on the new branch being added
    // as the root's last child.
    model->add_new_child_branch(QModelIndex(), id, name);
    return root->child(root->childCount() - 1);
}

} // namespace

RecoveryDialog::RecoveryDialog(const QList<RecoveryCopy> &copies, const QString &directory,
                               QWidget *parent)
    : QDialog(parent)
    , copies(copies)
    , directory(directory)
    , explanation(nullptr)
    , list(nullptr)
    , restoreButton(nullptr)
    , discardButton(nullptr)
    , keepButton(nullptr) {
    // The order matters: the signals and the layout both use widgets that setup_ui creates.
    setup_ui();
    setup_signals();
    assembly();
}

void RecoveryDialog::setup_ui() {
    setWindowTitle(tr("Recovered notes"));

    explanation = new QLabel(tr("Folvara did not end normally last time. The texts of these "
                                "notes were kept as they were being typed. Restore puts them "
                                "into their notes (the saved text goes to the trash); Discard "
                                "drops them; Keep for later asks again at the next start."),
                             this);
    explanation->setWordWrap(true);

    list = new QTreeWidget(this);
    list->setObjectName("recoverylist");
    list->setAccessibleName(tr("Recovered notes"));
    list->setColumnCount(3);
    list->setHeaderLabels({tr("Note"), tr("Branch"), tr("Typed until")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are added in the order of copies, which makes a row number valid as an index into both.
    // All start selected, so Restore takes every note unless the user narrows the selection.
    for (const RecoveryCopy &copy : copies) {
        auto *row = new QTreeWidgetItem(list);
        row->setText(0, copy.name);
        row->setText(1, copy.branchNames.join(" / "));
        row->setText(2, QLocale().toString(copy.time, QLocale::ShortFormat));
        row->setSelected(true);
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    restoreButton = new QPushButton(tr("&Restore"), this);
    discardButton = new QPushButton(tr("&Discard"), this);
    keepButton = new QPushButton(tr("&Keep for later"), this);
    restoreButton->setDefault(true);
}

void RecoveryDialog::setup_signals() {
    connect(restoreButton, &QPushButton::clicked, this, &RecoveryDialog::restore_selected);
    connect(discardButton, &QPushButton::clicked, this, &RecoveryDialog::discard_selected);
    // Keeping touches no file: the dialog just closes, and the copies still on disk are read again
    // by the next offer.
    connect(keepButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RecoveryDialog::assembly() {
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(restoreButton);
    buttons->addWidget(discardButton);
    buttons->addWidget(keepButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(list);
    layout->addLayout(buttons);

    resize(640, 320);
}

int RecoveryDialog::remaining() const {
    return copies.size();
}

// The rows come in ascending order, whatever order the user clicked them in; drop_rows depends on
// that.
QList<int> RecoveryDialog::selected_rows() const {
    QList<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void RecoveryDialog::drop_rows(const QList<int> &rows) {
    // Goes from the last row to the first, because a removal shifts the rows after it. With rows 0
    // and 2, taking 2 first leaves 0 valid, while taking 0 first would turn 2 into the former row
    // 3. The taken item no longer belongs to the list, hence the delete.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        delete list->takeTopLevelItem(*it);
        copies.removeAt(*it);
    }
    // With nothing left to decide the dialog closes itself.
    if (copies.isEmpty())
        accept();
}

void RecoveryDialog::restore_selected() {
    // Successful rows are only collected here and dropped after the loop, since removing one at
    // once would shift the indexes still to come. A failed note is reported and stays listed, and
    // the loop goes on with the next.
    QList<int> done;
    for (int row : selected_rows()) {
        QString error;
        if (restore(copies.at(row), directory, &error)) {
            done << row;
        } else {
            plain_message_box(this, QMessageBox::Warning, tr("Recovered notes"),
                              tr("The text of the note \"%1\" could not be restored: %2\nIts "
                                 "recovery copy is kept.")
                                  .arg(copies.at(row).name, error));
        }
    }
    drop_rows(done);
}

void RecoveryDialog::discard_selected() {
    QList<int> done;
    // A copy whose file has already vanished counts as discarded; one that cannot be deleted stays
    // in the list.
    for (int row : selected_rows())
        if (RecoveryCopy::remove(directory, copies.at(row).dir))
            done << row;
    drop_rows(done);
}

// Chooses between saving into the existing note and inserting a new one. The error pointer is
// written without a check, so callers must pass a valid one.
bool RecoveryDialog::restore(const RecoveryCopy &copy, const QString &directory, QString *error) {
    TreeScreen *tree = find_object<TreeScreen>("treeview");
    KnowTreeModel *model = tree->knowTreeModel;

    const NotePlace place = find_note_by_id(model->root_item(), copy.id);
    const RecordTableData *table =
        place.branch != nullptr ? place.branch->recordtable_gettabledata() : nullptr;
    // Finding the id is not enough: the note must still use the directory the copy was made from,
    // name a plain text file, and have that directory on disk. If its table now names another
    // directory, for example, the text goes into a new note instead. The null check comes first
    // because the table is missing when no branch was found.
    const bool noteStands = table != nullptr && table->get_field("dir", place.row) == copy.dir &&
                            is_plain_name(table->get_field("file", place.row)) &&
                            QFileInfo(folvaraconfig.get_folvadir() + "/base/" + copy.dir).isDir();

    if (noteStands) {
        const QString noteDir = folvaraconfig.get_folvadir() + "/base/" + copy.dir;
        // The pictures first: the text that names them replaces the saved one only when they
        // are all there. A picture file that exists is never overwritten.
        for (auto it = copy.pictures.cbegin(); it != copy.pictures.cend(); ++it) {
            const QString fileName = noteDir + "/" + it.key();
            // A name with a path in it is skipped rather than treated as a failure, so it cannot
            // lead out of the note's directory and does not stop the text from being restored.
            if (!is_plain_name(it.key()) || QFileInfo::exists(fileName))
                continue;
            if (save_file_safely(fileName, it.value(), false) != SafeSaveResult::Saved) {
                *error = tr("the picture %1 cannot be written").arg(fileName);
                return false;
            }
        }
        const QString textFile = noteDir + "/" + table->get_field("file", place.row);
        // Both failures end the restore with the recovery copy kept; they are told apart only to
        // give the user the right reason.
        switch (save_file_safely(textFile, copy.html.toUtf8(), true)) {
        case SafeSaveResult::Saved:
            break;
        case SafeSaveResult::WriteFailed:
            *error = tr("the file %1 cannot be written").arg(textFile);
            return false;
        case SafeSaveResult::TrashFailed:
            *error = tr("the saved text of %1 cannot be kept in the trash").arg(textFile);
            return false;
        }
    } else {
        TreeItem *branch = branch_for_new_note(model, copy);
        // Text and pictures go in with a single call here, and a negative result is the sign of
        // failure.
        if (branch->recordtable_gettabledata()->insert_new_record(0, 0, copy.name, copy.author,
                                                                  copy.url, copy.tags, copy.html,
                                                                  QString(), copy.pictures) < 0) {
            *error = tr("a new note for it cannot be written");
            return false;
        }
        tree->update_selected_branch();
        // The new note stands on disk; a base file that cannot be written now is tried again
        // with the next change, and the copy stays until then.
        if (!tree->save_knowtree()) {
            *error = tr("the base file cannot be written");
            return false;
        }
    }

    // Both ways meet here, after the text has been stored. Every failure above returned earlier,
    // so the copy is not deleted while it may be the only place holding the typed text.
    RecoveryCopy::remove(directory, copy.dir);
    qDebug().noquote() << "Recovery copy of" << copy.dir << "restored";
    return true;
}

void RecoveryDialog::offer(const QString &directory, QWidget *parent) {
    // Unreadable files are left out by read_all, so a directory holding nothing else opens no
    // dialog.
    const QList<RecoveryCopy> copies = RecoveryCopy::read_all(directory);
    if (copies.isEmpty())
        return;
    RecoveryDialog dialog(copies, directory, parent);
    dialog.exec();
}
