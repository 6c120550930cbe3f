#ifndef FOLVARA_IMPORTTESTSUPPORT_H
#define FOLVARA_IMPORTTESTSUPPORT_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <memory>

#include "appconfig.h"
#include "branchimport.h"
#include "importer.h"
#include "main.h"
#include "recordtabledata.h"
#include "testsupport.h"
#include "treeitem.h"
#include "visibletext.h"

// An imported branch with what the import said, over the test's data directory.
struct ImportResult {
    BranchImport::Outcome outcome = BranchImport::Outcome::Failed;
    QString failure;
    BranchImport::Report report;
    std::unique_ptr<TreeItem> branch;
    QStringList directories;
};

inline ImportResult run_import(Importer &importer, const QString &name = "Imported",
                               const BranchImport::Progress &progress = {}) {
    ImportResult result;
    BranchImport import(importer, name, folvaraconfig.get_folvadir() + "/base");
    result.outcome = import.run(progress);
    result.failure = import.failure_reason();
    result.report = import.report();
    result.directories = import.written_directories();
    result.branch = import.take_branch();
    return result;
}

// The HTML a note's file holds.
inline QString note_html(const TreeItem *branch, int row) {
    const RecordTableData *table = branch->recordtable_gettabledata();
    return table->get_text(row);
}

// The words a person sees in a note, in order.
inline QStringList note_words(const TreeItem *branch, int row) {
    return VisibleText::text_decompose(VisibleText::document_plain_text(note_html(branch, row)));
}

inline QStringList words_of(const QString &text) {
    return VisibleText::text_decompose(text);
}

// The words of the visible text of an HTML page's part.
inline QStringList html_words(const QString &html) {
    QTextDocument document;
    document.setHtml(html);
    return words_of(document.toPlainText());
}

// The picture names a note's text uses, in order.
inline QStringList note_pictures(const TreeItem *branch, int row) {
    QTextDocument document;
    document.setHtml(note_html(branch, row));
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

// The hrefs of a note's links, in order.
inline QStringList note_links(const TreeItem *branch, int row) {
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    QStringList links;
    QRegularExpressionMatchIterator it = href.globalMatch(note_html(branch, row));
    while (it.hasNext())
        links << it.next().captured(1);
    return links;
}

inline QString note_field(const TreeItem *branch, int row, const QString &field) {
    return branch->recordtable_gettabledata()->get_field(field, row);
}

inline QString note_directory(const TreeItem *branch, int row) {
    return folvaraconfig.get_folvadir() + "/base/" + note_field(branch, row, "dir");
}

inline QString link_to(const TreeItem *branch, int row) {
    return "folvara://note/" + note_field(branch, row, "id");
}

inline void write_text(const QString &fileName, const QString &text) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    write_file(fileName, text.toUtf8());
}

// The entries of the data directory's base, to see that an import left nothing behind.
inline QStringList base_entries() {
    return QDir(folvaraconfig.get_folvadir() + "/base")
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Whether a peer's program is installed; tests that need it are skipped without it.
inline bool have_program(const QString &name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

#endif // FOLVARA_IMPORTTESTSUPPORT_H
