#ifndef FOLVARA_HTMLIMPORTER_H
#define FOLVARA_HTMLIMPORTER_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoreApplication>

#include "importer.h"

// HTML files, each a note titled by its <title> (else its file name). Pictures that lie beside
// a file or below its folder are carried; nothing is fetched from the network. Links between
// the imported files lead to the imported notes.
class HtmlImporter : public Importer {
    Q_DECLARE_TR_FUNCTIONS(HtmlImporter)

public:
    explicit HtmlImporter(const QStringList &files);

    bool read_structure(ImportBranch &top, ImportContext &context) override;
    void build_text(ImportNote &note, QTextDocument &document, ImportContext &context) override;

private:
    QStringList files;
    // The notes' keys (their files' full paths) by the path a link to them would resolve to.
    QHash<QString, QString> keys;
};

#endif // FOLVARA_HTMLIMPORTER_H
