#ifndef FOLVARA_TMPFSOVER_H
#define FOLVARA_TMPFSOVER_H

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own laid over a directory for as long as it lives (mounting needs
// root; is_mounted() tells, for the test to skip). Full, every write below it fails for want of
// space; read-only, every change below it fails; empty, it is another file system, which a
// directory cannot be renamed into.
class TmpfsOver {
public:
    TmpfsOver(const QString &path, bool full, const char *size = "size=1m")
        : mountPoint(path) {
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, size) != 0) {
            failure = QString::fromLocal8Bit(strerror(errno));
            return;
        }
        mounted = true;
        if (full)
            fill();
    }
    ~TmpfsOver() { release(); }
    TmpfsOver(const TmpfsOver &) = delete;
    TmpfsOver &operator=(const TmpfsOver &) = delete;

    // Takes every free block.
    void fill() {
        const int fd = ::open(QFile::encodeName(mountPoint + "/filler").constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        static const char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        while (fd >= 0 && ::write(fd, block, 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    void free_space() { QFile::remove(mountPoint + "/filler"); }

    bool set_read_only(bool readOnly) {
        const unsigned long flags = static_cast<unsigned long>(MS_REMOUNT) |
                                    (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
        return ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", flags,
                       nullptr) == 0;
    }

    void release() {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
        mounted = false;
    }
    bool is_mounted() const { return mounted; }
    QString why_not() const { return failure; }

private:
    QString mountPoint;
    bool mounted = false;
    QString failure;
};

#endif // FOLVARA_TMPFSOVER_H
