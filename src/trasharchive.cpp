/*
 * Lists what the trash directory holds as entries and brings notes, branches and earlier texts
 * back into the base. entries() reads the descriptions, matches them with the files present and
 * adds texts that no description mentions. restore() picks the way by kind. Notes and branches get
 * their files written to fresh directories and synced, then the tree is changed, then the base is
 * saved, and only then do the files leave the trash; a failure before that last step undoes the
 * earlier ones. An earlier text is written over the note's current file instead, without touching
 * the tree. The trash directory and the number counters come from the globals trashmonitoring and
 * folvaraconfig.
 */
#include "trasharchive.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>

#include "appconfig.h"
#include "durablebatch.h"
#include "filehelpers.h"
#include "knowtreemodel.h"
#include "main.h"
#include "newnames.h"
#include "recordtabledata.h"
#include "trashmonitoring.h"
#include "treeitem.h"

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("TrashArchive", text);
}

QString trash_path(const QString &name) {
    return trashmonitoring.directory() + "/" + name;
}

QString base_directory() {
    return folvaraconfig.get_folvadir() + "/base";
}

// A trash name a description may lead to: one the trash formed, inside the trash directory.
bool is_own_trash_name(const QString &name) {
    return is_plain_name(name) && is_trash_file_name(name);
}

// Links and directories are refused, so a link lying in the trash is not followed to a file
// elsewhere. When false comes back, content is as the caller left it.
bool read_plain_file(const QString &fileName, QByteArray *content) {
    const QFileInfo info(fileName);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// Visits the item itself before its children, in tree order. There is no way to stop early, so a
// visitor that looks for one thing has to ignore what comes after its first match.
void walk(const TreeItem *item, const std::function<void(const TreeItem *)> &visit) {
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        walk(item->child(i), visit);
}

// Empty text is no number. A run of digits too long for 64 bits still passes, which is why
// entries() also checks the conversion.
bool is_number(const QString &text) {
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

QString fresh_id() {
    const QString id = NewNames::take_id();
    return id;
}

} // namespace

// Called with 1 when the restored files are on disk but the tree is unchanged, and with 2 when the
// base is saved but the trash still holds the entry. Restoring an earlier text into its note does
// not pass these steps.
void (*TrashArchive::restoreStepHook)(int step) = nullptr;

namespace {

void reach_step(int step) {
    if (TrashArchive::restoreStepHook != nullptr)
        TrashArchive::restoreStepHook(step);
}

} // namespace

// save must hold a callable. It runs after the tree has been changed, and its false makes the
// restore take the change back, so it has to return true only when the base file is really
// written.
TrashArchive::TrashArchive(KnowTreeModel *treeModel, std::function<bool()> save)
    : model(treeModel)
    , saveBase(std::move(save)) {}

// Works in passes: pick the trash's own names, read the descriptions, turn each into an entry with
// the files still present, add the texts nobody describes, then sort. The passes share two sets:
// present, the names found on disk, and described, the names some description accounts for.
QList<TrashArchive::Entry> TrashArchive::entries(bool withSizes) const {
    const QDir trash(trashmonitoring.directory());
    // Names only: the sizes, which take a look at every file, come afterwards (fill_sizes).
    const QStringList files =
        trash.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    // Only names of the trash's own form, read without asking the settings for each file.
    const qint64 nextPrefix = folvaraconfig.get_lastprefixnum();
    QSet<QString> present;
    QStringList descriptionNames;
    present.reserve(files.size());
    for (const QString &name : files) {
        const qsizetype underscore = name.indexOf('_');
        // The prefix needs at least ten digits and something after the underscore:
        // 0000000123_text.html passes. A name without an underscore gives -1 and fails the same
        // test.
        if (underscore < 10 || underscore + 1 >= name.size() || !is_number(name.left(underscore)))
            continue;
        bool ok = false;
        const qint64 prefix = name.left(underscore).toLongLong(&ok);
        // A prefix the counter has not handed out yet cannot come from this trash, so such a file
        // is left alone. Overflowing digits end here too, through ok.
        if (!ok || prefix >= nextPrefix)
            continue;
        present.insert(name);
        if (name.endsWith(trashDescriptionSuffix))
            descriptionNames << name;
    }
    const QString directory = trash.absolutePath();
    const auto modified = [&directory](const QString &name) {
        return QFileInfo(directory + "/" + name).lastModified();
    };

    // The descriptions are read side by side: with thousands of them in the trash, reading one
    // after the other would keep the window waiting.
    const QList<TrashStory> stories =
        QtConcurrent::blockingMapped(descriptionNames, [directory](const QString &name) {
            // Runs on pool threads, so it works on the file alone and stays away from the model.
            // An empty descriptionName marks a description that could not be read; the loop over
            // the stories skips it.
            TrashStory story;
            QByteArray content;
            if (!read_plain_file(directory + "/" + name, &content) ||
                !TrashStory::from_xml(content, &story))
                story.descriptionName.clear();
            else
                story.descriptionName = name;
            return story;
        });

    // Ids and directories of the base: a description whose note is still there (a deletion
    // stopped before the note left the base) tells of nothing gone.
    QHash<QString, QString> dirOfId;
    walk(model->root_item(), [&dirOfId](const TreeItem *item) {
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row)
            dirOfId.insert(table->get_field("id", row), table->get_field("dir", row));
    });

    QList<Entry> result;
    QSet<QString> described;
    for (const TrashStory &story : stories) {
        const QString name = story.descriptionName;
        if (name.isEmpty())
            continue;
        // Names are noted as described even when their file is gone. An unreadable description
        // never gets this far, so its .html files can still turn up below as texts of their own.
        described.insert(name);

        Entry entry;
        entry.story = story;
        entry.description = name;
        entry.files << name;
        bool anyIn = false;
        for (const QString &trashName : story.trash_files()) {
            described.insert(trashName);
            if (!present.contains(trashName))
                continue;
            anyIn = true;
            entry.files << trashName;
        }
        // The "\n" answers for an id that is not in the base. With an empty default, a note
        // without a dir field would seem to match and would vanish from the list.
        if (story.kind == TrashStory::Kind::Note && !anyIn &&
            dirOfId.value(story.note.fields.value("id"), "\n") == story.note.fields.value("dir"))
            continue;

        switch (story.kind) {
        case TrashStory::Kind::Note:
            entry.kind = Kind::Note;
            entry.title = story.note.fields.value("name");
            break;
        case TrashStory::Kind::Branch:
            entry.kind = Kind::Branch;
            entry.title = story.branch.fields.value("name");
            break;
        case TrashStory::Kind::EarlierText:
            entry.kind = Kind::EarlierText;
            entry.title = story.note.fields.value("name");
            break;
        }
        QStringList names = story.fromNames;
        // The root, id 0, is left out of the path shown: names Base, Work, Plans with ids 0, 5, 9
        // become "Work / Plans".
        if (!names.isEmpty() && story.fromIds.value(0) == "0")
            names.removeFirst();
        entry.from = names.join(" / ");
        entry.when = story.time.isValid() ? story.time.toLocalTime() : modified(name);
        result << entry;
    }

    // Texts an earlier version put into the trash alone.
    for (const QString &name : files) {
        if (!present.contains(name) || described.contains(name) || !name.endsWith(".html"))
            continue;
        Entry entry;
        entry.kind = Kind::EarlierText;
        entry.title = name;
        entry.when = modified(name);
        entry.files << name;
        entry.story.kind = TrashStory::Kind::EarlierText;
        // With no fields in the note, read_note_files() looks for the text under its default name,
        // text.html. The trash file has to be entered under that key to be found.
        entry.story.note.files.insert("text.html", name);
        result << entry;
    }

    // Newest first: the trash's prefixes only ever grow.
    std::stable_sort(result.begin(), result.end(), [](const Entry &a, const Entry &b) {
        // The first file is the description, or the lone text, so files is never empty here.
        // Comparing numbers and not names keeps the order right when a prefix grows by a digit.
        return a.files.first().left(a.files.first().indexOf('_')).toLongLong() >
               b.files.first().left(b.files.first().indexOf('_')).toLongLong();
    });
    if (withSizes)
        fill_sizes(result, directory);
    return result;
}

// Works from its arguments alone, without the model. The answer has one size for each entry in the
// same order, which fill_sizes() relies on; a file that has gone missing counts as 0.
QList<quint64> TrashArchive::sizes_of(const QList<Entry> &entries, const QString &trashDirectory) {
    QList<quint64> sizes;
    sizes.reserve(entries.size());
    for (const Entry &entry : entries) {
        quint64 size = 0;
        for (const QString &name : entry.files)
            size += static_cast<quint64>(QFileInfo(trashDirectory + "/" + name).size());
        sizes << size;
    }
    return sizes;
}

void TrashArchive::fill_sizes(QList<Entry> &entries, const QString &trashDirectory) {
    const QList<quint64> sizes = sizes_of(entries, trashDirectory);
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].size = sizes.at(i);
}

// Succeeds as soon as the text is found, whatever pictures are missing. On false, files may
// already hold some pictures, so callers use it only after true. reason may be null, as text()
// passes it.
bool TrashArchive::read_note_files(const TrashNote &note, NoteFiles *files, QString *reason) const {
    const QString textName = note.fields.value("file", "text.html");
    const QString dir = note.fields.value("dir");
    // Files a deletion cut short left in the note's old directory; only a plain name under
    // base/ that is no link leads there.
    const bool oldDirectoryUsable =
        !dir.isEmpty() &&
        note_file_is_inside(base_directory(), dir, textName.isEmpty() ? "x" : textName);

    bool haveText = false;
    for (auto it = note.files.cbegin(); it != note.files.cend(); ++it) {
        // Both halves come from the description and are checked before anything is read. The key
        // becomes part of a path in the old directory and later a picture's name; the value must
        // be a name of the trash. One bad pair refuses the whole note.
        if (!is_plain_name(it.key()) || !is_own_trash_name(it.value())) {
            if (reason != nullptr)
                *reason = tr("The description names a file outside the trash: %1")
                              .arg(it.key() + " / " + it.value());
            return false;
        }
        QByteArray content;
        // The trash copy comes first; the old directory is tried only when that cannot be read.
        if (!read_plain_file(trash_path(it.value()), &content) &&
            !(oldDirectoryUsable &&
              read_plain_file(base_directory() + "/" + dir + "/" + it.key(), &content)))
            continue; // a picture that is gone is a gap, not a reason to lose the note
        // An empty file field stands for text.html. Whatever is neither the text nor a .png is
        // passed over.
        if (it.key() == textName || (textName.isEmpty() && it.key() == "text.html")) {
            files->text = QString::fromUtf8(content);
            haveText = true;
        } else if (it.key().endsWith(".png", Qt::CaseInsensitive)) {
            files->pictures.insert(it.key(), content);
        }
    }
    if (!haveText) {
        if (reason != nullptr)
            *reason = tr("The text of the note is no longer in the trash.");
        return false;
    }
    return true;
}

// Gives the text of the first note in the story, which for a branch is one note out of possibly
// many. An empty string can mean an empty text as well as one that could not be read.
QString TrashArchive::text(const Entry &entry) const {
    const QList<const TrashNote *> notes = entry.story.all_notes();
    if (notes.isEmpty())
        return {};
    NoteFiles files;
    return read_note_files(*notes.first(), &files, nullptr) ? files.text : QString();
}

// Branch and note ids go into one set, as a restored id must not meet either kind.
QSet<QString> TrashArchive::ids_in_base() const {
    QSet<QString> ids;
    walk(model->root_item(), [&ids](const TreeItem *item) {
        ids.insert(item->get_id());
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row)
            ids.insert(table->get_field("id", row));
    });
    return ids;
}

// Follows ids, not names, so a renamed branch is still found, while one moved under another parent
// is not. The path has to begin with the root's id; a path of that id alone gives the root itself,
// which restore_note() turns down and restore_branch() accepts.
TreeItem *TrashArchive::branch_by_path(const QStringList &ids) const {
    if (ids.isEmpty())
        return nullptr;
    TreeItem *item = model->root_item();
    if (ids.first() != item->get_id())
        return nullptr;
    for (int i = 1; i < ids.size(); ++i) {
        TreeItem *next = nullptr;
        for (int c = 0; c < item->childCount() && next == nullptr; ++c)
            if (item->child(c)->get_id() == ids.at(i))
                next = item->child(c);
        if (next == nullptr)
            return nullptr;
        item = next;
    }
    return item;
}

// Writes one note to a fresh directory and returns its fields, without touching the tree. ids
// gains the id used, so the notes of one branch cannot clash with each other. After false the
// batch may already hold directories, which the caller has to remove with remove_written().
bool TrashArchive::write_note(const TrashNote &note, QSet<QString> &ids, DurableBatch &batch,
                              QMap<QString, QString> *fields, QString *reason) const {
    NoteFiles files;
    if (!read_note_files(note, &files, reason))
        return false;
    const QMap<QString, QString> &old = note.fields;
    QString why;
    QMap<QString, QString> written = RecordTableData::write_new_note(
        old.value("name"), old.value("author"), old.value("url"), old.value("tags"), files.text, "",
        files.pictures, &why, &batch);
    if (written.isEmpty()) {
        if (reason != nullptr)
            *reason = tr("The note \"%1\" could not be written: %2").arg(old.value("name"), why);
        return false;
    }
    // Its own fields come back; the directory and file are the fresh ones.
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        if (it.key() != "dir" && it.key() != "file" && it.key() != "id")
            written.insert(it.key(), it.value());
    const QString id = old.value("id");
    // The old id returns only if it is free. If two notes of a story both carry 57, the first
    // keeps it and the second stays with the id write_new_note() gave it.
    if (is_number(id) && !ids.contains(id))
        written.insert("id", id);
    ids.insert(written.value("id"));
    *fields = written;
    return true;
}

// In the restores this must come after everything else has succeeded, since it removes the only
// copy to fall back on. A file already gone makes QFile::remove() return false, which does no
// harm. Names that are not the trash's own are passed over, so an entry cannot cause a deletion
// elsewhere.
void TrashArchive::leave_trash(const Entry &entry) {
    if (!entry.description.isEmpty())
        trashmonitoring.remove_arrival(entry.description);
    for (const QString &name : entry.files)
        if (is_own_trash_name(name))
            QFile::remove(trash_path(name));
    // The keeper forgets the files that were counted alone.
    trashmonitoring.init(trashmonitoring.directory());
}

// The fallback branch serves notes and branches whose old place is gone. An earlier text has no
// use for it: it goes back into its own note or fails.
bool TrashArchive::restore(const Entry &entry, TreeItem *fallback, TreeItem **where,
                           QString *reason) {
    switch (entry.kind) {
    case Kind::Note:
        return restore_note(entry, fallback, where, reason);
    case Kind::Branch:
        return restore_branch(entry, fallback, where, reason);
    case Kind::EarlierText:
        break;
    }
    return restore_text(entry, where, reason);
}

namespace {

// The undo for the files of a failed restore. Each restore has a batch of its own, so the
// directories of other notes are not touched.
void remove_written(const DurableBatch &batch) {
    for (const QString &directory : batch.directories())
        remove_directory(directory);
}

// The new notes' files, then the counters that gave their numbers, reach the disk before the
// base file names them: after a crash the next start neither misses a file nor hands out a
// number again.
bool make_durable(DurableBatch &batch, QString *reason) {
    QString why;
    // A failed sync ends the restore while the tree is still unchanged. A failure to write the
    // counters afterwards is merely logged.
    if (!batch.sync(&why)) {
        if (reason != nullptr)
            *reason =
                QCoreApplication::translate("TrashArchive", "The files could not be written: %1")
                    .arg(why);
        return false;
    }
    if (!folvaraconfig.sync())
        qWarning() << "The counters of notes could not be written before a restore";
    return true;
}

QString base_not_saved() {
    return QCoreApplication::translate("TrashArchive",
                                       "The base file could not be written; nothing was restored.");
}

} // namespace

bool TrashArchive::restore_note(const Entry &entry, TreeItem *fallback, TreeItem **where,
                                QString *reason) {
    const TrashNote &note = entry.story.note;
    TreeItem *branch = branch_by_path(entry.story.fromIds);
    const bool atOldPlace = branch != nullptr && branch != model->root_item();
    if (!atOldPlace)
        branch = fallback;
    if (branch == nullptr || branch == model->root_item()) {
        if (reason != nullptr)
            *reason = tr("There is no branch to restore the note into.");
        return false;
    }

    const RecordTableData *table = branch->recordtable_gettabledata();
    // The old row counts only in the old branch and only while it fits: row 5 in a table that now
    // has 3 notes becomes 3, the end.
    const int row =
        atOldPlace && note.row >= 0 && note.row <= table->size() ? note.row : table->size();
    return put_note(entry, note, branch, 1, row, where, reason);
}

// Shared by restore_note() and restore_as_new_note(). Stopped before the save, the base does not
// name the new directory and the trash still has everything; stopped after it, the note is back
// and its entry merely remains in the trash. At no point is the note in neither place.
bool TrashArchive::put_note(const Entry &entry, const TrashNote &note, TreeItem *branch, int mode,
                            int row, TreeItem **where, QString *reason) {
    QSet<QString> ids = ids_in_base();
    QMap<QString, QString> fields;
    DurableBatch batch;
    if (!write_note(note, ids, batch, &fields, reason) || !make_durable(batch, reason)) {
        remove_written(batch);
        return false;
    }
    reach_step(1);
    RecordTableData *table = branch->recordtable_gettabledata();
    const int inserted = table->insert_written_record(mode, row, fields);
    if (!saveBase()) {
        // The record leaves the table before its directory is deleted, so the tree does not name
        // files that are gone.
        table->detach_record(inserted);
        remove_written(batch);
        if (reason != nullptr)
            *reason = base_not_saved();
        return false;
    }
    reach_step(2);
    leave_trash(entry);
    if (where != nullptr)
        *where = branch;
    return true;
}

// Unlike a note, a branch may sit directly under the root, so with neither the old parent nor a
// fallback it goes there.
bool TrashArchive::restore_branch(const Entry &entry, TreeItem *fallback, TreeItem **where,
                                  QString *reason) {
    TreeItem *parent = branch_by_path(entry.story.fromIds);
    const bool atOldPlace = parent != nullptr;
    if (parent == nullptr)
        parent = fallback != nullptr ? fallback : model->root_item();

    // A note that is in the base in its own directory still (a deletion the trash took only in
    // part, or one cut short) does not come back a second time.
    QHash<QString, QString> dirOfId;
    walk(model->root_item(), [&dirOfId](const TreeItem *item) {
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row)
            dirOfId.insert(table->get_field("id", row), table->get_field("dir", row));
    });

    // The subtree is built apart, every note written first; the tree changes only when all of
    // them are on disk.
    QSet<QString> ids = ids_in_base();
    DurableBatch batch;
    // Fills item from the story and calls itself for the branches below. It stops at the first
    // note that cannot be written, with reason set by write_note(); the half-built subtree then
    // goes away with top, as it was never part of the model.
    std::function<bool(const TrashBranch &, TreeItem *)> build = [&](const TrashBranch &branch,
                                                                     TreeItem *item) {
        const QString id = branch.fields.value("id");
        const QString chosen = is_number(id) && !ids.contains(id) ? id : fresh_id();
        ids.insert(chosen);
        item->setData("id", chosen);
        item->setData("name", branch.fields.value("name"));
        RecordTableData *table = item->recordtable_gettabledata();
        for (const TrashNote &note : branch.notes) {
            // Id and directory must both match. A note that has the same id but lives in another
            // directory is a different one, and the restored note gets a new id in write_note().
            if (dirOfId.value(note.fields.value("id"), "\n") == note.fields.value("dir"))
                continue;
            QMap<QString, QString> fields;
            if (!write_note(note, ids, batch, &fields, reason))
                return false;
            table->insert_written_record(0, 0, fields);
        }
        for (const TrashBranch &sub : branch.branches) {
            item->addChildren();
            // addChildren() has just appended an empty child, so the last one is the one to fill.
            if (!build(sub, item->child(item->childCount() - 1)))
                return false;
        }
        return true;
    };
    auto top = std::make_unique<TreeItem>(QMap<QString, QString>());
    if (!build(entry.story.branch, top.get()) || !make_durable(batch, reason)) {
        remove_written(batch);
        return false;
    }

    reach_step(1);
    // Back at its old row under its old parent; elsewhere at the end.
    const int oldRow = entry.story.branch.row;
    const int row =
        atOldPlace && oldRow >= 0 && oldRow <= parent->childCount() ? oldRow : parent->childCount();
    // Taken before the move below, which leaves top empty; the undo and where both need the item.
    TreeItem *restored = top.get();
    // The model stands for its root by an invalid index.
    const QModelIndex parentIndex =
        parent == model->root_item() ? QModelIndex() : model->get_index_by_item(parent);
    model->put_row(row, parentIndex, std::move(top));

    if (!saveBase()) {
        // The row is asked of the item itself, so the undo takes out the right branch wherever it
        // sits.
        model->take_row(restored->childNumber(), parentIndex);
        remove_written(batch);
        if (reason != nullptr)
            *reason = base_not_saved();
        return false;
    }
    reach_step(2);
    leave_trash(entry);
    if (where != nullptr)
        *where = restored;
    return true;
}

// Puts the old text into the note's present file. The note is looked up by id in the whole tree,
// so it may have moved since. Its dir and file fields stay as they are, which is why the base
// needs no saving here.
bool TrashArchive::restore_text(const Entry &entry, TreeItem **where, QString *reason) {
    const TrashNote &note = entry.story.note;
    const QString id = note.fields.value("id");
    TreeItem *owner = nullptr;
    int ownerRow = -1;
    // A lone text listed by entries() has no id, so it finds no owner and is turned down here;
    // restore_as_new_note() can still bring it back.
    if (!id.isEmpty())
        walk(model->root_item(), [&](const TreeItem *item) {
            const RecordTableData *table = item->recordtable_gettabledata();
            for (int row = 0; row < table->size() && owner == nullptr; ++row)
                if (table->get_field("id", row) == id) {
                    owner = const_cast<TreeItem *>(item);
                    ownerRow = row;
                }
        });
    if (owner == nullptr) {
        if (reason != nullptr)
            *reason = tr("The note of this text is no longer in the base.");
        return false;
    }
    // Read before anything is written: if the old text is missing, the current one stays
    // untouched.
    NoteFiles files;
    if (!read_note_files(note, &files, reason))
        return false;

    const RecordTableData *table = owner->recordtable_gettabledata();
    const QString dir = table->get_field("dir", ownerRow);
    const QString file = table->get_field("file", ownerRow);
    if (!note_file_is_inside(base_directory(), dir, file)) {
        if (reason != nullptr)
            *reason = tr("The note has no directory of its own.");
        return false;
    }
    // The current text goes to the trash first, so that this too can be undone.
    QString why;
    if (save_file_safely(base_directory() + "/" + dir + "/" + file, files.text.toUtf8(), true,
                         &why) != SafeSaveResult::Saved) {
        if (reason != nullptr)
            *reason = tr("The text could not be written: %1").arg(why);
        return false;
    }
    save_files_to_directory(base_directory() + "/" + dir, files.pictures);
    leave_trash(entry);
    if (where != nullptr)
        *where = owner;
    return true;
}

bool TrashArchive::restore_as_new_note(const Entry &entry, TreeItem *fallback, TreeItem **where,
                                       QString *reason) {
    // A copy, because the id and perhaps the name are changed below while the entry stays as it
    // was.
    TrashNote note = entry.story.note;
    // Beside its note when that is still there.
    TreeItem *branch = fallback;
    int row = -1;
    const QString id = note.fields.value("id");
    if (!id.isEmpty())
        walk(model->root_item(), [&](const TreeItem *item) {
            const RecordTableData *table = item->recordtable_gettabledata();
            // The row < 0 test keeps the first match, as walk() goes on through the rest of the
            // tree.
            for (int r = 0; r < table->size() && row < 0; ++r)
                if (table->get_field("id", r) == id) {
                    branch = const_cast<TreeItem *>(item);
                    row = r;
                }
        });
    if (branch == nullptr || branch == model->root_item()) {
        if (reason != nullptr)
            *reason = tr("There is no branch to restore the note into.");
        return false;
    }
    // The note this text belongs to may still be in the base under that id. Without one,
    // write_note() leaves the fresh id in place.
    note.fields.remove("id");
    if (note.fields.value("name").isEmpty())
        note.fields.insert("name", entry.title);

    return put_note(entry, note, branch, row < 0 ? 0 : 2, row, where, reason);
}

void TrashArchive::delete_for_good(const Entry &entry) {
    leave_trash(entry);
}

void TrashArchive::empty_trash() {
    // Everything the trash named itself goes, but the earlier copies of the base file, which
    // have an allowance of their own.
    const QStringList names = QDir(trashmonitoring.directory())
                                  .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Files with names the trash did not form stay where they are.
    for (const QString &name : names)
        if (is_own_trash_name(name) && !is_base_copy_name(name))
            QFile::remove(trash_path(name));
    // Comes after the deletions, so that the keeper takes stock of what is left.
    trashmonitoring.init(trashmonitoring.directory());
}
