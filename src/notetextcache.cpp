#include "notetextcache.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "notelink.h"
#include "visibletext.h"

namespace {

qint64 nanoseconds(const struct timespec &time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool is_link(int at, const char *name) {
    struct stat info;
    return ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The handle of the open directory that a thread looks up through, and which opening of it.
struct ThreadHandle {
    int fd = -1;
    quint64 generation = 0;
    ~ThreadHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};
thread_local ThreadHandle threadHandle;

// Each thread that reads note texts keeps its room from note to note.
thread_local QByteArray readBuffer;
thread_local QString plainBuffer;
thread_local QByteArray wordsBuffer;

// The distinct words of a search form, each once, in the order they first appear.
QByteArray distinct_words(const QByteArray &words) {
    thread_local std::unordered_set<std::string_view> seen;
    thread_local QByteArray kept;
    seen.clear();
    kept.resize(words.size());
    char *out = kept.data();
    const char *const end = words.constData() + words.size();
    for (const char *at = words.constData(); at < end;) {
        const char *stop = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        if (stop == nullptr)
            stop = end;
        const std::string_view word(at, size_t(stop - at));
        if (!word.empty() && seen.insert(word).second) {
            if (out != kept.data())
                *out++ = '\n';
            std::memcpy(out, word.data(), word.size());
            out += word.size();
        }
        at = stop + 1;
    }
    return QByteArray(kept.constData(), out - kept.constData());
}

// The name as QFile encodes it; ASCII names, as the program gives its notes, into the room the
// buffer already has.
void encode_name(const QString &name, QByteArray &into) {
    into.resize(name.size());
    char *out = into.data();
    for (const QChar c : name) {
        if (c.unicode() >= 0x80 || c.unicode() == 0) {
            into = QFile::encodeName(name);
            return;
        }
        *out++ = char(c.unicode());
    }
}

QByteArray joined_links(const QStringList &links) {
    return links.join(u'\n').toUtf8();
}

QStringList split_links(QByteArrayView bytes) {
    QStringList links;
    while (!bytes.isEmpty()) {
        const qsizetype stop = bytes.indexOf('\n');
        links << QString::fromUtf8(bytes.first(stop < 0 ? bytes.size() : stop));
        bytes = stop < 0 ? QByteArrayView() : bytes.sliced(stop + 1);
    }
    return links;
}

// A checksum of a stream of bytes that notices a file cut short, or damaged anywhere.
class StreamHash {
public:
    void add(const char *data, qsizetype size) {
        length += quint64(size);
        while (size > 0 && filled != 0) {
            pending |= quint64(quint8(*data++)) << (8 * filled);
            --size;
            if (++filled == 8) {
                mix(pending);
                pending = 0;
                filled = 0;
            }
        }
        while (size >= 8) {
            quint64 word;
            std::memcpy(&word, data, 8);
            mix(word);
            data += 8;
            size -= 8;
        }
        // Fewer than eight bytes are left (and none wait from before): they wait for the next.
        if (size > 0) {
            std::memcpy(&pending, data, size_t(size));
            filled = int(size);
        }
    }

    quint64 result() const {
        StreamHash copy = *this;
        copy.mix(copy.pending ^ (quint64(copy.filled) << 56));
        copy.mix(length);
        return copy.state ^ (copy.state >> 31);
    }

private:
    void mix(quint64 word) {
        state ^= word * 0x9E3779B97F4A7C15ull;
        state = ((state << 29) | (state >> 35)) * 0xBF58476D1CE4E5B9ull;
    }

    quint64 state = 0x2545F4914F6CDD1Dull;
    quint64 pending = 0;
    int filled = 0;
    quint64 length = 0;
};

// The store file: a header, the base directory it belongs to, one record per note text in the
// order the last walk asked for them, a table that finds a record by its name's hash, then the
// names, words and links of all records one after the other. Numbers are in the machine's order:
// the file never leaves the machine, and one of another order fails the version check.
const char storeMagic[8] = {'F', 'O', 'L', 'V', 'T', 'X', 'T', 'S'};
constexpr quint32 storeVersion = 1;

struct FileHeader {
    char magic[8];
    quint32 version;
    quint32 headerBytes;
    quint64 recordCount;
    quint64 directoryBytes;
    quint64 blobBytes;
    quint64 fileBytes;
    // A checksum of the header, the directory and the table of names.
    quint64 checksum;
    // The size of the table that finds a record by its name, a power of two.
    quint64 slotCount;
};
static_assert(sizeof(FileHeader) == 64);

struct FileRecord {
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modified;
    qint64 changed;
    quint64 offset;
    quint32 nameBytes;
    quint32 wordsBytes;
    quint32 linksBytes;
    // A checksum of the record's stamp, name, words and links.
    quint32 check;
};
static_assert(sizeof(FileRecord) == 64);

constexpr quint64 padded(quint64 bytes) {
    return (bytes + 7) & ~quint64(7);
}

// Where a name's search in the table of records starts.
quint64 name_hash(QByteArrayView name) {
    quint64 hash = 0xCBF29CE484222325ull;
    for (const char c : name)
        hash = (hash ^ quint8(c)) * 0x100000001B3ull;
    return hash ^ (hash >> 29);
}

// Twice as many slots as records at least, so that a name is found in a probe or two.
quint64 slot_count(quint64 records) {
    quint64 count = 16;
    while (count < records * 2)
        count *= 2;
    return count;
}

bool name_less(QByteArrayView a, QByteArrayView b) {
    const int order = std::memcmp(a.data(), b.data(), size_t(qMin(a.size(), b.size())));
    return order != 0 ? order < 0 : a.size() < b.size();
}

quint32 record_check(const FileRecord &record, QByteArrayView name, QByteArrayView words,
                     QByteArrayView links) {
    StreamHash hash;
    hash.add(reinterpret_cast<const char *>(&record), offsetof(FileRecord, offset));
    hash.add(name.data(), name.size());
    hash.add(words.data(), words.size());
    hash.add(links.data(), links.size());
    return quint32(hash.result());
}

quint64 header_check(const FileHeader &header, QByteArrayView directory, const quint32 *table) {
    FileHeader copy = header;
    copy.checksum = 0;
    StreamHash hash;
    hash.add(reinterpret_cast<const char *>(&copy), sizeof copy);
    hash.add(directory.data(), directory.size());
    hash.add(reinterpret_cast<const char *>(table), qsizetype(header.slotCount * sizeof(quint32)));
    return hash.result();
}

// A generation no lookup ever marks: the entry is dropped.
constexpr quint32 gone = UINT_MAX;

} // namespace

class NoteTextCache::Store {
public:
    // The store of that file for that directory, or nothing when the file is missing, of
    // another version or directory, or its header or table of names is damaged. A record is
    // checked on its own, when it is used: reading and checking a whole large file would make
    // the first search wait for all of it.
    static std::shared_ptr<Store> open(const QString &fileName, const QString &directory) {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size < qint64(sizeof(FileHeader))) {
            ::close(fd);
            return nullptr;
        }
        const size_t length = size_t(info.st_size);
        void *mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED)
            return nullptr;
        std::shared_ptr<Store> store(new Store(static_cast<const char *>(mapped), length));
        if (!store->valid(QFile::encodeName(directory))) {
            qDebug().noquote() << "Search ignores the damaged or foreign text store" << fileName;
            return nullptr;
        }
        store->checked = std::make_unique<std::atomic<quint8>[]>(size_t(store->recordCount));
        return store;
    }

    ~Store() { ::munmap(const_cast<char *>(base), length); }

    int count() const { return recordCount; }
    const FileRecord &record(int i) const { return records[i]; }
    QByteArrayView name(int i) const {
        return {blob + records[i].offset, qsizetype(records[i].nameBytes)};
    }
    QByteArrayView words(int i) const {
        return {blob + records[i].offset + records[i].nameBytes, qsizetype(records[i].wordsBytes)};
    }
    QByteArrayView links(int i) const {
        return {blob + records[i].offset + records[i].nameBytes + records[i].wordsBytes,
                qsizetype(records[i].linksBytes)};
    }

    // Whether the record lies inside the file, holds what was written and is the one its name
    // leads to. Checked once per mapping: the file is replaced, never written in place, so
    // what was checked stays as it was.
    bool intact(int i) const {
        const quint8 known = checked[i].load(std::memory_order_relaxed);
        if (known != unchecked)
            return known == good;
        const FileRecord &r = records[i];
        const bool ok =
            r.offset <= blobBytes &&
            quint64(r.nameBytes) + r.wordsBytes + r.linksBytes <= blobBytes - r.offset &&
            record_check(r, name(i), words(i), links(i)) == r.check && locate(name(i)) == i;
        checked[i].store(ok ? good : damaged, std::memory_order_relaxed);
        return ok;
    }

    // Whether record i, intact or not, has that name.
    bool named(int i, QByteArrayView wanted) const {
        const FileRecord &r = records[i];
        return r.offset <= blobBytes && r.nameBytes <= blobBytes - r.offset && name(i) == wanted;
    }

    // The intact record of that name, or -1.
    int find(QByteArrayView wanted) const {
        const int i = locate(wanted);
        return i >= 0 && intact(i) ? i : -1;
    }

    // The record of that name, intact or not, or -1.
    int locate(QByteArrayView wanted) const {
        const quint64 mask = slotCount - 1;
        for (quint64 slot = name_hash(wanted) & mask;; slot = (slot + 1) & mask) {
            const quint32 held = nameTable[slot];
            if (held == 0)
                return -1;
            const int i = int(held - 1);
            const FileRecord &r = records[i];
            if (r.offset > blobBytes || r.nameBytes > blobBytes - r.offset)
                continue;
            if (name(i) == wanted)
                return i;
        }
    }

    void release() const { ::madvise(const_cast<char *>(base), length, MADV_DONTNEED); }

private:
    Store(const char *base, size_t length)
        : base(base)
        , length(length) {}

    bool valid(const QByteArray &directory) {
        FileHeader header;
        std::memcpy(&header, base, sizeof header);
        if (std::memcmp(header.magic, storeMagic, sizeof storeMagic) != 0 ||
            header.version != storeVersion || header.headerBytes != sizeof(FileHeader) ||
            header.fileBytes != length || header.recordCount > quint64(INT_MAX / 2) ||
            header.directoryBytes != quint64(directory.size()))
            return false;
        if (header.slotCount != slot_count(header.recordCount))
            return false;
        const quint64 recordsAt = sizeof(FileHeader) + padded(header.directoryBytes);
        const quint64 slotsAt = recordsAt + header.recordCount * sizeof(FileRecord);
        const quint64 blobAt = slotsAt + padded(header.slotCount * sizeof(quint32));
        if (blobAt > length || header.blobBytes != length - blobAt)
            return false;
        if (std::memcmp(base + sizeof(FileHeader), directory.constData(),
                        size_t(directory.size())) != 0)
            return false;
        records = reinterpret_cast<const FileRecord *>(base + recordsAt);
        nameTable = reinterpret_cast<const quint32 *>(base + slotsAt);
        slotCount = header.slotCount;
        blob = base + blobAt;
        blobBytes = header.blobBytes;
        recordCount = int(header.recordCount);
        if (header_check(header, directory, nameTable) != header.checksum)
            return false;
        // Every slot names a record or none, and some are empty: a search for a name always
        // ends.
        for (quint64 slot = 0; slot < slotCount; ++slot)
            if (nameTable[slot] > quint32(recordCount))
                return false;
        return true;
    }

    static constexpr quint8 unchecked = 0;
    static constexpr quint8 good = 1;
    static constexpr quint8 damaged = 2;

    const char *base;
    size_t length;
    // Per record: unchecked, good or damaged. Lookups on any thread may mark it; two that
    // check the same record at once come to the same answer.
    std::unique_ptr<std::atomic<quint8>[]> checked;
    const FileRecord *records = nullptr;
    const quint32 *nameTable = nullptr;
    quint64 slotCount = 0;
    const char *blob = nullptr;
    quint64 blobBytes = 0;
    int recordCount = 0;
};

namespace {

// One entry as it goes into a new store file.
struct StoreItem {
    QByteArrayView name;
    const FileRecord *stamp;
    QByteArrayView words;
    QByteArray links;
    quint32 order;
};

// Writes through a buffer.
class StoreWriter {
public:
    explicit StoreWriter(QSaveFile &file)
        : file(file) {
        buffer.reserve(bufferBytes);
    }

    void add(const char *data, qsizetype size) {
        if (buffer.size() + size > bufferBytes)
            flush();
        if (size > bufferBytes)
            failed = failed || file.write(data, size) != size;
        else
            buffer.append(data, size);
    }

    bool flush() {
        if (!buffer.isEmpty())
            failed = failed || file.write(buffer) != buffer.size();
        buffer.clear();
        return !failed;
    }

private:
    static constexpr qsizetype bufferBytes = 1 << 20;
    QSaveFile &file;
    QByteArray buffer;
    bool failed = false;
};

bool write_store_file(const QString &fileName, const QByteArray &directory,
                      const std::vector<StoreItem> &items) {
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    FileHeader header{};
    std::memcpy(header.magic, storeMagic, sizeof storeMagic);
    header.version = storeVersion;
    header.headerBytes = sizeof(FileHeader);
    header.recordCount = items.size();
    header.directoryBytes = quint64(directory.size());
    header.slotCount = slot_count(header.recordCount);
    if (file.write(reinterpret_cast<const char *>(&header), sizeof header) != sizeof header)
        return false;

    StoreWriter writer(file);
    writer.add(directory.constData(), directory.size());
    static const char zeros[8] = {};
    writer.add(zeros, qsizetype(padded(header.directoryBytes) - header.directoryBytes));
    quint64 offset = 0;
    for (const StoreItem &item : items) {
        FileRecord record = *item.stamp;
        record.offset = offset;
        record.nameBytes = quint32(item.name.size());
        record.wordsBytes = quint32(item.words.size());
        record.linksBytes = quint32(item.links.size());
        record.check = record_check(record, item.name, item.words, item.links);
        writer.add(reinterpret_cast<const char *>(&record), sizeof record);
        offset += quint64(item.name.size() + item.words.size() + item.links.size());
    }
    std::vector<quint32> nameTable(size_t(header.slotCount), 0);
    const quint64 mask = header.slotCount - 1;
    for (size_t i = 0; i < items.size(); ++i) {
        quint64 slot = name_hash(items[i].name) & mask;
        while (nameTable[slot] != 0)
            slot = (slot + 1) & mask;
        nameTable[slot] = quint32(i + 1);
    }
    writer.add(reinterpret_cast<const char *>(nameTable.data()),
               qsizetype(nameTable.size() * sizeof(quint32)));
    writer.add(zeros, qsizetype(padded(nameTable.size() * sizeof(quint32)) -
                                nameTable.size() * sizeof(quint32)));
    for (const StoreItem &item : items) {
        writer.add(item.name.data(), item.name.size());
        writer.add(item.words.data(), item.words.size());
        writer.add(item.links.constData(), item.links.size());
    }
    if (!writer.flush())
        return false;
    header.blobBytes = offset;
    header.fileBytes = quint64(file.pos());
    header.checksum = header_check(header, directory, nameTable.data());
    // Not synced: a store cut short by a crash fails its checksum and is written anew.
    if (!file.seek(0) ||
        file.write(reinterpret_cast<const char *>(&header), sizeof header) != sizeof header)
        return false;
    return file.commit();
}

} // namespace

NoteTextCache &NoteTextCache::instance() {
    static NoteTextCache cache;
    return cache;
}

NoteTextCache::NoteTextCache() = default;

NoteTextCache::~NoteTextCache() {
    if (directoryHandle >= 0)
        ::close(directoryHandle);
}

void NoteTextCache::set_store_file(const QString &fileName) {
    if (fileName == storeFileName)
        return;
    storeFileName = fileName;
    // What is in memory was read for the old file's directory; the new file is read afresh.
    clear();
}

std::shared_ptr<NoteTextCache::Store> NoteTextCache::read_store(const QString &fileName,
                                                                const QString &directory) {
    if (fileName.isEmpty() || directory.isEmpty())
        return nullptr;
    std::shared_ptr<Store> read = Store::open(fileName, directory);
    if (read != nullptr)
        read->release();
    return read;
}

void NoteTextCache::open_directory(const QString &directory) {
    open_directory(directory, nullptr);
}

void NoteTextCache::open_directory(const QString &directory, std::shared_ptr<Store> read) {
    // While lookups run, the directory open now and its entries stay.
    if (lookupParties > 0 && directoryHandle >= 0)
        return;
    if (directory != cacheDirectory) {
        clear();
        cacheDirectory = directory;
        load_store(std::move(read));
    }
    if (directoryHandle >= 0 && openDirectory == directory)
        return;
    if (directoryHandle >= 0)
        ::close(directoryHandle);
    openDirectory.clear();
    directoryHandle =
        ::open(QFile::encodeName(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ++handleGeneration;
    if (directoryHandle >= 0)
        openDirectory = directory;
}

void NoteTextCache::close_directory() {
    // Another party's lookups may still read through the handle.
    if (lookupParties > 0)
        return;
    if (directoryHandle >= 0)
        ::close(directoryHandle);
    directoryHandle = -1;
    openDirectory.clear();
}

void NoteTextCache::load_store(std::shared_ptr<Store> read) {
    ++changeCount;
    drop_store();
    take_store(read != nullptr ? std::move(read) : read_store(storeFileName, cacheDirectory));
}

void NoteTextCache::take_store(std::shared_ptr<Store> taken) {
    store = std::move(taken);
    if (store == nullptr)
        return;
    storeLive = store->count();
    storeGenerations = std::make_unique<QAtomicInteger<quint32>[]>(size_t(storeLive));
    storeOrder = std::make_unique<QAtomicInteger<quint32>[]>(size_t(storeLive));
    // Until a walk says otherwise, the records stay in the order the file has them.
    for (int i = 0; i < storeLive; ++i) {
        storeGenerations[i].storeRelaxed(generation);
        storeOrder[i].storeRelaxed(quint32(i));
    }
    store->release();
}

void NoteTextCache::drop_store() {
    store.reset();
    storeGenerations.reset();
    storeOrder.reset();
    storeLive = 0;
    storeChanges = 0;
}

void NoteTextCache::look_up(Lookup &lookup) const {
    lookup.words.clear();
    lookup.position = -1;
    encode_name(lookup.relativeName, lookup.localName);
    // Without a handle of the base directory the name would be taken from somewhere else.
    if (directoryHandle < 0) {
        lookup.state = Lookup::State::CannotOpen;
        return;
    }
    look_up_at(thread_handle(), lookup);
}

int NoteTextCache::thread_handle() const {
    // Every use of a descriptor that threads share counts on the one open file behind it, and
    // a dozen threads looking up at once would wait for each other there: each opens the
    // directory once for itself, through the cache's handle, so that it is the same one.
    ThreadHandle &own = threadHandle;
    if (own.generation != handleGeneration || own.fd < 0) {
        if (own.fd >= 0)
            ::close(own.fd);
        own.fd = ::openat(directoryHandle, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        own.generation = handleGeneration;
    }
    return own.fd >= 0 ? own.fd : directoryHandle;
}

void NoteTextCache::look_up(Lookup &lookup, QByteArrayView dir, QByteArrayView file) const {
    lookup.words.clear();
    lookup.position = -1;
    QByteArray &name = lookup.localName;
    name.resize(dir.size() + 1 + file.size());
    char *p = name.data();
    std::memcpy(p, dir.data(), size_t(dir.size()));
    p[dir.size()] = '/';
    std::memcpy(p + dir.size() + 1, file.data(), size_t(file.size()));
    if (directoryHandle < 0)
        lookup.state = Lookup::State::CannotOpen;
    else
        look_up_at(thread_handle(), lookup);
    if (lookup.known())
        lookup.relativeName.clear();
    else
        lookup.relativeName = QString::fromLatin1(name);
}

void NoteTextCache::look_up_at(int at, Lookup &lookup) const {
    lookup.words.clear();
    lookup.links.clear();
    lookup.html.clear();
    const QByteArray &localName = lookup.localName;

    const auto same_file = [](const struct stat &info, const Stamp &stamp) {
        return quint64(info.st_dev) == stamp.device && quint64(info.st_ino) == stamp.inode &&
               qint64(info.st_size) == stamp.size && nanoseconds(info.st_mtim) == stamp.modified &&
               nanoseconds(info.st_ctim) == stamp.changed;
    };
    const auto known = entries.constFind(localName);
    int stored = -1;
    if (known == entries.constEnd() && store != nullptr) {
        const int hint = lookup.hint;
        // A store file in walk order has the record where the walk guesses it: no name to
        // hash, and the file is read from front to back.
        if (hint >= 0 && hint < store->count() && store->named(hint, localName) &&
            store->intact(hint))
            stored = hint;
        else
            stored = store->find(localName);
    }
    lookup.position = stored;
    if (lookup.order >= 0) {
        if (known != entries.constEnd())
            known->order.storeRelaxed(quint32(lookup.order));
        else if (stored >= 0)
            storeOrder[stored].storeRelaxed(quint32(lookup.order));
    }
    if (known != entries.constEnd() ||
        (stored >= 0 && storeGenerations[stored].loadRelaxed() != gone)) {
        struct stat info;
        if (::fstatat(at, localName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            if (known != entries.constEnd() && same_file(info, known->stamp)) {
                lookup.words = known->words;
                if (lookup.withLinks)
                    lookup.links = known->links;
                known->generation.storeRelaxed(generation);
                lookup.state = Lookup::State::Known;
                return;
            }
            if (stored >= 0) {
                const FileRecord &record = store->record(stored);
                const Stamp stamp{record.device, record.inode, record.size, record.modified,
                                  record.changed};
                if (same_file(info, stamp)) {
                    const QByteArrayView words = store->words(stored);
                    lookup.words = QByteArray::fromRawData(words.data(), words.size());
                    if (lookup.withLinks)
                        lookup.links = split_links(store->links(stored));
                    storeGenerations[stored].storeRelaxed(generation);
                    lookup.state = Lookup::State::Known;
                    return;
                }
            }
        }
    }

    // The note's directory and its file are both opened without following a link.
    const qsizetype slash = localName.lastIndexOf('/');
    int parent = at;
    if (slash >= 0) {
        const QByteArray parentName = slash == 0 ? QByteArray("/") : localName.left(slash);
        parent =
            ::openat(at, parentName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (parent < 0) {
            lookup.state = is_link(at, parentName.constData()) ? Lookup::State::Link
                                                               : Lookup::State::CannotOpen;
            return;
        }
    }
    const char *fileName = localName.constData() + slash + 1;
    const int fd = ::openat(parent, fileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        lookup.state = is_link(parent, fileName) ? Lookup::State::Link : Lookup::State::CannotOpen;
        if (parent != at)
            ::close(parent);
        return;
    }
    if (parent != at)
        ::close(parent);

    // The key is taken from the open file before it is read: a write that comes later moves
    // the change time, so it can only cause one more reading, never a stale entry.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        lookup.state = Lookup::State::CannotRead;
        return;
    }
    QByteArray &content = readBuffer;
    content.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    bool failed = false;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    if (failed) {
        lookup.state = Lookup::State::CannotRead;
        return;
    }
    content.truncate(filled);

    lookup.entry.stamp.device = quint64(info.st_dev);
    lookup.entry.stamp.inode = quint64(info.st_ino);
    lookup.entry.stamp.size = qint64(info.st_size);
    lookup.entry.stamp.modified = nanoseconds(info.st_mtim);
    lookup.entry.stamp.changed = nanoseconds(info.st_ctim);
    lookup.entry.order = lookup.order >= 0 ? quint32(lookup.order) : unordered;
    const QString html = VisibleText::decode_note_file(content);
    lookup.links = NoteLink::linked_ids(html);
    if (!VisibleText::fast_plain_text(html, plainBuffer)) {
        // Building a rich-text document is left to the thread that owns the cache.
        lookup.html = html;
        lookup.state = Lookup::State::NeedsDocument;
        return;
    }
    VisibleText::words_of_plain_text(plainBuffer, wordsBuffer);
    lookup.words = distinct_words(wordsBuffer);
    lookup.state = Lookup::State::Read;
}

void NoteTextCache::complete(Lookup &lookup) const {
    const auto where = [this, &lookup] { return openDirectory + "/" + lookup.relativeName; };
    switch (lookup.state) {
    case Lookup::State::NeedsDocument:
        lookup.words = distinct_words(
            VisibleText::words_of_plain_text(VisibleText::document_plain_text(lookup.html)));
        lookup.html.clear();
        lookup.state = Lookup::State::Read;
        return;
    case Lookup::State::CannotOpen:
        if (tell_unreadable())
            qDebug().noquote() << "Search cannot open note text" << where();
        break;
    case Lookup::State::CannotRead:
        if (tell_unreadable())
            qDebug().noquote() << "Search cannot read note text" << where();
        break;
    case Lookup::State::Link:
        if (tell_unreadable())
            qDebug().noquote() << "Search skips a note text reached through a symbolic link"
                               << where();
        break;
    case Lookup::State::Asked:
    case Lookup::State::Known:
    case Lookup::State::Read:
        return;
    }
    lookup.words.clear();
    lookup.links.clear();
}

void NoteTextCache::keep(Lookup &lookup) {
    switch (lookup.state) {
    case Lookup::State::Read:
    case Lookup::State::CannotOpen:
    case Lookup::State::CannotRead:
    case Lookup::State::Link:
        break;
    case Lookup::State::Asked:
    case Lookup::State::Known:
    case Lookup::State::NeedsDocument:
        return;
    }
    // The caller's own lookups are over; another party's may still run.
    if (lookupParties > 1)
        heldKeeps.push_back(lookup);
    else
        apply_keep(lookup);
}

void NoteTextCache::apply_keep(Lookup &lookup) {
    ++changeCount;
    if (lookup.state == Lookup::State::Read) {
        apply_forget(lookup.localName);
        lookup.entry.words = lookup.words;
        lookup.entry.links = lookup.links;
        lookup.entry.generation = generation;
        entries.insert(lookup.localName, lookup.entry);
    } else {
        apply_forget(lookup.localName);
    }
}

void NoteTextCache::apply_forget(const QByteArray &name) {
    ++changeCount;
    entries.remove(name);
    if (store == nullptr)
        return;
    const int stored = store->locate(name);
    if (stored >= 0 && storeGenerations[stored].loadRelaxed() != gone) {
        storeGenerations[stored].storeRelaxed(gone);
        --storeLive;
        ++storeChanges;
    }
}

bool NoteTextCache::tell_unreadable() const {
    if (unreadableTold < unreadableToldOneByOne) {
        ++unreadableTold;
        return true;
    }
    ++unreadableUntold;
    return false;
}

void NoteTextCache::tell_unreadable_untold() const {
    if (unreadableUntold > 0)
        qDebug().noquote() << "Search could not read" << unreadableUntold
                           << "more note texts besides those named";
    unreadableTold = 0;
    unreadableUntold = 0;
}

void NoteTextCache::begin_lookups() {
    ++lookupParties;
}

void NoteTextCache::end_lookups() {
    if (lookupParties == 0 || --lookupParties > 0)
        return;
    tell_unreadable_untold();
    for (Lookup &lookup : heldKeeps)
        apply_keep(lookup);
    heldKeeps.clear();
    for (const QByteArray &name : std::as_const(forgotten))
        apply_forget(name);
    forgotten.clear();
}

void NoteTextCache::forget(const QString &fileName) {
    if (cacheDirectory.isEmpty())
        return;
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QString prefix = cacheDirectory + "/";
    if (!path.startsWith(prefix))
        return;
    const QByteArray name = QFile::encodeName(path.mid(prefix.size()));
    if (lookupParties > 0)
        forgotten << name;
    else
        apply_forget(name);
}

void NoteTextCache::clear() {
    ++changeCount;
    entries.clear();
    drop_store();
    heldKeeps.clear();
    forgotten.clear();
    cacheDirectory.clear();
}

void NoteTextCache::drop_unused() {
    // Another party may be using entries this search did not ask for.
    if (lookupParties > 0)
        return;
    ++changeCount;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->generation.loadRelaxed() != generation)
            it = entries.erase(it);
        else
            ++it;
    }
    if (store != nullptr) {
        for (int i = 0; i < store->count(); ++i) {
            const quint32 used = storeGenerations[i].loadRelaxed();
            if (used != gone && used != generation) {
                storeGenerations[i].storeRelaxed(gone);
                --storeLive;
                ++storeChanges;
            }
        }
    }
    if (++generation == gone)
        generation = 1;
}

class NoteTextCache::StoreWriting {
public:
    QString fileName;
    QString directory;
    std::shared_ptr<Store> old;
    // The records of the old file still in use, with where the last walk asked for each.
    std::vector<std::pair<int, quint32>> live;
    QHash<QByteArray, Entry> read;
    quint64 changes = 0;
};

bool NoteTextCache::save_store(bool always) {
    const std::shared_ptr<StoreWriting> writing = begin_store_writing(always);
    return writing != nullptr && finish_store_writing(*writing, write_store(*writing));
}

std::shared_ptr<NoteTextCache::StoreWriting> NoteTextCache::begin_store_writing(bool always) {
    return begin_writing(always, false);
}

std::shared_ptr<NoteTextCache::StoreWriting> NoteTextCache::begin_store_reordering() {
    return begin_writing(true, true);
}

std::shared_ptr<NoteTextCache::StoreWriting> NoteTextCache::begin_writing(bool always,
                                                                          bool reorder) {
    if (storeFileName.isEmpty() || cacheDirectory.isEmpty() || lookupParties > 0)
        return nullptr;
    const qint64 changes = qint64(entries.size()) + storeChanges;
    if (changes == 0 && (store != nullptr || !always) && !(reorder && store != nullptr))
        return nullptr;
    if (!always && store != nullptr && changes * 8 < qint64(storeLive) + qint64(entries.size()))
        return nullptr;
    auto writing = std::make_shared<StoreWriting>();
    writing->fileName = storeFileName;
    writing->directory = cacheDirectory;
    writing->old = store;
    writing->live.reserve(size_t(storeLive));
    if (store != nullptr)
        for (int i = 0; i < store->count(); ++i)
            if (storeGenerations[i].loadRelaxed() != gone && store->intact(i))
                writing->live.push_back({i, storeOrder[i].loadRelaxed()});
    writing->read = entries;
    writing->changes = changeCount;
    return writing;
}

std::shared_ptr<NoteTextCache::Store> NoteTextCache::write_store(StoreWriting &writing) {
    // The entries of the old file and those read since, merged in name order.
    std::vector<StoreItem> stored;
    stored.reserve(writing.live.size());
    const Store *old = writing.old.get();
    for (const auto &[i, order] : writing.live)
        stored.push_back(
            {old->name(i), &old->record(i), old->words(i), old->links(i).toByteArray(), order});
    std::vector<FileRecord> stamps;
    stamps.reserve(size_t(writing.read.size()));
    std::vector<StoreItem> read;
    read.reserve(size_t(writing.read.size()));
    for (auto it = writing.read.cbegin(); it != writing.read.cend(); ++it) {
        const Stamp &s = it->stamp;
        stamps.push_back({s.device, s.inode, s.size, s.modified, s.changed, 0, 0, 0, 0, 0});
        read.push_back({it.key(), &stamps.back(), it->words, joined_links(it->links),
                        it->order.loadRelaxed()});
    }
    // In the order the last walk asked for them, so that the next one reads the file from
    // front to back; those no walk asked for at the end, by name.
    const auto in_walk_order = [](const StoreItem &a, const StoreItem &b) {
        return a.order != b.order ? a.order < b.order : name_less(a.name, b.name);
    };
    std::vector<StoreItem> items;
    items.reserve(stored.size() + read.size());
    std::move(stored.begin(), stored.end(), std::back_inserter(items));
    std::move(read.begin(), read.end(), std::back_inserter(items));
    stored.clear();
    read.clear();
    std::sort(items.begin(), items.end(), in_walk_order);

    const bool written =
        write_store_file(writing.fileName, QFile::encodeName(writing.directory), items);
    items.clear();
    // What this thread took of the cache is let go here, not by the thread that owns it.
    writing.read.clear();
    writing.old.reset();
    if (!written) {
        qWarning().noquote() << "Search cannot keep the note texts in" << writing.fileName;
        return nullptr;
    }
    return Store::open(writing.fileName, writing.directory);
}

bool NoteTextCache::finish_store_writing(const StoreWriting &writing,
                                         std::shared_ptr<Store> written) {
    if (written == nullptr || writing.changes != changeCount || lookupParties > 0 ||
        writing.directory != cacheDirectory || writing.fileName != storeFileName)
        return false;
    // The new file holds everything: the words move out of the heap into its mapping. Freeing
    // a large heap of entries takes a while: another thread does it.
    if (entries.size() > 4096)
        (void)QtConcurrent::run(
            [doomed = std::exchange(entries, {})]() mutable { doomed.clear(); });
    entries.clear();
    drop_store();
    take_store(std::move(written));
    ++changeCount;
    return true;
}

void NoteTextCache::release_pages() const {
    if (store != nullptr)
        store->release();
}

int NoteTextCache::entry_count() const {
    return storeLive + int(entries.size());
}
