#ifndef FOLVARA_TRASHARCHIVE_H
#define FOLVARA_TRASHARCHIVE_H

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "trasharrival.h"

class DurableBatch;
class KnowTreeModel;
class TreeItem;

// What can be had back from the trash, and getting it back: the arrivals that the descriptions
// tell (deleted or cut notes and branches, replaced texts), and the texts that earlier versions
// put there without a description, listed as earlier texts.
//
// A restore writes the note's files into a fresh directory of the base, puts the note or branch
// into the tree and saves the base file once; only then does the entry leave the trash. Whatever
// fails before (a full disk, a read-only base, a description that is broken or names files
// outside the trash) leaves the base and the trash as they were and says why. Nothing a
// description names is read from outside the trash, except a file that a deletion cut short left
// in the note's old directory under base/.
//
// The tree model changes without the note list knowing: after a restore, the caller shows the
// branch anew (and reloads the editor after restore_text).
class TrashArchive {
public:
    enum class Kind { Note, Branch, EarlierText };

    struct Entry {
        Kind kind = Kind::Note;
        QString title;
        QString from; // branch path, names joined by " / "
        QDateTime when;
        quint64 size = 0;
        // The trash files of the entry, its description included.
        QStringList files;
        // The description's trash name; empty for a text an earlier version put there alone.
        QString description;
        TrashStory story;
    };

    // saveBase writes the base file and says whether it could.
    TrashArchive(KnowTreeModel *model, std::function<bool()> saveBase);

    // Every entry, newest first; without sizes (all 0) they come at once, the sizes taking a
    // look at every file.
    QList<Entry> entries(bool withSizes = true) const;
    // The size of each entry's files, in the order given; a worker thread may call it.
    static QList<quint64> sizes_of(const QList<Entry> &entries, const QString &trashDirectory);
    static void fill_sizes(QList<Entry> &entries, const QString &trashDirectory);

    // The HTML text of the entry's note (for a branch, of its first note), for a preview.
    QString text(const Entry &entry) const;

    // A note or branch goes back under the branch it came from (a note at its old row) when that
    // still exists, else under fallback; an earlier text becomes its note's text again (its
    // current text going to the trash first), or, when the note is gone, a new note in fallback.
    // where receives the branch the note went into, or the restored branch itself.
    bool restore(const Entry &entry, TreeItem *fallback, TreeItem **where = nullptr,
                 QString *reason = nullptr);
    // An earlier text as a copy: a new note beside its note (or in fallback when it is gone).
    bool restore_as_new_note(const Entry &entry, TreeItem *fallback, TreeItem **where = nullptr,
                             QString *reason = nullptr);

    // Called between the steps of a restore (1: the new files are on disk, 2: the base file
    // names them, the entry is still in the trash), so that a test can end the process there.
    static void (*restoreStepHook)(int step);

    // Deletes the entry's files for good.
    void delete_for_good(const Entry &entry);
    // Deletes every entry for good; earlier copies of the base file stay.
    void empty_trash();

private:
    struct NoteFiles {
        QString text;
        QMap<QString, QByteArray> pictures;
    };
    bool read_note_files(const TrashNote &note, NoteFiles *files, QString *reason) const;
    bool restore_note(const Entry &entry, TreeItem *fallback, TreeItem **where, QString *reason);
    // Writes the note into a fresh directory, puts it into branch's table (mode and row as
    // insert_written_record takes them) and saves the base; the entry leaves the trash only then.
    bool put_note(const Entry &entry, const TrashNote &note, TreeItem *branch, int mode, int row,
                  TreeItem **where, QString *reason);
    bool restore_branch(const Entry &entry, TreeItem *fallback, TreeItem **where, QString *reason);
    bool restore_text(const Entry &entry, TreeItem **where, QString *reason);
    bool write_note(const TrashNote &note, QSet<QString> &ids, DurableBatch &batch,
                    QMap<QString, QString> *fields, QString *reason) const;
    TreeItem *branch_by_path(const QStringList &ids) const;
    QSet<QString> ids_in_base() const;
    void leave_trash(const Entry &entry);

    KnowTreeModel *model;
    std::function<bool()> saveBase;
};

#endif // FOLVARA_TRASHARCHIVE_H
