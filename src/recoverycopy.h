#ifndef FOLVARA_RECOVERYCOPY_H
#define FOLVARA_RECOVERYCOPY_H

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// The text of a note as it stood in the editor, kept apart from the note's own files until the
// note is saved normally. One file per note directory, written whole or not at all.
class RecoveryCopy {
public:
    QString dir;
    QString id;
    QString name;
    QString author;
    QString url;
    QString tags;
    // Ids from the root "0" down to the note's branch, and the names of those branches.
    QStringList branchPath;
    QStringList branchNames;
    QDateTime time;
    // The HTML as a save would write it, and the pictures that were not yet on disk.
    QString html;
    QMap<QString, QByteArray> pictures;

    // The directory that keeps the copies: "recovery" in the work directory.
    static QString default_directory();
    static QString file_name_for(const QString &directory, const QString &dir);

    // Written safely and private to the user; false when any step failed.
    bool write(const QString &directory) const;
    // False for a file that is not a complete copy.
    bool read(const QString &fileName);

    // Every readable copy in the directory, oldest first.
    static QList<RecoveryCopy> read_all(const QString &directory);
    static bool remove(const QString &directory, const QString &dir);
};

#endif // FOLVARA_RECOVERYCOPY_H
