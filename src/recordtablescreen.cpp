#include "recordtablescreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "actionshortcut.h"
#include "addnewrecord.h"
#include "appconfig.h"
#include "clipboardrecords.h"
#include "editrecord.h"
#include "filehelpers.h"
#include "findscreen.h"
#include "knowtreemodel.h"
#include "main.h"
#include "metaeditor.h"
#include "movetobranchdialog.h"
#include "notelink.h"
#include "notelocator.h"
#include "plaintext.h"
#include "recordlistscreen.h"
#include "recordtabledata.h"
#include "recordtablemodel.h"
#include "trasharrival.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

const char *const recordsFormat = "folvara/records";

QString note_directory(const RecordTableData *table, int pos) {
    return folvaraconfig.get_folvadir() + "/base/" + table->get_field("dir", pos);
}

MetaEditor *note_editor() {
    return find_object<MetaEditor>("editorview");
}

TreeScreen *tree_pane() {
    return find_object<TreeScreen>("treeview");
}

} // namespace

RecordTableScreen::RecordTableScreen(QWidget *parent)
    : QWidget(parent) {
    setup_actions();
    setup_ui();

    recordModel = new RecordTableModel(this);
    recordModel->setObjectName("recordmodel");
    recordView->setModel(recordModel);

    setup_signals();
    assembly();
    assembly_context_menu();

    recordView->setContextMenuPolicy(Qt::CustomContextMenu);
}

RecordTableScreen::~RecordTableScreen() = default;

void RecordTableScreen::setup_actions() {
    const auto make_action = [this](const QString &text, const QString &statusTip,
                                    const QString &iconFile) {
        return create_action(this, text, statusTip, iconFile);
    };

    actionAddNewToEnd =
        make_action(tr("Add note"), tr("Add a new note"), "resource/pic/note_add.svg");
    connect(actionAddNewToEnd, &QAction::triggered, this,
            &RecordTableScreen::add_new_toend_context);

    actionAddNewBefore = make_action(tr("Add note before"), tr("Add a note before selected"), "");
    connect(actionAddNewBefore, &QAction::triggered, this,
            &RecordTableScreen::add_new_before_context);

    actionAddNewAfter = make_action(tr("Add note after"), tr("Add a note after selected"), "");
    connect(actionAddNewAfter, &QAction::triggered, this,
            &RecordTableScreen::add_new_after_context);

    actionEditField = make_action(tr("Edit properties (name, author, tags...)"),
                                  tr("Edit note properties (name, author, tags...)"),
                                  "resource/pic/note_edit.svg");
    connect(actionEditField, &QAction::triggered, this, &RecordTableScreen::edit_field_context);

    actionDelete =
        make_action(tr("Delete note(s)"), tr("Delete note(s)"), "resource/pic/note_delete.svg");
    connect(actionDelete, &QAction::triggered, this, &RecordTableScreen::delete_context);

    actionCut =
        make_action(tr("&Cut note(s)"), tr("Cut notes(s) to clipboard"), "resource/pic/cb_cut.svg");
    connect(actionCut, &QAction::triggered, this, &RecordTableScreen::cut);

    actionCopy = make_action(tr("&Copy note(s)"), tr("Copy note(s) to clipboard"),
                             "resource/pic/cb_copy.svg");
    connect(actionCopy, &QAction::triggered, this, &RecordTableScreen::copy);

    actionPaste = make_action(tr("&Paste note(s)"), tr("Paste note(s) from clipboard"),
                              "resource/pic/cb_paste.svg");
    connect(actionPaste, &QAction::triggered, this, &RecordTableScreen::paste);

    actionMoveUp = make_action(tr("&Move Up"), tr("Move note up"), "resource/pic/move_up.svg");
    connect(actionMoveUp, &QAction::triggered, this, &RecordTableScreen::moveup);

    actionMoveDn = make_action(tr("&Move Down"), tr("Move note down"), "resource/pic/move_dn.svg");
    connect(actionMoveDn, &QAction::triggered, this, &RecordTableScreen::movedn);

    actionMoveToBranch =
        make_action(tr("Move to branch..."), tr("Move the selected notes to another branch"), "");
    connect(actionMoveToBranch, &QAction::triggered, this, &RecordTableScreen::move_to_branch);

    actionFindInBase =
        make_action(tr("Find in base"), tr("Find in base"), "resource/pic/find_in_base.svg");
    connect(actionFindInBase, &QAction::triggered, this, &RecordTableScreen::findinbase_open);

    actionEarlierVersions = make_action(tr("Earlier versions..."),
                                        tr("Show the earlier texts of the note in the trash"), "");
    connect(actionEarlierVersions, &QAction::triggered, this,
            &RecordTableScreen::earlier_versions_context);

    disable_all_actions();
}

void RecordTableScreen::setup_ui() {
    toolsLine = new QToolBar(this);
    toolsLine->setIconSize(QSize(16, 16));
    toolsLine->addSeparator();
    insert_action_as_button(toolsLine, actionAddNewToEnd);
    insert_action_as_button(toolsLine, actionEditField);
    insert_action_as_button(toolsLine, actionDelete);
    toolsLine->addSeparator();
    insert_action_as_button(toolsLine, actionCut);
    insert_action_as_button(toolsLine, actionCopy);
    insert_action_as_button(toolsLine, actionPaste);
    toolsLine->addSeparator();
    insert_action_as_button(toolsLine, actionMoveUp);
    insert_action_as_button(toolsLine, actionMoveDn);

    findLine = new QToolBar(this);
    findLine->setIconSize(QSize(16, 16));
    insert_action_as_button(findLine, actionFindInBase);

    recordView = new RecordListScreen(this);
    recordView->setObjectName("recordview");
    recordView->setAccessibleName(tr("Notes"));
    recordView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row is one line of a title: with rows of one size the list lays out a branch of
    // tens of thousands of notes without shaping each title.
    recordView->setUniformItemSizes(true);
    // Selected notes are dragged onto a branch of the tree, which moves them there.
    recordView->setDragDropMode(QAbstractItemView::DragOnly);
    recordView->setDefaultDropAction(Qt::MoveAction);

    give_shortcut(actionEditField, QKeySequence(Qt::Key_F2), recordView);
    give_shortcut(actionDelete, QKeySequence(Qt::Key_Delete), recordView);
    give_shortcut(actionMoveUp, QKeySequence(Qt::CTRL | Qt::Key_Up), recordView);
    give_shortcut(actionMoveDn, QKeySequence(Qt::CTRL | Qt::Key_Down), recordView);
    give_shortcut(actionAddNewToEnd, QKeySequence(Qt::CTRL | Qt::Key_N));
}

void RecordTableScreen::setup_signals() {
    connect(recordView, &QWidget::customContextMenuRequested, this,
            &RecordTableScreen::on_customContextMenuRequested);
    connect(recordView, &QAbstractItemView::doubleClicked, this,
            &RecordTableScreen::edit_field_context);

    QItemSelectionModel *selection = recordView->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &RecordTableScreen::select);

    connect(selection, &QItemSelectionModel::currentChanged, this,
            &RecordTableScreen::tools_update);
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &RecordTableScreen::tools_update);
    connect(recordView, &QAbstractItemView::activated, this, &RecordTableScreen::tools_update);
    connect(recordView, &QAbstractItemView::clicked, this, &RecordTableScreen::tools_update);
    connect(recordView, &QAbstractItemView::doubleClicked, this, &RecordTableScreen::tools_update);
    connect(recordView, &QAbstractItemView::entered, this, &RecordTableScreen::tools_update);
    connect(recordView, &QAbstractItemView::pressed, this, &RecordTableScreen::tools_update);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &RecordTableScreen::tools_update);
}

void RecordTableScreen::assembly() {
    recordTableToolsLayout = new QHBoxLayout();
    recordTableToolsLayout->addWidget(toolsLine);
    recordTableToolsLayout->addStretch();
    recordTableToolsLayout->addWidget(findLine);

    recordTableScreenLayout = new QVBoxLayout();
    recordTableScreenLayout->setObjectName("recordtablescreen_QVBoxLayout");
    recordTableScreenLayout->addLayout(recordTableToolsLayout);
    recordTableScreenLayout->addWidget(recordView);

    setLayout(recordTableScreenLayout);
    layout()->setContentsMargins(0, 2, 0, 0);
}

void RecordTableScreen::assembly_context_menu() {
    contextMenu = new QMenu(this);
    contextMenu->addAction(actionAddNewToEnd);
    contextMenu->addAction(actionAddNewBefore);
    contextMenu->addAction(actionAddNewAfter);
    contextMenu->addSeparator();
    contextMenu->addAction(actionEditField);
    contextMenu->addAction(actionDelete);
    contextMenu->addSeparator();
    contextMenu->addAction(actionCut);
    contextMenu->addAction(actionCopy);
    contextMenu->addAction(actionPaste);
    contextMenu->addSeparator();
    contextMenu->addAction(actionMoveUp);
    contextMenu->addAction(actionMoveDn);
    contextMenu->addAction(actionMoveToBranch);
    contextMenu->addAction(actionEarlierVersions);
}

void RecordTableScreen::on_customContextMenuRequested(const QPoint &pos) {
    qDebug() << "In on_customContextMenuRequested";
    contextMenu->exec(recordView->viewport()->mapToGlobal(pos));
}

void RecordTableScreen::disable_all_actions() {
    actionAddNewToEnd->setEnabled(false);
    actionAddNewBefore->setEnabled(false);
    actionAddNewAfter->setEnabled(false);
    actionEditField->setEnabled(false);
    actionDelete->setEnabled(false);
    actionCut->setEnabled(false);
    actionCopy->setEnabled(false);
    actionPaste->setEnabled(false);
    actionMoveUp->setEnabled(false);
    actionMoveDn->setEnabled(false);
    actionMoveToBranch->setEnabled(false);
    actionEarlierVersions->setEnabled(false);
}

void RecordTableScreen::tools_update() {
    qDebug() << "recordtablescreen::tools_update()";

    const int selectedCount = recordView->selectionModel()->selectedIndexes().size();
    const int rowCount = recordModel->rowCount();

    // Every action is set once to what it ends as: switched off and on again, each would
    // repaint its buttons after every selection change of the list.
    // Until a branch is chosen there is no table a note could be added to: a note made now would
    // be written to disk but belong to no branch of the base file.
    const bool table = recordModel->has_tabledata();
    actionAddNewToEnd->setEnabled(table);
    actionAddNewBefore->setEnabled(table && selectedCount == 1);
    actionAddNewAfter->setEnabled(table && selectedCount == 1);
    actionEditField->setEnabled(table && selectedCount == 1);
    actionEarlierVersions->setEnabled(table && selectedCount == 1);
    actionDelete->setEnabled(table && selectedCount > 0);
    actionCut->setEnabled(table && selectedCount > 0);
    actionCopy->setEnabled(table && selectedCount > 0);
    actionMoveToBranch->setEnabled(table && selectedCount > 0);

    bool clipboardHoldsNotes = false;
    if (table) {
        const QMimeData *mimeData = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
        clipboardHoldsNotes = mimeData != nullptr && mimeData->hasFormat(QString(recordsFormat));
    }
    actionPaste->setEnabled(table && clipboardHoldsNotes &&
                            (selectedCount == 1 || selectedCount == 0 || rowCount == 0));
    actionMoveUp->setEnabled(table && selectedCount == 1 && !is_selected_set_to_top());
    actionMoveDn->setEnabled(table && selectedCount == 1 && !is_selected_set_to_bottom());

    // A note whose text could not be opened is shown read-only: the editor is bound to no file.
    MetaEditor *editor = note_editor();
    if (selectedCount > 0 && rowCount > 0 && !editor->get_work_directory().isEmpty()) {
        qDebug() << "In table select present";
        qDebug() << "In table row count is" << rowCount;
        editor->set_textarea_editable(true);
    } else {
        qDebug() << "In table select non present";
        editor->set_textarea_editable(false);
    }
}

void RecordTableScreen::set_tabledata(RecordTableData *rtData, const QList<int> &selectedRows,
                                      int currentRow) {
    qDebug() << "In recordtablescreen set_tabledata() start";

    QWidget *mainWindow = find_object<QWidget>("mainwindow");
    mainWindow->setCursor(Qt::BusyCursor);

    recordModel->set_tabledata(rtData);
    recordView->selectionModel()->clearSelection();

    if (recordModel->rowCount() == 0) {
        note_editor()->clear_all();
        tools_update();
    } else if (selectedRows.isEmpty()) {
        set_selection_to_pos(0);
    } else {
        set_selection_to_pos(std::clamp(currentRow, 0, recordModel->rowCount() - 1));
        for (const int row : selectedRows)
            recordView->selectionModel()->select(recordModel->index(row, 0),
                                                 QItemSelectionModel::Select);
    }

    mainWindow->setCursor(Qt::ArrowCursor);

    qDebug() << "In recordtablescreen set new model stop";
}

int RecordTableScreen::get_first_selection_pos() {
    const QModelIndexList selected = recordView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    return selected.at(0).row();
}

void RecordTableScreen::set_selection_to_pos(int pos) {
    const QModelIndex index = recordModel->index(pos, 0);
    recordView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid())
        recordView->scrollTo(index);
}

void RecordTableScreen::return_to_edited_note() {
    const RecordTableData *table = recordModel->get_tabledata();
    const QString editedDirectory = note_editor()->get_work_directory();
    for (int row = 0; row < table->size(); ++row) {
        if (note_directory(table, row) != editedDirectory)
            continue;
        // The note is open already: selecting it again must not try the failed save once more.
        returningToEditedNote = true;
        set_selection_to_pos(row);
        returningToEditedNote = false;
        return;
    }
}

void RecordTableScreen::show_added_rows(int currentRow) {
    recordModel->update();
    returningToEditedNote = true;
    set_selection_to_pos(currentRow);
    returningToEditedNote = false;
    tools_update();
}

bool RecordTableScreen::shows_table(const RecordTableData *table) {
    return recordModel->has_tabledata() && recordModel->get_tabledata() == table;
}

bool RecordTableScreen::is_selected_set_to_top() {
    return get_first_selection_pos() == 0;
}

bool RecordTableScreen::is_selected_set_to_bottom() {
    return recordModel->rowCount() == get_first_selection_pos() + 1;
}

void RecordTableScreen::select(const QModelIndex &index) {
    const int pos = index.row();
    qDebug() << "recordtablescreen::select() : current item num " << pos;
    if (pos < 0 || returningToEditedNote)
        return;

    MetaEditor *editor = note_editor();
    const RecordTableData *table = recordModel->get_tabledata();
    if (!editor->save_textarea_full()) {
        // The note that could not be written stays open with its edit, and the list goes back
        // to it, so that what is highlighted is what is edited. Only once the click or key that
        // moved the cursor is handled: a click selects its row after the current row changed.
        QTimer::singleShot(0, this, &RecordTableScreen::return_to_edited_note);
        return;
    }

    const QString dir = table->get_field("dir", pos);
    const QString directory = note_directory(table, pos);
    const QString file = table->get_field("file", pos);
    qDebug() << " File " << directory + "/" + file;

    // Of notes that name one directory the first owns it; the others are shown, never written,
    // so that no save of one overwrites the other's files.
    const KnowTreeModel *tree = tree_pane()->knowTreeModel;
    const bool sharedCopy =
        tree->directory_is_shared(dir) && !tree->is_first_to_name_directory(table, pos);

    // The note already open keeps its state, unsaved edits and undo history included.
    if (!sharedCopy && editor->get_work_directory() == directory && editor->get_file_name() == file)
        return;

    // Names from the base file are used only as names inside base/: anything else, and a text
    // file that is not there, gives a read-only note that says why and touches no file.
    QString problem;
    if (!note_file_is_inside(folvaraconfig.get_folvadir() + "/base", dir, file))
        problem = tr("This note names a directory or file outside its own directory: its text "
                     "is not opened.");
    else if (!QFileInfo(directory + "/" + file).isFile())
        problem = tr("The text file of this note is missing.");

    if (problem.isEmpty()) {
        editor->set_work_directory(directory);
        editor->set_file_name(file);
        editor->load_textarea();
        QString notice = editor->take_load_problem();
        if (sharedCopy) {
            editor->set_work_directory("");
            editor->set_file_name("");
            notice = tr("Another note names the same directory %1: this note is shown read-only.")
                         .arg(dir);
        }
        editor->set_notice(notice);
    } else {
        editor->clear_all();
        editor->set_notice(problem);
    }
    editor->set_textarea_editable(!editor->get_work_directory().isEmpty());

    editor->set_name(table->get_field("name", pos));
    editor->set_author(table->get_field("author", pos));
    editor->set_url(table->get_field("url", pos));
    editor->set_tags(table->get_field("tags", pos));
    emit note_shown(table->get_field("id", pos));
}

void RecordTableScreen::add_new_toend_context() {
    qDebug() << "In slot add_new_toend_context()";
    add_new_record(0);
}

void RecordTableScreen::add_new_before_context() {
    qDebug() << "In slot add_new_before_context()";
    add_new_record(1);
}

void RecordTableScreen::add_new_after_context() {
    qDebug() << "In slot add_new_after_context()";
    add_new_record(2);
}

void RecordTableScreen::add_new_record(int mode) {
    qDebug() << "In add_new_record()";

    // A note that could not be written brings the dialog back with everything typed in it.
    AddNewRecord addNewRecordWin(window());
    QString imagesDirectory;
    do {
        if (addNewRecordWin.exec() != QDialog::Accepted)
            return;
        imagesDirectory = addNewRecordWin.get_images_directory();
    } while (!add_new(mode, addNewRecordWin.get_field("name"), addNewRecordWin.get_field("author"),
                      addNewRecordWin.get_field("url"), addNewRecordWin.get_field("tags"),
                      addNewRecordWin.get_field("text"), imagesDirectory,
                      QMap<QString, QByteArray>()));

    // The note took the pictures over; the scratch directory is normally gone already.
    remove_directory(imagesDirectory);

    // The branch's label in the tree carries its note count.
    tree_pane()->update_selected_branch();
}

bool RecordTableScreen::add_new(int mode, QString name, QString author, QString url, QString tags,
                                QString text, QString imagesDirectory,
                                QMap<QString, QByteArray> files) {
    qDebug() << "In add_new()";

    // Without a branch the note would belong to no branch of the base file.
    if (!recordModel->has_tabledata())
        return true;

    int pos = get_first_selection_pos();
    if (pos < 0)
        pos = 0;

    RecordTableData *table = recordModel->get_tabledata();
    const int selPos =
        table->insert_new_record(mode, pos, name, author, url, tags, text, imagesDirectory, files);
    if (selPos < 0) {
        plain_message_box(
            this, QMessageBox::Critical, tr("Note not saved"),
            tr("The note \"%1\" could not be written into the directory\n%2")
                .arg(name, QDir::toNativeSeparators(folvaraconfig.get_folvadir() + "/base")));
        return false;
    }

    recordModel->update();
    set_selection_to_pos(selPos);

    tree_pane()->save_knowtree_soon();
    return true;
}

void RecordTableScreen::edit_field_context() {
    qDebug() << "In edit_field_context()";

    const QModelIndexList selected = recordView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const QModelIndex index = selected.at(0);
    const int pos = index.row();

    const RecordTableData *table = recordModel->get_tabledata();
    EditRecord editRecordWin(window());
    editRecordWin.set_field("name", table->get_field("name", pos));
    editRecordWin.set_field("author", table->get_field("author", pos));
    editRecordWin.set_field("url", table->get_field("url", pos));
    editRecordWin.set_field("tags", table->get_field("tags", pos));

    if (editRecordWin.exec() != QDialog::Accepted)
        return;

    edit_field(pos, editRecordWin.get_field("name"), editRecordWin.get_field("author"),
               editRecordWin.get_field("url"), editRecordWin.get_field("tags"));

    select(index);
}

void RecordTableScreen::edit_field(int pos, QString name, QString author, QString url,
                                   QString tags) {
    qDebug() << "In edit_field()";

    recordModel->get_tabledata()->edit_record(pos, name, author, url, tags);
    recordModel->update_row(pos);

    MetaEditor *editor = note_editor();
    editor->set_name(name);
    editor->set_author(author);
    editor->set_url(url);
    editor->set_tags(tags);

    tree_pane()->save_knowtree_soon();
}

void RecordTableScreen::delete_context() {
    QMessageBox messageBox(this);
    messageBox.setWindowTitle(tr("Delete"));
    messageBox.setTextFormat(Qt::PlainText);
    messageBox.setText(delete_question());
    QPushButton *cancelButton = messageBox.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *deleteButton = messageBox.addButton(tr("Delete"), QMessageBox::AcceptRole);
    // Enter alone never deletes.
    messageBox.setDefaultButton(cancelButton);
    messageBox.setEscapeButton(cancelButton);

    messageBox.exec();
    if (messageBox.clickedButton() == deleteButton)
        delete_records();
}

QString RecordTableScreen::delete_question() const {
    const QModelIndexList selected = recordView->selectionModel()->selectedIndexes();
    if (selected.size() == 1)
        return tr("Delete the note \"%1\"?")
            .arg(recordModel->get_tabledata()->get_field("name", selected.first().row()));
    return tr("Delete %1 notes?").arg(selected.size());
}

void RecordTableScreen::delete_records() {
    qDebug() << "recordtablescreen::delete_records()";

    QItemSelectionModel *selection = recordView->selectionModel();
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty())
        return;

    const int oldCurrentRow = selection->currentIndex().row();

    QVector<int> delItems;
    for (const QModelIndex &index : selected) {
        qDebug() << "Mark for delete item num " << index.row();
        delItems << index.row();
    }
    std::sort(delItems.begin(), delItems.end());

    RecordTableData *table = recordModel->get_tabledata();

    // The row the cursor goes to, counted as it will be after the deletion.
    int newCurrentRow = -1;
    for (int row = 0; row < table->size(); ++row) {
        if (delItems.contains(row))
            continue;
        ++newCurrentRow;
        if (row > oldCurrentRow)
            break;
    }
    qDebug() << "After delete cursor set to" << newCurrentRow << "row";

    // The open note may be among the deleted ones: its latest text goes into the trash with it,
    // and the editor lets go of the directory before it disappears, so that nothing is written
    // into a note that no longer exists.
    MetaEditor *editor = note_editor();
    if (!editor->save_textarea_full())
        return;

    // Only plain names lead to a directory of the note's own, and a directory that a note
    // outside the deleted ones still names stays with it.
    const KnowTreeModel *tree = tree_pane()->knowTreeModel;
    QStringList named;
    for (const int row : std::as_const(delItems))
        named << table->get_field("dir", row);
    QStringList directories;
    QSet<QString> seen;
    for (const QString &dir : std::as_const(named)) {
        if (!is_plain_name(dir) || seen.contains(dir))
            continue;
        seen.insert(dir);
        if (tree->directory_is_shared(dir) && tree->count_notes_naming(dir) > named.count(dir)) {
            qDebug().noquote() << "Directory" << dir << "is named by another note, kept";
            continue;
        }
        directories << dir;
    }

    // A delete that the trash cannot take whole does not begin.
    QStringList paths;
    for (const QString &dir : std::as_const(directories))
        paths << folvaraconfig.get_folvadir() + "/base/" + dir;
    // The notes as they were, should the trash refuse their files after all.
    QList<QMap<QString, QString>> removedFields;
    for (const int row : std::as_const(delItems))
        removedFields << table->get_all_fields(row);

    // Each note's story reaches the trash before the note leaves the base.
    const TreeItem *branch = tree->getItem(tree_pane()->get_current_item_index());
    if (branch != nullptr && branch->recordtable_gettabledata() != table)
        branch = nullptr;
    QList<TrashArrival> arrivals;
    for (int i = 0; i < delItems.size(); ++i)
        arrivals << TrashArrival::for_note(branch, removedFields.at(i), delItems.at(i));

    QString trashProblem;
    if (!trash_can_take(paths, &trashProblem) ||
        !write_trash_descriptions(arrivals, folvaraconfig.get_folvadir() + "/base",
                                  &trashProblem)) {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Note not deleted"));
        box.setText(tr("The files of the note can not be moved into the trash:\n%1\n\n"
                       "Nothing was deleted.")
                        .arg(trashProblem));
        box.addButton(tr("OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }

    for (const int row : std::as_const(delItems)) {
        if (editor->get_work_directory() == note_directory(table, row)) {
            editor->clear_all();
            break;
        }
    }

    {
        // While rows go, the view would move the cursor onto neighbours that may be deleted
        // next; the cursor is placed once afterwards.
        const QSignalBlocker blocker(selection);
        recordModel->removeRowsByList(delItems, true);
    }

    TreeScreen *treeScreen = tree_pane();
    treeScreen->update_selected_branch();
    recordModel->update();
    if (newCurrentRow < 0)
        editor->clear_all();
    else
        set_selection_to_pos(newCurrentRow);
    tools_update();

    // The base file stops naming the notes before their directories go: a crash in between
    // leaves an orphan directory, never a note without its text. The file is written in its
    // own thread; the moves follow once it is on disk.
    auto deletion = std::make_shared<NoteDeletion>();
    deletion->table = table;
    deletion->branchId = branch != nullptr ? branch->get_id() : QString();
    deletion->rows = delItems;
    deletion->removedFields = removedFields;
    deletion->directories = directories;
    deletion->paths = paths;
    deletion->arrivals = arrivals;
    treeScreen->save_knowtree_then(
        [this, deletion](bool saved) { finish_note_delete(*deletion, saved); });
}

void RecordTableScreen::finish_note_delete(NoteDeletion &deletion, bool saved) {
    if (TreeScreen::deleteBetweenStepsHook != nullptr)
        TreeScreen::deleteBetweenStepsHook();
    if (!saved) {
        // The base file on disk still names the notes; the next save will not. The stories
        // stay so that the notes can come back then, from their directories.
        for (TrashArrival &arrival : deletion.arrivals)
            arrival.commit();
        return;
    }

    QSet<QString> kept;
    QStringList refused;
    for (int i = 0; i < deletion.paths.size(); ++i) {
        QString why;
        const QMap<QString, QString> names =
            trash_names_of(deletion.arrivals, deletion.directories.at(i));
        if (!remove_directory_to_trash(deletion.paths.at(i), &why, &names)) {
            kept.insert(deletion.directories.at(i));
            refused << why;
        }
    }
    if (kept.isEmpty()) {
        for (TrashArrival &arrival : deletion.arrivals)
            arrival.commit();
        return;
    }

    // A move that failed put the files back: their notes come back too, where they were, while
    // their branch is still in the tree. A note whose branch went meanwhile keeps its story,
    // and a restore takes its files from its directory.
    TreeScreen *treeScreen = tree_pane();
    const TreeItem *owner = deletion.branchId.isEmpty()
                                ? nullptr
                                : treeScreen->knowTreeModel->get_item_by_id(deletion.branchId);
    RecordTableData *table = owner != nullptr && owner->recordtable_gettabledata() == deletion.table
                                 ? deletion.table
                                 : nullptr;
    for (TrashArrival &arrival : deletion.arrivals) {
        if (table != nullptr && kept.contains(arrival.story().note.fields.value("dir")))
            arrival.withdraw();
        else
            arrival.commit();
    }
    if (table != nullptr) {
        // In ascending order each note lands on its old row, counted without the notes that
        // did go; the cursor goes to the first of them.
        int firstRow = -1;
        int gone = 0;
        for (int i = 0; i < deletion.rows.size(); ++i) {
            if (!kept.contains(deletion.removedFields.at(i).value("dir"))) {
                ++gone;
                continue;
            }
            const int row = table->insert_written_record(1, deletion.rows.at(i) - gone,
                                                         deletion.removedFields.at(i));
            if (firstRow < 0)
                firstRow = row;
        }
        treeScreen->save_knowtree_soon();
        treeScreen->update_selected_branch();
        if (recordModel->get_tabledata() == table) {
            recordModel->update();
            set_selection_to_pos(firstRow);
            tools_update();
        }
    }
    show_list_box(this, tr("Notes kept"),
                  tr("The trash did not take the files of these notes, so they are kept:"),
                  refused);
}

void RecordTableScreen::copy() {
    QModelIndexList selected = recordView->selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });

    // The copy carries the text as it is shown, unsaved edits of the open note included.
    note_editor()->save_textarea_full();

    const RecordTableData *table = recordModel->get_tabledata();
    qDebug() << "Copy to buffer records";

    auto *records = new ClipboardRecords();
    for (const QModelIndex &index : std::as_const(selected)) {
        const int pos = index.row();
        qDebug() << table->get_field("name", pos);
        // Pictures are read only from a directory of the note's own, never through a link.
        const bool inside =
            note_file_is_inside(folvaraconfig.get_folvadir() + "/base",
                                table->get_field("dir", pos), table->get_field("file", pos));
        records->add_record(table->get_record_exemplar(pos),
                            inside ? get_files_from_directory(note_directory(table, pos), "*.png")
                                   : QMap<QString, QByteArray>());
    }

    QApplication::clipboard()->setMimeData(records, QClipboard::Clipboard);
}

void RecordTableScreen::cut() {
    copy();
    delete_records();
}

void RecordTableScreen::paste() {
    const QMimeData *mimeData = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (mimeData == nullptr || !mimeData->hasFormat(QString(recordsFormat)))
        return;
    const auto *records = qobject_cast<const ClipboardRecords *>(mimeData);
    if (records == nullptr)
        return;

    records->print();

    // Taken whole first: the container belongs to the clipboard, which may let go of it.
    QList<QMap<QString, QString>> fieldsList;
    QList<QMap<QString, QByteArray>> filesList;
    for (int i = 0; i < records->get_records_num(); ++i) {
        fieldsList << records->get_record_fields(i);
        filesList << records->get_record_files(i);
    }

    // Without a branch the notes would belong to no branch of the base file.
    if (!recordModel->has_tabledata())
        return;

    // The list moves on to the pasted notes: the note being left is saved first, and one that
    // cannot be saved keeps the list where it is (the editor has told why).
    if (!note_editor()->save_textarea_full())
        return;

    // Every note is written before the list changes: a paste that cannot write them all keeps
    // none, and the clipboard holds them for another try.
    QList<QMap<QString, QString>> written;
    QStringList failed;
    for (int i = 0; i < fieldsList.size(); ++i) {
        const QMap<QString, QString> &fields = fieldsList.at(i);
        QString reason;
        const QMap<QString, QString> stored = RecordTableData::write_new_note(
            fields.value("name"), fields.value("author"), fields.value("url"), fields.value("tags"),
            fields.value("text"), QString(), filesList.at(i), &reason);
        if (stored.isEmpty())
            failed << "\"" + fields.value("name") + "\": " + reason;
        else
            written << stored;
    }
    if (!failed.isEmpty()) {
        for (const QMap<QString, QString> &fields : std::as_const(written))
            remove_directory(folvaraconfig.get_folvadir() + "/base/" + fields.value("dir"));
        show_list_box(this, tr("Notes not pasted"),
                      tr("These notes could not be written into %1, so none was pasted. They "
                         "stay on the clipboard for another try.")
                          .arg(QDir::toNativeSeparators(folvaraconfig.get_folvadir() + "/base")),
                      failed);
        return;
    }
    if (written.isEmpty())
        return;
    keep_free_note_ids(fieldsList, written);

    RecordTableData *table = recordModel->get_tabledata();
    int row = -1;
    for (const QMap<QString, QString> &fields : std::as_const(written)) {
        // Traced as every other addition of a note is.
        qDebug() << "In add_new()";
        row = table->insert_written_record(0, 0, fields);
    }
    recordModel->update();
    set_selection_to_pos(row);

    TreeScreen *treeScreen = tree_pane();
    treeScreen->save_knowtree_soon();
    treeScreen->update_selected_branch();
}

void RecordTableScreen::keep_free_note_ids(const QList<QMap<QString, QString>> &pasted,
                                           QList<QMap<QString, QString>> &written) const {
    // A note cut elsewhere keeps its id, so that the links to it still lead to it; a copy, or a
    // note pasted a second time, has its id in the base already and keeps the new one.
    QSet<QString> ids;
    for (const QMap<QString, QString> &fields : pasted)
        if (!NoteLink::note_id(NoteLink::href_for(fields.value("id"))).isEmpty())
            ids.insert(fields.value("id"));
    const QSet<QString> taken = NoteLocator(tree_pane()->knowTreeModel).existing(ids);
    QSet<QString> given;
    for (int i = 0; i < pasted.size() && i < written.size(); ++i) {
        const QString id = pasted.at(i).value("id");
        if (!ids.contains(id) || taken.contains(id) || given.contains(id))
            continue;
        written[i].insert("id", id);
        given.insert(id);
    }
}

void RecordTableScreen::moveup() {
    qDebug() << "In moveup()";
    const int pos = get_first_selection_pos();
    if (pos <= 0)
        return;

    recordModel->moveup(pos);
    set_selection_to_pos(pos - 1);
    tree_pane()->save_knowtree_soon();
    tools_update();
}

void RecordTableScreen::movedn() {
    qDebug() << "In movedn()";
    const int pos = get_first_selection_pos();
    if (pos < 0 || pos + 1 >= recordModel->rowCount())
        return;

    recordModel->movedn(pos);
    set_selection_to_pos(pos + 1);
    tree_pane()->save_knowtree_soon();
    tools_update();
}

void RecordTableScreen::move_to_branch() {
    QList<int> rows;
    for (const QModelIndex &index : recordView->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() || !recordModel->has_tabledata())
        return;

    // The open note's latest text is written before it moves; a text that cannot be written
    // keeps every note where it is (the editor has told why).
    if (!note_editor()->save_textarea_full())
        return;

    RecordTableData *table = recordModel->get_tabledata();
    TreeScreen *treeScreen = tree_pane();
    const QString question =
        rows.size() == 1
            ? tr("Move the note \"%1\" to the item:").arg(table->get_field("name", rows.first()))
            : tr("Move %1 notes to the item:").arg(rows.size());
    MoveToBranchDialog dialog(treeScreen->knowTreeModel, question, window());
    dialog.set_start(treeScreen->get_current_item_index());
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The tree shows the notes in their new place and saves the base file.
    treeScreen->knowTreeModel->move_records(table, rows, dialog.target());
}

void RecordTableScreen::findinbase_open() {
    FindScreen *findScreen = find_object<FindScreen>("findscreendisp");
    if (!findScreen->isVisible())
        findScreen->widget_show();
    else
        findScreen->widget_hide();
}

void RecordTableScreen::earlier_versions_context() {
    const int pos = get_first_selection_pos();
    const RecordTableData *table = recordModel->get_tabledata();
    if (pos < 0 || table == nullptr || pos >= table->size())
        return;
    emit earlier_versions_requested(table->get_field("id", pos));
}
