#ifndef FOLVARA_DURABLEBATCH_H
#define FOLVARA_DURABLEBATCH_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// New files that one command writes and that must all be on the disk before the base file names
// them: a restore of a branch writes hundreds of note directories at once. Each file is written
// and its writeback started without waiting; sync() then waits, once for the whole batch, until
// every file and every directory that names one has reached the disk. A waiting fsync for each
// file would cost the restore of 1,000 notes seconds; together the disk commits them in a few
// journal commits.
//
// Only for files that nothing names yet (in directories of their own that the base file does not
// know): a crash before sync() leaves them cut short where no note reads them. A file replacing
// another goes through save_file_safely.
class DurableBatch {
public:
    // Makes the directory (its parent must exist) and remembers it for sync(); false when it
    // could not be made or already stands.
    bool make_directory(const QString &directory, QString *reason = nullptr);
    // Writes a file that does not exist yet; false with the reason when it could not be written
    // whole (what was written of it is removed).
    bool write_file(const QString &fileName, const QByteArray &content, QString *reason = nullptr);

    // Waits until every file written and every directory made (with the directories above that
    // name them) is on the disk; false with the reason when the disk refused one.
    bool sync(QString *reason = nullptr);

    const QStringList &directories() const { return madeDirectories; }

private:
    QStringList writtenFiles;
    QStringList madeDirectories;
};

#endif // FOLVARA_DURABLEBATCH_H
