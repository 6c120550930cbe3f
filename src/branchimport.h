#ifndef FOLVARA_BRANCHIMPORT_H
#define FOLVARA_BRANCHIMPORT_H

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "importer.h"
#include "notehtmlwriter.h"

class TreeItem;

// Brings a source into the base as one new branch, all or nothing. The importer reads the
// source's shape, every note gets its id, then each note's text is built and written into a
// new note directory, while the branch is built aside, outside the tree. Once every note stands
// on disk the branch is handed over for the tree and the one save of the base file; a cancel,
// a source that cannot be read or a note that cannot be written removes every directory the
// import made, and the base never names any of them.
//
// The notes' files are not synchronised one by one: no base file names them before the import
// is over, so a crash half way leaves only directories nobody uses. The file system is
// synchronised once, before the branch is handed over.
class BranchImport {
    Q_DECLARE_TR_FUNCTIONS(BranchImport)

public:
    struct Report {
        int notes = 0;
        int branches = 0;
        int pictures = 0;
        QStringList notCarried;
    };
    enum class Outcome { Imported, Canceled, Failed };
    // Told how many notes are done of how many, before the first and after each; false
    // cancels the import.
    using Progress = std::function<bool(int done, int total)>;

    // The branch takes branchName; the notes go to baseDirectory (the data directory's base).
    BranchImport(Importer &importer, const QString &branchName, const QString &baseDirectory);
    // Removes what an import that was not handed over wrote.
    ~BranchImport();

    BranchImport(const BranchImport &) = delete;
    BranchImport &operator=(const BranchImport &) = delete;

    Outcome run(const Progress &progress = Progress());

    // The font the editor writes its notes in, so that an imported note reads like one written
    // here; without it a note takes the font a bare document has.
    void set_text_font(const QFont &font) { textFont = font; }

    QString failure_reason() const { return failure; }
    Report report() const { return result; }

    // The built branch, with new ids, after an import that went through; from then on its
    // directories are the base's. Null otherwise.
    std::unique_ptr<TreeItem> take_branch();
    // The directories written, as full paths.
    QStringList written_directories() const { return writtenDirectories; }
    // Removes every directory written (after the handed-over branch could not be saved, too).
    bool discard();

    // Fault injection for tests: called, from worker threads too, with the file about to be
    // written; a false result makes that write fail as a full disk would.
    static std::function<bool(const QString &fileName)> writeHook;

private:
    // A note built and written by a worker thread, and what that told.
    struct BuiltNote {
        QString html;
        // The note's creation time as stored.
        QString ctime;
        QMap<QString, QByteArray> pictures;
        int pictureCount = 0;
        QStringList notCarried;
        QString failure;
        // The directory written, whole or in part; empty when none was made.
        QString directory;
        // The directory's name belonged to another entry already.
        bool taken = false;
        // The directory was made while the source was read, and is counted as written.
        bool premade = false;
    };
    struct Job {
        ImportNote *note;
        QString directoryName;
        bool premade;
    };
    // Notes built and written at once by the worker threads: enough that the threads seldom
    // wait for the last of a batch, few enough that a cancel is quick.
    static constexpr size_t batchSize = 256;

    BuiltNote build_note(const Job &job, const QHash<QString, QString> &ids) const;
    // Into the directory of that name, made here unless premade.
    void write_note(BuiltNote &note, const QString &directoryName, bool premade = false) const;
    // Empty, or why the file could not be written.
    static QString write_file(const QString &fileName, const QByteArray &content);
    bool synchronise();
    std::unique_ptr<TreeItem> build_items(ImportBranch &branch);
    QString take_id();

    Importer &importer;
    QString branchName;
    QString baseDirectory;
    QString failure;
    Report result;
    QStringList writtenDirectories;
    std::unique_ptr<ImportBranch> top;
    // The stored fields of every note, in the order of the walk that wrote them.
    QList<QMap<QString, QString>> writtenNotes;
    std::unique_ptr<TreeItem> built;
    bool handedOver = false;
    std::optional<QFont> textFont;
    std::unique_ptr<NoteHtmlWriter::Styles> styles;
};

#endif // FOLVARA_BRANCHIMPORT_H
