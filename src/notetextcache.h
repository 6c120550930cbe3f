#ifndef FOLVARA_NOTETEXTCACHE_H
#define FOLVARA_NOTETEXTCACHE_H

#include <QByteArray>
#include <QHash>
#include <QString>

// The search form (see VisibleText) of every note text the base search has read, so that a
// repeated search reads no file that has not changed. An entry counts only while the file
// still has the device, inode, size, modification and change times it was read with: a save
// through a temporary file gives a new inode, and any write moves the change time, which no
// program can set back. Every save the program makes also drops the entry at once.
class NoteTextCache {
public:
    static NoteTextCache &instance();

    // The search form of the note text in the file of that name (relative to a clean absolute
    // directory); empty when it cannot be read. Between open_directory and close_directory
    // files of that directory are reached through a handle of it, without walking its path
    // again for every note.
    QByteArray words(const QString &directory, const QString &relativeName);
    void open_directory(const QString &directory);
    void close_directory();

    void forget(const QString &fileName);
    void clear();

    // Entries not used since the last call are dropped, so that deleted notes do not stay.
    void drop_unused();

    int entry_count() const;

private:
    NoteTextCache() = default;

    struct Entry {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        QByteArray words;
        quint32 generation = 0;
    };

    QHash<QString, Entry> entries;
    quint32 generation = 0;
    QString openDirectory;
    QByteArray readBuffer;
    QString plainBuffer;
    QByteArray wordsBuffer;
    int directoryHandle = -1;
};

#endif // FOLVARA_NOTETEXTCACHE_H
