/*
 * Finds conflict copies in the data directory and either brings them into the base or leaves them
 * in place with a line for the user. The timer and look_soon lead to look, which runs find in a
 * worker; found then takes the findings in on the object's own thread, so the worker never touches
 * the tree. take_in_now does both steps in the calling thread. The member seen links one look to
 * the next: find skips directories whose time it holds, and take_in drops the entry of a note copy
 * that stays. merge_base_copy merges a whole base file, guided by the earlier version that
 * find_common_version picks from the trash.
 */
#include "syncconflictintake.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

#include <sys/stat.h>

#include <functional>

#include "basemerge.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "newnames.h"
#include "recordtabledata.h"
#include "syncconflictname.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

// Where a note sits in the tree; branch stays null when none was found. The pointer and the row
// refer to the live tree, so they hold only until that tree or the branch's table changes.
struct NotePlace {
    TreeItem *branch = nullptr;
    int row = -1;
};

// Searches depth first, a branch's own table before its children, and stops at the first match:
// where two notes share the value, the earlier one in this order is returned.
NotePlace find_note(TreeItem *item, const QString &field, const QString &value) {
    RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row)
        if (table->get_field(field, row) == value)
            return {item, row};
    for (int i = 0; i < item->childCount(); ++i) {
        const NotePlace found = find_note(item->child(i), field, value);
        if (found.branch != nullptr)
            return found;
    }
    return {};
}

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

SyncConflictIntake::SyncConflictIntake(const QString &dataDirectory, Hooks hooks, QObject *parent)
    : QObject(parent)
    , dataDirectory(dataDirectory)
    , hooks(std::move(hooks))
    , timer(new QTimer(this)) {
    connect(timer, &QTimer::timeout, this, &SyncConflictIntake::look);
    // The watcher lives in this object's thread, so found runs there, from the event loop, and may
    // change the tree and the members.
    connect(&watcher, &QFutureWatcher<Findings>::finished, this,
            [this] { found(watcher.result()); });
}

SyncConflictIntake::~SyncConflictIntake() {
    // A look still running is waited for, so that the worker does not outlive the object that
    // started it.
    watcher.waitForFinished();
}

void SyncConflictIntake::set_base_merger(BaseMerger newMerger) {
    // Base copies are listed at every look whatever seen holds, so one that stayed for lack of a
    // merger is tried again at the next look.
    merger = std::move(newMerger);
}

void SyncConflictIntake::start(int intervalMs) {
    timer->start(intervalMs);
    // The timer fires first after a whole interval; this look covers the time before that.
    look_soon();
}

void SyncConflictIntake::look_soon() {
    // Run from the event loop, so the caller finishes its own work first. With this as context,
    // the call is dropped if the object is gone by then.
    QTimer::singleShot(0, this, &SyncConflictIntake::look);
}

void SyncConflictIntake::look() {
    // One look runs at a time. However many requests come in meanwhile, they leave one mark, and
    // found starts a single further look for them.
    if (watcher.isRunning()) {
        again = true;
        return;
    }
    again = false;
    // find is static and gets its own copies of both arguments, so the members can change here
    // while the worker reads.
    watcher.setFuture(QtConcurrent::run(&SyncConflictIntake::find, dataDirectory, seen));
}

void SyncConflictIntake::found(const Findings &findings) {
    // Set before take_in, which removes from seen the directories of copies that stay; set
    // afterwards, it would put those entries back and the copies would not be looked at again.
    seen = findings.seen;
    take_in(findings);
    if (again)
        look();
}

QStringList SyncConflictIntake::take_in_now() {
    // A running look is waited for, so that two do not go through the directories at once. Its
    // result still reaches found later, through the event loop.
    watcher.waitForFinished();
    const Findings findings = find(dataDirectory, seen);
    seen = findings.seen;
    return take_in(findings);
}

SyncConflictIntake::Findings SyncConflictIntake::find(const QString &dataDirectory,
                                                      const QHash<QString, qint64> &seen) {
    Findings findings;
    const QDir data(dataDirectory);
    for (const QString &name :
         data.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (!SyncConflictName::is_sync_tool_file(name) &&
            SyncConflictName::is_conflict_copy_of(name, "folvara.xml"))
            findings.baseCopies << data.filePath(name);

    const QString base = dataDirectory + "/base";
    const QStringList dirs =
        QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &dir : dirs) {
        if (SyncConflictName::is_sync_tool_file(dir))
            continue;
        const QString path = base + "/" + dir;
        struct stat status;
        // A link is no note directory of this base: what it leads to is not looked at.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // The time in nanoseconds: 5 seconds and 7 nanoseconds give 5000000007. It is read before
        // the directory is listed, so a file that arrives in between gives the directory a newer
        // time and is found at the next look.
        const qint64 time = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        // Recorded for skipped directories too, because this hash replaces the old one whole;
        // directories that are gone drop out of it by themselves.
        findings.seen.insert(dir, time);
        // Compared for equality, so a time that went back counts as a change too. A directory not
        // seen before yields -1 and is listed.
        if (seen.value(dir, -1) == time)
            continue;
        for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (SyncConflictName::is_sync_tool_file(name))
                continue;
            const SyncConflictName::Conflict conflict = SyncConflictName::parse(name);
            if (conflict.is_conflict())
                findings.noteCopies << qMakePair(path + "/" + name, conflict.original);
        }
    }
    return findings;
}

QStringList SyncConflictIntake::take_in(const Findings &findings) {
    QStringList lines;
    // For note copies only: the name of the directory that holds the copy is its key in seen. An
    // empty line means there is nothing to tell yet, and the copy is tried again silently.
    const auto stays = [this, &lines](const QString &copy, const QString &line) {
        // Looked at again next time: the note or the base it needs may arrive later.
        seen.remove(QFileInfo(QFileInfo(copy).absolutePath()).fileName());
        if (!line.isEmpty() && !told.contains(copy)) {
            told.insert(copy);
            lines << line;
        }
    };

    for (const QString &copy : findings.baseCopies) {
        QString line;
        // Base copies come first, so that a note brought in by the merge is already in the tree
        // when the loop below looks for the notes its copies belong to.
        if (take_in_base_copy(copy, &line)) {
            lines << line;
            // Forgotten once taken in, so that a later copy under the same path is told of again
            // if it has to stay.
            told.remove(copy);
        } else if (QFileInfo::exists(copy)) {
            // Base copies are looked for every time; telling of one that stays happens once.
            if (!line.isEmpty() && !told.contains(copy)) {
                told.insert(copy);
                lines << line;
            }
        }
    }
    for (const auto &[copy, original] : findings.noteCopies) {
        QString line;
        if (take_in_note_copy(copy, original, &line)) {
            lines << line;
            told.remove(copy);
        } else {
            stays(copy, line);
        }
    }

    if (!lines.isEmpty()) {
        qDebug().noquote() << "Conflict copies:" << lines.join(" | ");
        if (hooks.tell)
            hooks.tell(lines);
        emit taken_in(lines);
    }
    return lines;
}

bool SyncConflictIntake::to_trash(const QString &copy, QString *line) {
    // A copy first, checked like every write; only then does the conflict copy go.
    QString target;
    // The order of the two calls matters: remove runs only after the copy in the trash succeeded.
    // If the removal fails, the file stays and the trash has a copy as well.
    if (!copy_file_to_trash(copy, &target) || !QFile::remove(copy)) {
        *line = tr("The conflict copy %1 could not be moved to the trash; it stays where it is.")
                    .arg(shown(copy));
        return false;
    }
    return true;
}

bool SyncConflictIntake::take_in_base_copy(const QString &copy, QString *line) {
    if (!merger) {
        *line = tr("A sync tool left the conflict copy %1 of the base file. Its branches and "
                   "notes were not merged; it stays where it is.")
                    .arg(shown(copy));
        return false;
    }
    QString summary;
    QString reason;
    if (!merger(copy, &summary, &reason)) {
        *line = tr("The conflict copy %1 of the base file could not be merged: %2. It stays "
                   "where it is.")
                    .arg(shown(copy), reason);
        return false;
    }
    QString trashLine;
    // The merge is already saved here, so a failure to move the copy does not undo it: the result
    // stays true and the trash line is added to the summary.
    const bool trashed = to_trash(copy, &trashLine);
    *line = tr("The conflict copy %1 of the base file was merged: %2").arg(shown(copy), summary);
    if (!trashed)
        *line += "\n" + trashLine;
    return true;
}

bool SyncConflictIntake::take_in_note_copy(const QString &copy, const QString &original,
                                           QString *line) {
    KnowTreeModel *model = hooks.model ? hooks.model() : nullptr;
    // Without a tree there is nothing to match against; line stays empty, so the user is not told
    // and the copy is tried again.
    if (model == nullptr)
        return false;
    // For "/d/base/n1/text.sync-conflict-20240102-030405-ABCDEFG.html" the note directory is
    // "/d/base/n1", dir is "n1" and the base directory is "/d/base".
    const QFileInfo copyInfo(copy);
    const QString noteDirectory = copyInfo.absolutePath();
    const QString dir = QFileInfo(noteDirectory).fileName();
    const QString baseDirectory = QFileInfo(noteDirectory).absolutePath();

    const NotePlace place = find_note(model->root_item(), "dir", dir);
    if (place.branch == nullptr) {
        *line = tr("The conflict copy %1 belongs to no note of the base; it stays where it is.")
                    .arg(shown(copy));
        return false;
    }
    RecordTableData *table = place.branch->recordtable_gettabledata();
    const QMap<QString, QString> note = table->get_fields(place.row);
    // Only a copy of the note's text file can become a note; a conflict copy of a picture in the
    // same directory ends here.
    if (original != note.value("file")) {
        *line = tr("The conflict copy %1 in the directory of the note \"%2\" is no copy of its "
                   "text; it stays where it is.")
                    .arg(shown(copy), note.value("name"));
        return false;
    }

    // Both machines see this copy under this path: the note made of it is the same on both.
    const QByteArray seed = (dir + "/" + copyInfo.fileName()).toUtf8();
    // The seed begins at the note's directory and leaves out the path of the data directory, which
    // may differ between machines. The prefixes "id " and "dir " keep the inputs for the two names
    // apart.
    const QString id = NewNames::derived("id " + seed);
    const QString ownDir = NewNames::derived("dir " + seed);

    // The derived id shows whether this very copy was taken in before, here or through a merged
    // base. Then no second note is made, and only the move to the trash is left to do.
    const NotePlace already = find_note(model->root_item(), "id", id);
    if (already.branch != nullptr) {
        QString trashLine;
        if (!to_trash(copy, &trashLine)) {
            *line = trashLine;
            return false;
        }
        *line =
            tr("The conflict copy %1 was already in the base as the note \"%2\"; it went to "
               "the trash.")
                .arg(shown(copy),
                     already.branch->recordtable_gettabledata()->get_field("name", already.row));
        return true;
    }

    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) {
        *line = tr("The conflict copy %1 could not be read: %2. It stays where it is.")
                    .arg(shown(copy), file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();

    // Asked before anything is written, so a refusal leaves nothing to undo. line stays empty and
    // the copy is tried again at a later look.
    if (hooks.before_change && !hooks.before_change())
        return false;

    QMap<QString, QByteArray> pictures = get_files_from_directory(noteDirectory, "*.png");
    // Conflict copies of pictures are not carried into the new note. erase returns the next
    // element, which is why the loop head has no step.
    for (auto it = pictures.begin(); it != pictures.end();)
        it = SyncConflictName::is_conflict_copy(it.key()) ? pictures.erase(it) : std::next(it);

    const QString title = tr("%1 (conflict copy)").arg(note.value("name"));
    QString why;
    QMap<QString, QString> fields = RecordTableData::write_new_note(
        title, note.value("author"), note.value("url"), note.value("tags"), QString::fromUtf8(text),
        QString(), pictures, &why);
    if (fields.isEmpty()) {
        *line = tr("The conflict copy %1 could not be written as a note: %2. It stays where it "
                   "is.")
                    .arg(shown(copy), why);
        return false;
    }

    // The directory takes the name both machines give it; one the other machine already wrote
    // with this text is that note's.
    const QString written = fields.value("dir");
    // Set when the directory was there before this intake: a failed save must then not delete it.
    bool reused = false;
    const QFileInfo own(baseDirectory + "/" + ownDir);
    // A free name is taken by renaming; if that fails, the note keeps the directory it was written
    // to. exists() follows links and is false for a dangling one, hence the separate question
    // about links. A name held by a link, a plain file or a directory with another text is left
    // alone, and the written directory is kept as well.
    if (!own.exists() && !own.isSymLink()) {
        if (QDir(baseDirectory).rename(written, ownDir))
            fields.insert("dir", ownDir);
    } else if (own.isDir() && !own.isSymLink()) {
        QFile other(own.filePath() + "/" + note.value("file"));
        if (other.open(QIODevice::ReadOnly) && other.readAll() == text) {
            // The directory found takes the place of the one just written, so "file" must name the
            // text as it is called there.
            remove_directory(baseDirectory + "/" + written);
            fields.insert("dir", ownDir);
            fields.insert("file", note.value("file"));
            reused = true;
        }
    }
    fields.insert("id", id);
    // A copy modified on 2 January 2024 at 03:04:05 gets "20240102030405".
    fields.insert("ctime", copyInfo.lastModified().toString("yyyyMMddhhmmss"));

    const int row = table->insert_written_record(2, place.row, fields);
    if (hooks.save && !hooks.save()) {
        // Undoes the intake in memory and on disk, so that the tree again matches the saved base
        // and the copy, still in place, can be tried afresh.
        table->detach_record(row);
        if (!reused)
            remove_directory(baseDirectory + "/" + fields.value("dir"));
        *line = tr("The conflict copy %1 could not be taken in: the base file could not be "
                   "saved. It stays where it is.")
                    .arg(shown(copy));
        return false;
    }
    if (hooks.changed)
        hooks.changed(place.branch);

    QString trashLine;
    // Last of all steps: until the base with the new note is saved, the conflict copy is the only
    // sure place of its text.
    const bool trashed = to_trash(copy, &trashLine);
    *line = tr("The conflict copy %1 of the note \"%2\" became the note \"%3\" beside it.")
                .arg(shown(copy), note.value("name"), title);
    if (!trashed)
        *line += "\n" + trashLine;
    return true;
}

namespace {

// What a version of the base says, one line per statement: a branch's name and parent, a
// note's fields and branch. Two versions differ by the lines only one of them has.
void collect_facts(const TreeItem *item, QSet<QString> &facts) {
    const QString id = item->get_id();
    // The root has no parent and gets no lines of its own, but its id still appears in those of
    // its children and notes.
    if (item->parent() != nullptr) {
        facts << "b " + id + " name " + item->data("name").toString();
        facts << "b " + id + " in " + item->parent()->get_id();
    }
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row) {
        const QMap<QString, QString> fields = table->get_fields(row);
        const QString note = "n " + fields.value("id") + " ";
        // A note with id 7 and name Tea in branch 3 gives "n 7 in 3", "n 7 id 7" and "n 7 name
        // Tea". Moving it changes the first line only, renaming it the last.
        facts << note + "in " + id;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            facts << note + it.key() + " " + it.value();
    }
    for (int i = 0; i < item->childCount(); ++i)
        collect_facts(item->child(i), facts);
}

QSet<QString> facts_of(const TreeItem &root) {
    QSet<QString> facts;
    collect_facts(&root, facts);
    return facts;
}

} // namespace

std::unique_ptr<TreeItem> find_common_version(const QString &trashDirectory, const TreeItem &ours,
                                              const TreeItem &theirs) {
    // The version both grew from holds everything both still hold, and nothing that neither
    // holds: it lies on the way from one to the other. So do the versions each side saved on
    // its way, which the trash keeps too; of those in a row the oldest is the one from before
    // either side changed anything. Older ones hold what both changed since, or lack it.
    const QSet<QString> a = facts_of(ours);
    const QSet<QString> b = facts_of(theirs);
    // Say the common version was {x, y}, ours dropped y and added p, and theirs added q. Then both
    // is {x} and either is {x, y, p, q}: {x, y} passes, while an older {x, z} fails because
    // neither side holds z.
    const QSet<QString> both = QSet<QString>(a).intersect(b);
    const QSet<QString> either = QSet<QString>(a).unite(b);

    QStringList copies;
    for (const QString &name : QDir(trashDirectory).entryList(QDir::Files, QDir::Name))
        if (is_base_copy_name(name) && is_trash_file_name(name))
            copies << name;
    // Highest number first, as the walk below goes back in time. The part before "_" is compared
    // as a number: as text, 9 would rank above 10.
    std::sort(copies.begin(), copies.end(), [](const QString &x, const QString &y) {
        return x.left(x.indexOf('_')).toLongLong() > y.left(y.indexOf('_')).toLongLong();
    });

    std::unique_ptr<TreeItem> found;
    for (const QString &name : std::as_const(copies)) {
        QFile file(trashDirectory + "/" + name);
        // The first copy that cannot be read, or does not lie between, ends the walk, since the
        // versions must follow each other without a gap. found keeps the last one that passed, or
        // null.
        if (!file.open(QIODevice::ReadOnly))
            break;
        std::unique_ptr<TreeItem> version = knowtree_from_text(file.readAll());
        if (version == nullptr)
            break;
        const QSet<QString> facts = facts_of(*version);
        const bool between = facts.contains(both) && either.contains(facts);
        if (!between)
            break;
        found = std::move(version);
    }
    return found;
}

bool merge_base_copy(TreeScreen *tree, const QString &dataDirectory, const QString &copy,
                     QString *summary, QString *reason) {
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    QString unreadable;
    const std::unique_ptr<TreeItem> theirs = knowtree_from_text(file.readAll(), &unreadable);
    if (theirs == nullptr) {
        *reason = unreadable;
        return false;
    }

    // Refers to the root of the tree shown, so it must not be read after replace_tree.
    const TreeItem &ours = *tree->knowTreeModel->root_item();
    const std::unique_ptr<TreeItem> ancestor =
        find_common_version(trashmonitoring.directory(), ours, *theirs);
    qDebug() << "Conflict copy of the base file merged" << (ancestor ? "with" : "without")
             << "the version both came from";
    BaseMerge::Result result = BaseMerge::merge(ancestor.get(), ours, *theirs);
    // A note of theirs kept as a copy beside ours gets a directory of its own.
    const QString base = dataDirectory + "/base/";
    // Done before replace_tree, so that a directory that cannot be copied ends the merge with the
    // shown tree unchanged.
    for (const BaseMerge::DirectoryCopy &directory : std::as_const(result.copies)) {
        if (!is_plain_name(directory.from) || !is_plain_name(directory.to))
            continue;
        // A source directory that does not exist is no failure: the note then gets an empty one.
        if (!QDir(base).mkdir(directory.to) ||
            (QFileInfo::exists(base + directory.from) &&
             !copy_directory(base + directory.from, base + directory.to))) {
            remove_directory(base + directory.to);
            *reason = QCoreApplication::translate("SyncConflictIntake",
                                                  "the directory of a note could not be copied");
            return false;
        }
    }
    tree->replace_tree(std::move(result.root));
    if (!tree->save_knowtree()) {
        *reason =
            QCoreApplication::translate("SyncConflictIntake", "the base file could not be saved");
        return false;
    }
    *summary = result.report.isEmpty()
                   ? QCoreApplication::translate("SyncConflictIntake",
                                                 "it held nothing the base did not have.")
                   : result.report.join("\n");
    return true;
}
