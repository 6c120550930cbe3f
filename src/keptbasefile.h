#ifndef FOLVARA_KEPTBASEFILE_H
#define FOLVARA_KEPTBASEFILE_H

#include <QByteArray>

#include <memory>

class QFile;

// A version of the base file that this program read or wrote, kept open instead of kept as
// text: a million notes make its text some hundred megabytes, and it is wanted only when a
// change made elsewhere has to be merged, as the version both sides came from. The descriptor
// names the very file read or written, so it stays that version after a save here or a sync
// tool has replaced the file at its path; only a write into the file where it stands changes
// it, which the stamp's hash tells when the text is read back.
class KeptBaseFile {
public:
    // The file open for reading, as it was read.
    static std::shared_ptr<const KeptBaseFile> of_open_file(const QFile &file);
    // Takes over a descriptor open for reading, from reopen_for_reading() on the file written;
    // null for none (-1).
    static std::shared_ptr<const KeptBaseFile> adopt(int handle);

    ~KeptBaseFile();
    KeptBaseFile(const KeptBaseFile &) = delete;
    KeptBaseFile &operator=(const KeptBaseFile &) = delete;

    int handle() const { return descriptor; }
    // The whole file as it is now; empty when it cannot be read.
    QByteArray text() const;

private:
    explicit KeptBaseFile(int handle)
        : descriptor(handle) {}

    int descriptor;
};

#endif // FOLVARA_KEPTBASEFILE_H
