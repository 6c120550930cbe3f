/*
 * Turns a list of HTML files into notes in two passes. read_structure() makes a note for each
 * usable file and fills the table of keys; build_text() then loads one note's file into a document
 * and settles its pictures and links. The structure has to be read first, since a link can lead to
 * a file that stands later in the list.
 */
#include "htmlimporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

HtmlImporter::HtmlImporter(const QStringList &files)
    : files(files) {}

bool HtmlImporter::read_structure(ImportBranch &top, ImportContext &context) {
    for (const QString &file : std::as_const(files)) {
        const QFileInfo info(file);
        if (!info.isFile()) {
            context.not_carried(QDir::toNativeSeparators(file), tr("there is no such file"));
            continue;
        }
        if (info.size() > ImportContext::max_file_size()) {
            context.not_carried(QDir::toNativeSeparators(file),
                                tr("the file is larger than a note can hold"));
            continue;
        }
        ImportNote note;
        note.key = info.absoluteFilePath();
        note.name = info.completeBaseName();
        note.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        top.notes << note;
        // The canonical path has symbolic links and dots resolved, so different spellings of a
        // link to one file meet in the same entry.
        keys.insert(info.canonicalFilePath(), note.key);
    }
    return true;
}

void HtmlImporter::build_text(ImportNote &note, QTextDocument &document, ImportContext &context) {
    QFile file(note.key);
    if (!file.open(QIODevice::ReadOnly)) {
        context.fail(tr("%1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(note.key), file.errorString()));
        return;
    }
    const QByteArray content = file.readAll();
    // The file's own charset when it declares one, else UTF-8.
    auto decoder = QStringDecoder::decoderForHtml(content);
    const QString html =
        decoder.isValid() ? QString(decoder.decode(content)) : QString::fromUtf8(content);
    document.setHtml(html);

    const QString title = document.metaInformation(QTextDocument::DocumentTitle).trimmed();
    if (!title.isEmpty())
        note.name = title;

    const QString directory = QFileInfo(note.key).absolutePath();
    context.carry_pictures(&document, directory, directory);
    context.settle_links(&document, [this, &directory](const QString &href) {
        const QUrl url(href);
        if (!url.scheme().isEmpty() && url.scheme() != QLatin1String("file"))
            return QString();
        // A relative link gives only its path: other.html#part looks up other.html, and #part
        // alone has an empty path and finds no note.
        const QString path = url.scheme().isEmpty() ? url.path() : url.toLocalFile();
        if (path.isEmpty())
            return QString();
        // The canonical path of a missing file is empty, which is no key in the table, so the
        // result is empty too.
        const QString target =
            QFileInfo(QDir(directory).absoluteFilePath(path)).canonicalFilePath();
        return keys.value(target);
    });
}
