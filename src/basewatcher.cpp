#include "basewatcher.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <vector>

#include "appconfig.h"
#include "directoryentrywatch.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "metaeditor.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

constexpr int messageTimeout = 8000;

// The note naming this directory first, in the tree's order.
bool find_note(TreeItem *root, const QString &dir, RecordTableData **table, int *row) {
    std::vector<TreeItem *> pending{root};
    while (!pending.empty()) {
        TreeItem *item = pending.back();
        pending.pop_back();
        RecordTableData *notes = item->recordtable_gettabledata();
        for (int r = 0; r < notes->size(); ++r)
            if (notes->dir_utf8(r) == dir.toUtf8()) {
                *table = notes;
                *row = r;
                return true;
            }
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    return false;
}

} // namespace

BaseWatcher::BaseWatcher(MainWindow *window)
    : QObject(window)
    , window(window)
    , watcher(new QFileSystemWatcher(this))
    , baseEntries(new DirectoryEntryWatch(this))
    , settleTimer(new QTimer(this))
    , pollTimer(new QTimer(this))
    , dataDirectory(folvaraconfig.get_folvadir()) {
    setObjectName("basewatcher");
    settleTimer->setSingleShot(true);
    settleTimer->setInterval(settleMs);
    pollTimer->setInterval(pollMs);

    connect(watcher, &QFileSystemWatcher::fileChanged, this, &BaseWatcher::schedule_check);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &BaseWatcher::schedule_check);
    connect(baseEntries, &DirectoryEntryWatch::entries_changed, this, &BaseWatcher::schedule_check);
    connect(settleTimer, &QTimer::timeout, this, &BaseWatcher::check_now);
    connect(pollTimer, &QTimer::timeout, this, &BaseWatcher::check_now);
    window->installEventFilter(this);

    window->treeView->writeMergedBase = [this](QString *reason) {
        return write_merged_base(reason);
    };
    window->editorView->keepTextChangedElsewhere = [this](const QString &fileName,
                                                          const QByteArray &text) {
        return keep_their_text(fileName, text);
    };

    watch_paths();
    pollTimer->start();
}

bool BaseWatcher::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window && event->type() == QEvent::WindowActivate)
        schedule_check();
    return QObject::eventFilter(watched, event);
}

void BaseWatcher::schedule_check() {
    settleTimer->start();
}

void BaseWatcher::watch_paths() {
    // A file replaced by a rename leaves the watch with its old inode, so the files are put
    // back every time; the directories tell of files that come and go, base/ only of the note
    // directories that do.
    const QString baseDirectory = dataDirectory + "/base";
    if (!baseEntries->is_watching() && QFileInfo(baseDirectory).isDir())
        baseEntries->watch(baseDirectory);
    QStringList wanted{dataDirectory, knowtree_file_name(dataDirectory)};
    const QString noteDirectory = window->editorView->get_work_directory();
    if (!noteDirectory.isEmpty()) {
        wanted << noteDirectory;
        if (!window->editorView->get_file_name().isEmpty())
            wanted << noteDirectory + "/" + window->editorView->get_file_name();
    }
    const QStringList watched = watcher->files() + watcher->directories();
    QStringList gone;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        watcher->removePaths(gone);
    QStringList added;
    for (const QString &path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path))
            added << path;
    if (!added.isEmpty())
        watcher->addPaths(added);
}

bool BaseWatcher::busy() const {
    // A box, a menu or a drag holds places in the tree and the lists that a new tree would
    // take away; the look waits for it to end.
    // A write of the tree running changes the file by this program's own hand, before its
    // stamp is known.
    return checking || window->treeView->knowtree_writing() ||
           QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr ||
           QApplication::mouseButtons() != Qt::NoButton;
}

void BaseWatcher::check_now() {
    if (busy())
        return;
    checking = true;
    const QString baseFile = knowtree_file_name(dataDirectory);
    if (window->treeView->disk_state().changed_elsewhere(baseFile) &&
        (!unreadableBase.is_known() || unreadableBase.changed_elsewhere(baseFile)))
        take_in_base();
    check_open_note();
    show_arrived_note();
    watch_paths();
    checking = false;
}

void BaseWatcher::copy_directories(BaseMerge::Result &result) {
    const QString base = dataDirectory + "/base/";
    for (const BaseMerge::DirectoryCopy &copy : std::as_const(result.copies)) {
        if (!is_plain_name(copy.from) || !is_plain_name(copy.to))
            continue;
        if (QDir(base).mkdir(copy.to) && (!QFileInfo::exists(base + copy.from) ||
                                          copy_directory(base + copy.from, base + copy.to)))
            continue;
        // A copy that cannot be made leaves the note naming the directory it came with: it is
        // then shown read-only rather than lost.
        qWarning().noquote() << "Cannot copy note directory" << copy.from << "to" << copy.to;
        remove_directory(base + copy.to);
        RecordTableData *table = nullptr;
        int row = -1;
        if (find_note(result.root.get(), copy.to, &table, &row))
            table->set_field("dir", copy.from, row);
    }
}

namespace {

QSet<QString> edited_here(MetaEditor *editor) {
    QSet<QString> ids;
    if (!editor->get_textarea_modified() || editor->get_work_directory().isEmpty())
        return ids;
    auto *tree = find_object<TreeScreen>("treeview");
    RecordTableData *table = nullptr;
    int row = -1;
    if (find_note(tree->knowTreeModel->root_item(),
                  QFileInfo(editor->get_work_directory()).fileName(), &table, &row))
        ids.insert(table->get_field("id", row));
    return ids;
}

} // namespace

void BaseWatcher::take_in_base() {
    TreeScreen *tree = window->treeView;
    KnowTreeDiskState theirsState;
    QString reason;
    std::unique_ptr<TreeItem> theirs =
        read_knowtree_from_disk(dataDirectory, &theirsState, &reason);
    if (theirs == nullptr) {
        // Half written, or not a base file: the tree stays, and the file goes to the trash as
        // every replaced base file does when the tree is next saved.
        QFile file(knowtree_file_name(dataDirectory));
        unreadableBase = file.open(QIODevice::ReadOnly) ? DiskStamp::of_open_file(file)
                                                        : DiskStamp::of_file(file.fileName(), {});
        window->statusBar->showMessage(
            tr("The base file was changed elsewhere and cannot be read: %1").arg(reason),
            messageTimeout);
        return;
    }
    unreadableBase = DiskStamp();

    // Every change here is written at once, so with nothing left unsaved the tree is the
    // version both came from and theirs is the whole answer; only a note being edited that
    // theirs no longer has needs the merge to stay.
    const bool changedHere = tree->knowtree_unsaved();
    BaseMerge::Result result;
    RecordTableData *table = nullptr;
    int row = -1;
    MetaEditor *editor = window->editorView;
    if (!changedHere && (!editor->get_textarea_modified() ||
                         find_note(theirs.get(), QFileInfo(editor->get_work_directory()).fileName(),
                                   &table, &row))) {
        result.root = std::move(theirs);
    } else {
        const QByteArray before = tree->disk_state().ancestor_text();
        const std::unique_ptr<TreeItem> ancestor =
            before.isEmpty() ? nullptr : knowtree_from_text(before);
        result = BaseMerge::merge(ancestor.get(), *tree->knowTreeModel->root_item(), *theirs,
                                  BaseMerge::program_names(), edited_here(editor));
        copy_directories(result);
    }

    qDebug() << "Base file taken in from disk";
    QStringList report = pendingReport;
    pendingReport.clear();
    tree->set_disk_state(std::move(theirsState));
    tree->replace_tree(std::move(result.root));
    if (result.differsFromTheirs)
        tree->save_knowtree_soon();

    if ((changedHere || !report.isEmpty() || result.differsFromTheirs) &&
        !(report + result.report).isEmpty()) {
        window->statusBar->showMessage(tr("The tree was merged with the base file changed "
                                          "elsewhere."),
                                       messageTimeout);
        tell(tr("Base merged"), report + result.report);
    } else {
        window->statusBar->showMessage(tr("The tree was updated from disk."), messageTimeout);
    }
}

bool BaseWatcher::write_merged_base(QString *reason) {
    TreeScreen *tree = window->treeView;
    KnowTreeModel *model = tree->knowTreeModel;
    KnowTreeDiskState theirsState;
    QString unreadable;
    std::unique_ptr<TreeItem> theirs =
        read_knowtree_from_disk(dataDirectory, &theirsState, &unreadable);
    KnowTreeDiskState written;
    if (theirs == nullptr) {
        // Nothing there to merge with: ours is written, and what stood there goes to the trash.
        if (!save_knowtree_file(*model, dataDirectory, reason, &written))
            return false;
        tree->set_disk_state(std::move(written));
        return true;
    }

    const QByteArray before = tree->disk_state().ancestor_text();
    const std::unique_ptr<TreeItem> ancestor =
        before.isEmpty() ? nullptr : knowtree_from_text(before);
    BaseMerge::Result result =
        BaseMerge::merge(ancestor.get(), *model->root_item(), *theirs, BaseMerge::program_names(),
                         edited_here(window->editorView));
    copy_directories(result);

    // The command that saves may still hold places in the tree shown, so the merged tree is
    // written now and shown right after the command. Until then the tree shown is the version
    // that both the file and the next change here come from.
    KnowTreeModel merged;
    merged.setup_model(std::move(result.root));
    if (!save_knowtree_file(merged, dataDirectory, reason, &written))
        return false;
    written.text = knowtree_to_xml(*model);
    written.takeInPending = true;
    tree->set_disk_state(std::move(written));
    pendingReport += result.report;
    QTimer::singleShot(0, this, &BaseWatcher::check_now);
    return true;
}

void BaseWatcher::check_open_note() {
    MetaEditor *editor = window->editorView;
    if (!editor->text_changed_elsewhere())
        return;
    const QString fileName = editor->get_work_directory() + "/" + editor->get_file_name();
    if (editor->get_textarea_modified()) {
        // Ours stays and is saved; theirs is kept as a note beside it on the way. A text whose
        // file went away stays in the editor, for the save when the note is left to say so.
        if (QFileInfo(fileName).isFile())
            editor->save_textarea_full();
        return;
    }
    if (QFileInfo(fileName).isFile()) {
        editor->reload_keeping_cursor();
        window->statusBar->showMessage(tr("The note was updated from disk."), messageTimeout);
        return;
    }
    editor->clear_all();
    editor->set_notice(
        QCoreApplication::translate("RecordTableScreen", "The text file of this note is missing."));
    editor->set_textarea_editable(false);
}

void BaseWatcher::show_arrived_note() {
    MetaEditor *editor = window->editorView;
    RecordTableScreen *noteList = window->recordTableView;
    if (!editor->get_work_directory().isEmpty())
        return;
    const int row = noteList->get_first_selection_pos();
    TreeScreen *tree = window->treeView;
    const QModelIndex branch = tree->get_current_item_index();
    if (row < 0 || !branch.isValid())
        return;
    RecordTableData *table = tree->knowTreeModel->getItem(branch)->recordtable_gettabledata();
    if (!noteList->shows_table(table) || row >= table->size())
        return;
    const QString dir = table->get_field("dir", row);
    const QString file = table->get_field("file", row);
    const QString baseDirectory = dataDirectory + "/base";
    if (!note_file_is_inside(baseDirectory, dir, file) ||
        !QFileInfo(baseDirectory + "/" + dir + "/" + file).isFile() ||
        editor->shown_field("name") != table->get_field("name", row))
        return;
    if (editor->get_textarea_document()->isEmpty())
        noteList->set_tabledata(table, {row}, row);
}

bool BaseWatcher::keep_their_text(const QString &fileName, const QByteArray &text) {
    TreeScreen *tree = window->treeView;
    const QString noteDirectory = QFileInfo(fileName).absolutePath();
    RecordTableData *table = nullptr;
    int row = -1;
    if (!find_note(tree->knowTreeModel->root_item(), QFileInfo(noteDirectory).fileName(), &table,
                   &row)) {
        // A note the tree no longer names: its other text is at least kept in the trash.
        return copy_file_to_trash(fileName);
    }

    const QString title = table->get_field("name", row);
    QString why;
    const QMap<QString, QString> fields = RecordTableData::write_new_note(
        BaseMerge::copy_title(title), table->get_field("author", row), table->get_field("url", row),
        table->get_field("tags", row), QString::fromUtf8(text), QString(),
        get_files_from_directory(noteDirectory, "*.png"), &why);
    if (fields.isEmpty()) {
        show_list_box(window, tr("Note not saved"),
                      tr("The note was changed elsewhere too, and that text could not be kept as a "
                         "note of its own, so this one is not saved yet:"),
                      {"\"" + title + "\": " + why});
        return false;
    }
    table->insert_written_record(2, row, fields);
    if (window->recordTableView->shows_table(table))
        window->recordTableView->show_added_rows(row);
    tree->save_knowtree_soon();
    tree->update_selected_branch();
    const QString message =
        tr("The note %1 was changed elsewhere too: that text is kept as the note %2 beside it.")
            .arg("\u201c" + title + "\u201d", "\u201c" + BaseMerge::copy_title(title) + "\u201d");
    window->statusBar->showMessage(message, messageTimeout);
    tell(tr("Note changed elsewhere"), {message});
    return true;
}

void BaseWatcher::tell(const QString &title, const QStringList &report) {
    // Told once the current step is over: a box now would let the watch look again meanwhile.
    QTimer::singleShot(0, this, [this, title, report] {
        show_list_box(window, title, tr("Changes made elsewhere were taken in:"), report);
    });
}
