#ifndef FOLVARA_IMPORTCOMMAND_H
#define FOLVARA_IMPORTCOMMAND_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Importer;
class QProgressDialog;
class QWidget;

// File → Import: asks for a CherryTree document, a Zim notebook, a Markdown folder or HTML
// files, brings it in as a new branch, the last sub-branch of the current branch (top level
// when there is none), selects it and tells what came in and what did not. While it runs a
// progress dialog counts the notes and can cancel; the base file is saved once, at the end.
class ImportCommand : public QObject {
    Q_OBJECT

public:
    enum class Source { CherryTree, Zim, Markdown, Html };

    explicit ImportCommand(QWidget *window);

    // Asks for the source of that kind and imports it.
    void ask_and_import(Source source);

    // Imports the source at the paths (one document or folder; for HTML any number of files).
    // True when the branch came in and the base was saved.
    bool import_source(Source source, const QStringList &paths);

    // The importer for a source, and the name its branch takes; null with the reason for a
    // source that cannot be imported (a CherryTree document with a password).
    static std::unique_ptr<Importer> make_importer(Source source, const QStringList &paths,
                                                   QString *branchName, QString *refusal);

private:
    bool report_progress(QProgressDialog *dialog, int done, int total);

    QWidget *window;
};

#endif // FOLVARA_IMPORTCOMMAND_H
