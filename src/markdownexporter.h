#ifndef FOLVARA_MARKDOWNEXPORTER_H
#define FOLVARA_MARKDOWNEXPORTER_H

#include <QCoreApplication>
#include <QString>

#include "folderexporter.h"

// A branch as a folder of Markdown files, as other notes programs keep theirs: sub-branches as
// folders, notes as ".md" files written by the rich-text document's own Markdown writer, each
// opening with YAML front matter (title, author, url, tags, created). Pictures lie beside, and
// links between notes are relative links between the files.
class MarkdownExporter : public FolderExporter {
    Q_DECLARE_TR_FUNCTIONS(MarkdownExporter)

public:
    using FolderExporter::FolderExporter;

    // A YAML scalar that reads back as exactly the text.
    static QString yaml_string(const QString &text);

protected:
    QString page_suffix() const override { return QStringLiteral(".md"); }
    QByteArray page(int note, const QTextDocument *document) override;
};

#endif // FOLVARA_MARKDOWNEXPORTER_H
