#ifndef FOLVARA_TRASHMONITORING_H
#define FOLVARA_TRASHMONITORING_H

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// Keeps the trash directory within its size and file-count limits, deleting the oldest files.
// It counts and deletes only the files that the trash put there itself (see
// is_trash_file_name): a directory that also holds other files keeps them, however full.
class TrashMonitoring {
public:
    struct FileData {
        QString fileName;
        qint64 fileTime = 0;
        quint64 fileSize = 0;
    };

    TrashMonitoring();
    virtual ~TrashMonitoring();

    // Scans the directory as the trash in use from now on; the previous one is left as it is.
    void init(QString trashPath);
    void add_file(QString filename);
    void update();

    // The trash in use: the moving functions put files here, whatever the settings say since.
    QString directory() const;

    int file_count() const;
    quint64 dir_size() const;

private:
    void remove_oldes_file();

    QString path;
    QDir dir;
    // Kept in 64 bits: a trash of a few gigabytes must not wrap around and stop the trimming.
    quint64 dirSize;
    QList<FileData> filesTable; // newest first, oldest last
};

// True for a name that the trash formed itself: a prefix of at least ten digits that the prefix
// counter has already passed, "_", and the file's own name.
bool is_trash_file_name(const QString &name);

// How many entries of a directory (hidden ones too) the trash did not put there.
int foreign_entry_count(const QString &directory);

// Moves every entry of a directory into the trash under a unique name, then removes it. An
// entry that cannot be moved brings back those moved before it: the directory stays whole, and
// false is returned with the reason.
bool remove_directory_to_trash(QString nameDirFrom, QString *reason = nullptr);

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
