#ifndef FOLVARA_DISKSTAMP_H
#define FOLVARA_DISKSTAMP_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

// What a file was when this program last read or wrote it, to tell before the next write
// whether another program (a sync tool, an editor, a second machine) changed it since: a
// changed file must not be replaced silently.
//
// The file's device, inode, size, modification and change times say it cheaply. A save
// through a temporary file gives a new inode, and any write moves the change time, which no
// program can set back. They can mislead in two ways: times of a coarse file system (or a
// write within one tick of the clock) stay the same over a second write of the same size, and
// a file rewritten with the same content looks changed. So the stamp keeps a hash of the
// content too: it decides whenever the times do not, or could not, tell.
class DiskStamp {
public:
    // Knows no file: nothing counts as changed.
    DiskStamp() = default;

    // The file as it stands now, with the content just read from it or written to it. When the
    // file no longer holds that content (it changed in between), the stamp says so at the next
    // look. A file that does not exist gives a stamp of a missing file.
    static DiskStamp of_file(const QString &fileName, const QByteArray &content);
    // The same for a file just written with content, open as handle: the file written, even
    // should another program have put its own at the path since.
    static DiskStamp of_written_file(int handle, QByteArrayView content);

    // The file open for reading as it was read, without reading it again when it can be
    // mapped; content gets its bytes. Should the file change while it is read, the stamp
    // counts it as changed at the next look.
    static DiskStamp of_open_file(QFile &file, QByteArray *content = nullptr);

    bool is_known() const { return known; }
    bool file_exists() const { return exists; }

    // Whether the file is no longer what the stamp saw: another content, or gone, or there when
    // it was missing. A file whose times changed over the same content counts as unchanged, and
    // the stamp takes the new times.
    bool changed_elsewhere(const QString &fileName) const;

    // Right after a write the file's times cannot tell yet, and the next look reads the whole
    // file. For a look that must be quick (the interface's thread, on a large base) this waits
    // in the calling thread until the times can tell, at most maxWaitMs, and makes that reading
    // look now. A file system whose times are too coarse for the wait is left to the next look.
    void settle(const QString &fileName, int maxWaitMs);

    // The hash the stamp keeps of a content. It is made of the hashes of pieces of hashPiece
    // bytes each, so that a large file can be hashed piece by piece, by several threads and
    // while it is read: content_hash() is pieces_hash() of every piece_hash() in order.
    static quint64 content_hash(QByteArrayView content);
    static constexpr qsizetype hashPiece = qsizetype(1) << 20;
    // The piece at index of a content: hashPiece bytes from index * hashPiece on, or fewer at
    // its end.
    static QByteArrayView hash_piece_of(QByteArrayView content, qsizetype index);
    // The hash of the piece at index of a content.
    static quint64 piece_hash(QByteArrayView piece, qsizetype index);
    static quint64 pieces_hash(const quint64 *pieces, qsizetype count, qsizetype size);

    // For a file whose content is hashed elsewhere as it is read (a mapping read in pieces):
    // the stamp taken before the first byte is read, then finished with the content's hash
    // once the reading is done. Should the file change in between, the stamp counts it as
    // changed at the next look.
    static DiskStamp before_reading(QFile &file);
    void after_reading(QFile &file, quint64 contentHash);

    // Whether a content is the one the stamp saw.
    bool holds(QByteArrayView content) const { return known && content_hash(content) == hash; }

    // What the file system says of a file.
    struct Status {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Status &other) const = default;
    };

private:
    // The stamp of a file that showed status at the time takenAt, holding content.
    static DiskStamp of_status(qint64 takenAt, const Status &status, QByteArrayView content);
    static Status status_of(const QString &fileName);
    static Status status_of(int handle);
    // Whether a write could have left these times as they are: they are within the clock's
    // tick, or a coarse file system's, of the moment the stamp was taken.
    bool times_could_mislead() const;
    // That tick for the times seen, in nanoseconds.
    qint64 tick() const;

    bool known = false;
    bool exists = false;
    quint64 hash = 0;
    // Kept up to date by a look that found the same content under new times.
    mutable Status status;
    mutable qint64 takenAt = 0;
};

#endif // FOLVARA_DISKSTAMP_H
