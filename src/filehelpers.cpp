#include "filehelpers.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appconfig.h"
#include "main.h"
#include "notetextcache.h"
#include "resourcefiles.h"
#include "trashmonitoring.h"

QString create_temp_directory() {
    // The names are predictable, and the temporary directory is shared with every user: a
    // directory that already stands there may belong to someone else and is never used.
    for (;;) {
        const qint64 number = folvaraconfig.get_lastidnum();
        folvaraconfig.inc_lastidnum();

        // A temporary directory that does not exist gives an empty path, which would put the
        // directory at the root of the file system.
        const QString tempPath = QDir::tempPath().isEmpty() ? QString("/tmp") : QDir::tempPath();
        const QString path = tempPath + "/folvara" + QString::number(number);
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

    // Given a link, the link goes; what it points to is not ours.
    if (dirInfo.isSymLink() || !dirInfo.isDir())
        return QFile::remove(dirName);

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

    // Each copy is written safely and checked: a picture cut short by a full disk would stand for
    // the picture for good.
    const QStringList files = fromDir.entryList(QDir::Files);
    for (const QString &file : files) {
        const QString target = toName + "/" + file;
        if (QFileInfo::exists(target))
            continue;
        QFile source(fromName + "/" + file);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        if (save_file_safely(target, source.readAll(), false) != SafeSaveResult::Saved)
            return false;
    }

    return true;
}

QMap<QString, QByteArray> get_files_from_directory(QString dirName, QString fileMask) {
    QMap<QString, QByteArray> result;

    const QDir dir(dirName);
    if (!dir.exists()) {
        qDebug().noquote() << "get_files_from_directory() : Can not find directory" << dirName;
        return result;
    }

    // A symbolic link in a note's directory may lead anywhere: only the note's own files are
    // read.
    const QFileInfoList files =
        dir.entryInfoList(QStringList{fileMask}, QDir::Files | QDir::NoSymLinks);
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
        // A name from a clipboard or a file is used only as a name inside the directory.
        if (!is_plain_name(it.key()) || save_file_safely(dirName + "/" + it.key(), it.value(),
                                                         false) != SafeSaveResult::Saved) {
            qDebug().noquote() << "save_files_to_directory() : Can not save file '" + it.key() +
                                      "' to directory '" + dirName + "'";
            return false;
        }
    }

    return true;
}

bool is_plain_name(const QString &name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\\') && !name.contains(QChar(0));
}

bool note_file_is_inside(const QString &baseDirectory, const QString &dir, const QString &file) {
    if (!is_plain_name(dir) || !is_plain_name(file))
        return false;
    // A note directory or text file that is a symbolic link could lead outside base/ although
    // its names are plain.
    const QString noteDirectory = baseDirectory + "/" + dir;
    return !QFileInfo(noteDirectory).isSymLink() &&
           !QFileInfo(noteDirectory + "/" + file).isSymLink();
}

int reopen_for_reading(int handle) {
    // A temporary file without a name yet can only be reached through its descriptor.
    return ::open(QByteArray("/proc/self/fd/" + QByteArray::number(handle)).constData(),
                  O_RDONLY | O_CLOEXEC);
}

SafeSaveResult save_file_safely(const QString &fileName, const QByteArray &content,
                                bool previousToTrash, QString *reason, int *readHandle) {
    if (readHandle != nullptr)
        *readHandle = -1;
    // The new text goes to a temporary file beside the target and reaches the disk; only then
    // does a rename put it in place, so a full disk or a crash never leaves half a file. Small
    // writes sit in a buffer until the flush, which is where a full disk shows.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    const auto fail = [&file, reason](SafeSaveResult result, const QString &why) {
        if (reason != nullptr)
            *reason = why;
        file.cancelWriting();
        return result;
    };

    if (!file.open(QIODevice::WriteOnly))
        return fail(SafeSaveResult::WriteFailed, file.errorString());
    if (file.write(content) != content.size() || !file.flush())
        return fail(SafeSaveResult::WriteFailed, file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(SafeSaveResult::WriteFailed, QString::fromLocal8Bit(strerror(errno)));

    if (previousToTrash && QFileInfo::exists(fileName) && !copy_file_to_trash(fileName))
        return fail(SafeSaveResult::TrashFailed,
                    QObject::tr("The previous version could not be kept in the trash."));

    // Whatever happens now, the search must read this file anew.
    NoteTextCache::instance().forget(fileName);
    if (!commit_durably(file, readHandle)) {
        if (reason != nullptr)
            *reason = file.errorString();
        return SafeSaveResult::WriteFailed;
    }
    return SafeSaveResult::Saved;
}

bool commit_durably(QSaveFile &file, int *readHandle) {
    if (readHandle != nullptr)
        *readHandle = -1;
    // Opened before the rename: once the file stands at its path, another program may already
    // have put its own there.
    const int kept = readHandle != nullptr ? reopen_for_reading(file.handle()) : -1;
    if (!file.commit()) {
        if (kept >= 0)
            ::close(kept);
        return false;
    }
    if (readHandle != nullptr)
        *readHandle = kept;
    // The rename itself reaches the disk with the directory.
    const int dirHandle =
        ::open(QFile::encodeName(QFileInfo(file.fileName()).absolutePath()).constData(), O_RDONLY);
    if (dirHandle >= 0) {
        ::fsync(dirHandle);
        ::close(dirHandle);
    }
    return true;
}

bool save_image_safely(const QImage &image, const QString &fileName, QString *reason) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (reason != nullptr)
            *reason = QObject::tr("The picture could not be encoded.");
        return false;
    }
    return save_file_safely(fileName, data, false, reason) == SafeSaveResult::Saved;
}

bool compare_QStringList_len(const QStringList &list1, const QStringList &list2) {
    return list1.size() < list2.size();
}

void show_list_box(QWidget *parent, const QString &title, const QString &text,
                   const QStringList &items) {
    // A box of thousands of lines would not fit the screen; the details scroll.
    const int shown = 10;
    QString message = text;
    if (!items.isEmpty())
        message += "\n\n" + items.mid(0, shown).join("\n");
    const int more = static_cast<int>(items.size()) - shown;
    if (more > 0)
        message += "\n" + QCoreApplication::translate("FileHelpers", "and %1 more").arg(more);

    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    // Note titles are the user's text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    if (items.size() > shown)
        box.setDetailedText(items.join("\n"));
    box.addButton(QCoreApplication::translate("FileHelpers", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

QAction *create_action(QObject *parent, const QString &text, const QString &statusTip,
                       const QString &iconFile) {
    auto *action = new QAction(text, parent);
    action->setStatusTip(statusTip);
    if (!iconFile.isEmpty())
        action->setIcon(load_icon(iconFile));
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
    name_tool_line_extension(tools_line);
}

void name_tool_line_extension(QToolBar *tools_line) {
    // Shown when the line is too narrow for its buttons; Qt gives it an arrow and no name.
    auto *extension = tools_line->findChild<QToolButton *>("qt_toolbar_ext_button");
    if (extension != nullptr && extension->accessibleName().isEmpty()) {
        const QString name = QCoreApplication::translate("filehelpers", "More tools");
        extension->setAccessibleName(name);
        extension->setToolTip(name);
    }
}

int imin(int x1, int x2) {
    return x1 < x2 ? x1 : x2;
}
