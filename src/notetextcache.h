#ifndef FOLVARA_NOTETEXTCACHE_H
#define FOLVARA_NOTETEXTCACHE_H

#include <QAtomicInteger>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The search form (see VisibleText) of every note text the base search has read, so that a
// repeated search reads no file that has not changed, and the notes each text links to, which
// the backlinks are built from in the same reading. An entry counts only while the file
// still has the device, inode, size, modification and change times it was read with: a save
// through a temporary file gives a new inode, and any write moves the change time, which no
// program can set back. Every save the program makes also drops the entry at once.
//
// A text is kept as its distinct words, each once, in the order they first appear: a query
// word never spans two words, so it is found in this form exactly when it is found in the
// whole text.
//
// Between runs the entries live in a file of the work directory (set_store_file), so that the
// first search after a start reads only the texts that changed meanwhile. The file is mapped,
// not read: the words of its entries stay out of the heap and its pages are handed back after
// every search. It names the base directory it belongs to; its header and every record carry
// a checksum. A file of another version or base, or with a damaged header, is ignored and
// written anew; a damaged record is checked when it is first asked for (once per mapping: the
// file is never changed in place), so that opening a large file costs no reading of all of it,
// and its note is read again. Its entries are checked against each note file as any other, so
// a note changed while the program was not running is read again.
//
// The records stand in the order the last whole search asked for them, so that the next one
// reads the file from front to back and finds each record where the one before it ended,
// without looking its name up.
//
// A note text is never read through a symbolic link, neither as the note's directory nor as
// its file: such a link could lead outside the base.
class NoteTextCache {
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
    };
    struct Entry {
        Stamp stamp;
        QByteArray words;
        QStringList links;
        // Marked by lookups on any thread: a lookup changes nothing else.
        mutable QAtomicInteger<quint32> generation = 0;
        // Where the last lookup that named one stood in its walk; unordered at the end.
        mutable QAtomicInteger<quint32> order = unordered;
    };
    static constexpr quint32 unordered = 0xFFFFFFFFu;

public:
    class Store;

    static NoteTextCache &instance();
    ~NoteTextCache();

    // One note text asked for. look_up may run for many of them at once on other threads;
    // complete then finishes each one in the thread that owns the cache, and keep puts what
    // was read into the cache.
    class Lookup {
    public:
        Lookup() = default;
        explicit Lookup(const QString &relativeName)
            : relativeName(relativeName) {}

        // The name of the file relative to the open directory, "<dir>/<file>".
        QString relativeName;
        // The search form of the text once the lookup is ready; empty when it cannot be read.
        // The words of a text known from the store file are not copied out of its mapping:
        // they are valid until the cache is cleared or opens another directory, or save_store
        // writes a new file.
        QByteArray words;
        // The ids of the notes the text links to, in text order, once the lookup is ready.
        QStringList links;
        // Whether a text the cache knows gives its links too: a search wants only the words,
        // and splitting the links of every note would cost it more than finding them.
        bool withLinks = true;
        // Where the asking walk stands, so that the store file can be written in its order;
        // -1 leaves the text where it was.
        int order = -1;
        // Where the text is expected among the records of the store file, as the walk guesses
        // it from the record before; -1 for no guess. A wrong guess only costs a look-up by
        // name.
        int hint = -1;
        // The record of the store file that holds this name, once looked up; -1 for none.
        int position = -1;
        // Whether look_up already gave the words; if not, complete() gives them.
        bool ready() const { return state == State::Known || state == State::Read; }
        // Whether the cache already held the text as the file now is: complete and keep have
        // nothing to do for it.
        bool known() const { return state == State::Known; }

    private:
        friend class NoteTextCache;
        enum class State { Asked, Known, Read, CannotOpen, CannotRead, Link, NeedsDocument };
        State state = State::Asked;
        QByteArray localName;
        Entry entry;
        QString html;
    };

    // The file the entries are kept in between runs; empty keeps them in memory only.
    void set_store_file(const QString &fileName);
    QString store_file() const { return storeFileName; }

    // The store file of a directory, read and checked on any thread, so that open_directory
    // need not do it on the thread that owns the cache; nothing when it is missing, damaged or
    // of another directory.
    static std::shared_ptr<Store> read_store(const QString &fileName, const QString &directory);
    // Whether the cache holds the texts of this directory already: opening it reads nothing.
    bool holds_directory(const QString &directory) const { return cacheDirectory == directory; }

    // Note texts are looked up below a clean absolute directory, reached through a handle of
    // it, without walking its path again for every note. The cache holds the texts of one
    // directory: opening another one starts it anew from that directory's store file.
    void open_directory(const QString &directory);
    // The same with its store file as read_store read it for this directory.
    void open_directory(const QString &directory, std::shared_ptr<Store> read);
    // The handle is given back once no lookups run any more.
    void close_directory();

    // Between these two calls look_up may run on other threads: the cache is not changed
    // then. Several parties may look up at once, each between its own pair of calls (a search
    // while the backlinks are built); what keep and forget are asked while another party's
    // lookups run is done once the last of them ends.
    void begin_lookups();
    void end_lookups();
    bool lookups_running() const { return lookupParties > 0; }
    // A lookup below the open directory; with none open, nothing can be read.
    void look_up(Lookup &lookup) const;
    // The same for the text <dir>/<file> of names as a note holds them in UTF-8, plain ASCII
    // names without a slash or a zero (the caller makes sure of it): they are used as they
    // are, and relativeName is filled only when complete or keep will need it.
    void look_up(Lookup &lookup, QByteArrayView dir, QByteArrayView file) const;
    void complete(Lookup &lookup) const;
    void keep(Lookup &lookup);

    void forget(const QString &fileName);
    // Everything in memory is let go; the store file stays and is read at the next opening.
    void clear();

    // Entries not used since the last call are dropped, so that deleted notes do not stay.
    void drop_unused();

    // Writes the entries to the store file when a good part of them is new or gone since it
    // was read or written (a few changed notes are cheaper to read again at the next start
    // than the whole file is to write), or always when asked so. Only while no lookups run;
    // false when nothing was written.
    bool save_store(bool always = false);

    // The same in two steps, so that the file can be written on another thread: begin takes
    // what the cache holds now (nothing when save_store would not write), write may then run
    // anywhere while the cache goes on, and finish back on this thread takes the new file
    // unless the cache changed meanwhile (the file on disk serves the next start either way:
    // its entries are checked against the note files as any other).
    class StoreWriting;
    std::shared_ptr<StoreWriting> begin_store_writing(bool always = false);
    // The same for a store file whose records stand out of the order the last walk asked for
    // them: it is written anew even when nothing in it changed.
    std::shared_ptr<StoreWriting> begin_store_reordering();
    static std::shared_ptr<Store> write_store(StoreWriting &writing);
    bool finish_store_writing(const StoreWriting &writing, std::shared_ptr<Store> written);

    // Hands the pages of the mapped store file back to the system; they are read again from
    // the page cache when a lookup needs them.
    void release_pages() const;

    int entry_count() const;

private:
    NoteTextCache();

    std::shared_ptr<StoreWriting> begin_writing(bool always, bool reorder);
    // The open directory's handle for the calling thread.
    int thread_handle() const;
    void look_up_at(int at, Lookup &lookup) const;
    void apply_keep(Lookup &lookup);
    void apply_forget(const QByteArray &name);
    void load_store(std::shared_ptr<Store> read);
    void take_store(std::shared_ptr<Store> taken);
    void drop_store();

    // Entries read in this run, keyed by their encoded relative name. An entry is either here
    // or in the store file, never in both.
    QHash<QByteArray, Entry> entries;
    std::shared_ptr<Store> store;
    // Per entry of the store file: the generation it was last used in, or `gone`.
    std::unique_ptr<QAtomicInteger<quint32>[]> storeGenerations;
    // Per entry of the store file: where the last walk that asked for it stood.
    std::unique_ptr<QAtomicInteger<quint32>[]> storeOrder;
    int storeLive = 0;
    // Entries of the store file that were dropped or replaced since it was read.
    int storeChanges = 0;
    quint32 generation = 1;
    // Counts every change of what the cache holds.
    quint64 changeCount = 0;

    QString storeFileName;
    QString cacheDirectory;
    QString openDirectory;
    int directoryHandle = -1;
    // Counts the openings of the directory, so that each thread knows when its own handle of
    // it is out of date.
    quint64 handleGeneration = 0;
    int lookupParties = 0;
    // Whether a text that could not be read is named in the log: the first few of the lookups
    // running are, the rest only counted and told once they end. A base whose note files are
    // missing would otherwise write a line for each of a million notes.
    bool tell_unreadable() const;
    void tell_unreadable_untold() const;
    static constexpr int unreadableToldOneByOne = 20;
    mutable int unreadableTold = 0;
    mutable int unreadableUntold = 0;
    std::vector<Lookup> heldKeeps;
    QList<QByteArray> forgotten;
};

#endif // FOLVARA_NOTETEXTCACHE_H
