#ifndef FOLVARA_MARKDOWNIMPORTER_H
#define FOLVARA_MARKDOWNIMPORTER_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

#include <QCoreApplication>

#include "importer.h"

// A folder of Markdown files as note programs keep them: each sub-folder a branch, each .md file
// a note. The title comes from the front matter's title, else the first heading, else the file
// name; author, url, tags and the creation time from the front matter too. Qt's own reader
// parses the text. Relative pictures are carried, [[wiki links]] and relative links to .md files
// of the folder become links to the imported notes.
class MarkdownImporter : public Importer {
    Q_DECLARE_TR_FUNCTIONS(MarkdownImporter)

public:
    explicit MarkdownImporter(const QString &folder);

    bool read_structure(ImportBranch &top, ImportContext &context) override;
    void build_text(ImportNote &note, QTextDocument &document, ImportContext &context) override;

    // The front matter's fields that a note takes: title, author, url, tags, created (as
    // written); the rest of the text after it in body.
    static QHash<QString, QString> front_matter(const QString &text, QString *body);
    static QDateTime parse_time(const QString &text);

private:
    // The note a wiki link's target names, from the note with key fromKey: by its path in the
    // folder or from the note's own folder, by its file name, then by its title; a bare
    // "#heading" names the note itself.
    QString wiki_target(const QString &target, const QString &fromKey) const;
    // The note whose title this is, without regard to case, or empty.
    QString title_target(const QString &title) const;
    void read_titles() const;
    // The note a relative link from the note's folder names, or empty.
    QString relative_target(const QString &fromDirectory, const QString &href) const;
    QString rewrite_wiki_links(const QString &text) const;

    QString root;
    // Keys (paths relative to the folder) by lower-cased path without .md and by lower-cased
    // file name without .md.
    QHash<QString, QString> byPath;
    QHash<QString, QString> byName;
    // Every note's key in the order of the folder walk.
    QStringList keys;
    // Keys by case-folded title. A title is known only once the text is read, so the titles are
    // read when a wiki link first names no file, once for every worker thread.
    mutable std::once_flag titlesRead;
    mutable QHash<QString, QString> byTitle;
};

#endif // FOLVARA_MARKDOWNIMPORTER_H
