/*
 * Turns link clicks, list selections and saves into one shared state: the note shown, the history
 * of visits and a cache of which ids exist. Following a link runs open_note(), which finds the
 * note and moves the tree and the list to it, but leaves the history to its caller. When the list
 * reports a note as shown, note_shown() empties the cache, has the links checked again and
 * refreshes the backlinks. Backlinks come from an index that may not be built yet; its ready
 * signal then runs show_backlinks() a second time.
 */
#include "notelinknavigator.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QSet>
#include <QStatusBar>
#include <QWidget>

#include "appconfig.h"
#include "brokenlinkhighlighter.h"
#include "knowtreemodel.h"
#include "linkopener.h"
#include "main.h"
#include "metaeditor.h"
#include "notelink.h"
#include "notelinkdialog.h"
#include "notelocator.h"
#include "recordtablescreen.h"
#include "settledstart.h"
#include "trasharchive.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

// Milliseconds, so a message stays for ten seconds unless another replaces it or it is cleared.
constexpr int statusTimeoutMs = 10000;

} // namespace

NoteLinkNavigator::NoteLinkNavigator(TreeScreen *tree, RecordTableScreen *list, MetaEditor *editor,
                                     QStatusBar *statusBar, std::function<void()> showTrash,
                                     QObject *parent)
    : QObject(parent)
    , tree(tree)
    , list(list)
    , editor(editor)
    , statusBar(statusBar)
    , showTrash(std::move(showTrash))
    , backAction(nullptr)
    , forwardAction(nullptr)
    , highlighter(new BrokenLinkHighlighter(editor->get_textarea_document(),
                                            [this](const QString &id) { return note_exists(id); }))
    , opening(false)
    , backlinks(this)
    , firstBuild(new SettledStart(
          editor,
          [this] {
              // this->tree is the field; the bare name would mean the constructor's parameter,
              // which the lambda does not capture. The model is therefore looked up when the build
              // starts, not when the navigator is made.
              backlinks.start_build(
                  this->tree->knowTreeModel,
                  QDir::cleanPath(
                      QFileInfo(folvaraconfig.get_folvadir() + "/base").absoluteFilePath()));
          },
          this)) {
    connect(editor->link_opener(), &LinkOpener::note_link_activated, this,
            &NoteLinkNavigator::link_activated);
    connect(editor->link_opener(), &LinkOpener::status_message, this,
            &NoteLinkNavigator::show_status);
    connect(editor, &Editor::note_link_requested, this, &NoteLinkNavigator::choose_note_link);
    connect(list, &RecordTableScreen::note_shown, this, &NoteLinkNavigator::note_shown);
    connect(editor, &MetaEditor::backlink_activated, this, &NoteLinkNavigator::link_activated);
    connect(editor, &Editor::textarea_saved, this, &NoteLinkNavigator::note_saved);
    connect(&backlinks, &BacklinkIndex::ready, this, &NoteLinkNavigator::show_backlinks);
}

void NoteLinkNavigator::add_actions(QWidget *window) {
    backAction = new QAction(tr("Back"), window);
    backAction->setObjectName("action_note_back");
    backAction->setShortcut(QKeySequence(tr("Alt+Left")));
    backAction->setShortcutContext(Qt::WindowShortcut);
    connect(backAction, &QAction::triggered, this, &NoteLinkNavigator::back);
    // A shortcut works only once its action belongs to a widget; adding it to the window is
    // enough, without a menu or toolbar.
    window->addAction(backAction);

    forwardAction = new QAction(tr("Forward"), window);
    forwardAction->setObjectName("action_note_forward");
    forwardAction->setShortcut(QKeySequence(tr("Alt+Right")));
    forwardAction->setShortcutContext(Qt::WindowShortcut);
    connect(forwardAction, &QAction::triggered, this, &NoteLinkNavigator::forward);
    window->addAction(forwardAction);
    update_actions();
}

// The actions are null until add_actions() has run, and a note may be shown before that.
void NoteLinkNavigator::update_actions() {
    if (backAction != nullptr)
        backAction->setEnabled(visited.can_go_back());
    if (forwardAction != nullptr)
        forwardAction->setEnabled(visited.can_go_forward());
}

// Answers from the cache where it can, because a miss walks the tree. Both outcomes are kept, so a
// link to a missing note costs one search until note_shown() clears the cache.
bool NoteLinkNavigator::note_exists(const QString &id) {
    const auto it = known.constFind(id);
    if (it != known.constEnd())
        return it.value();
    const bool exists = NoteLocator(tree->knowTreeModel).find(id).found();
    known.insert(id, exists);
    return exists;
}

bool NoteLinkNavigator::open_note(const QString &id) {
    KnowTreeModel *model = tree->knowTreeModel;
    const NoteLocator::Place place = NoteLocator(model).find(id);
    // Refreshes the cached answer even on failure, so that a rehighlight afterwards sees the link
    // as broken.
    known.insert(id, place.found());
    if (!place.found())
        return false;
    // While this is set, note_shown() does not record a visit. Otherwise going back would add the
    // reopened note to the history as a new one. link_activated() records its own visit after
    // success.
    opening = true;
    const QModelIndex branch = model->get_index_by_item(place.branch);
    // The branch comes first, since the row counts within that branch's table. A branch that is
    // already current is not set again.
    if (tree->get_current_item_index() != branch)
        tree->set_cursor_to_index(branch);
    list->set_selection_to_pos(place.row);
    opening = false;
    return true;
}

void NoteLinkNavigator::note_shown(const QString &noteId) {
    // Links are checked against the tree as it is now: notes may have come and gone meanwhile.
    known.clear();
    highlighter->rehighlight();
    if (!opening)
        visited.visit(noteId);
    update_actions();
    // Set before show_backlinks(), which looks up the links to this id.
    shownId = noteId;
    show_backlinks();
}

void NoteLinkNavigator::show_backlinks() {
    if (!backlinks.is_built()) {
        editor->set_backlinks({});
        // Every note text is read on other threads, once the window has settled; the line is
        // filled once they are read.
        firstBuild->request();
        return;
    }
    QStringList ids = backlinks.linking_to(shownId);
    // A note that links to itself is not listed under itself.
    ids.removeAll(shownId);
    QList<QPair<QString, QString>> notes;
    if (!ids.isEmpty()) {
        // Ids that no note in the tree has any longer get no title here and so drop out of the
        // line.
        const QHash<QString, QString> titles =
            NoteLocator(tree->knowTreeModel).titles_of(QSet<QString>(ids.begin(), ids.end()));
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            notes.append({it.key(), it.value()});
        // The hash has no fixed order. Sorting by title, then by id, keeps the line stable: two
        // notes titled "Plan" with ids "a1" and "b2" always appear in that order.
        std::sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) {
            const int order = QString::localeAwareCompare(a.second, b.second);
            return order != 0 ? order < 0 : a.first < b.first;
        });
    }
    editor->set_backlinks(notes);
}

void NoteLinkNavigator::note_saved(const QString &workDirectory) {
    // The index is updated under shownId, so a save is passed on only if its directory is the one
    // the editor has now; a save for another note would be filed under the wrong id.
    if (shownId.isEmpty() || editor->get_work_directory() != workDirectory)
        return;
    backlinks.update_note(shownId, QFileInfo(workDirectory).fileName(), editor->get_file_name());
}

void NoteLinkNavigator::link_activated(const QString &noteId) {
    if (open_note(noteId)) {
        // note_shown() skipped this visit because opening was set, so it is recorded here.
        visited.visit(noteId);
        update_actions();
        statusBar->clearMessage();
        return;
    }
    // open_note() has just cached this id as missing, so the link is now marked as broken.
    highlighter->rehighlight();
    if (in_trash(noteId)) {
        show_status(tr("The linked note was deleted; it is in the trash."));
        if (QMessageBox::question(editor, tr("Deleted note"),
                                  tr("The linked note was deleted and is in the trash. Open the "
                                     "Trash window to restore it?")) == QMessageBox::Yes &&
            showTrash)
            showTrash();
        return;
    }
    show_status(tr("The linked note no longer exists."));
}

bool NoteLinkNavigator::in_trash(const QString &id) const {
    // Only read: nothing is restored through this archive, so it never saves the base.
    const TrashArchive archive(tree->knowTreeModel, [] { return false; });
    for (const TrashArchive::Entry &entry : archive.entries()) {
        // An id found only in entries of this kind does not count as a deleted note.
        if (entry.kind == TrashArchive::Kind::EarlierText)
            continue;
        for (const TrashNote *note : entry.story.all_notes())
            if (note->fields.value("id") == id)
                return true;
    }
    return false;
}

void NoteLinkNavigator::step(bool forwardStep) {
    // The history is given open_note() as the test for each candidate: false means the note is
    // gone. An empty id in return means that nothing was opened.
    const NoteHistory::Opener open = [this](const QString &id) { return open_note(id); };
    const QString id = forwardStep ? visited.forward(open) : visited.back(open);
    update_actions();
    if (id.isEmpty())
        show_status(forwardStep ? tr("No later note to go forward to.")
                                : tr("No earlier note to go back to."));
}

void NoteLinkNavigator::back() {
    step(false);
}

void NoteLinkNavigator::forward() {
    step(true);
}

void NoteLinkNavigator::choose_note_link() {
    NoteLinkDialog dialog(NoteLocator(tree->knowTreeModel).all_notes(), editor);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const NoteLocator::Note note = dialog.chosen();
    // The note came from the tree's own list, so a check of the new link is answered from the
    // cache without a search. It is stored before the link is inserted.
    known.insert(note.id, true);
    editor->insert_link(NoteLink::href_for(note.id), note.title);
}

// Also receives the link opener's messages; an empty text clears the bar.
void NoteLinkNavigator::show_status(const QString &text) {
    if (text.isEmpty())
        statusBar->clearMessage();
    else
        statusBar->showMessage(text, statusTimeoutMs);
}
