#ifndef FOLVARA_TRASHMONITORING_H
#define FOLVARA_TRASHMONITORING_H

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Keeps the trash directory within its size and file-count limits, deleting the oldest files.
// It counts and deletes only the files that the trash put there itself (see
// is_trash_file_name): a directory that also holds other files keeps them, however full.
//
// The files of one arrival (a deleted note or branch, an earlier text, with the description
// that names them, see TrashArrival) are trimmed together, never one without the others; the
// newest arrival stays whole even when it alone is over a limit, until the next one comes.
// Earlier copies of the base file have their own allowance (trashbasecopies, counted in copies)
// and do not count against the two limits, so that saving the tree never pushes out a note.
class TrashMonitoring {
public:
    struct FileData {
        QString fileName;
        qint64 fileTime = 0;
        quint64 fileSize = 0;
        // The description file of the arrival the file belongs to; empty for a file alone.
        QString arrival;
    };

    TrashMonitoring();
    virtual ~TrashMonitoring();

    // Scans the directory as the trash in use from now on; the previous one is left as it is.
    void init(QString trashPath);
    void add_file(QString filename);
    // Records an arrival whose files are in the trash now: its description and the files it
    // names (those that are missing are left out), then enforces the limits.
    void add_arrival(const QString &description, const QStringList &files);
    // Forgets the files of an arrival that left the trash (restored or deleted for good) and
    // deletes those of them still there.
    void remove_arrival(const QString &description);
    void update();

    // The trash in use: the moving functions put files here, whatever the settings say since.
    QString directory() const;

    // The files under the two limits; earlier copies of the base file are not among them.
    int file_count() const;
    quint64 dir_size() const;
    int base_copy_count() const;

    // The file names the keeper knows, newest first, base copies included.
    QStringList file_names() const;

    // An earlier copy of a large base takes longer to delete than the interface may wait: when
    // set, the copies let go are handed here (their full paths) to be deleted elsewhere, and
    // the keeper forgets them at once.
    std::function<void(const QString &fullName)> baseCopyRemover;

private:
    void remove_oldes_file();
    void add_entry(FileData data);

    QString path;
    QDir dir;
    // Kept in 64 bits: a trash of a few gigabytes must not wrap around and stop the trimming.
    quint64 dirSize;
    QList<FileData> filesTable; // newest first, oldest last
    QList<FileData> baseCopies; // newest first
};

// Whether a trash name is that of an earlier copy of the base file.
bool is_base_copy_name(const QString &trashName);

// True for a name that the trash formed itself: a prefix of at least ten digits that the prefix
// counter has already passed, "_", and the file's own name.
bool is_trash_file_name(const QString &name);

// How many entries of a directory (hidden ones too) the trash did not put there.
int foreign_entry_count(const QString &directory);

// Forms the next free trash name for a file's bare name; every name formed consumes a number.
QString form_trash_name(const QString &bareName);

// Moves every entry of a directory into the trash under a unique name, then removes it. An
// entry that cannot be moved brings back those moved before it: the directory stays whole, and
// false is returned with the reason. With names (entry -> trash name, formed in advance for a
// description, see TrashArrival) the entries take those names, and the keeper learns of them
// from the arrival's commit instead.
bool remove_directory_to_trash(QString nameDirFrom, QString *reason = nullptr,
                               const QMap<QString, QString> *names = nullptr);

// Whether every entry of these directories can be moved into the trash now: the trash is a
// directory that takes files, and neither the rights of a directory nor an immutable or
// append-only flag hold an entry in place. Nothing is changed; reason tells what stands in the
// way. A delete asks this before it changes anything.
bool trash_can_take(const QStringList &directories, QString *reason = nullptr);

// Moves one file into the trash under a unique name.
void remove_file_to_trash(QString fileNameFrom);

// Puts a copy of a file into the trash under a unique name while the file itself stays in place
// (a hard link where the trash is on the same file system). On failure the trash is unchanged
// and false is returned; target receives the trash path that was tried.
bool copy_file_to_trash(const QString &fileName, QString *target = nullptr);

#endif // FOLVARA_TRASHMONITORING_H
