#ifndef FOLVARA_NOTETEXTCACHE_H
#define FOLVARA_NOTETEXTCACHE_H

#include <QAtomicInteger>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The search form (see VisibleText) of every note text the base search has read, so that a
// repeated search reads no file that has not changed, and the notes each text links to, which
// the backlinks are built from in the same reading. An entry counts only while the file
// still has the device, inode, size, modification and change times it was read with: a save
// through a temporary file gives a new inode, and any write moves the change time, which no
// program can set back. Every save the program makes also drops the entry at once.
//
// A note text is never read through a symbolic link, neither as the note's directory nor as
// its file: such a link could lead outside the base.
class NoteTextCache {
    struct Entry {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        QByteArray words;
        QStringList links;
        // Marked by lookups on any thread: a lookup changes nothing else.
        mutable QAtomicInteger<quint32> generation = 0;
    };

public:
    static NoteTextCache &instance();

    // One note text asked for. look_up may run for many of them at once on other threads;
    // complete then finishes each one in the thread that owns the cache, and keep, called
    // there once no look_up runs any more, puts what was read into the cache.
    class Lookup {
    public:
        Lookup() = default;
        explicit Lookup(const QString &relativeName)
            : relativeName(relativeName) {}

        // The name of the file relative to the open directory, "<dir>/<file>".
        QString relativeName;
        // The search form of the text once the lookup is ready; empty when it cannot be read.
        QByteArray words;
        // The ids of the notes the text links to, in text order, once the lookup is ready.
        QStringList links;
        // Whether look_up already gave the words; if not, complete() gives them.
        bool ready() const { return state == State::Known || state == State::Read; }

    private:
        friend class NoteTextCache;
        enum class State { Asked, Known, Read, CannotOpen, CannotRead, Link, NeedsDocument };
        State state = State::Asked;
        QString key;
        Entry entry;
        QString html;
    };

    // Note texts are looked up below a clean absolute directory, reached through a handle of
    // it, without walking its path again for every note.
    void open_directory(const QString &directory);
    void close_directory();

    // Between these two calls look_up may run on other threads: the cache is not changed
    // then, and what forget is asked meanwhile is done at the end.
    void begin_lookups();
    void end_lookups();
    // A lookup below the open directory; with none open, nothing can be read.
    void look_up(Lookup &lookup) const;
    void complete(Lookup &lookup) const;
    void keep(Lookup &lookup);

    void forget(const QString &fileName);
    void clear();

    // Entries not used since the last call are dropped, so that deleted notes do not stay.
    void drop_unused();

    int entry_count() const;

private:
    NoteTextCache() = default;

    void look_up_at(int at, const QByteArray &localName, Lookup &lookup) const;

    QHash<QString, Entry> entries;
    quint32 generation = 0;
    QString openDirectory;
    int directoryHandle = -1;
    bool lookupsRunning = false;
    QStringList forgotten;
};

#endif // FOLVARA_NOTETEXTCACHE_H
