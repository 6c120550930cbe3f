#ifndef FOLVARA_BACKLINKINDEX_H
#define FOLVARA_BACKLINKINDEX_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class KnowTreeModel;

// Which notes link to which: for every note id, the ids of the notes whose texts link to it.
// Built once by reading every note text through the cache the base search reads and keeps them
// in, on every core, so that neither the search nor a later build reads an unchanged text again;
// kept current by reading the one text a save wrote. A linking note that is deleted stays in the
// index, so that it is back once the note is restored: callers show only linking notes that are
// in the tree.
class BacklinkIndex {
public:
    bool is_built() const { return built; }
    void build(const KnowTreeModel *model, const QString &baseDirectory);

    // The links of this note as its text (dir/file below the base directory) now holds them.
    void update_note(const QString &id, const QString &dir, const QString &file);

    // The ids of the notes whose texts link to id, in no particular order.
    QStringList linking_to(const QString &id) const;

private:
    void set_links(const QString &id, const QStringList &links);

    QString baseDirectory;
    QHash<QString, QStringList> linksOf;
    QHash<QString, QSet<QString>> linkedFrom;
    bool built = false;
};

#endif // FOLVARA_BACKLINKINDEX_H
