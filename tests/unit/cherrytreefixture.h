/*
 * Writes one in-memory tree of nodes either as nested XML or as rows of an SQLite database. A test
 * fills CtNode values and hands the top-level ones to write_ctd or write_ctb, which descend
 * through the children recursively. In the XML the nesting itself carries the hierarchy; in the
 * database a separate table links each node to its father. Both forms share the writers for rich
 * text and table rows, and use the same fixed values for such things as column widths and code box
 * sizes, so a reader can be tested for equal results from both.
 */
#ifndef FOLVARA_CHERRYTREEFIXTURE_H
#define FOLVARA_CHERRYTREEFIXTURE_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QXmlStreamWriter>

#include <vector>

// CherryTree documents made for tests, in both of CherryTree's forms: the XML .ctd and the
// SQLite .ctb, written the way CherryTree writes them.
struct CtRun {
    QString text;
    // Attribute names and values, written in list order. A name must not occur twice in one run,
    // or the XML is not well formed.
    QList<std::pair<QString, QString>> properties;
};

// One type serves the four kinds, and the kind decides which fields are written: a picture uses
// data, a table rows, a code box text, and an embedded file both data and text.
struct CtObject {
    enum Kind { Picture, Table, CodeBox, EmbeddedFile };
    Kind kind = Picture;
    // Written as given, without a check against the length of the node's text.
    int offset = 0;
    QByteArray data;         // picture or file bytes
    QList<QStringList> rows; // header row first, as a person reads the table
    QString text;            // code, or the embedded file's name
};

struct CtNode {
    // Must be unique in the whole document, not just among siblings, since the database declares
    // it so. Zero stands for "no father" in the links and should not be used for a node.
    qint64 id = 0;
    QString name;
    QString tags;
    qint64 created = 0;
    // This default marks rich text. With another value the database form stores the runs as plain
    // text and drops their properties.
    QString syntax = "custom-colors";
    QList<CtRun> runs;
    QList<CtObject> objects;
    // A std::vector may be declared with the element type still incomplete, which lets a node hold
    // nodes.
    std::vector<CtNode> children;
};

// The caller has opened the enclosing element. Attributes have to be written before the
// characters, which close the start tag.
inline void write_rich_text(QXmlStreamWriter &xml, const CtNode &node) {
    for (const CtRun &run : node.runs) {
        xml.writeStartElement("rich_text");
        for (const auto &[name, value] : run.properties)
            xml.writeAttribute(name, value);
        xml.writeCharacters(run.text);
        xml.writeEndElement();
    }
}

// CherryTree keeps a table's header row last.
inline QList<QStringList> stored_rows(const QList<QStringList> &rows) {
    // Rows [H, A, B] become [A, B, H]. A lone header stays as it is, and an empty list stays
    // empty, which the check below ensures.
    QList<QStringList> stored = rows.mid(1);
    if (!rows.isEmpty())
        stored << rows.first();
    return stored;
}

// Writes the rows without the enclosing table element, which each caller opens itself: the XML
// form adds attributes to it, the database form does not.
inline void write_table_rows(QXmlStreamWriter &xml, const CtObject &object) {
    for (const QStringList &row : stored_rows(object.rows)) {
        xml.writeStartElement("row");
        for (const QString &cell : row)
            xml.writeTextElement("cell", cell);
        xml.writeEndElement();
    }
}

// The attributes come first, then text, objects and child nodes, all inside the one element that
// the last line closes. Keep this order, as an attribute can no longer be added once content has
// begun.
inline void write_ctd_node(QXmlStreamWriter &xml, const CtNode &node) {
    xml.writeStartElement("node");
    xml.writeAttribute("name", node.name);
    xml.writeAttribute("unique_id", QString::number(node.id));
    xml.writeAttribute("prog_lang", node.syntax);
    xml.writeAttribute("tags", node.tags);
    xml.writeAttribute("readonly", "0");
    xml.writeAttribute("nosearch_me", "0");
    xml.writeAttribute("nosearch_ch", "0");
    xml.writeAttribute("custom_icon_id", "0");
    xml.writeAttribute("is_bold", "0");
    xml.writeAttribute("foreground", "");
    xml.writeAttribute("ts_creation", QString::number(node.created));
    xml.writeAttribute("ts_lastsave", QString::number(node.created));
    // The objects follow after the whole text; their place in it is told by char_offset alone.
    write_rich_text(xml, node);
    for (const CtObject &object : node.objects) {
        switch (object.kind) {
        // Pictures and embedded files share one element, and the filename attribute tells them
        // apart.
        case CtObject::Picture:
        case CtObject::EmbeddedFile:
            xml.writeStartElement("encoded_png");
            xml.writeAttribute("char_offset", QString::number(object.offset));
            xml.writeAttribute("justification", "left");
            if (object.kind == CtObject::EmbeddedFile) {
                xml.writeAttribute("filename", object.text);
                xml.writeAttribute("time", "1600000000");
            } else {
                xml.writeAttribute("link", "");
            }
            // XML cannot hold raw bytes, so they are written as base64; the database form stores
            // them unchanged.
            xml.writeCharacters(QString::fromLatin1(object.data.toBase64()));
            xml.writeEndElement();
            break;
        case CtObject::Table:
            xml.writeStartElement("table");
            xml.writeAttribute("char_offset", QString::number(object.offset));
            xml.writeAttribute("justification", "left");
            xml.writeAttribute("col_min", "40");
            xml.writeAttribute("col_max", "400");
            write_table_rows(xml, object);
            xml.writeEndElement();
            break;
        case CtObject::CodeBox:
            xml.writeStartElement("codebox");
            xml.writeAttribute("char_offset", QString::number(object.offset));
            xml.writeAttribute("justification", "left");
            xml.writeAttribute("frame_width", "300");
            xml.writeAttribute("frame_height", "100");
            xml.writeAttribute("width_in_pixels", "1");
            xml.writeAttribute("syntax_highlighting", "sh");
            xml.writeAttribute("highlight_brackets", "1");
            xml.writeAttribute("show_line_numbers", "0");
            xml.writeCharacters(object.text);
            xml.writeEndElement();
            break;
        }
    }
    // Children are written before the element is closed, so they end up nested in their father in
    // list order. No father or sequence number is needed here.
    for (const CtNode &child : node.children)
        write_ctd_node(xml, child);
    xml.writeEndElement();
}

inline bool write_ctd(const QString &fileName, const std::vector<CtNode> &nodes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("cherrytree");
    xml.writeEmptyElement("bookmarks");
    // An empty element stays open for attributes until the next write, so this one belongs to the
    // bookmarks and not to the root.
    xml.writeAttribute("list", "");
    for (const CtNode &node : nodes)
        write_ctd_node(xml, node);
    xml.writeEndElement();
    xml.writeEndDocument();
    // Buffered data is written out here, so a failure at that point reaches the caller rather than
    // being lost when the file closes.
    return file.flush();
}

// Adds the node's objects, its own row, its link to the father, and then its children. It stops at
// the first failed statement and passes false up through the recursion; rows already inserted are
// not taken back here.
inline bool write_ctb_node(QSqlDatabase &db, const CtNode &node, qint64 father, int sequence) {
    QString text;
    // Rich text is stored as an XML document of its own inside the text column, with the runs
    // under a node element.
    if (node.syntax == "custom-colors") {
        QXmlStreamWriter xml(&text);
        xml.writeStartDocument();
        xml.writeStartElement("node");
        write_rich_text(xml, node);
        xml.writeEndElement();
        xml.writeEndDocument();
    } else {
        for (const CtRun &run : node.runs)
            text += run.text;
    }
    // Collected while the objects are inserted, because the node's row records which kinds it has.
    // That is why this row is written after them.
    bool hasCode = false, hasTable = false, hasImage = false;
    for (const CtObject &object : node.objects) {
        QSqlQuery query(db);
        if (object.kind == CtObject::CodeBox) {
            hasCode = true;
            // The statement names no columns, so the values must follow the order in which
            // write_ctb creates them. The same holds for the grid, image and node tables.
            query.prepare("INSERT INTO codebox VALUES(?,?,?,?,?,?,?,?,?,?)");
            for (const QVariant &value :
                 {QVariant(node.id), QVariant(object.offset), QVariant("left"),
                  QVariant(object.text), QVariant("sh"), QVariant(300), QVariant(100), QVariant(1),
                  QVariant(1), QVariant(0)})
                query.addBindValue(value);
        } else if (object.kind == CtObject::Table) {
            hasTable = true;
            QString table;
            QXmlStreamWriter xml(&table);
            // Unlike the rich text, this is a bare element without an XML declaration.
            xml.writeStartElement("table");
            write_table_rows(xml, object);
            xml.writeEndElement();
            query.prepare("INSERT INTO grid VALUES(?,?,?,?,?,?)");
            for (const QVariant &value :
                 {QVariant(node.id), QVariant(object.offset), QVariant("left"), QVariant(table),
                  QVariant(40), QVariant(400)})
                query.addBindValue(value);
        } else {
            hasImage = true;
            query.prepare("INSERT INTO image VALUES(?,?,?,?,?,?,?,?)");
            // Both kinds go into the image table. An embedded file has its name and a fixed time
            // there, a picture an empty name and time 0.
            const bool file = object.kind == CtObject::EmbeddedFile;
            for (const QVariant &value :
                 {QVariant(node.id), QVariant(object.offset), QVariant("left"), QVariant(""),
                  QVariant(object.data), QVariant(file ? object.text : QString("")), QVariant(""),
                  QVariant(file ? 1600000000 : 0)})
                query.addBindValue(value);
        }
        if (!query.exec())
            return false;
    }
    QSqlQuery query(db);
    query.prepare("INSERT INTO node VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const QVariant &value :
         {QVariant(node.id), QVariant(node.name), QVariant(text), QVariant(node.syntax),
          QVariant(node.tags), QVariant(0), QVariant(node.syntax == "custom-colors" ? 1 : 0),
          QVariant(hasCode ? 1 : 0), QVariant(hasTable ? 1 : 0), QVariant(hasImage ? 1 : 0),
          QVariant(0), QVariant(node.created), QVariant(node.created)})
        query.addBindValue(value);
    // An id used twice in the document fails here at the latest, since node_id is unique.
    if (!query.exec())
        return false;
    QSqlQuery child(db);
    child.prepare("INSERT INTO children (node_id, father_id, sequence) VALUES(?,?,?)");
    child.addBindValue(node.id);
    child.addBindValue(father);
    child.addBindValue(sequence);
    if (!child.exec())
        return false;
    // Numbers start at 1 under each father. A top-level node 5 with children 6 and 7 gives the
    // links (5, 0, 1), (6, 5, 1) and (7, 5, 2).
    int childSequence = 0;
    for (const CtNode &sub : node.children)
        if (!write_ctb_node(db, sub, node.id, ++childSequence))
            return false;
    return true;
}

inline bool write_ctb(const QString &fileName, const std::vector<CtNode> &nodes) {
    // Connection names are shared by the process, and adding one that exists would replace it, so
    // each call makes its own.
    const QString connection = "ctb-fixture-" + QUuid::createUuid().toString();
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(fileName);
        if (db.open()) {
            QSqlQuery query(db);
            // The chain ends at the first failure. Creating a table that exists is an error, so
            // the target must not already hold such a document.
            written = query.exec("CREATE TABLE node (node_id INTEGER UNIQUE, name TEXT, txt TEXT, "
                                 "syntax TEXT, tags TEXT, is_ro INTEGER, is_richtxt INTEGER, "
                                 "has_codebox INTEGER, has_table INTEGER, has_image INTEGER, "
                                 "level INTEGER, ts_creation INTEGER, ts_lastsave INTEGER)") &&
                      query.exec("CREATE TABLE codebox (node_id INTEGER, offset INTEGER, "
                                 "justification TEXT, txt TEXT, syntax TEXT, width INTEGER, "
                                 "height INTEGER, is_width_pix INTEGER, do_highl_bra INTEGER, "
                                 "do_show_linenum INTEGER)") &&
                      query.exec("CREATE TABLE grid (node_id INTEGER, offset INTEGER, "
                                 "justification TEXT, txt TEXT, col_min INTEGER, col_max "
                                 "INTEGER)") &&
                      query.exec("CREATE TABLE image (node_id INTEGER, offset INTEGER, "
                                 "justification TEXT, anchor TEXT, png BLOB, filename TEXT, "
                                 "link TEXT, time INTEGER)") &&
                      query.exec("CREATE TABLE children (node_id INTEGER UNIQUE, father_id "
                                 "INTEGER, sequence INTEGER)") &&
                      query.exec("CREATE TABLE bookmark (node_id INTEGER UNIQUE, sequence "
                                 "INTEGER)");
            // The inserts share one transaction, which spares SQLite a separate commit for each
            // row. After a failed node the loop tries no further ones.
            db.transaction();
            int sequence = 0;
            for (const CtNode &node : nodes)
                written = written && write_ctb_node(db, node, 0, ++sequence);
            // The commit comes first in the expression, so it runs even after a failed insert. The
            // file then keeps the rows written so far, but the caller still gets false.
            written = db.commit() && written;
            db.close();
        }
    }
    // The block above has ended by now, so the database handle and its queries are gone. Removing
    // a connection still in use would make Qt warn and leave those objects unusable.
    QSqlDatabase::removeDatabase(connection);
    return written;
}

#endif // FOLVARA_CHERRYTREEFIXTURE_H
