#ifndef FOLVARA_ZIMIMPORTER_H
#define FOLVARA_ZIMIMPORTER_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <QCoreApplication>

#include "importer.h"

class QTextCursor;

// A Zim notebook folder: notebook.zim, a Page.txt file per page and a Page/ folder with its
// sub-pages and attachments. The pages of a folder are the notes of its branch, in Zim's
// order; a page with sub-pages is also a branch of its own holding them. The wiki text keeps
// headings, bold, italic, highlight, strike, verbatim and code blocks, lists with nesting and
// check boxes, links to pages (as links to the imported notes) and to the web, pictures
// (converted to PNG when they are not) and tables; the header's Creation-Date is the creation
// time. Other attachments are not carried and are named in the report.
class ZimImporter : public Importer {
    Q_DECLARE_TR_FUNCTIONS(ZimImporter)

public:
    explicit ZimImporter(const QString &folder);

    // The name notebook.zim gives the notebook, else the folder's name.
    static QString notebook_name(const QString &folder);

    bool read_structure(ImportBranch &top, ImportContext &context) override;
    void build_text(ImportNote &note, QTextDocument &document, ImportContext &context) override;

    // A page's name from its file name: "_" is a space, %XX an encoded character.
    static QString page_name_of_file(const QString &baseName);

private:
    struct Page {
        QString name;   // full name, ":" between the levels
        QString file;   // its .txt file
        QString folder; // its folder of sub-pages and attachments
        QStringList attachments;
    };

    QString resolve_page(const QString &fromPage, const QString &link) const;
    void render_block_text(QTextCursor &cursor, const QString &text, const QTextCharFormat &format,
                           const Page &page, ImportContext &context, QSet<QString> &used) const;
    void render_inline(QTextCursor &cursor, const QString &text, const QTextCharFormat &format,
                       const Page &page, ImportContext &context, QSet<QString> &used) const;
    void render_link(QTextCursor &cursor, const QString &inside, const QTextCharFormat &format,
                     const Page &page, ImportContext &context) const;
    void render_picture(QTextCursor &cursor, const QString &inside, const Page &page,
                        ImportContext &context, QSet<QString> &used) const;

    QString root;
    // By lower-cased full name: the pages, and every name a page or folder has.
    QHash<QString, Page> pages;
    QSet<QString> names;
};

#endif // FOLVARA_ZIMIMPORTER_H
