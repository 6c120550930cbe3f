#ifndef FOLVARA_FOLDEREXPORTER_H
#define FOLVARA_FOLDEREXPORTER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "exportnames.h"
#include "exporttree.h"

class ExportFolder;
class QTextDocument;
class TreeItem;

// A branch written out as a folder of files, one page per note, the sub-branches as folders in
// it, each page's pictures beside it, links between notes as relative links between pages. The
// folder is made, named after the branch, inside the folder the user chose (see ExportFolder for
// how it gets there whole or not at all). The HTML site and the Markdown export are its two
// kinds; each gives the form of a page and what the folder holds besides.
//
// The notes' texts are read and their pages made by several threads at once, a batch at a time;
// names are given and files written in the order of the tree, so that the same branch always
// gives the same files.
class FolderExporter {
    Q_DECLARE_TR_FUNCTIONS(FolderExporter)

public:
    enum class Outcome { Written, Canceled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        // The folder made: where the export is, or would have been.
        QString folder;
        QString reason;
        int notes = 0;
        int pictures = 0;
        // What could not be carried whole: notes whose text could not be read, pictures left
        // out.
        QStringList problems;
    };

    // Asked once everything is written aside and before anything in the chosen folder
    // changes, with the entries that would be replaced (relative to the chosen folder); false
    // leaves the folder as it was.
    using MayReplace = std::function<bool(const QString &folder, const QStringList &replaced)>;
    // Told after each note; false cancels the export.
    using Progress = std::function<bool(int done, int total)>;

    // The branch with its subtree; the root item exports the whole base. The tree is copied
    // here; baseDirectory is the base's folder of note directories.
    FolderExporter(const TreeItem *branch, const QString &baseDirectory);
    virtual ~FolderExporter();

    // The name of the folder made inside the chosen one.
    QString folder_name() const;
    const ExportTree &tree() const { return exported; }

    Result export_to(const QString &chosenFolder, const MayReplace &mayReplace,
                     const Progress &progress = {});

    // A link from a page in one folder of the export to a file of it, each name
    // percent-encoded, so that it works from a disk and from a web server alike.
    static QString relative_link(const QString &fromFolder, const QString &toPath);

protected:
    // The suffix of a note's page, ".html" or ".md".
    virtual QString page_suffix() const = 0;
    // Names the top folder keeps for files of the export's own.
    virtual QStringList own_top_files() const { return {}; }
    // A note's page. Its text is in document, its links and pictures already placed for the
    // page's folder. Called from several threads at once.
    virtual QByteArray page(int note, const QTextDocument *document) = 0;
    // Writes what the folder holds besides the pages; false when a write failed.
    virtual bool finish(ExportFolder &folder);

    // The paths of a note's page and of a branch's folder, relative to the export's folder.
    QString page_path(int note) const { return pagePaths.at(note); }
    QString folder_path(int branch) const { return folderPaths.at(branch); }
    // A link from the page of one note to the page of another note or to a top file.
    QString link_from_note(int note, const QString &toPath) const;

private:
    void plan();
    // Copies a picture of a note beside its page, once for each folder; its reference from
    // the page, or "" when it is left out (the result tells why).
    QString place_picture(int note, const QString &name, ExportFolder &folder, Result &result);

    ExportTree exported;
    ExportNames names;
    QStringList pagePaths;
    QStringList folderPaths;
    // Per folder, the exported name of each picture file already written there.
    QHash<QString, QHash<QString, QString>> placedPictures;
    bool planned = false;
};

#endif // FOLVARA_FOLDEREXPORTER_H
