/*
 * Holds a duplicated or adopted descriptor for as long as a shared object lives, and reads the
 * file's content through it on demand.
 */
#include "keptbasefile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A failed duplication gives -1, which adopt() turns into null.
std::shared_ptr<const KeptBaseFile> KeptBaseFile::of_open_file(const QFile &file) {
    // Not handed on to the programs this one starts.
    return adopt(::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0));
}

std::shared_ptr<const KeptBaseFile> KeptBaseFile::adopt(int handle) {
    if (handle < 0)
        return nullptr;
    // The constructor is private, out of reach for std::make_shared.
    return std::shared_ptr<const KeptBaseFile>(new KeptBaseFile(handle));
}

KeptBaseFile::~KeptBaseFile() {
    ::close(descriptor);
}

QByteArray KeptBaseFile::text() const {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || info.st_size <= 0)
        return QByteArray();
    QByteArray text(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < text.size()) {
        // Reads at an explicit offset, because a duplicated descriptor shares its file position
        // with the original.
        const ssize_t n = ::pread(descriptor, text.data() + done, size_t(text.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        // A file that became shorter meanwhile gives nothing rather than half a text.
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return text;
}
