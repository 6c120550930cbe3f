#include "diskstamp.h"

#include <QFile>
#include <QHashFunctions>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

qint64 nanoseconds(const struct timespec &time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

qint64 now_ns() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// A file system that keeps whole seconds (or two, as FAT does) rounds every time it stores.
bool whole_seconds(qint64 time) {
    return time % 1000000000 == 0;
}

} // namespace

namespace {

DiskStamp::Status from_stat(const struct stat &info) {
    DiskStamp::Status result;
    result.exists = true;
    result.device = info.st_dev;
    result.inode = info.st_ino;
    result.size = info.st_size;
    result.modified = nanoseconds(info.st_mtim);
    result.changed = nanoseconds(info.st_ctim);
    return result;
}

} // namespace

DiskStamp::Status DiskStamp::status_of(const QString &fileName) {
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return Status();
    return from_stat(info);
}

DiskStamp::Status DiskStamp::status_of(int handle) {
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0)
        return Status();
    return from_stat(info);
}

quint64 DiskStamp::piece_hash(QByteArrayView piece, qsizetype index) {
    // Two seeds give 128 bits; not for an adversary, only to tell versions of one file apart.
    const size_t shift = size_t(index) * 0x9e3779b97f4a7c15u;
    if (piece.isEmpty())
        piece = QByteArrayView("", 0);
    const quint64 low = qHashBits(piece.data(), size_t(piece.size()), 0x9e3779b9u ^ shift);
    const quint64 high = qHashBits(piece.data(), size_t(piece.size()), 0x85ebca6bu ^ shift);
    return low ^ (high << 1 | high >> 63);
}

quint64 DiskStamp::pieces_hash(const quint64 *pieces, qsizetype count, qsizetype size) {
    if (count == 1)
        return pieces[0];
    // In order: the same pieces in another order are another content.
    quint64 hash = quint64(size);
    for (qsizetype i = 0; i < count; ++i)
        hash = (hash ^ pieces[i]) * 0x100000001b3u + 0x9e3779b97f4a7c15u;
    return hash;
}

quint64 DiskStamp::content_hash(QByteArrayView content) {
    const qsizetype count = std::max<qsizetype>(1, (content.size() + hashPiece - 1) / hashPiece);
    std::vector<quint64> pieces(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        pieces[size_t(i)] = piece_hash(hash_piece_of(content, i), i);
    return pieces_hash(pieces.data(), count, content.size());
}

QByteArrayView DiskStamp::hash_piece_of(QByteArrayView content, qsizetype index) {
    const qsizetype from = std::min(content.size(), index * hashPiece);
    return content.sliced(from, std::min(hashPiece, content.size() - from));
}

DiskStamp DiskStamp::before_reading(QFile &file) {
    DiskStamp stamp;
    stamp.known = true;
    stamp.takenAt = now_ns();
    stamp.status = status_of(file.handle());
    stamp.exists = stamp.status.exists;
    return stamp;
}

void DiskStamp::after_reading(QFile &file, quint64 contentHash) {
    hash = contentHash;
    // A write while it was read: what was read stands for no version of the file.
    if (!(status_of(file.handle()) == status))
        hash = ~contentHash;
}

DiskStamp DiskStamp::of_status(qint64 takenAt, const Status &status, QByteArrayView content) {
    DiskStamp stamp;
    stamp.known = true;
    stamp.takenAt = takenAt;
    stamp.status = status;
    stamp.exists = status.exists;
    stamp.hash = content_hash(content);
    return stamp;
}

DiskStamp DiskStamp::of_file(const QString &fileName, const QByteArray &content) {
    // The time before the look: a write just after it, which can leave the same times, falls
    // within their tick.
    const qint64 takenAt = now_ns();
    return of_status(takenAt, status_of(fileName), content);
}

DiskStamp DiskStamp::of_written_file(int handle, QByteArrayView content) {
    const qint64 takenAt = now_ns();
    return of_status(takenAt, status_of(handle), content);
}

DiskStamp DiskStamp::of_open_file(QFile &file, QByteArray *content) {
    DiskStamp stamp;
    stamp.known = true;
    stamp.takenAt = now_ns();
    stamp.status = status_of(file.handle());
    stamp.exists = stamp.status.exists;

    QByteArray text;
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped != nullptr) {
        text = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
        stamp.hash = content_hash(text);
        if (content != nullptr)
            *content = QByteArray(text.constData(), text.size());
        file.unmap(mapped);
    } else {
        file.seek(0);
        text = file.readAll();
        stamp.hash = content_hash(text);
        if (content != nullptr)
            *content = text;
    }
    // A write while it was read: what was read stands for no version of the file.
    if (!(status_of(file.handle()) == stamp.status))
        stamp.hash = ~content_hash(text);
    return stamp;
}

qint64 DiskStamp::tick() const {
    // The kernel stamps files from a clock that moves in ticks of some milliseconds; a file
    // system without fractions of a second rounds to two seconds at worst.
    return whole_seconds(status.modified) && whole_seconds(status.changed) ? qint64(2) * 1000000000
                                                                           : qint64(50) * 1000000;
}

bool DiskStamp::times_could_mislead() const {
    return takenAt - status.modified < tick() || takenAt - status.changed < tick();
}

void DiskStamp::settle(const QString &fileName, int maxWaitMs) {
    if (!known || !exists || !times_could_mislead())
        return;
    const qint64 wait = std::max(status.modified, status.changed) + tick() - now_ns();
    if (wait > qint64(maxWaitMs) * 1000000)
        return;
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    changed_elsewhere(fileName);
}

bool DiskStamp::changed_elsewhere(const QString &fileName) const {
    if (!known)
        return false;
    const Status now = status_of(fileName);
    if (!now.exists || !exists)
        return now.exists != exists;
    if (now == status && !times_could_mislead())
        return false;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = file.readAll();
    if (content_hash(content) != hash)
        return true;
    // The same content: from now on these times stand for it, unless they changed while it
    // was read.
    const qint64 readAt = now_ns();
    if (status_of(fileName) == now) {
        status = now;
        takenAt = readAt;
    }
    return false;
}
