#include "recoverykeeper.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QUrl>

#include "editor.h"
#include "recoverycopy.h"

namespace {

// The pictures of the document that its note directory does not hold yet: only they would be
// lost with the program.
QMap<QString, QByteArray> pictures_not_on_disk(QTextDocument *document, const QString &noteDir) {
    QMap<QString, QByteArray> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            if (pictures.contains(name) || name.contains('/') || name.contains('\\') ||
                QFileInfo::exists(noteDir + "/" + name))
                continue;

            const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
            QImage image;
            if (resource.metaType() == QMetaType::fromType<QImage>())
                image = resource.value<QImage>();
            else if (resource.metaType() == QMetaType::fromType<QPixmap>())
                image = resource.value<QPixmap>().toImage();
            else if (resource.metaType() == QMetaType::fromType<QByteArray>())
                image.loadFromData(resource.toByteArray());
            if (image.isNull())
                continue;

            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG"))
                pictures.insert(name, png);
        }
    }
    return pictures;
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Editor *editor, const QString &directory, NoteDescriber describer,
                               QObject *parent)
    : QObject(parent)
    , editor(editor)
    , recoveryDirectory(directory)
    , describe(std::move(describer))
    , idleTimer(new QTimer(this))
    , longestTimer(new QTimer(this)) {
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(idleDelayMs);
    longestTimer->setSingleShot(true);
    longestTimer->setInterval(longestDelayMs);

    connect(idleTimer, &QTimer::timeout, this, &RecoveryKeeper::write_copy_now);
    connect(longestTimer, &QTimer::timeout, this, &RecoveryKeeper::write_copy_now);
    connect(editor->get_textarea_document(), &QTextDocument::contentsChanged, this,
            &RecoveryKeeper::on_contents_changed);
    connect(editor, &Editor::textarea_saved, this, &RecoveryKeeper::on_editor_saved);
}

void RecoveryKeeper::on_contents_changed() {
    // Loading a note changes the contents too, but leaves nothing unsaved.
    if (!editor->get_textarea_modified())
        return;
    idleTimer->start();
    if (!longestTimer->isActive())
        longestTimer->start();
}

bool RecoveryKeeper::write_copy_now() {
    idleTimer->stop();
    longestTimer->stop();

    const QString workDirectory = editor->get_work_directory();
    if (workDirectory.isEmpty() || editor->get_file_name().isEmpty() ||
        !editor->get_textarea_modified())
        return false;

    RecoveryCopy copy;
    copy.dir = QFileInfo(workDirectory).fileName();
    if (!describe || !describe(copy.dir, copy))
        return false;
    copy.time = QDateTime::currentDateTime();
    copy.html = editor->get_textarea();
    copy.pictures = pictures_not_on_disk(editor->get_textarea_document(), workDirectory);

    if (!copy.write(recoveryDirectory)) {
        qWarning().noquote() << "Can not write the recovery copy of" << copy.dir << "into"
                             << recoveryDirectory;
        return false;
    }
    qDebug().noquote() << "Recovery copy of" << copy.dir << "written";
    return true;
}

void RecoveryKeeper::on_editor_saved(const QString &workDirectory) {
    const QString dir = QFileInfo(workDirectory).fileName();
    if (RecoveryCopy::remove(recoveryDirectory, dir))
        qDebug().noquote() << "Recovery copy of" << dir << "removed after the save";
    // Typing since the last copy is saved as well: nothing is waiting any more.
    if (!editor->get_textarea_modified()) {
        idleTimer->stop();
        longestTimer->stop();
    }
}
