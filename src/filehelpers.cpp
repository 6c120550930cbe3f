#include "filehelpers.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <sys/stat.h>

#include "appconfig.h"
#include "main.h"
#include "trashmonitoring.h"

QString create_temp_directory() {
    // The names are predictable, and the temporary directory is shared with every user: a
    // directory that already stands there may belong to someone else and is never used.
    for (;;) {
        const int number = folvaraconfig.get_lastidnum();
        folvaraconfig.inc_lastidnum();

        const QString path = QDir::tempPath() + "/folvara" + QString::number(number);
        if (mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno != EEXIST) {
            qDebug().noquote() << "Create temporary directory" << path;
            return path;
        }
    }
}

bool remove_directory(const QString &dirName) {
    const QFileInfo dirInfo(dirName);
    if (!dirInfo.exists() && !dirInfo.isSymLink())
        return true;

    const QDir dir(dirName);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);

    for (const QFileInfo &entry : entries) {
        // A link to a directory is removed as a link: what it points to is not ours.
        const bool removed = (entry.isDir() && !entry.isSymLink())
                                 ? remove_directory(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }

    return QDir().rmdir(dirName);
}

bool copy_directory(const QString &fromName, const QString &toName) {
    const QDir fromDir(fromName);
    const QDir toDir(toName);
    if (!fromDir.exists() || !toDir.exists())
        return false;

    const QStringList files = fromDir.entryList(QDir::Files);
    for (const QString &file : files)
        QFile::copy(fromName + "/" + file, toName + "/" + file);

    return true;
}

QMap<QString, QByteArray> get_files_from_directory(QString dirName, QString fileMask) {
    QMap<QString, QByteArray> result;

    const QDir dir(dirName);
    if (!dir.exists()) {
        qDebug().noquote() << "get_files_from_directory() : Can not find directory" << dirName;
        return result;
    }

    const QFileInfoList files = dir.entryInfoList(QStringList{fileMask}, QDir::Files);
    for (const QFileInfo &file : files) {
        QFile source(file.absoluteFilePath());
        if (!source.open(QIODevice::ReadOnly))
            critical_error("get_files_from_directory() : File '" + file.absoluteFilePath() +
                           "' open error");
        result.insert(file.fileName(), source.readAll());
    }

    return result;
}

bool save_files_to_directory(QString dirName, QMap<QString, QByteArray> fileList) {
    qDebug().noquote() << "save_files_to_directory() : Directory name" << dirName;

    if (!QDir(dirName).exists()) {
        qDebug().noquote() << "save_files_to_directory() : Can not find directory" << dirName;
        return false;
    }

    for (auto it = fileList.cbegin(); it != fileList.cend(); ++it) {
        qDebug().noquote() << "save_files_to_directory() : Save file" << it.key();
        QFile target(dirName + "/" + it.key());
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qDebug().noquote() << "save_files_to_directory() : Can not save file '" + it.key() +
                                      "' to directory '" + dirName + "'";
            return false;
        }
        target.write(it.value());
    }

    return true;
}

SafeSaveResult save_file_safely(const QString &fileName, const QByteArray &content,
                                bool previousToTrash) {
    // The new text goes to a temporary file beside the target and is flushed to disk; only then
    // does a rename put it in place, so a full disk or a crash never leaves half a file.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        file.cancelWriting();
        return SafeSaveResult::WriteFailed;
    }

    if (previousToTrash && QFileInfo::exists(fileName) && !copy_file_to_trash(fileName)) {
        file.cancelWriting();
        return SafeSaveResult::TrashFailed;
    }

    return file.commit() ? SafeSaveResult::Saved : SafeSaveResult::WriteFailed;
}

bool compare_QStringList_len(const QStringList &list1, const QStringList &list2) {
    return list1.size() < list2.size();
}

QAction *create_action(QObject *parent, const QString &text, const QString &statusTip,
                       const QString &iconFile) {
    auto *action = new QAction(text, parent);
    action->setStatusTip(statusTip);
    if (!iconFile.isEmpty())
        action->setIcon(QIcon(iconFile));
    return action;
}

void insert_action_as_button(QToolBar *tools_line, QAction *action) {
    tools_line->addAction(action);
    if (auto *button = qobject_cast<QToolButton *>(tools_line->widgetForAction(action))) {
        button->setAutoRaise(false);
        // The button shows only its icon: the longer status tip tells what it does, also to a
        // screen reader.
        const QString tip = action->statusTip().isEmpty() ? action->toolTip() : action->statusTip();
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
}

int imin(int x1, int x2) {
    return x1 < x2 ? x1 : x2;
}
