#ifndef FOLVARA_CHERRYTREEIMPORTER_H
#define FOLVARA_CHERRYTREEIMPORTER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include <QCoreApplication>

#include "importer.h"
#include "notehtmlwriter.h"

class QXmlStreamReader;

// A CherryTree document, as XML (.ctd) or as SQLite (.ctb, through Qt's SQLite driver). Each
// node becomes a note with its name, tags and creation time; a node with children also becomes
// a branch of the same name holding its children's notes. The rich text keeps its weight,
// slant, underline, strike-through, colours, sizes, monospace and justification; web links stay
// links, links to nodes lead to the imported notes, file links become plain text; pictures,
// tables (whose header row CherryTree stores last) and code boxes stand at their character
// offsets.
class CherryTreeImporter : public Importer {
    Q_DECLARE_TR_FUNCTIONS(CherryTreeImporter)

public:
    explicit CherryTreeImporter(const QString &fileName);
    ~CherryTreeImporter() override;

    // Whether the document is one CherryTree keeps behind a password (.ctz, .ctx: 7-Zip).
    static bool is_protected(const QString &fileName);

    bool read_structure(ImportBranch &top, ImportContext &context) override;
    void build_text(ImportNote &note, QTextDocument &document, ImportContext &context) override;
    // Nodes of text alone; those with pictures, tables or code boxes, and code nodes, are left
    // to build_text.
    bool write_html(ImportNote &note, NoteHtmlWriter &writer, ImportContext &context) override;

    // A run of text with CherryTree's tag properties: a run has a few, and a document has
    // many runs, so they are a short list rather than a hash.
    struct Run {
        QString text;
        QList<std::pair<QString, QString>> properties;
        // The property's value, empty when the run has none.
        QString property(QLatin1StringView name) const;
    };
    // What stands at a character offset of a node's text.
    struct Anchored {
        enum class Kind { Picture, Table, CodeBox, EmbeddedFile, Formula, Anchor };
        Kind kind = Kind::Picture;
        qint64 offset = 0;
        QString justification;
        QByteArray picture;
        QString text;
        QList<QStringList> rows;
    };
    struct NodeText {
        QString syntax;
        QList<Run> runs;
        QList<Anchored> anchored;
    };

private:
    struct Node {
        QString id;
        QString name;
        QString tags;
        qint64 created = 0;
        QList<int> children;
        int parent = -1;
    };

    bool read_xml(ImportContext &context);
    bool read_sqlite(ImportContext &context);
    static void read_rich_text(QXmlStreamReader &xml, NodeText &text);
    static bool read_content_element(QXmlStreamReader &xml, NodeText &text);
    static QList<QStringList> read_table_rows(QXmlStreamReader &xml);
    // The format of a run's characters; links through the context, which reports what does not
    // lead anywhere.
    static NoteHtmlWriter::Format run_format(const Run &run, ImportContext &context);
    void build_branches(ImportBranch &top, ImportContext &context);

    QString fileName;
    QString connectionName;
    QList<Node> nodes;
    QList<int> topNodes;
    // The nodes' texts, in the order of nodes, each taken when its note is built.
    std::vector<NodeText> nodeTexts;
    QHash<QString, int> textOfKey;
};

#endif // FOLVARA_CHERRYTREEIMPORTER_H
