/*
 * Runs the window that lists what is in the trash, previews the selected entry, and restores or
 * deletes it. load_entries reads the entries through the archive, completes their places from the
 * note tree, hands them to the list model and starts two workers whose sizes and text words reach
 * the model later. Model resets and changes of the current row both drive update_preview and
 * update_buttons, so these follow the list without being called by the loading code. Restoring and
 * deleting work on a copy of the selected entry and end in refresh, which reads the trash again.
 * The time stamp kept by load_entries lets event skip that reading when the window is activated
 * and the trash directory has not changed.
 */
#include "trashwindow.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "filehelpers.h"
#include "knowtreemodel.h"
#include "main.h"
#include "metaeditor.h"
#include "plaintext.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "trashlistmodel.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

// Walks up the parents and puts each name in front, leaving out the root: for a branch Plans below
// Work the result is "Work / Plans". The root itself or a null branch gives an empty string, which
// show_restored takes to mean the top of the tree.
QString branch_names(const TreeItem *branch, const TreeItem *root) {
    QStringList names;
    for (const TreeItem *item = branch; item != nullptr && item != root; item = item->parent())
        names.prepend(item->data("name").toString());
    return names.join(" / ");
}

// Writes one list item and calls itself for the branches below, so the nesting of the list follows
// that of the tree; the caller supplies the outer list. Names are escaped because they are typed
// text going into HTML.
void add_branch_html(const TrashBranch &branch, QString &html) {
    html += "<li><b>" + branch.fields.value("name").toHtmlEscaped() + "</b><ul>";
    for (const TrashNote &note : branch.notes)
        html += "<li>" + note.fields.value("name").toHtmlEscaped() + "</li>";
    for (const TrashBranch &sub : branch.branches)
        add_branch_html(sub, html);
    html += "</ul></li>";
}

// An earlier text's description names only its note: the branch it is from is where that note
// is now. The tree is walked once, and only when such an entry is listed.
void fill_in_places(QList<TrashArchive::Entry> &entries, const TreeItem *root) {
    // Only the keys matter later: three entries of two notes give a size of 2, the number of
    // places to find.
    QMap<QString, int> wanted; // note id -> count of entries
    for (const TrashArchive::Entry &entry : entries)
        if (entry.kind == TrashArchive::Kind::EarlierText && entry.from.isEmpty())
            wanted[entry.story.note.fields.value("id")] += 1;
    // An entry without a note id cannot be looked up. Left in, the empty key would normally stay
    // unfound and keep the walk below going through the whole tree.
    wanted.remove(QString());
    if (wanted.isEmpty())
        return;
    QMap<QString, QString> places;
    // A stack instead of recursion; the walk ends as soon as each wanted id has a place. That is
    // checked between branches, so the table of a branch once taken is read to its end.
    QList<const TreeItem *> pending{root};
    while (!pending.isEmpty() && places.size() < wanted.size()) {
        const TreeItem *item = pending.takeLast();
        for (int c = 0; c < item->childCount(); ++c)
            pending << item->child(c);
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row) {
            const QString id = table->get_field("id", row);
            if (wanted.contains(id))
                places.insert(id, branch_names(item, root));
        }
    }
    // A note that is no longer in the tree has no place, and its entries keep an empty branch
    // path.
    for (TrashArchive::Entry &entry : entries)
        if (entry.kind == TrashArchive::Kind::EarlierText && entry.from.isEmpty())
            entry.from = places.value(entry.story.note.fields.value("id"));
}

} // namespace

// The archive is given a function that saves the tree, so it can have the tree saved without
// knowing the tree screen. Qt::Window makes this a window of its own although it has a parent.
TrashWindow::TrashWindow(TreeScreen *tree, RecordTableScreen *notes, MetaEditor *editor,
                         QStatusBar *statusBar, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , tree(tree)
    , notes(notes)
    , editor(editor)
    , statusBar(statusBar)
    , archive(tree->knowTreeModel, [tree] { return tree->save_knowtree(); })
    , model(nullptr)
    , filter(nullptr)
    , noteLabel(nullptr)
    , showAllButton(nullptr)
    , list(nullptr)
    , preview(nullptr)
    , restoreButton(nullptr)
    , restoreAsNewButton(nullptr)
    , deleteButton(nullptr)
    , emptyButton(nullptr)
    , actionClose(nullptr)
    , previewDocument(nullptr)
    , textReader(nullptr)
    , sizeReader(nullptr) {
    setObjectName("trashwindow");
    setWindowTitle(tr("Trash"));
    // The order matters: setup_signals connects objects that the two calls before it create, and
    // assembly ends with update_buttons, which needs the model, the list and the buttons.
    setup_actions();
    setup_ui();
    setup_signals();
    assembly();
}

void TrashWindow::setup_actions() {
    actionClose = new QAction(tr("Close"), this);
    // Esc as in any tool window; the list and the filter have no use of their own for it.
    actionClose->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    actionClose->setShortcutContext(Qt::WindowShortcut);
    // The action is in no menu or toolbar; its shortcuts work only because it is added to the
    // window.
    addAction(actionClose);
}

void TrashWindow::setup_ui() {
    model = new TrashListModel(this);
    textReader = new QFutureWatcher<QStringList>(this);
    sizeReader = new QFutureWatcher<QList<quint64>>(this);

    filter = new QLineEdit(this);
    filter->setObjectName("trashfilter");
    filter->setAccessibleName(tr("Filter"));
    filter->setPlaceholderText(tr("Filter"));
    filter->setClearButtonEnabled(true);

    noteLabel = new QLabel(this);
    noteLabel->setObjectName("trashnote");
    // The label shows a note's title, which must not be read as markup.
    noteLabel->setTextFormat(Qt::PlainText);
    showAllButton = new QPushButton(tr("Show all"), this);
    noteLabel->hide();
    showAllButton->hide();

    list = new QTreeView(this);
    list->setObjectName("trashlist");
    list->setAccessibleName(tr("Trash entries"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The model has to be set before setup_signals runs: setting it gives the view a new selection
    // model, and connections made to an earlier one would not follow.
    list->setModel(model);
    // The columns fit the rows a window shows; measuring every row of a full trash would keep
    // the window from opening.
    list->header()->setResizeContentsPrecision(100);

    preview = new QTextBrowser(this);
    preview->setObjectName("trashpreview");
    preview->setAccessibleName(tr("Preview"));
    // A click on a link in a note must not make the browser load another page in place of the
    // entry.
    preview->setOpenLinks(false);

    restoreButton = new QPushButton(tr("Restore"), this);
    restoreAsNewButton = new QPushButton(tr("Restore as new note"), this);
    deleteButton = new QPushButton(tr("Delete for good"), this);
    emptyButton = new QPushButton(tr("Empty trash"), this);
}

void TrashWindow::setup_signals() {
    connect(actionClose, &QAction::triggered, this, &QWidget::close);
    connect(filter, &QLineEdit::textChanged, model, &TrashListModel::set_filter);
    connect(textReader, &QFutureWatcher<QStringList>::finished, this,
            [this] { model->set_texts(textReader->result()); });
    connect(sizeReader, &QFutureWatcher<QList<quint64>>::finished, this,
            [this] { model->set_sizes(sizeReader->result()); });
    // A reset clears the current row without currentRowChanged being sent, so the preview and the
    // buttons need this signal too. Without it they would still show an entry that is gone when
    // the new list is empty.
    connect(model, &QAbstractItemModel::modelReset, this, &TrashWindow::update_preview);
    connect(model, &QAbstractItemModel::modelReset, this, &TrashWindow::update_buttons);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TrashWindow::update_preview);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TrashWindow::update_buttons);
    // Opening anew drops both the filter and the restriction to one note, which is just what this
    // button needs.
    connect(showAllButton, &QPushButton::clicked, this, &TrashWindow::open);
    connect(restoreButton, &QPushButton::clicked, this, &TrashWindow::restore);
    connect(restoreAsNewButton, &QPushButton::clicked, this, &TrashWindow::restore_as_new_note);
    connect(deleteButton, &QPushButton::clicked, this, &TrashWindow::delete_for_good);
    connect(emptyButton, &QPushButton::clicked, this, &TrashWindow::empty_trash);
}

void TrashWindow::assembly() {
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(list);
    splitter->addWidget(preview);
    splitter->setCollapsible(0, false);

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(restoreButton);
    buttons->addWidget(restoreAsNewButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(emptyButton);

    auto *noteLine = new QHBoxLayout();
    noteLine->addWidget(noteLabel, 1);
    noteLine->addWidget(showAllButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addLayout(noteLine);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    resize(760, 560);
    update_buttons();
}

// The filter and the note are cleared before the reading, so that the first row is chosen from the
// full list. The last calls bring the window to the front when it is already open behind others.
void TrashWindow::open() {
    filter->clear();
    model->set_note(QString());
    noteLabel->hide();
    showAllButton->hide();
    refresh();
    show();
    raise();
    activateWindow();
}

void TrashWindow::show_earlier_versions(const QString &noteId) {
    filter->clear();
    model->set_note(noteId);
    refresh();
    // With the note set and the filter empty, row 0 is the newest earlier text of that note, and
    // its title serves for the label. Null means that there is none.
    const TrashArchive::Entry *entry = model->entry(0);
    noteLabel->setText(entry != nullptr ? tr("Earlier texts of \"%1\"").arg(entry->title)
                                        : tr("The note has no earlier texts in the trash."));
    noteLabel->show();
    showAllButton->show();
    show();
    raise();
    activateWindow();
}

void TrashWindow::refresh() {
    load_entries();
    // Done here and not in load_entries, so that the reading on activation leaves column widths
    // the user has set.
    list->header()->resizeSections(QHeaderView::ResizeToContents);
}

// The modification time of a directory changes when an entry is added, removed or renamed in it,
// not when the contents of a file in it change.
QDateTime TrashWindow::trash_stamp() {
    return QFileInfo(trashmonitoring.directory()).lastModified();
}

// Selects the entry whose first file is keepFile. When that is empty, gone or hidden by the
// filter, the first row is taken.
void TrashWindow::load_entries(const QString &keepFile) {
    // Taken before the reading: a file that arrives meanwhile makes the stamps differ, and the
    // next activation reads again. Taken afterwards, the stamp would hide that file.
    loadedStamp = trash_stamp();
    // The list comes at once; the sizes and the words of the texts follow from workers.
    QList<TrashArchive::Entry> entries = archive.entries(false);
    // Must precede set_entries, which builds the text for the filter from the branch path as well.
    fill_in_places(entries, tree->knowTreeModel->root_item());
    model->set_entries(entries);
    int row = 0;
    for (int r = 0; r < model->rowCount() && !keepFile.isEmpty(); ++r)
        if (model->entry(r)->files.value(0) == keepFile)
            row = r;
    if (model->rowCount() > 0)
        list->setCurrentIndex(model->index(row, 0));

    // A worker gets copies only: it may outlive the window. A newer read replaces the older.
    const QString directory = trashmonitoring.directory();
    // The sizes belong to the entries by position, so those of an older list must not reach the
    // model. Setting a new future detaches the watcher from the earlier run, whose result is then
    // never delivered here.
    sizeReader->setFuture(QtConcurrent::run(
        [entries, directory] { return TrashArchive::sizes_of(entries, directory); }));
    textReader->setFuture(QtConcurrent::run(
        [entries, directory] { return TrashListModel::texts_of(entries, directory); }));
}

bool TrashWindow::event(QEvent *event) {
    // What was deleted while the window was in the background is listed when it comes back.
    // A trash that no file entered or left since is not read again.
    if (event->type() == QEvent::WindowActivate && isVisible() && trash_stamp() != loadedStamp) {
        const TrashArchive::Entry *entry = selected_entry();
        // The file name is passed as a copy, since load_entries replaces the entries the pointer
        // leads to.
        load_entries(entry != nullptr ? entry->files.value(0) : QString());
    }
    return QWidget::event(event);
}

// Returns true only for Yes. Cancel is the default button, so a hasty Enter deletes nothing, and
// closing the box counts as Cancel.
bool TrashWindow::ask(const QString &title, const QString &question) {
    // Titles are shown as typed, never read as markup.
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::Cancel,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

// With no current row the index gives row -1 and the result is null. The pointer must not be used
// after the entries are set again; callers that go on to change the trash copy the entry first.
const TrashArchive::Entry *TrashWindow::selected_entry() const {
    return model->entry(list->currentIndex().row());
}

void TrashWindow::update_buttons() {
    const TrashArchive::Entry *entry = selected_entry();
    restoreButton->setEnabled(entry != nullptr);
    restoreAsNewButton->setEnabled(entry != nullptr &&
                                   entry->kind == TrashArchive::Kind::EarlierText);
    deleteButton->setEnabled(entry != nullptr);
    // Counts the entries the filter hides too, because emptying deletes them as well: a filter
    // that matches nothing leaves this button enabled.
    emptyButton->setEnabled(model->entry_count() > 0);
}

QString TrashWindow::branch_preview(const TrashArchive::Entry &entry) const {
    QString html = "<ul>";
    add_branch_html(entry.story.branch, html);
    return html + "</ul>";
}

void TrashWindow::update_preview() {
    // A fresh document each time: pictures of the entry shown before must not stay as resources.
    auto *document = new QTextDocument(this);
    const TrashArchive::Entry *entry = selected_entry();
    if (entry != nullptr) {
        QString html = entry->kind == TrashArchive::Kind::Branch ? branch_preview(*entry)
                                                                 : archive.text(*entry);
        const QList<const TrashNote *> shownNotes = entry->story.all_notes();
        if (entry->kind != TrashArchive::Kind::Branch && !shownNotes.isEmpty()) {
            const TrashNote *note = shownNotes.first();
            // The key is the name the note's text uses for a picture, the value its name in the
            // trash. For "a.png" stored as "1700000000_a.png", the second is read and registered
            // under the first, so the text finds it unchanged.
            for (auto it = note->files.cbegin(); it != note->files.cend(); ++it) {
                if (!is_plain_name(it.key()) || !is_plain_name(it.value()))
                    continue;
                // A file that is no picture loads as a null image and is left out.
                const QImage image(trashmonitoring.directory() + "/" + it.value());
                if (!image.isNull())
                    document->addResource(QTextDocument::ImageResource, QUrl(it.key()), image);
            }
        }
        // Set after the pictures are registered, so that they are at hand when the text is laid
        // out.
        document->setHtml(html);
    }
    // The browser has to let go of the old document before it is deleted. With nothing selected,
    // the new one is empty and blanks the preview.
    preview->setDocument(document);
    delete previewDocument;
    previewDocument = document;
}

void TrashWindow::restore() {
    const TrashArchive::Entry *entry = selected_entry();
    if (entry != nullptr && entry->kind == TrashArchive::Kind::EarlierText &&
        entry->description.isEmpty()) {
        // A text an earlier version put there alone names no note to go back to.
        restore_selected(true);
        return;
    }
    restore_selected(false);
}

void TrashWindow::restore_as_new_note() {
    restore_selected(true);
}

// Shared by both restore buttons. Returns false when nothing is selected, the open note cannot be
// saved or the archive refuses.
bool TrashWindow::restore_selected(bool asNewNote) {
    const TrashArchive::Entry *selected = selected_entry();
    if (selected == nullptr)
        return false;
    // Copied because refresh replaces the model's entries while the title and the fields are still
    // needed.
    const TrashArchive::Entry entry = *selected;
    // The text being edited is saved before the tree and the note list change under it; if that
    // fails, nothing is restored.
    if (!editor->save_textarea_full())
        return false;

    KnowTreeModel *treeModel = tree->knowTreeModel;
    TreeItem *fallback = treeModel->getItem(tree->get_current_item_index());
    TreeItem *where = nullptr;
    QString why;
    const bool restored = asNewNote ? archive.restore_as_new_note(entry, fallback, &where, &why)
                                    : archive.restore(entry, fallback, &where, &why);
    if (!restored) {
        plain_message_box(this, QMessageBox::Warning, tr("Trash"),
                          tr("\"%1\" could not be restored.").arg(entry.title) + "\n\n" + why);
        // Read again after a failure too, so that the list matches what the trash holds now.
        refresh();
        return false;
    }
    show_restored(entry, where, asNewNote);
    refresh();
    return true;
}

// Moves the main window to what was restored. For a branch, where is that branch; for a note, it
// is the branch holding the note.
void TrashWindow::show_restored(const TrashArchive::Entry &entry, TreeItem *where, bool asNewNote) {
    if (where == nullptr)
        return;
    KnowTreeModel *treeModel = tree->knowTreeModel;

    if (entry.kind == TrashArchive::Kind::Branch) {
        // where is the restored branch itself.
        const QString place = branch_names(where->parent(), treeModel->root_item());
        tree->set_cursor_to_index(treeModel->get_index_by_item(where));
        statusBar->showMessage(
            place.isEmpty()
                ? tr("The branch \"%1\" was restored at the top of the tree.").arg(entry.title)
                : tr("The branch \"%1\" was restored into \"%2\".").arg(entry.title, place));
        return;
    }

    const QString place = branch_names(where, treeModel->root_item());
    // The table of the branch changed under the note list: it is shown anew.
    const QModelIndex index = treeModel->get_index_by_item(where);
    if (tree->get_current_item_index() != index)
        tree->set_cursor_to_index(index);
    RecordTableData *table = where->recordtable_gettabledata();
    notes->set_tabledata(table);
    tree->update_selected_branch();

    const QString id = entry.story.note.fields.value("id");
    // The last row is the choice when the id is not in the table. Otherwise it is the note's row,
    // or for a new note the row after it: with the id at row 2 of 5, a plain restore selects 2 and
    // a new note 3. The size check keeps the row inside the table.
    int row = table->size() - 1;
    for (int r = 0; r < table->size(); ++r) {
        if (table->get_field("id", r) == id) {
            row = asNewNote && r + 1 < table->size() ? r + 1 : r;
            break;
        }
    }
    notes->set_selection_to_pos(row);
    statusBar->showMessage(
        tr("\"%1\" was restored into \"%2\".").arg(table->get_field("name", row), place));
}

void TrashWindow::delete_for_good() {
    const TrashArchive::Entry *selected = selected_entry();
    if (selected == nullptr)
        return;
    // Copied before the question: the box runs its own event loop, and the window becoming active
    // again can reload the list and leave the pointer stale.
    const TrashArchive::Entry entry = *selected;
    if (!ask(tr("Delete for good"),
             tr("Delete \"%1\" for good? It cannot be restored afterwards.").arg(entry.title)))
        return;
    archive.delete_for_good(entry);
    refresh();
}

void TrashWindow::empty_trash() {
    const int count = model->entry_count();
    if (count == 0)
        return;
    // The sizes may still be on their way.
    sizeReader->waitForFinished();
    // Set by hand because the watcher's finished signal is delivered by the event loop, which has
    // not run since the wait. Without this the question could name a total that lacks the sizes.
    // The signal merely sets the same values again later.
    model->set_sizes(sizeReader->result());
    const QString size = QLocale().formattedDataSize(static_cast<qint64>(model->total_size()));
    const bool yes = ask(
        tr("Empty trash"),
        tr("Delete everything in the trash for good?\n\nEntries: %1, together %2. They cannot be "
           "restored afterwards.")
            .arg(count)
            .arg(size));
    if (!yes)
        return;
    archive.empty_trash();
    refresh();
}
