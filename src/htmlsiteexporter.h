#ifndef FOLVARA_HTMLSITEEXPORTER_H
#define FOLVARA_HTMLSITEEXPORTER_H

#include <QCoreApplication>

#include "folderexporter.h"

// A branch as a small web site that works opened from a disk, a memory stick or a web server:
// "index.html" shows the branch tree as nested lists of links; every note has a page with its
// title, author, URL, tags, creation time and text. Every link inside the site is relative, and
// every page is HTML5 in UTF-8.
class HtmlSiteExporter : public FolderExporter {
    Q_DECLARE_TR_FUNCTIONS(HtmlSiteExporter)

public:
    using FolderExporter::FolderExporter;

    static QString index_file() { return QStringLiteral("index.html"); }
    static QString style_file() { return QStringLiteral("style.css"); }

protected:
    QString page_suffix() const override { return QStringLiteral(".html"); }
    QStringList own_top_files() const override { return {index_file(), style_file()}; }
    QByteArray page(int note, const QTextDocument *document) override;
    bool finish(ExportFolder &folder) override;

private:
    void add_branch_list(int branch, QString &html, int depth) const;
};

#endif // FOLVARA_HTMLSITEEXPORTER_H
