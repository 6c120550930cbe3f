#ifndef FOLVARA_BACKLINKINDEX_H
#define FOLVARA_BACKLINKINDEX_H

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

#include "notetextcache.h"

class KnowTreeModel;

// Which notes link to which: for every note id, the ids of the notes whose texts link to it.
// Built once by reading every note text through the cache the base search reads and keeps them
// in, on every core and off the interface thread, so that neither the search nor a later build
// reads an unchanged text again (with the cache's store file, the first build after a start
// only checks each file); kept current by reading the one text a save wrote, also for saves
// made while the build runs. A search during the build reads beside it; the cache takes what
// both read once both are done. A linking note that is deleted stays in the index, so that it
// is back once the note is restored: callers show only linking notes that are in the tree.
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

    // The links of this note as its text (dir/file below the base directory) now holds them.
    void update_note(const QString &id, const QString &dir, const QString &file);

    // The ids of the notes whose texts link to id, in no particular order.
    QStringList linking_to(const QString &id) const;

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

    void finish_build();
    void set_links(const QString &id, const QStringList &links);

    QString baseDirectory;
    QHash<QString, QStringList> linksOf;
    QHash<QString, QSet<QString>> linkedFrom;
    bool built = false;
    bool building = false;
    std::vector<NoteText> texts;
    QFutureWatcher<void> watcher;
    // Saves made while the build runs: their texts are read again once it is done.
    QList<SavedNote> savedMeanwhile;
};

#endif // FOLVARA_BACKLINKINDEX_H
