#include "notetextcache.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray NoteTextCache::words(const QString &directory, const QString &relativeName) {
    const QString fileName = directory + "/" + relativeName;
    const bool relative = directoryHandle >= 0 && directory == openDirectory;
    const QByteArray localName = QFile::encodeName(relative ? relativeName : fileName);
    const int at = relative ? directoryHandle : AT_FDCWD;

    auto it = entries.find(fileName);
    if (it != entries.end()) {
        struct stat info;
        if (::fstatat(at, localName.constData(), &info, 0) == 0 &&
            same_file(info, it->device, it->inode, it->size, it->modified, it->changed)) {
            it->generation = generation;
            return it->words;
        }
        entries.erase(it);
    }

    // The key is taken from the open file before it is read: a write that comes later moves
    // the change time, so it can only cause one more reading, never a stale entry.
    const int fd = ::openat(at, localName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qDebug().noquote() << "Search cannot open note text" << fileName;
        return QByteArray();
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        qDebug().noquote() << "Search cannot read note text" << fileName;
        return QByteArray();
    }
    // The buffers keep their room from note to note.
    QByteArray &content = readBuffer;
    content.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    bool failed = false;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    if (failed) {
        qDebug().noquote() << "Search cannot read note text" << fileName;
        return QByteArray();
    }
    content.truncate(filled);

    Entry entry;
    entry.device = quint64(info.st_dev);
    entry.inode = quint64(info.st_ino);
    entry.size = qint64(info.st_size);
    entry.modified = nanoseconds(info.st_mtim);
    entry.changed = nanoseconds(info.st_ctim);
    VisibleText::words_of_html(VisibleText::decode_note_file(content), plainBuffer, wordsBuffer);
    entry.words = QByteArray(wordsBuffer.constData(), wordsBuffer.size());
    entry.generation = generation;
    return entries.insert(fileName, entry)->words;
}

void NoteTextCache::forget(const QString &fileName) {
    if (entries.isEmpty())
        return;
    entries.remove(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
}

void NoteTextCache::clear() {
    entries.clear();
}

void NoteTextCache::drop_unused() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->generation != generation)
            it = entries.erase(it);
        else
            ++it;
    }
    ++generation;
}

int NoteTextCache::entry_count() const {
    return int(entries.size());
}
