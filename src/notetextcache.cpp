#include "notetextcache.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "notelink.h"
#include "visibletext.h"

namespace {

qint64 nanoseconds(const struct timespec &time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool same_file(const struct stat &info, quint64 device, quint64 inode, qint64 size, qint64 modified,
               qint64 changed) {
    return quint64(info.st_dev) == device && quint64(info.st_ino) == inode &&
           qint64(info.st_size) == size && nanoseconds(info.st_mtim) == modified &&
           nanoseconds(info.st_ctim) == changed;
}

bool is_link(int at, const char *name) {
    struct stat info;
    return ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Each thread that reads note texts keeps its room from note to note.
thread_local QByteArray readBuffer;
thread_local QString plainBuffer;
thread_local QByteArray wordsBuffer;

} // namespace

NoteTextCache &NoteTextCache::instance() {
    static NoteTextCache cache;
    return cache;
}

void NoteTextCache::open_directory(const QString &directory) {
    close_directory();
    directoryHandle =
        ::open(QFile::encodeName(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directoryHandle >= 0)
        openDirectory = directory;
}

void NoteTextCache::close_directory() {
    if (directoryHandle >= 0)
        ::close(directoryHandle);
    directoryHandle = -1;
    openDirectory.clear();
}

void NoteTextCache::look_up(Lookup &lookup) const {
    lookup.key = openDirectory + "/" + lookup.relativeName;
    lookup.words.clear();
    // Without a handle of the base directory the name would be taken from somewhere else.
    if (directoryHandle < 0) {
        lookup.state = Lookup::State::CannotOpen;
        return;
    }
    look_up_at(directoryHandle, QFile::encodeName(lookup.relativeName), lookup);
}

void NoteTextCache::look_up_at(int at, const QByteArray &localName, Lookup &lookup) const {
    lookup.words.clear();
    lookup.links.clear();
    lookup.html.clear();

    const auto known = entries.constFind(lookup.key);
    if (known != entries.constEnd()) {
        struct stat info;
        if (::fstatat(at, localName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) &&
            same_file(info, known->device, known->inode, known->size, known->modified,
                      known->changed)) {
            lookup.words = known->words;
            lookup.links = known->links;
            known->generation.storeRelaxed(generation);
            lookup.state = Lookup::State::Known;
            return;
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

    lookup.entry.device = quint64(info.st_dev);
    lookup.entry.inode = quint64(info.st_ino);
    lookup.entry.size = qint64(info.st_size);
    lookup.entry.modified = nanoseconds(info.st_mtim);
    lookup.entry.changed = nanoseconds(info.st_ctim);
    const QString html = VisibleText::decode_note_file(content);
    lookup.links = NoteLink::linked_ids(html);
    if (!VisibleText::fast_plain_text(html, plainBuffer)) {
        // Building a rich-text document is left to the thread that owns the cache.
        lookup.html = html;
        lookup.state = Lookup::State::NeedsDocument;
        return;
    }
    VisibleText::words_of_plain_text(plainBuffer, wordsBuffer);
    lookup.words = QByteArray(wordsBuffer.constData(), wordsBuffer.size());
    lookup.state = Lookup::State::Read;
}

void NoteTextCache::complete(Lookup &lookup) const {
    switch (lookup.state) {
    case Lookup::State::NeedsDocument:
        lookup.words =
            VisibleText::words_of_plain_text(VisibleText::document_plain_text(lookup.html));
        lookup.html.clear();
        lookup.state = Lookup::State::Read;
        return;
    case Lookup::State::CannotOpen:
        qDebug().noquote() << "Search cannot open note text" << lookup.key;
        break;
    case Lookup::State::CannotRead:
        qDebug().noquote() << "Search cannot read note text" << lookup.key;
        break;
    case Lookup::State::Link:
        qDebug().noquote() << "Search skips a note text reached through a symbolic link"
                           << lookup.key;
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
        lookup.entry.words = lookup.words;
        lookup.entry.links = lookup.links;
        lookup.entry.generation = generation;
        entries.insert(lookup.key, lookup.entry);
        break;
    case Lookup::State::CannotOpen:
    case Lookup::State::CannotRead:
    case Lookup::State::Link:
        entries.remove(lookup.key);
        break;
    case Lookup::State::Asked:
    case Lookup::State::Known:
    case Lookup::State::NeedsDocument:
        break;
    }
}

void NoteTextCache::begin_lookups() {
    lookupsRunning = true;
}

void NoteTextCache::end_lookups() {
    lookupsRunning = false;
    for (const QString &name : std::as_const(forgotten))
        entries.remove(name);
    forgotten.clear();
}

void NoteTextCache::forget(const QString &fileName) {
    if (entries.isEmpty())
        return;
    const QString name = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    if (lookupsRunning)
        forgotten << name;
    else
        entries.remove(name);
}

void NoteTextCache::clear() {
    entries.clear();
}

void NoteTextCache::drop_unused() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->generation.loadRelaxed() != generation)
            it = entries.erase(it);
        else
            ++it;
    }
    ++generation;
}

int NoteTextCache::entry_count() const {
    return int(entries.size());
}
