#include "durablebatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString error_text() {
    return QString::fromLocal8Bit(strerror(errno));
}

// fsync of one file or directory by name.
bool sync_path(const QString &path, QString *reason) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason != nullptr)
            *reason = path + ": " + error_text();
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced && reason != nullptr)
        *reason = path + ": " + error_text();
    ::close(fd);
    return synced;
}

} // namespace

bool DurableBatch::make_directory(const QString &directory, QString *reason) {
    if (::mkdir(QFile::encodeName(directory).constData(), 0777) != 0) {
        if (reason != nullptr)
            *reason = directory + ": " + error_text();
        return false;
    }
    madeDirectories << directory;
    return true;
}

bool DurableBatch::write_file(const QString &fileName, const QByteArray &content, QString *reason) {
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (reason != nullptr)
            *reason = fileName + ": " + error_text();
        return false;
    }
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (reason != nullptr)
                *reason = fileName + ": " + (written < 0 ? error_text() : QString("no space"));
            ::close(fd);
            ::unlink(QFile::encodeName(fileName).constData());
            return false;
        }
        data += written;
        left -= written;
    }
    // The disk starts on it now; sync() only waits. A file system without this waits there.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0) {
        if (reason != nullptr)
            *reason = fileName + ": " + error_text();
        ::unlink(QFile::encodeName(fileName).constData());
        return false;
    }
    writtenFiles << fileName;
    return true;
}

bool DurableBatch::sync(QString *reason) {
    // The waits overlap: the file system commits the files of many waiting threads together.
    // They wait on the disk, not on a processor, so there are more threads than processors.
    QThreadPool pool;
    pool.setMaxThreadCount(16);
    const auto sync_all = [&pool, reason](const QStringList &paths) {
        const QStringList failures =
            QtConcurrent::blockingMapped(&pool, paths, [](const QString &path) {
                QString why;
                return sync_path(path, &why) ? QString() : why;
            });
        for (const QString &failure : failures) {
            if (failure.isEmpty())
                continue;
            if (reason != nullptr)
                *reason = failure;
            return false;
        }
        return true;
    };
    if (!sync_all(writtenFiles))
        return false;
    // Each directory made, and the directories that name them, so that the new names survive.
    QSet<QString> directories;
    for (const QString &directory : std::as_const(madeDirectories)) {
        directories.insert(directory);
        directories.insert(QFileInfo(directory).absolutePath());
    }
    for (const QString &file : std::as_const(writtenFiles))
        directories.insert(QFileInfo(file).absolutePath());
    return sync_all(QStringList(directories.cbegin(), directories.cend()));
}
