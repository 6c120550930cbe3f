#ifndef FOLVARA_BACKLINKINDEX_H
#define FOLVARA_BACKLINKINDEX_H

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "notetextcache.h"

class KnowTreeModel;
class QElapsedTimer;
class TreeItem;

// Which notes link to which: for every note id, the ids of the notes whose texts link to it.
// Built once by reading every note text through the cache the base search reads and keeps them
// in, on every core and off the interface thread, so that neither the search nor a later build
// reads an unchanged text again (with the cache's store file, the first build after a start
// only checks each file). What the interface thread must do itself, taking the notes' names
// from the tree and the links from what was read, it does a few milliseconds at a time between
// its events; a change of the tree meanwhile starts the taking of names anew. Kept current by
// reading the one text a save wrote, also for saves made while the build runs. A search during the
// build reads beside it; the cache takes what both read once both are done. A linking note that is
// deleted stays in the index, so that it is back once the note is restored: callers show only
// linking notes that are in the tree.
class BacklinkIndex : public QObject {
    Q_OBJECT

public:
    explicit BacklinkIndex(QObject *parent = nullptr);
    ~BacklinkIndex() override;

    bool is_built() const { return built; }
    bool is_building() const { return building; }
    // Starts the build; ready() comes once it is done, in this thread.
    void start_build(const KnowTreeModel *model, const QString &baseDirectory);
    // The same, waiting for it.
    void build(const KnowTreeModel *model, const QString &baseDirectory);
    // How long the interface thread's work of a build may take between two of its events, in
    // milliseconds; negative takes the names of all notes at once, before start_build returns.
    void set_slice(int milliseconds) { sliceMs = milliseconds; }
    // How many notes are read at a time (at least one).
    void set_chunk(int notes) { chunkNotes = size_t(std::max(notes, 1)); }

    // The links of this note as its text (dir/file below the base directory) now holds them.
    void update_note(const QString &id, const QString &dir, const QString &file);

    // The ids of the notes whose texts link to id, in no particular order.
    QStringList linking_to(const QString &id) const;

    // For the end of the program: a build running stops, and what the index holds is left to
    // the end of the process (ExitLeftovers). The index is empty afterwards.
    void leave_to_process_exit();

signals:
    void ready();

private:
    struct NoteText {
        QString id;
        NoteTextCache::Lookup lookup;
    };
    struct SavedNote {
        QString id;
        QString dir;
        QString file;
    };

    // The names of the notes to read, a slice at a time; then the lookups start.
    void collect();
    void start_lookups();
    void store_read();
    void look_up_all();
    void store_written();
    // The links of what was read, a slice at a time; then the index is built.
    void finish();
    void tree_changed();
    // Waits for what runs on other threads; a build's lookups end unfinished.
    void stop();
    bool slice_over(const QElapsedTimer &timer, size_t step) const;
    void set_links(const QString &id, const QStringList &links);

    QString baseDirectory;
    QHash<QString, QStringList> linksOf;
    QHash<QString, QSet<QString>> linkedFrom;
    bool built = false;
    bool building = false;
    bool lookingUp = false;
    // Milliseconds of the interface thread a slice may take; negative for no limit.
    int sliceMs = 8;
    const KnowTreeModel *model = nullptr;
    QList<QMetaObject::Connection> treeWatch;
    bool treeChangedMeanwhile = false;
    std::vector<TreeItem *> branchesLeft;
    int nextRow = 0;
    // The number of the next note in walk order.
    int walkPosition = 0;
    bool walkDone = false;
    bool storeAsked = false;
    size_t finished = 0;
    // The notes are read a chunk at a time: the lookups of a whole large base at once would
    // hold hundreds of megabytes of names and texts that the index keeps nothing of.
    size_t chunkNotes = 16384;
    std::vector<NoteText> texts;
    QFutureWatcher<void> watcher;
    // Set when the index goes while its notes are read.
    std::atomic<bool> stopping{false};
    // The cache's store file, read and checked on another thread before the lookups.
    QFutureWatcher<std::shared_ptr<NoteTextCache::Store>> storeWatcher;
    // The store file written anew on another thread after a build that read many texts.
    std::shared_ptr<NoteTextCache::StoreWriting> storeWriting;
    QFutureWatcher<std::shared_ptr<NoteTextCache::Store>> writeWatcher;
    // Saves made while the build runs: their texts are read again once it is done.
    QList<SavedNote> savedMeanwhile;
};

#endif // FOLVARA_BACKLINKINDEX_H
