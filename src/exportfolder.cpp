/*
 * Writes an export into a hidden staging folder and moves it into the chosen folder only when it
 * is complete. open comes first; write then queues files for a small thread pool, finish_writing
 * waits for them, and commit flushes the data and renames it into place. Files in the way are
 * moved to "aside", and the recorded moves are undone backwards if a step fails. The first failure
 * is kept under the lock and makes later writes and the commit return false.
 */
#include "exportfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

// The reason of the last failed call, also from a writer thread.
QString system_error() {
    // strerror_r is used because writers may fail at the same time, and strerror may share one
    // buffer between threads. errno has to be read before another call changes it.
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errno, buffer, sizeof buffer));
}

// Whether anything, a dangling link included, stands at the path; what it is in mode.
bool entry_exists(const QString &path, mode_t *mode = nullptr) {
    // On false, mode is left alone; callers start it at 0, which S_ISDIR does not take for a
    // folder.
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return false;
    if (mode != nullptr)
        *mode = st.st_mode;
    return true;
}

// rename silently replaces an existing file, so callers move whatever is in the way aside
// beforehand.
bool rename_entry(const QString &from, const QString &to) {
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

// Flushes everything written to the file system the directory is on, and the directory itself.
bool flush_file_system(const QString &directory, bool wholeFileSystem) {
    const int fd = ::open(encoded(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = wholeFileSystem ? ::syncfs(fd) == 0 : ::fsync(fd) == 0;
    // close can change errno, and the callers still read the reason of a failed flush from it.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return flushed;
}

} // namespace

namespace {

const int writerThreads = 4;
// Bounds the memory held by contents that are queued but not yet written.
const qsizetype mostPendingBytes = 64 * 1024 * 1024;

} // namespace

ExportFolder::ExportFolder(const QString &chosenFolder, const QString &name)
    : chosen(QDir(chosenFolder).absolutePath())
    , name(name)
    , targetPath(chosen + "/" + name) {
    writers.setMaxThreadCount(writerThreads);
}

ExportFolder::~ExportFolder() {
    // Nothing may still be writing into the staging folder as it is removed.
    writers.waitForDone();
}

// Keeps only the first reason, since later failures mostly follow from it. Returns false so that
// callers can fail and return in one statement.
bool ExportFolder::fail(const QString &reason) {
    const QMutexLocker locker(&lock);
    if (failure.isEmpty())
        failure = reason;
    return false;
}

QString ExportFolder::error() const {
    const QMutexLocker locker(&lock);
    return failure;
}

// Errors of queued files are known for certain only after this wait.
bool ExportFolder::finish_writing() {
    writers.waitForDone();
    return error().isEmpty();
}

bool ExportFolder::open() {
    // The staging folder lies inside the chosen one so that both are on the same file system,
    // which rename needs. "site" takes the new export and "aside" the files it replaces.
    staging = std::make_unique<QTemporaryDir>(chosen + "/.folvara-export-XXXXXX");
    if (!staging->isValid())
        return fail(tr("The folder %1 takes no files: %2")
                        .arg(QDir::toNativeSeparators(chosen), staging->errorString()));
    site = staging->path() + "/site";
    if (!QDir().mkdir(site) || !QDir().mkdir(staging->path() + "/aside"))
        return fail(tr("The folder %1 takes no files: %2")
                        .arg(QDir::toNativeSeparators(chosen), system_error()));
    return true;
}

// True means that the file is queued, not that it is written; a later failure shows in error() or
// finish_writing().
bool ExportFolder::write(const QString &relativePath, const QByteArray &content) {
    if (!error().isEmpty() || !staging)
        return false;
    // The folders are made here, in order, so that no writer finds its folder missing.
    const qsizetype slash = relativePath.lastIndexOf('/');
    // "img/a.png" has "img" made first; "index.html" has no slash and needs no folder.
    if (slash > 0 && !make_folder(relativePath.left(slash)))
        return false;

    {
        QMutexLocker locker(&lock);
        // With 60 MiB pending, another 10 MiB waits. A content larger than the whole limit is let
        // in once nothing is pending, as it would otherwise wait forever.
        while (pendingBytes > 0 && pendingBytes + content.size() > mostPendingBytes)
            written.wait(&lock);
        pendingBytes += content.size();
    }
    // The job holds its own copies of path and content, so the caller's may go. It uses this
    // object, which is why the destructor waits for the pool.
    writers.start([this, relativePath, content] {
        write_now(relativePath, content);
        const QMutexLocker locker(&lock);
        // Taken off after a failed write as well, or a waiting write() would never wake to room.
        pendingBytes -= content.size();
        written.wakeAll();
    });
    return true;
}

void ExportFolder::write_now(const QString &relativePath, const QByteArray &content) {
    // After the first failure the jobs still queued end here without touching the disk.
    if (!error().isEmpty())
        return;
    const QString shownName = QDir::toNativeSeparators(name + "/" + relativePath);
    // Written by the system's calls, so that a full disk is told with its reason.
    const int fd = ::open(encoded(site + "/" + relativePath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes a second file of the same name fail here rather than overwrite the first.
    if (fd < 0) {
        fail(tr("The file %1 could not be written: %2").arg(shownName, system_error()));
        return;
    }
    qsizetype done = 0;
    // One call may take only part of the content, so the loop goes on from done; a call
    // interrupted by a signal is simply repeated.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the message. The reason is
            // read before close, which could change it.
            if (n == 0)
                errno = ENOSPC;
            const QString why = system_error();
            ::close(fd);
            fail(tr("The file %1 could not be written: %2").arg(shownName, why));
            return;
        }
        done += n;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0)
        fail(tr("The file %1 could not be written: %2").arg(shownName, system_error()));
}

bool ExportFolder::make_folder(const QString &relativePath) {
    if (!error().isEmpty() || !staging)
        return false;
    // madeFolders is used without the lock, because the writer threads never touch it.
    if (madeFolders.contains(relativePath))
        return true;
    if (!QDir().mkpath(site + "/" + relativePath))
        return fail(tr("The folder %1 could not be made: %2")
                        .arg(QDir::toNativeSeparators(name + "/" + relativePath), system_error()));
    madeFolders.insert(relativePath);
    return true;
}

// Lists what the merge would replace. Folders present on both sides are entered and not listed;
// where a file meets a folder, the entry itself is listed.
void ExportFolder::collect_replaced(const QString &from, const QString &into,
                                    const QString &relative, QStringList &list) const {
    const QStringList entries = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        mode_t target = 0;
        if (!entry_exists(into + "/" + entry, &target))
            continue;
        mode_t source = 0;
        entry_exists(from + "/" + entry, &source);
        if (S_ISDIR(target) && S_ISDIR(source))
            collect_replaced(from + "/" + entry, into + "/" + entry, relative + "/" + entry, list);
        else
            list << relative + "/" + entry;
    }
}

// Compares the staging folder with the target, so queued files must be finished first or they
// would be missing from the list.
QStringList ExportFolder::replaced_entries() const {
    QStringList list;
    if (!staging || !error().isEmpty())
        return list;
    mode_t mode = 0;
    if (!entry_exists(targetPath, &mode))
        return list;
    // A file or link that bears the export folder's name is itself the one entry replaced.
    if (!S_ISDIR(mode))
        return {name};
    collect_replaced(site, targetPath, name, list);
    return list;
}

// Moves the staged entries into an existing folder and leaves the user's other files there. On
// false, the moves made so far stay recorded for commit to undo.
bool ExportFolder::merge(const QString &from, const QString &into, const QString &relative) {
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString source = from + "/" + entry;
        const QString destination = into + "/" + entry;
        mode_t target = 0;
        mode_t kind = 0;
        entry_exists(source, &kind);
        if (entry_exists(destination, &target)) {
            if (S_ISDIR(target) && S_ISDIR(kind)) {
                if (!merge(source, destination, relative + "/" + entry))
                    return false;
                continue;
            }
            // A link is moved aside like any file; what it points to is never touched.
            const QString aside = staging->path() + "/aside/" + QString::number(++asideCount);
            if (!rename_entry(destination, aside))
                return fail(
                    tr("%1 could not be replaced: %2")
                        .arg(QDir::toNativeSeparators(relative + "/" + entry), system_error()));
            // Recorded at once, so that the old file comes back even if the next rename fails.
            moves << Move{destination, aside};
        }
        if (!rename_entry(source, destination))
            return fail(tr("%1 could not be put in place: %2")
                            .arg(QDir::toNativeSeparators(relative + "/" + entry), system_error()));
        moves << Move{source, destination};
    }
    return true;
}

void ExportFolder::undo_moves() {
    // Backwards, because the new file must leave its place before the old one can return: first
    // a.png goes back to the site, then aside/1 becomes a.png again.
    for (qsizetype i = moves.size() - 1; i >= 0; --i)
        rename_entry(moves.at(i).to, moves.at(i).from);
    moves.clear();
}

bool ExportFolder::commit() {
    if (!staging || !finish_writing())
        return false;
    // The files are on the disk before any of them takes the place of a file the user has.
    if (!flush_file_system(site, true))
        return fail(tr("The export could not be written to the disk: %1").arg(system_error()));

    mode_t mode = 0;
    bool moved;
    // With nothing in the way, a single rename puts the whole export in place.
    if (!entry_exists(targetPath, &mode)) {
        moved = rename_entry(site, targetPath);
        if (moved)
            moves << Move{site, targetPath};
        else
            fail(tr("%1 could not be put in place: %2")
                     .arg(QDir::toNativeSeparators(targetPath), system_error()));
    } else if (S_ISDIR(mode)) {
        moved = merge(site, targetPath, name);
    } else {
        const QString aside = staging->path() + "/aside/" + QString::number(++asideCount);
        moved = rename_entry(targetPath, aside);
        if (moved) {
            // The old entry is recorded before the second rename, whose failure must bring it
            // back.
            moves << Move{targetPath, aside};
            moved = rename_entry(site, targetPath);
            if (moved)
                moves << Move{site, targetPath};
        }
        if (!moved)
            fail(tr("%1 could not be replaced: %2")
                     .arg(QDir::toNativeSeparators(targetPath), system_error()));
    }
    // A failed flush counts like a failed move, and everything is put back.
    if (moved && !flush_file_system(chosen, false)) {
        moved = false;
        fail(tr("The export could not be written to the disk: %1").arg(system_error()));
    }
    if (!moved) {
        undo_moves();
        return false;
    }
    // From here the moves are final; the replaced files in "aside" go when the staging folder is
    // removed.
    moves.clear();
    return true;
}
