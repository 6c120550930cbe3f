#ifndef FOLVARA_EXPORTFOLDER_H
#define FOLVARA_EXPORTFOLDER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

class QTemporaryDir;

// The folder an export makes inside the folder the user chose, written so that the chosen folder
// never holds half an export. Every file goes first into a hidden staging folder beside the
// target, in the same file system; the whole is flushed to disk once, and only then moved into
// place, file by file, by renames that need no space. A file that stands in the way is moved
// aside first and put back when a later move fails, so an export that does not complete leaves
// the chosen folder as it was, and one that completes replaced only what the user allowed.
//
// The files are written by a few threads of the export's own while the caller prepares the next
// ones: writing thousands of small files takes as long as making them.
//
// Nothing is written outside the chosen folder: the paths given are made of plain names (see
// ExportNames), and a symbolic link found in the way is replaced like a file, never followed.
class ExportFolder {
    Q_DECLARE_TR_FUNCTIONS(ExportFolder)

public:
    // The target is chosenFolder/name; name is one plain name.
    ExportFolder(const QString &chosenFolder, const QString &name);
    // Removes the staging folder with what is left in it: all of an export that was not
    // committed, the files replaced by one that was.
    ~ExportFolder();
    ExportFolder(const ExportFolder &) = delete;
    ExportFolder &operator=(const ExportFolder &) = delete;

    QString target() const { return targetPath; }

    // Makes the staging folder; false with the reason when the chosen folder takes no files.
    bool open();

    // Writes a file of the export at a path relative to the target, of plain names joined by
    // "/"; the folders on the way are made. The file is written in the background: false once
    // any write has failed, whose reason error() tells; later writes are refused.
    bool write(const QString &relativePath, const QByteArray &content);
    // Waits until every file given to write() is written; false when one could not be.
    bool finish_writing();

    // Makes a folder of the export, also one that stays empty; the same kind of path.
    bool make_folder(const QString &relativePath);

    // The files and folders already in the target that committing would replace, as paths
    // relative to the chosen folder.
    QStringList replaced_entries() const;

    // Flushes the export to disk and moves it into place. False with the reason, and the chosen
    // folder as it was, when any step fails.
    bool commit();

    QString error() const;

private:
    bool fail(const QString &reason);
    void write_now(const QString &relativePath, const QByteArray &content);
    bool merge(const QString &from, const QString &into, const QString &relative);
    void undo_moves();
    void collect_replaced(const QString &from, const QString &into, const QString &relative,
                          QStringList &list) const;

    QString chosen;
    QString name;
    QString targetPath;
    std::unique_ptr<QTemporaryDir> staging;
    QString site;
    QSet<QString> madeFolders;
    mutable QMutex lock;
    QString failure;
    // Bytes handed to the writers and not yet written, kept within a bound.
    qsizetype pendingBytes = 0;
    QWaitCondition written;
    QThreadPool writers;

    // The renames done while moving into place, to undo them in reverse.
    struct Move {
        QString from;
        QString to;
    };
    QList<Move> moves;
    int asideCount = 0;
};

#endif // FOLVARA_EXPORTFOLDER_H
