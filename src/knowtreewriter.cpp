#include "knowtreewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "filehelpers.h"

namespace {

QString system_error() {
    return QString::fromLocal8Bit(strerror(errno));
}

// Puts content beside the file and onto the disk, then lets ready decide whether it replaces
// the file: so a full disk or a kill never leaves half a file. The save file is cancelled on
// every failure, the temporary file with it. readHandle, when given, gets the file written
// open for reading, or -1.
template <typename Ready>
KnowTreeWriter::Outcome write_durably(const QString &fileName, const QByteArray &content,
                                      QString *reason, int *readHandle, Ready ready) {
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    const auto fail = [&file, reason](const QString &why) {
        *reason = why;
        file.cancelWriting();
        return KnowTreeWriter::Outcome::Failed;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(content) != content.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(system_error());
    const KnowTreeWriter::Outcome verdict = ready(reason);
    if (verdict != KnowTreeWriter::Outcome::Saved) {
        file.cancelWriting();
        return verdict;
    }
    if (!commit_durably(file, readHandle)) {
        *reason = file.errorString();
        return KnowTreeWriter::Outcome::Failed;
    }
    return KnowTreeWriter::Outcome::Saved;
}

// A hard link where the trash is on the same file system; else a copy, written as safely.
bool keep_in_trash(const QString &fileName, const QString &trashPath) {
    if (!QFileInfo(fileName).isSymLink() && ::link(QFile::encodeName(fileName).constData(),
                                                   QFile::encodeName(trashPath).constData()) == 0)
        return true;
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString ignored;
    return write_durably(trashPath, source.readAll(), &ignored, nullptr, [](QString *) {
               return KnowTreeWriter::Outcome::Saved;
           }) == KnowTreeWriter::Outcome::Saved;
}

} // namespace

void KnowTreeWriter::let_go_elsewhere(KnowTreeDiskState previous, QStringList files, bool now) {
    auto release = [previous = std::move(previous), files = std::move(files)]() mutable {
        // The file kept may be the last of a copy deleted here: closed after it, its blocks
        // are freed here too.
        previous.text = QByteArray();
        for (const QString &file : std::as_const(files))
            if (!QFile::remove(file))
                qWarning().noquote() << "Cannot delete" << file;
        previous.keptFile.reset();
    };
    if (now)
        release();
    else
        QThreadPool::globalInstance()->start(std::move(release));
}

KnowTreeWriter::KnowTreeWriter(QObject *parent)
    : QObject(parent) {}

KnowTreeWriter::~KnowTreeWriter() {
    if (worker.joinable())
        worker.join();
}

void KnowTreeWriter::start(KnowTreeSnapshot snapshot, const QString &fileName,
                           const DiskStamp &expected, const QString &trashDirectory,
                           const QString &trashName) {
    Q_ASSERT(!isRunning);
    isRunning = true;
    const quint64 current = ++serial;
    const QString trashPath = trashName.isEmpty() ? QString() : trashDirectory + "/" + trashName;
    worker =
        std::thread([this, current, snapshot = std::move(snapshot), fileName, expected, trashPath] {
            result = write(snapshot, fileName, expected, trashPath);
            QMetaObject::invokeMethod(
                this, [this, current] { finish(current); }, Qt::QueuedConnection);
        });
}

KnowTreeWriter::Result KnowTreeWriter::wait() {
    Q_ASSERT(isRunning);
    worker.join();
    isRunning = false;
    // Nothing of it stays here: the file it keeps open is let go with the state that took it.
    return std::exchange(result, Result());
}

void KnowTreeWriter::finish(quint64 finished) {
    // A write already waited for, or one before it, told its result there.
    if (!isRunning || finished != serial)
        return;
    worker.join();
    isRunning = false;
    emit written(std::exchange(result, Result()));
}

KnowTreeWriter::Result KnowTreeWriter::write(const KnowTreeSnapshot &snapshot,
                                             const QString &fileName, const DiskStamp &expected,
                                             const QString &trashPath) {
    Result result;
    const QByteArray text = snapshot.to_xml();
    bool trashed = false;
    int readHandle = -1;
    const auto ready = [&](QString *reason) {
        // As late as it can be: a version another program wrote while this text was formed
        // is merged, never written over.
        if (expected.changed_elsewhere(fileName))
            return Outcome::ChangedElsewhere;
        if (!trashPath.isEmpty() && QFileInfo::exists(fileName)) {
            if (!keep_in_trash(fileName, trashPath)) {
                *reason = QObject::tr("The previous version could not be kept in the trash.");
                return Outcome::Failed;
            }
            trashed = true;
        }
        return Outcome::Saved;
    };
    result.outcome = write_durably(fileName, text, &result.reason, &readHandle, ready);
    if (trashed)
        result.trashName = QFileInfo(trashPath).fileName();
    if (result.outcome != Outcome::Saved) {
        qDebug().noquote() << "Cant open file " + fileName + " for write.";
        return result;
    }
    result.onDisk = std::chrono::steady_clock::now();
    // The file written is kept open, not its text: a large base would hold it twice.
    result.state = KnowTreeDiskState::of_written(fileName, text, readHandle);
    // The next look at the stamp is made in the interface's thread; it is made quick here.
    result.state.stamp.settle(fileName, settleWaitMs);
    return result;
}
