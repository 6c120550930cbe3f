#include "trashmonitoring.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#include "appconfig.h"
#include "filehelpers.h"
#include "main.h"
#include "trasharrival.h"

namespace {

// The counter is passed in so that a scan of many files reads the settings once.
bool is_trash_file_name(const QString &name, qint64 nextPrefix) {
    static const QRegularExpression trashName("^([0-9]{10,})_.");
    const QRegularExpressionMatch match = trashName.match(name);
    if (!match.hasMatch())
        return false;
    // A number that the counter has not reached yet was not formed here: files named by a Unix
    // time ("1700000000_photo.jpg") look alike but belong to the user.
    bool ok = false;
    const qint64 prefix = match.captured(1).toLongLong(&ok);
    return ok && prefix < nextPrefix;
}

// Forms trash names from the prefix counter until one is free. Every name formed consumes a
// number, used or not.
QString next_free_trash_name(const QString &trashDirectory, const QString &bareName) {
    for (;;) {
        const QString trashName = folvaraconfig.get_lastprefixnum_as_line() + "_" + bareName;
        folvaraconfig.inc_lastprefixnum();
        if (!QFileInfo(trashDirectory + "/" + trashName).exists() &&
            !QFileInfo(trashDirectory + "/" + trashName).isSymLink())
            return trashName;
    }
}

// The trash files a description names, by the file names of the trash only: a name that could
// lead elsewhere is none of them.
QStringList described_files(const QString &descriptionFile) {
    QFile file(descriptionFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    TrashStory story;
    if (!TrashStory::from_xml(file.readAll(), &story))
        return {};
    QStringList files = story.trash_files();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString &name) { return !is_plain_name(name); }),
                files.end());
    return files;
}

// A directory that lands in the trash counts with everything below it.
quint64 entry_size(const QString &fileName) {
    const QFileInfo info(fileName);
    if (!info.isDir() || info.isSymLink())
        return static_cast<quint64>(info.size());

    quint64 size = 0;
    QDirIterator it(fileName, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size += static_cast<quint64>(it.fileInfo().size());
    }
    return size;
}

// A file that someone already took out of the trash by hand is as good as deleted; ending
// the program for it would lose the note being edited.
void delete_from_trash(const QString &fullName) {
    const QFileInfo info(fullName);
    bool removed = true;
    if (info.isDir() && !info.isSymLink())
        removed = remove_directory(fullName);
    else if (info.exists() || info.isSymLink())
        removed = QFile::remove(fullName);
    if (!removed)
        critical_error("In trash monitoring can not delete file " + fullName);
}

} // namespace

bool is_trash_file_name(const QString &name) {
    return is_trash_file_name(name, folvaraconfig.get_lastprefixnum());
}

bool is_base_copy_name(const QString &trashName) {
    return trashName.endsWith("_folvara.xml");
}

QString form_trash_name(const QString &bareName) {
    return next_free_trash_name(trashmonitoring.directory(), bareName);
}

int foreign_entry_count(const QString &directory) {
    const qint64 nextPrefix = folvaraconfig.get_lastprefixnum();
    const QStringList entries = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    return static_cast<int>(
        std::count_if(entries.cbegin(), entries.cend(), [nextPrefix](const QString &entry) {
            return !is_trash_file_name(entry, nextPrefix);
        }));
}

bool remove_directory_to_trash(QString nameDirFrom, QString *reason,
                               const QMap<QString, QString> *names) {
    const QString trashDirectory = trashmonitoring.directory();

    // A link standing where a note directory should be is removed as a link: the files it
    // points to belong to someone else.
    if (QFileInfo(nameDirFrom).isSymLink()) {
        qDebug().noquote() << "Remove link" << nameDirFrom;
        QFile::remove(nameDirFrom);
        return true;
    }

    const QDir dirFrom(nameDirFrom);
    const QStringList entries =
        dirFrom.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    // The keeper learns of the files only once all of them are in: its trimming must not delete
    // one that may still have to go back.
    QList<std::pair<QString, QString>> moved; // source, trash name
    for (const QString &entry : entries) {
        const QString source = nameDirFrom + "/" + entry;
        const bool planned = names != nullptr && is_plain_name(names->value(entry));
        const QString trashName =
            planned ? names->value(entry) : next_free_trash_name(trashDirectory, entry);
        const QString target = trashDirectory + "/" + trashName;

        qDebug().noquote() << "Move file from" << source << "to" << target;

        // A rename would replace a file that took the planned name meanwhile.
        const bool taken = planned && (QFileInfo(target).exists() || QFileInfo(target).isSymLink());
        if (taken || !QFile::rename(source, target)) {
            const QString why =
                QCoreApplication::translate("Trash", "The file %1 can not be moved into the trash "
                                                     "directory %2.")
                    .arg(QDir::toNativeSeparators(source),
                         QDir::toNativeSeparators(trashDirectory));
            qWarning().noquote() << why;
            for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
                if (!QFile::rename(trashDirectory + "/" + it->second, it->first)) {
                    // Kept in the trash then, where the keeper must know of it.
                    qWarning().noquote() << "Can not move" << it->second << "back to" << it->first;
                    trashmonitoring.add_file(it->second);
                }
            }
            if (reason != nullptr)
                *reason = why;
            return false;
        }
        moved.append({source, trashName});
    }

    // Files moved under names of a description are counted with it, as one arrival.
    for (const auto &entry : std::as_const(moved))
        if (names == nullptr || names->value(QFileInfo(entry.first).fileName()) != entry.second)
            trashmonitoring.add_file(entry.second);

    qDebug().noquote() << "Try delete directory" << nameDirFrom;
    if (QDir().rmdir(nameDirFrom))
        qDebug().noquote() << "Directory" << nameDirFrom << "delete succesfull";
    else
        qDebug().noquote() << "Directory" << nameDirFrom << "NOT deleted";
    return true;
}

namespace {

// With the effective rights, as the rename will have them.
bool can_write_into(const QString &directory) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(directory).constData(), W_OK | X_OK,
                       AT_EACCESS) == 0;
}

// An immutable or append-only entry stays where it is whoever asks, root included. A file
// system that keeps no such flags holds nothing.
bool held_by_flags(const QString &fileName) {
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

} // namespace

bool trash_can_take(const QStringList &directories, QString *reason) {
    const auto refuse = [reason](const QString &why) {
        qWarning().noquote() << why;
        if (reason != nullptr)
            *reason = why;
        return false;
    };

    const QString trashDirectory = trashmonitoring.directory();
    const QFileInfo trash(trashDirectory);
    if (!trash.isDir())
        return refuse(QCoreApplication::translate("Trash", "The trash directory %1 is missing.")
                          .arg(QDir::toNativeSeparators(trashDirectory)));
    if (!can_write_into(trashDirectory) || held_by_flags(trashDirectory))
        return refuse(
            QCoreApplication::translate("Trash", "The trash directory %1 does not take files.")
                .arg(QDir::toNativeSeparators(trashDirectory)));

    for (const QString &directory : directories) {
        const QFileInfo info(directory);
        // A link goes as a link, and a directory that is gone has nothing to move.
        if (info.isSymLink() || !info.isDir())
            continue;
        if (!can_write_into(directory) || held_by_flags(directory))
            return refuse(QCoreApplication::translate(
                              "Trash", "The files of the directory %1 can not be moved.")
                              .arg(QDir::toNativeSeparators(directory)));
        const QStringList entries =
            QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (held_by_flags(directory + "/" + entry))
                return refuse(QCoreApplication::translate("Trash", "The file %1 can not be moved.")
                                  .arg(QDir::toNativeSeparators(directory + "/" + entry)));
        }
    }
    return true;
}

void remove_file_to_trash(QString fileNameFrom) {
    const QString trashDirectory = trashmonitoring.directory();

    // A name that is taken (the counter went back with a restored conf.ini) is skipped rather
    // than ending the program.
    const QString trashName =
        next_free_trash_name(trashDirectory, QFileInfo(fileNameFrom).fileName());
    const QString target = trashDirectory + "/" + trashName;

    qDebug().noquote() << "Move file from" << fileNameFrom << "to" << target;

    if (!QFile::rename(fileNameFrom, target))
        critical_error("Can not remove file\n" + fileNameFrom + "\nto reserve file\n" + target);

    trashmonitoring.add_file(trashName);
}

bool copy_file_to_trash(const QString &fileName, QString *target) {
    const QString trashDirectory = trashmonitoring.directory();
    const QString trashName = next_free_trash_name(trashDirectory, QFileInfo(fileName).fileName());
    const QString trashPath = trashDirectory + "/" + trashName;
    if (target != nullptr)
        *target = trashPath;

    qDebug().noquote() << "Copy file from" << fileName << "to" << trashPath;

    // A hard link to a symbolic link would keep the link, not the text it led to; such a file
    // and a file on another file system are copied, and the copy is checked like any save.
    const bool linked =
        !QFileInfo(fileName).isSymLink() && ::link(QFile::encodeName(fileName).constData(),
                                                   QFile::encodeName(trashPath).constData()) == 0;
    if (!linked) {
        QFile source(fileName);
        if (!source.open(QIODevice::ReadOnly) ||
            save_file_safely(trashPath, source.readAll(), false) != SafeSaveResult::Saved)
            return false;
    }

    // A note's text comes with the story of which note it was; the file alone still counts
    // when that cannot be told.
    if (!describe_earlier_text(fileName, trashName))
        trashmonitoring.add_file(trashName);
    return true;
}

TrashMonitoring::TrashMonitoring()
    : dirSize(0) {}

TrashMonitoring::~TrashMonitoring() = default;

void TrashMonitoring::init(QString trashPath) {
    dir.setPath(trashPath);
    if (!dir.exists())
        critical_error("Can not open trash directory " + trashPath);

    path = trashPath;
    dirSize = 0;
    filesTable.clear();
    baseCopies.clear();

    // A directory chosen by mistake may hold the user's own documents: they are no part of the
    // trash, neither counted nor ever deleted.
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    const qint64 nextPrefix = folvaraconfig.get_lastprefixnum();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [nextPrefix](const QFileInfo &file) {
                                   return !is_trash_file_name(file.fileName(), nextPrefix);
                               }),
                files.end());

    // The arrivals are found from their descriptions: each file they name goes with them.
    QHash<QString, QString> arrivalOf;
    for (const QFileInfo &file : std::as_const(files)) {
        if (!file.fileName().endsWith(trashDescriptionSuffix))
            continue;
        arrivalOf.insert(file.fileName(), file.fileName());
        for (const QString &name : described_files(file.absoluteFilePath()))
            arrivalOf.insert(name, file.fileName());
    }

    // Newest first by whole seconds of modification time; within a second by name.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const qint64 aTime = a.lastModified().toSecsSinceEpoch();
        const qint64 bTime = b.lastModified().toSecsSinceEpoch();
        if (aTime != bTime)
            return aTime > bTime;
        return a.fileName() < b.fileName();
    });

    for (const QFileInfo &file : files) {
        FileData data;
        data.fileName = file.fileName();
        data.fileTime = file.metadataChangeTime().toSecsSinceEpoch();
        data.fileSize = static_cast<quint64>(file.size());
        data.arrival = arrivalOf.value(data.fileName);
        if (data.arrival.isEmpty() && is_base_copy_name(data.fileName)) {
            baseCopies.append(data);
            continue;
        }
        dirSize += data.fileSize;
        filesTable.append(data);
    }
}

void TrashMonitoring::add_entry(FileData data) {
    if (data.arrival.isEmpty() && is_base_copy_name(data.fileName))
        baseCopies.prepend(data);
    else {
        dirSize += data.fileSize;
        filesTable.prepend(data);
    }
}

void TrashMonitoring::add_arrival(const QString &description, const QStringList &files) {
    if (!is_trash_file_name(description)) {
        qWarning().noquote() << "Description" << description << "was not named by the trash";
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The description goes last, so that it stands at the front: the newest.
    QStringList all = files;
    all << description;
    for (const QString &name : std::as_const(all)) {
        const QString fullName = path + "/" + name;
        if (!is_trash_file_name(name) || !QFileInfo::exists(fullName))
            continue;
        FileData data;
        data.fileName = name;
        data.fileTime = now;
        data.fileSize = entry_size(fullName);
        data.arrival = description;
        add_entry(data);
    }
    update();
}

void TrashMonitoring::remove_arrival(const QString &description) {
    for (int i = filesTable.size() - 1; i >= 0; --i) {
        if (filesTable.at(i).arrival != description)
            continue;
        delete_from_trash(path + "/" + filesTable.at(i).fileName);
        dirSize -= filesTable.at(i).fileSize;
        filesTable.removeAt(i);
    }
}

void TrashMonitoring::add_file(QString filename) {
    if (!is_trash_file_name(filename)) {
        qWarning().noquote() << "File" << filename << "was not named by the trash, not kept in it";
        return;
    }

    FileData data;
    data.fileName = filename;
    data.fileTime = QDateTime::currentSecsSinceEpoch();
    data.fileSize = entry_size(path + "/" + filename);

    // A single file larger than the whole limit could never be kept, and keeping it for a
    // moment would evict everything older: at a large base every save of the base file would
    // empty the trash, deleted notes included. Such a file alone is let go.
    const quint64 maxSize = static_cast<quint64>(folvaraconfig.get_trashsize()) * 1000000ULL;
    if (maxSize > 0 && data.fileSize > maxSize && !is_base_copy_name(filename)) {
        qDebug().noquote() << "File" << filename << "of" << data.fileSize
                           << "bytes is larger than the whole trash, not kept";
        delete_from_trash(path + "/" + filename);
        update();
        return;
    }

    add_entry(data);
    update();
}

void TrashMonitoring::update() {
    // The limits are read on every pass: the settings dialog may have changed them. A limit that
    // is no positive number (conf.ini edited by hand while the program runs; the start refuses
    // one) deletes nothing: read as 0 it would destroy every deleted note.
    while (!filesTable.isEmpty()) {
        const qint64 maxCount = folvaraconfig.get_trashmaxfilecount();
        const quint64 maxSize = static_cast<quint64>(folvaraconfig.get_trashsize()) * 1000000ULL;
        if (maxCount <= 0 || maxSize == 0) {
            qWarning() << "The trash limits are no positive numbers; nothing is deleted";
            break;
        }
        if (filesTable.size() <= maxCount && dirSize <= maxSize)
            break;
        // The newest arrival is kept whole, even alone over a limit: it is the deletion just
        // made, and the next one will push it out.
        const QString &newest = filesTable.first().arrival;
        if (!newest.isEmpty() && filesTable.last().arrival == newest)
            break;
        remove_oldes_file();
    }

    int maxCopies = folvaraconfig.get_trashbasecopies();
    if (maxCopies < 0)
        maxCopies = 0;
    while (baseCopies.size() > maxCopies) {
        qDebug().noquote() << "Remove base copy" << baseCopies.last().fileName << "from trash";
        if (baseCopyRemover)
            baseCopyRemover(path + "/" + baseCopies.last().fileName);
        else
            delete_from_trash(path + "/" + baseCopies.last().fileName);
        baseCopies.removeLast();
    }
}

void TrashMonitoring::remove_oldes_file() {
    const FileData oldest = filesTable.last();
    const QString fullName = path + "/" + oldest.fileName;

    qDebug().noquote() << "Remove file" << fullName << "from trash";
    delete_from_trash(fullName);

    dirSize -= oldest.fileSize;
    filesTable.removeLast();

    // Never half a note: the rest of its arrival goes with it.
    if (!oldest.arrival.isEmpty())
        remove_arrival(oldest.arrival);
}

QString TrashMonitoring::directory() const {
    return path;
}

int TrashMonitoring::file_count() const {
    return filesTable.size();
}

int TrashMonitoring::base_copy_count() const {
    return baseCopies.size();
}

QStringList TrashMonitoring::file_names() const {
    QStringList names;
    for (const FileData &data : filesTable)
        names << data.fileName;
    for (const FileData &data : baseCopies)
        names << data.fileName;
    return names;
}

quint64 TrashMonitoring::dir_size() const {
    return dirSize;
}
