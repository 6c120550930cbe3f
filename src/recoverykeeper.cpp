#include "recoverykeeper.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QtConcurrent>

#include "documentsnapshot.h"
#include "editor.h"
#include "editortextarea.h"
#include "recoverycopy.h"

namespace {

// The names of the pictures the text shows, for a document the snapshot does not understand.
QStringList image_names(const QTextDocument *document) {
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                names.append(fragment.charFormat().toImageFormat().name());
        }
    }
    names.removeDuplicates();
    return names;
}

// The pictures of the document that its note directory does not hold yet: only they would be
// lost with the program.
QMap<QString, QImage> pictures_not_on_disk(const QTextDocument *document, const QStringList &names,
                                           const QString &noteDir) {
    QMap<QString, QImage> pictures;
    for (const QString &name : names) {
        if (name.contains('/') || name.contains('\\') || QFileInfo::exists(noteDir + "/" + name))
            continue;
        const QImage image = EditorTextArea::picture_image(document, name);
        if (!image.isNull())
            pictures.insert(name, image);
    }
    return pictures;
}

// Runs on the worker thread: the export of the document rebuilt from its snapshot (unless the
// editor's thread had to export it itself), and everything after, the fsync of the file among it.
RecoveryKeeper::CopyResult write_copy(bool fromSnapshot, const DocumentSnapshot &snapshot,
                                      const QString &exportedHtml, RecoveryCopy copy,
                                      const QMap<QString, QImage> &images,
                                      const QString &directory) {
    QString html = exportedHtml;
    if (fromSnapshot) {
        const std::unique_ptr<QTextDocument> rebuilt = snapshot.rebuild();
        if (!rebuilt)
            return RecoveryKeeper::CopyResult::NeedsExport;
        html = rebuilt->toHtml();
    }
    copy.html = Editor::storage_html(html);
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (it.value().save(&buffer, "PNG"))
            copy.pictures.insert(it.key(), png);
    }
    return copy.write(directory) ? RecoveryKeeper::CopyResult::Written
                                 : RecoveryKeeper::CopyResult::Failed;
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Editor *editor, const QString &directory, NoteDescriber describer,
                               QObject *parent)
    : QObject(parent)
    , editor(editor)
    , recoveryDirectory(directory)
    , describe(std::move(describer))
    , idleTimer(new QTimer(this))
    , longestTimer(new QTimer(this))
    , watcher(new QFutureWatcher<CopyResult>(this))
    , savedWhileCopying(false)
    , copyAgain(false)
    , exportNext(false)
    , lastFromSnapshot(false) {
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(idleDelayMs);
    longestTimer->setSingleShot(true);
    longestTimer->setInterval(longestDelayMs);

    connect(idleTimer, &QTimer::timeout, this, &RecoveryKeeper::write_copy_now);
    connect(longestTimer, &QTimer::timeout, this, &RecoveryKeeper::write_copy_now);
    connect(watcher, &QFutureWatcher<CopyResult>::finished, this,
            &RecoveryKeeper::on_copy_finished);
    connect(editor->get_textarea_document(), &QTextDocument::contentsChanged, this,
            &RecoveryKeeper::on_contents_changed);
    connect(editor, &Editor::textarea_saved, this, &RecoveryKeeper::on_editor_saved);
}

RecoveryKeeper::~RecoveryKeeper() {
    // The editor may already be gone: no further copy is started from here.
    copyAgain = false;
    wait_for_copy();
}

void RecoveryKeeper::wait_for_copy() {
    // A copy that had to be exported again follows at once: it is waited for as well.
    while (!copyingDir.isEmpty()) {
        watcher->waitForFinished();
        on_copy_finished();
    }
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

    if (editor == nullptr)
        return false;
    const QString workDirectory = editor->get_work_directory();
    if (workDirectory.isEmpty() || editor->get_file_name().isEmpty() ||
        !editor->get_textarea_modified())
        return false;

    if (!copyingDir.isEmpty()) {
        // One copy at a time; the newest text follows as soon as this one is on disk.
        copyAgain = true;
        return true;
    }

    RecoveryCopy copy;
    copy.dir = QFileInfo(workDirectory).fileName();
    if (!describe || !describe(copy.dir, copy))
        return false;
    copy.time = QDateTime::currentDateTime();

    // The document belongs to the editor's thread: a snapshot of it is taken here, and the worker
    // thread rebuilds and exports it. What the snapshot does not understand is exported here.
    QTextDocument *document = editor->get_textarea_document();
    DocumentSnapshot snapshot;
    lastFromSnapshot = !std::exchange(exportNext, false) && snapshot.take(document);
    const QMap<QString, QImage> images = pictures_not_on_disk(
        document, lastFromSnapshot ? snapshot.image_names() : image_names(document), workDirectory);
    const QString exported = lastFromSnapshot ? QString() : document->toHtml();
    copyingDir = copy.dir;
    savedWhileCopying = false;

    watcher->setFuture(QtConcurrent::run(write_copy, lastFromSnapshot, std::move(snapshot),
                                         exported, copy, images, recoveryDirectory));
    return true;
}

void RecoveryKeeper::on_copy_finished() {
    if (copyingDir.isEmpty())
        return;
    const CopyResult result = watcher->future().result();
    const QString dir = std::exchange(copyingDir, QString());

    if (result == CopyResult::NeedsExport) {
        // Never a copy that might differ from the text: this one is exported in the editor's
        // thread, at once unless the note was saved meanwhile.
        qDebug().noquote() << "The snapshot of" << dir
                             << "did not rebuild the same document; exporting it directly";
        copyAgain = false;
        if (!savedWhileCopying) {
            exportNext = true;
            write_copy_now();
        }
        return;
    }
    const bool written = result == CopyResult::Written;

    if (!written)
        qWarning().noquote() << "Can not write the recovery copy of" << dir << "into"
                             << recoveryDirectory;
    else
        qDebug().noquote() << "Recovery copy of" << dir << "written";

    // A save that came while the copy was made already holds everything in it.
    if (savedWhileCopying)
        RecoveryCopy::remove(recoveryDirectory, dir);
    emit copy_written(dir, written && !savedWhileCopying);

    if (std::exchange(copyAgain, false))
        write_copy_now();
}

void RecoveryKeeper::on_editor_saved(const QString &workDirectory) {
    const QString dir = QFileInfo(workDirectory).fileName();
    if (dir == copyingDir)
        savedWhileCopying = true;
    if (RecoveryCopy::remove(recoveryDirectory, dir))
        qDebug().noquote() << "Recovery copy of" << dir << "removed after the save";
    // Typing since the last copy is saved as well: nothing is waiting any more.
    if (editor != nullptr && !editor->get_textarea_modified()) {
        idleTimer->stop();
        longestTimer->stop();
        copyAgain = false;
    }
}
