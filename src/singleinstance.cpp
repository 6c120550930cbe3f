#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const QByteArray showRequest = "show\n";
}

SingleInstance::SingleInstance(const QString &programPath, QObject *parent)
    : QObject(parent)
    , fileName(lock_file_name_for(programPath))
    , server(nullptr) {}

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

QString SingleInstance::serverName() const {
    // A full path: the socket stays in the user's own runtime directory, beside the lock.
    return fileName.left(fileName.size() - int(qstrlen(".lock"))) + ".sock";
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

bool SingleInstance::listen() {
    if (server != nullptr)
        return server->isListening();

    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a crashed instance.
    QLocalServer::removeServer(serverName());
    if (!server->listen(serverName())) {
        qWarning().noquote() << "Can not listen for later starts on" << serverName() << ":"
                             << server->errorString();
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::read_request);
    return true;
}

void SingleInstance::release() {
    if (server != nullptr) {
        server->close();
        delete server;
        server = nullptr;
    }
    if (lock)
        lock->unlock();
    lock.reset();
}

void SingleInstance::read_request() {
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // Only the one known request is acted on; anything else on the socket is ignored.
            if (socket->bytesAvailable() < showRequest.size())
                return;
            const QByteArray request = socket->read(showRequest.size());
            socket->disconnectFromServer();
            if (request == showRequest)
                emit show_requested();
        });
    }
}

bool SingleInstance::ask_running_instance_to_show(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(showRequest);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}
