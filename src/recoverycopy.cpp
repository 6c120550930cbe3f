/*
 * Keeps the unsaved text of a note in one binary file per note directory and reads it back. The
 * file name comes from the directory name, so a newer copy replaces the older one, and removal
 * finds it without opening anything. Writing and reading share a fixed field order behind a magic
 * value and a version number, and both must change together.
 */
#include "recoverycopy.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "filehelpers.h"
#include "globalparameters.h"
#include "main.h"

namespace {

const QByteArray magic = "FOLVARA-RECOVERY";
// To be raised whenever the streamed fields or their order change: read refuses any other number
// instead of misreading the fields.
const qint32 formatVersion = 1;
const QString suffix = ".recovery";

bool make_private_directory(const QString &directory) {
    if (!QFileInfo(directory).isDir() && !QDir().mkpath(directory))
        return false;
    return QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
}

} // namespace

QString RecoveryCopy::default_directory() {
    return globalParameters.getWorkDirectory() + "/recovery";
}

QString RecoveryCopy::file_name_for(const QString &directory, const QString &dir) {
    return directory + "/" + dir + suffix;
}

bool RecoveryCopy::write(const QString &directory) const {
    if (!is_plain_name(dir) || !make_private_directory(directory))
        return false;

    QByteArray content;
    {
        QDataStream stream(&content, QIODevice::WriteOnly);
        // Fixes how Qt encodes the fields, whatever Qt the program runs with; read has to set the
        // same value.
        stream.setVersion(QDataStream::Qt_6_4);
        stream << magic << formatVersion << dir << id << name << author << url << tags << branchPath
               << branchNames << time << html << pictures;
    }

    QSaveFile file(file_name_for(directory, dir));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before any content goes in, so the text is at no moment readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Fields may already be overwritten when this returns false, so the object is then to be dropped,
// as read_all does.
bool RecoveryCopy::read(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_6_4);
    QByteArray readMagic;
    qint32 version = 0;
    stream >> readMagic >> version;
    if (readMagic != magic || version != formatVersion)
        return false;
    stream >> dir >> id >> name >> author >> url >> tags >> branchPath >> branchNames >> time >>
        html >> pictures;
    // A copy whose dir is "abc" must be named "abc.recovery"; under another name, remove would not
    // find it.
    return stream.status() == QDataStream::Ok && is_plain_name(dir) &&
           QFileInfo(fileName).fileName() == dir + suffix;
}

QList<RecoveryCopy> RecoveryCopy::read_all(const QString &directory) {
    QList<RecoveryCopy> copies;
    const QStringList names = QDir(directory).entryList({"*" + suffix}, QDir::Files);
    for (const QString &name : names) {
        RecoveryCopy copy;
        if (copy.read(directory + "/" + name))
            copies << copy;
        else
            qDebug().noquote() << "Recovery copy" << name << "is not readable, left as it is";
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.time < b.time; });
    return copies;
}

bool RecoveryCopy::remove(const QString &directory, const QString &dir) {
    if (!is_plain_name(dir))
        return false;
    const QString fileName = file_name_for(directory, dir);
    // A missing file counts as success: true means that no copy is left.
    return !QFileInfo::exists(fileName) || QFile::remove(fileName);
}
