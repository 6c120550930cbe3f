#include "datadirectorylock.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QLockFile>
#include <QSysInfo>

DataDirectoryLock::DataDirectoryLock(const QString &dataDirectory)
    : fileName(dataDirectory.isEmpty() ? QString() : file_name_for(dataDirectory)) {}

DataDirectoryLock::~DataDirectoryLock() = default;

QString DataDirectoryLock::file_name_for(const QString &dataDirectory) {
    // The host name alone is shared by many fresh installations ("debian", "localhost"); the
    // machine id alone by cloned virtual machines.
    const QByteArray machine =
        QSysInfo::machineUniqueId() + '\n' + QSysInfo::machineHostName().toUtf8();
    const QByteArray key = QCryptographicHash::hash(machine, QCryptographicHash::Sha1);
    return dataDirectory + "/.folvara-" + QString::fromLatin1(key.toHex().left(12)) + ".lock";
}

DataDirectoryLock::State DataDirectoryLock::lock() {
    if (current == State::Held)
        return current;
    holderPid = 0;
    if (fileName.isEmpty())
        return current = State::Unavailable;

    file = std::make_unique<QLockFile>(fileName);
    // Only a dead holder makes the lock stale, never its age: a program may run for weeks.
    file->setStaleLockTime(0);
    if (file->tryLock(0))
        return current = State::Held;

    if (file->error() == QLockFile::LockFailedError) {
        QString host;
        QString application;
        file->getLockInfo(&holderPid, &host, &application);
        file.reset();
        return current = State::HeldElsewhere;
    }

    qWarning().noquote() << "The data directory can not be locked with" << fileName;
    file.reset();
    return current = State::Unavailable;
}

void DataDirectoryLock::release() {
    if (file)
        file->unlock();
    file.reset();
    current = State::None;
}
