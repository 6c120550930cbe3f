/*
 * Exports a branch of notes as a tree of folders, pages and pictures. A first pass fixes the path
 * of every folder and page, so that links can point to pages not yet made. The notes then go
 * through in batches: threads read the texts, the calling thread names and copies the pictures,
 * threads build the pages, and the calling thread writes them. Threads work on their own batch
 * entry and only read the shared paths, while naming and writing stay on one thread and in tree
 * order. The target folder is committed last, after the user has agreed to any replacement.
 */
#include "folderexporter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QtConcurrent>

#include "exportedtext.h"
#include "exportfolder.h"
#include "filehelpers.h"

namespace {

// An empty folder means the top of the export; the path then gets no leading slash and stays
// relative.
QString joined(const QString &folder, const QString &name) {
    return folder.isEmpty() ? name : folder + "/" + name;
}

// Notes made into pages at once by the threads, between two looks at Cancel.
const int batchSize = 64;

// For a single name, not a path, since a slash would be encoded too: "a b.html" becomes
// "a%20b.html".
QString encoded_name(const QString &name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

FolderExporter::FolderExporter(const TreeItem *branch, const QString &baseDirectory)
    : exported(branch, baseDirectory) {}

FolderExporter::~FolderExporter() = default;

QString FolderExporter::folder_name() const {
    return ExportNames::safe_stem(exported.title(), tr("Knowledge base"));
}

// Drops the folders both paths share, climbs out of the rest and descends to the target: from
// "a/b" to "a/c/p q.html" one folder is shared, which gives "../c/p%20q.html".
QString FolderExporter::relative_link(const QString &fromFolder, const QString &toPath) {
    // Splitting an empty string would give one empty part, which would count as a folder and add a
    // wrong "..".
    const QStringList from = fromFolder.isEmpty() ? QStringList() : fromFolder.split('/');
    const QStringList to = toPath.split('/');
    qsizetype common = 0;
    // The last part of the target is its file name, so it is kept out of the comparison and the
    // link always ends in it.
    while (common < from.size() && common < to.size() - 1 && from.at(common) == to.at(common))
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts << "..";
    for (qsizetype i = common; i < to.size(); ++i)
        parts << encoded_name(to.at(i));
    return parts.join('/');
}

QString FolderExporter::link_from_note(int note, const QString &toPath) const {
    return relative_link(folder_path(exported.notes().at(note).branch), toPath);
}

bool FolderExporter::finish(ExportFolder &) {
    return true;
}

// Must run before folder_path, page_path or link_from_note is used. Later calls return at once,
// since naming again would reserve a second set of names.
void FolderExporter::plan() {
    if (planned)
        return;
    planned = true;
    // The export's own files claim their names before any branch or note asks for one.
    for (const QString &name : own_top_files())
        names.take(QString(), name);

    const QList<ExportTree::Branch> &branches = exported.branches();
    const QList<ExportTree::Note> &notes = exported.notes();
    folderPaths = QStringList(branches.size(), QString());
    pagePaths = QStringList(notes.size(), QString());
    // A branch comes before its sub-branches, so its folder is named first.
    for (qsizetype b = 0; b < branches.size(); ++b) {
        const ExportTree::Branch &branch = branches.at(b);
        // Branch 0 is the exported branch itself; its path stays empty because it is the export's
        // folder.
        if (b > 0) {
            const QString parent = folderPaths.at(branch.parent);
            folderPaths[b] = joined(
                parent, names.reserve(parent, ExportNames::safe_stem(branch.name, tr("branch")),
                                      QString()));
        }
        // A branch's notes are named before its sub-branches, whose turn comes later in the outer
        // loop. Changing this order could change the names given.
        for (const int note : branch.notes) {
            const QString stem = ExportNames::safe_stem(notes.at(note).name, tr("note"));
            pagePaths[note] =
                joined(folderPaths.at(b), names.reserve(folderPaths.at(b), stem, page_suffix()));
        }
    }
}

QString FolderExporter::place_picture(int note, const QString &name, ExportFolder &folder,
                                      Result &result) {
    const ExportTree::Note &n = exported.notes().at(note);
    const QString folderPath = folder_path(n.branch);
    const QString source = n.directory + "/" + name;
    const QFileInfo info(source);
    // An empty directory would turn the source into a path at the root of the disk. The test for a
    // link is separate because isFile also accepts a link that leads to a file.
    if (n.directory.isEmpty() || !is_plain_name(name) || !info.isFile() || info.isSymLink()) {
        result.problems << tr("The picture \"%1\" of the note \"%2\" is not there; it is left out.")
                               .arg(name, n.name);
        return QString();
    }
    // The key is the full source path, so pictures of the same name from different note
    // directories are copied separately, each under its own name.
    QHash<QString, QString> &placed = placedPictures[folderPath];
    const auto known = placed.constFind(source);
    if (known != placed.constEnd())
        return encoded_name(known.value());

    QFile file(source);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The error is checked as well as the open state, since a read can fail halfway. An empty file
    // is no error and is copied.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        result.problems << tr("The picture \"%1\" of the note \"%2\" could not be read; it is "
                              "left out.")
                               .arg(name, n.name);
        return QString();
    }

    // Only a short suffix of plain letters and digits is kept: "photo.jpeg" keeps ".jpeg", while a
    // suffix with a space or of nine characters is dropped.
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString suffix = info.suffix();
    const QString exportedName =
        names.reserve(folderPath, ExportNames::safe_stem(info.completeBaseName(), tr("picture")),
                      plainSuffix.match(suffix).hasMatch() ? "." + suffix : QString());
    // A failed write adds no problem to the result; export_to finds it through the folder's error
    // once the batch's pictures are done.
    if (!folder.write(joined(folderPath, exportedName), bytes))
        return QString();
    placed.insert(source, exportedName);
    ++result.pictures;
    return encoded_name(exportedName);
}

FolderExporter::Result FolderExporter::export_to(const QString &chosenFolder,
                                                 const MayReplace &mayReplace,
                                                 const Progress &progress) {
    plan();
    Result result;
    ExportFolder folder(chosenFolder, folder_name());
    result.folder = folder.target();
    const auto failed = [&result, &folder]() {
        result.outcome = Outcome::Failed;
        result.reason = folder.error();
        return result;
    };
    const auto canceled = [&result]() {
        result.outcome = Outcome::Canceled;
        return result;
    };
    if (!folder.open())
        return failed();
    // A branch without notes is a folder all the same.
    for (const QString &path : std::as_const(folderPaths))
        if (!path.isEmpty() && !folder.make_folder(path))
            return failed();

    // What one note carries through the steps of its batch. A thread changes only the entry it was
    // given, so no lock is needed.
    struct Prepared {
        int note = 0;
        bool read = false;
        QString html;
        QStringList pictures;
        QHash<QString, QString> placed;
        QByteArray page;
    };
    const QList<ExportTree::Note> &notes = exported.notes();
    const int total = int(notes.size());
    for (int first = 0; first < total; first += batchSize) {
        // Progress is asked before each batch, not for each note: with 130 notes it is told 0, 64
        // and 128, and 130 after the loop.
        if (progress && !progress(first, total))
            return canceled();
        QList<Prepared> batch;
        for (int note = first; note < qMin(total, first + batchSize); ++note) {
            Prepared prepared;
            prepared.note = note;
            batch << prepared;
        }

        // Which pictures each text has; then they are named and copied in the tree's order.
        QtConcurrent::blockingMap(batch, [this](Prepared &prepared) {
            prepared.read = exported.read_text(prepared.note, &prepared.html);
            QTextDocument document;
            document.setHtml(prepared.html);
            prepared.pictures = ExportedText::picture_names(&document);
        });
        // This stays on the calling thread because the names, the placed pictures and the result
        // are shared and have no lock.
        for (Prepared &prepared : batch) {
            if (!prepared.read)
                result.problems << tr("The text of the note \"%1\" could not be read; its page "
                                      "has no text.")
                                       .arg(notes.at(prepared.note).name);
            for (const QString &name : std::as_const(prepared.pictures))
                prepared.placed.insert(name, place_picture(prepared.note, name, folder, result));
        }
        if (!folder.error().isEmpty())
            return failed();

        // The text is parsed again here, so each document is created, used and destroyed within
        // one thread. A note whose text could not be read still gets its page.
        QtConcurrent::blockingMap(batch, [this](Prepared &prepared) {
            QTextDocument document;
            document.setHtml(prepared.html);
            const int note = prepared.note;
            ExportedText::rewrite(
                &document, [&prepared](const QString &name) { return prepared.placed.value(name); },
                [this, note](const QString &id) {
                    // An id that is not among the exported notes has no page to link to and gives
                    // an empty link.
                    const int target = exported.note_index(id);
                    return target < 0 ? QString() : link_from_note(note, page_path(target));
                });
            prepared.page = page(note, &document);
            prepared.html.clear();
        });
        for (const Prepared &prepared : std::as_const(batch)) {
            if (!folder.write(page_path(prepared.note), prepared.page))
                return failed();
            ++result.notes;
        }
    }
    if (progress && !progress(total, total))
        return canceled();
    if (!finish(folder) || !folder.finish_writing())
        return failed();

    const QStringList replaced = folder.replaced_entries();
    // With no callback, entries that would be replaced count as refused; when nothing would be
    // replaced, the question is not asked.
    if (!replaced.isEmpty() && !(mayReplace && mayReplace(folder.target(), replaced)))
        return canceled();
    if (!folder.commit())
        return failed();
    result.outcome = Outcome::Written;
    return result;
}
