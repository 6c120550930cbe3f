#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString &programPath)
    : fileName(lock_file_name_for(programPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lock_file_name_for(const QString &programPath) {
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();

    const QByteArray key = QCryptographicHash::hash(
        QFileInfo(programPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return directory + "/folvara-" + QString::fromLatin1(key.toHex().left(16)) + ".lock";
}

QString SingleInstance::lockFileName() const {
    return fileName;
}

bool SingleInstance::isRunning() {
    if (lock && lock->isLocked())
        return false;

    lock = std::make_unique<QLockFile>(fileName);
    // Only a dead owner makes the lock stale, never its age: the first instance may run for days.
    lock->setStaleLockTime(0);

    if (lock->tryLock(0))
        return false;

    if (lock->error() == QLockFile::LockFailedError)
        return true;

    // A lock that cannot be written at all (no runtime directory, no rights) must not keep the
    // user from his notes.
    qWarning().noquote() << "Single instance check not possible with lock file" << fileName;
    return false;
}
