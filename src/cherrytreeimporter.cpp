/*
 * Reads a CherryTree document, either SQLite or XML, and turns it into a tree of notes and then
 * into the text of single notes. read_structure has to run first: it fills nodes, nodeTexts and
 * topNodes, and build_branches gives each note a key that textOfKey maps back to an index. The
 * same index means the same node in nodes and nodeTexts, so both lists must grow together. For a
 * single note, write_html handles simple text and build_text the rest; whichever does the work
 * moves the stored text out, so it can be had once.
 */
#include "cherrytreeimporter.h"

#include "notehtmlwriter.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Marks the characters of a run that CherryTree scales as a heading, with the level; a block
// whose characters all carry one level becomes a heading.
constexpr int headingProperty = NoteHtmlWriter::headingProperty;

QString monospace_family() {
    return QStringLiteral("monospace");
}

// Left is also the answer for an empty or unknown value.
Qt::Alignment alignment_of(const QString &justification) {
    if (justification == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (justification == QLatin1String("right"))
        return Qt::AlignRight;
    if (justification == QLatin1String("fill"))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

// An address without a scheme, or with one not listed here, is no web address; run_format then
// reports the link and keeps its text.
bool is_web_address(const QString &address) {
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

// Targets of file and folder links are Base64 of UTF-8 text; the decoded path serves for messages.
QString decoded_path(const QString &base64) {
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
}

// Paragraph breaks inside a text become blocks.
void insert_text(QTextCursor &cursor, const QString &text, const QTextCharFormat &format) {
    // The first line continues the cursor's current block, so successive runs join into one
    // paragraph. "a\n\nb" adds two blocks, of which the first stays empty. New blocks take over
    // the current block format, alignment included.
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(cursor.blockFormat(), format);
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], format);
    }
}

// Code as paragraphs of its own, in monospace; the first in the cursor's block when that is
// the empty start of the document.
void insert_code(QTextCursor &cursor, const QString &code, bool inFirstBlock = false) {
    QTextBlockFormat block;
    block.setNonBreakableLines(true);
    QTextCharFormat chars;
    chars.setFontFamilies({monospace_family()});
    chars.setFontFixedPitch(true);
    const QStringList lines = code.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Inserting a block here too would leave an empty paragraph above the code.
        if (i == 0 && inFirstBlock) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(block, chars);
        }
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], chars);
    }
}

} // namespace

CherryTreeImporter::CherryTreeImporter(const QString &fileName)
    : fileName(fileName) {}

// A connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more; those of
// read_sqlite are local and end with that function. The name is empty when no database was opened,
// as with an XML document.
CherryTreeImporter::~CherryTreeImporter() {
    if (!connectionName.isEmpty())
        QSqlDatabase::removeDatabase(connectionName);
}

// Protected documents are told by their suffix or, under another name, by the signature of a 7z
// archive in the first six bytes. A file that cannot be opened counts as not protected;
// read_structure then reports why it could not be read.
bool CherryTreeImporter::is_protected(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "ctz" || suffix == "ctx")
        return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(6) == QByteArray("7z\xBC\xAF\x27\x1C", 6);
}

bool CherryTreeImporter::read_structure(ImportBranch &top, ImportContext &context) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        context.fail(tr("%1 could not be read: %2").arg(fileName, file.errorString()));
        return false;
    }
    // The content decides, not the suffix. The signature ends with a null byte, so the length is
    // given explicitly; otherwise the comparison would be with 15 bytes.
    const bool sqlite = file.read(16) == QByteArray("SQLite format 3\0", 16);
    file.close();

    if (!(sqlite ? read_sqlite(context) : read_xml(context)))
        return false;
    // Runs only after a complete read, so a failed one adds nothing to the tree.
    build_branches(top, context);
    return true;
}

void CherryTreeImporter::build_branches(ImportBranch &top, ImportContext &context) {
    QSet<QString> keys;
    // Each node a note of its parent's branch; a node with children a branch of its own too.
    struct Pending {
        QList<int> nodes;
        ImportBranch *branch;
        int depth;
    };
    // A stack of its own instead of recursion, so the nesting of a document does not use up the
    // call stack.
    std::vector<Pending> pending{{topNodes, &top, 0}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        std::vector<Pending> below;
        for (int index : current.nodes) {
            const Node &node = nodes.at(index);
            ImportNote note;
            // A repeated id must not hide the earlier note in textOfKey: the first node with id 7
            // keeps the key "7", a second one at index 12 gets "#12".
            note.key = keys.contains(node.id) ? "#" + QString::number(index) : node.id;
            keys.insert(note.key);
            note.name = node.name;
            note.tags = node.tags;
            // 0 stands for a missing time and leaves the note's date unset.
            if (node.created > 0)
                // In universal time, which takes no time zone to make: the import gives
                // local time when it writes the note.
                note.created = QDateTime::fromSecsSinceEpoch(node.created, Qt::UTC);
            textOfKey.insert(note.key, index);
            current.branch->notes << std::move(note);

            if (!node.children.isEmpty()) {
                // At the limit the children go into the branch that holds their parent, so they
                // become its siblings. The depth passed on is held at the limit, so still deeper
                // levels land in the same branch.
                const bool tooDeep = current.depth >= ImportContext::maxDepth;
                if (tooDeep)
                    context.not_carried(tr("the place of the children of node %1").arg(node.name),
                                        tr("nested too deep; they are a level up"));
                ImportBranch *branch =
                    tooDeep ? current.branch : current.branch->add_child(node.name);
                below.push_back(
                    {node.children, branch, std::min(current.depth + 1, ImportContext::maxDepth)});
            }
        }
        // The stack gives back the last entry first, so pushing in reverse keeps document order:
        // for A and B, B is pushed first and A is handled first. This order also decides which of
        // two equal ids keeps its plain key.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
}

// Returns true when the element was taken, with the reader then at its end tag. On false the
// reader has not moved, and the caller must skip the element itself.
bool CherryTreeImporter::read_content_element(QXmlStreamReader &xml, NodeText &text) {
    // A view into the reader's own data, to be compared before the reader moves on.
    const QStringView name = xml.name();
    if (name == QLatin1String("rich_text")) {
        Run run;
        const QXmlStreamAttributes attributes = xml.attributes();
        // The attributes are kept as they are and get their meaning later, in run_format.
        run.properties.reserve(attributes.size());
        for (const QXmlStreamAttribute &attribute : attributes)
            run.properties.emplace_back(attribute.name().toString(), attribute.value().toString());
        run.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        text.runs << std::move(run);
        return true;
    }

    Anchored anchored;
    const QXmlStreamAttributes attributes = xml.attributes();
    // A missing or unreadable offset becomes 0, which puts the object at the start of the text.
    anchored.offset = attributes.value("char_offset").toLongLong();
    anchored.justification = attributes.value("justification").toString();
    if (name == QLatin1String("encoded_png")) {
        const QString file = attributes.value("filename").toString();
        const QString anchor = attributes.value("anchor").toString();
        // Read for every kind, even where the content is not used, because the reader has to reach
        // the end tag.
        const QString content = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        // One element name serves four kinds of object. An anchor name takes precedence over a
        // file name, and what has neither is a picture.
        if (!anchor.isEmpty()) {
            anchored.kind = Anchored::Kind::Anchor;
            anchored.text = anchor;
        } else if (file == QLatin1String("__ct_special.tex")) {
            anchored.kind = Anchored::Kind::Formula;
        } else if (!file.isEmpty()) {
            anchored.kind = Anchored::Kind::EmbeddedFile;
            anchored.text = file;
        } else {
            anchored.kind = Anchored::Kind::Picture;
            anchored.picture = QByteArray::fromBase64(content.toLatin1());
        }
    } else if (name == QLatin1String("table")) {
        anchored.kind = Anchored::Kind::Table;
        anchored.rows = read_table_rows(xml);
    } else if (name == QLatin1String("codebox")) {
        anchored.kind = Anchored::Kind::CodeBox;
        anchored.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    } else {
        return false;
    }
    text.anchored << anchored;
    return true;
}

// Expects the reader on the start tag of the table and leaves it at the end tag. Rows may differ
// in length. Stored rows A, B, H come back as H, A, B, so build_text can treat row 0 as the
// header.
QList<QStringList> CherryTreeImporter::read_table_rows(QXmlStreamReader &xml) {
    QList<QStringList> rows;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("row")) {
            xml.skipCurrentElement();
            continue;
        }
        QStringList cells;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("cell"))
                cells << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                xml.skipCurrentElement();
        }
        rows << cells;
    }
    // CherryTree keeps the header row last.
    if (rows.size() > 1)
        rows.prepend(rows.takeLast());
    return rows;
}

// Takes the children of the element the reader stands on; read_sqlite uses it for the XML kept in
// a node's text column.
void CherryTreeImporter::read_rich_text(QXmlStreamReader &xml, NodeText &text) {
    while (xml.readNextStartElement()) {
        if (!read_content_element(xml, text))
            xml.skipCurrentElement();
    }
}

bool CherryTreeImporter::read_xml(ImportContext &context) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        context.fail(tr("%1 could not be read: %2").arg(fileName, file.errorString()));
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("cherrytree")) {
        context.fail(tr("%1 is no CherryTree document.").arg(fileName));
        return false;
    }

    // The nodes being read, innermost last.
    QList<int> open;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Content elements are consumed together with their end tags further down, so the end of a
        // node seen here belongs to the innermost open one.
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("node") && !open.isEmpty())
                open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("node")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            Node node;
            node.id = attributes.value("unique_id").toString();
            node.name = attributes.value("name").toString();
            node.tags = attributes.value("tags").toString();
            // Parsed as a double because the value may have a fraction, which is cut off; a
            // missing attribute gives 0.
            node.created = static_cast<qint64>(attributes.value("ts_creation").toDouble());
            node.parent = open.isEmpty() ? -1 : open.last();
            const int index = nodes.size();
            // Nodes refer to each other by index, because the list may move its elements while it
            // grows.
            if (node.parent < 0)
                topNodes << index;
            else
                nodes[node.parent].children << index;
            nodes << std::move(node);
            context.note_found();
            NodeText text;
            text.syntax = attributes.value("prog_lang").toString();
            // Added for every node, even one without content, to keep the indexes of both lists
            // equal.
            nodeTexts.push_back(std::move(text));
            open << index;
            continue;
        }
        // Elements outside of nodes are no part of a note's text and are passed over whole.
        if (open.isEmpty()) {
            xml.skipCurrentElement();
            continue;
        }
        NodeText &text = nodeTexts[open.last()];
        if (!read_content_element(xml, text))
            xml.skipCurrentElement();
    }
    // atEnd() is true after an error as well, so the loop alone does not tell a full read from a
    // broken one. Nodes read until then never reach the tree, because read_structure stops on
    // false.
    if (xml.hasError()) {
        context.fail(tr("%1 is not a readable CherryTree document: %2 (line %3)")
                         .arg(fileName, xml.errorString())
                         .arg(xml.lineNumber()));
        return false;
    }
    return true;
}

bool CherryTreeImporter::read_sqlite(ImportContext &context) {
    // Qt keeps connections in one register by name, so a fixed name would make two importers
    // replace each other's connection.
    connectionName = "cherrytree-import-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    db.setDatabaseName(fileName);
    // Read-only also keeps SQLite from creating an empty database where the file is missing.
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    const auto broken = [&](const QString &why) {
        context.fail(tr("%1 is not a readable CherryTree document: %2").arg(fileName, why));
        return false;
    };
    if (!db.open())
        return broken(db.lastError().text());

    // Leads from a node's id in the database to its index in nodes and nodeTexts.
    QHash<qint64, int> indexById;
    {
        QSqlQuery query(db);
        // Rows are read once from front to back, so Qt need not keep the earlier ones.
        query.setForwardOnly(true);
        if (!query.exec("SELECT node_id, name, txt, syntax, tags, ts_creation FROM node"))
            return broken(query.lastError().text());
        while (query.next()) {
            Node node;
            const qint64 id = query.value(0).toLongLong();
            node.id = QString::number(id);
            node.name = query.value(1).toString();
            node.tags = query.value(4).toString();
            node.created = query.value(5).toLongLong();
            const int index = nodes.size();
            // The first row of an id wins. The check stands before both lists are extended, so
            // they stay in step.
            if (indexById.contains(id))
                continue;
            indexById.insert(id, index);
            nodes << node;
            context.note_found();

            NodeText text;
            text.syntax = query.value(3).toString();
            const QString content = query.value(2).toString();
            // Only this syntax holds XML with formatted runs; the text of other nodes is taken as
            // one run without properties.
            if (text.syntax == QLatin1String("custom-colors")) {
                QXmlStreamReader xml(content);
                if (xml.readNextStartElement())
                    read_rich_text(xml, text);
            } else {
                text.runs << Run{content, {}};
            }
            nodeTexts.push_back(text);
        }
    }

    // The three queries share their first three columns: node, offset and justification. What
    // differs starts at column 3 and is read by fill. Rows of unknown nodes are dropped.
    const auto anchored_rows = [&](const QString &sql, auto &&fill) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql))
            return; // an older document without that table
        while (query.next()) {
            const auto found = indexById.constFind(query.value(0).toLongLong());
            if (found == indexById.cend())
                continue;
            Anchored anchored;
            anchored.offset = query.value(1).toLongLong();
            anchored.justification = query.value(2).toString();
            fill(query, anchored);
            nodeTexts[found.value()].anchored << anchored;
        }
    };
    anchored_rows("SELECT node_id, offset, justification, anchor, png, filename FROM image",
                  [](QSqlQuery &query, Anchored &anchored) {
                      const QString anchor = query.value(3).toString();
                      const QString file = query.value(5).toString();
                      if (!anchor.isEmpty()) {
                          anchored.kind = Anchored::Kind::Anchor;
                          anchored.text = anchor;
                      } else if (file == QLatin1String("__ct_special.tex")) {
                          anchored.kind = Anchored::Kind::Formula;
                      } else if (!file.isEmpty()) {
                          anchored.kind = Anchored::Kind::EmbeddedFile;
                          anchored.text = file;
                      } else {
                          // The column holds the bytes of the picture themselves, not Base64 as in
                          // the XML format.
                          anchored.picture = query.value(4).toByteArray();
                      }
                  });
    anchored_rows("SELECT node_id, offset, justification, txt FROM codebox",
                  [](QSqlQuery &query, Anchored &anchored) {
                      anchored.kind = Anchored::Kind::CodeBox;
                      anchored.text = query.value(3).toString();
                  });
    anchored_rows("SELECT node_id, offset, justification, txt FROM grid",
                  [](QSqlQuery &query, Anchored &anchored) {
                      anchored.kind = Anchored::Kind::Table;
                      // The cell of the database is itself a small XML document with the table as
                      // its root.
                      QXmlStreamReader xml(query.value(3).toString());
                      if (xml.readNextStartElement())
                          anchored.rows = read_table_rows(xml);
                  });

    // The tree: children in their sequence; a node whose father is missing or that a loop
    // would reach twice is put at the top.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec("SELECT node_id, father_id FROM children ORDER BY father_id, sequence"))
        return broken(query.lastError().text());
    QHash<qint64, QList<int>> childrenOf;
    QSet<int> placed;
    while (query.next()) {
        // A node gets one place, that of its first row; further rows for it are passed over.
        const auto found = indexById.constFind(query.value(0).toLongLong());
        if (found == indexById.cend() || placed.contains(found.value()))
            continue;
        placed.insert(found.value());
        // Keyed by the father's id, with 0 as the father of the top nodes. A father that does not
        // exist keeps its entry here but is never looked up, so its children stay unreached.
        childrenOf[query.value(1).toLongLong()] << found.value();
    }
    QSet<int> reached;
    topNodes.clear();
    // Breadth first from the top, so that every node is reached once.
    QList<int> queue = childrenOf.value(0);
    for (int index : std::as_const(queue)) {
        reached.insert(index);
        topNodes << index;
    }
    // The queue grows inside the loop, so it is walked by index and its size is read anew each
    // time; iterators would become invalid.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const int index = queue.at(i);
        for (int child : childrenOf.value(nodes.at(index).id.toLongLong())) {
            // Stops endless growth: a node with the id 0 would otherwise find the top nodes,
            // itself among them, as its children again and again.
            if (reached.contains(child))
                continue;
            reached.insert(child);
            nodes[index].children << child;
            nodes[child].parent = index;
            queue << child;
        }
    }
    // Whatever the walk from the top did not meet is added here, so no note is lost. Two nodes
    // that name each other as father are an example: no path from 0 leads to them, and both end up
    // at the top.
    for (int index = 0; index < nodes.size(); ++index) {
        if (!reached.contains(index)) {
            topNodes << index;
            context.not_carried(tr("the place of node %1").arg(nodes.at(index).name),
                                tr("its parent is missing; it is at the top"));
        }
    }
    return true;
}

// Gives the first match, and an empty string for a missing property, so missing and empty look the
// same to the callers.
QString CherryTreeImporter::Run::property(QLatin1StringView name) const {
    for (const auto &[key, value] : properties)
        if (key == name)
            return value;
    return QString();
}

// Both write_html and build_text take their formats from here, which keeps the two ways alike.
// Links that are lost are reported on the way, so it should run once for each run of text;
// write_html therefore decides whether to refuse before it calls this.
NoteHtmlWriter::Format CherryTreeImporter::run_format(const Run &run, ImportContext &context) {
    NoteHtmlWriter::Format format;
    const auto p = [&run](const char *name) { return run.property(QLatin1StringView(name)); };
    format.bold = p("weight") == QLatin1String("heavy");
    format.italic = p("style") == QLatin1String("italic");
    format.underline = !p("underline").isEmpty() && p("underline") != QLatin1String("none");
    format.strikeOut = p("strikethrough") == QLatin1String("true");
    // A value that QColor cannot parse leaves the colour unset.
    const QColor foreground(p("foreground"));
    if (!p("foreground").isEmpty() && foreground.isValid())
        format.foreground = foreground;
    const QColor background(p("background"));
    if (!p("background").isEmpty() && background.isValid())
        format.background = background;
    format.monospace = p("family") == QLatin1String("monospace");
    const QString scale = p("scale");
    // The length is checked first, since front() and back() need a string that is not empty. h1
    // gives a size adjustment of 3, h2 2, h3 1, and h4 to h6 give 0; the level is kept apart, so
    // these last three still differ as headings.
    if (scale.size() == 2 && scale.front() == 'h' && scale.back() >= '1' && scale.back() <= '6') {
        const int level = scale.back().digitValue();
        format.sizeAdjustment = std::max(0, 4 - level);
        format.bold = true;
        format.heading = level;
    } else if (scale == QLatin1String("small")) {
        format.sizeAdjustment = -1;
    } else if (scale == QLatin1String("sup")) {
        format.verticalAlignment = QTextCharFormat::AlignSuperScript;
    } else if (scale == QLatin1String("sub")) {
        format.verticalAlignment = QTextCharFormat::AlignSubScript;
    }
    const QString link = p("link");
    if (!link.isEmpty()) {
        const QString type = link.section(' ', 0, 0);
        const QString target = link.section(' ', 1);
        QString href;
        if (type == QLatin1String("webs") && is_web_address(target)) {
            href = target;
        } else if (type == QLatin1String("node")) {
            // Only the first word of the target is the node's id; what may follow it is ignored
            // for the link.
            href = context.note_link(target.section(' ', 0, 0));
            if (href.isEmpty())
                context.not_carried(tr("link to node %1").arg(target),
                                    tr("the document has no such node; its text stays"));
        } else if (type == QLatin1String("file") || type == QLatin1String("fold")) {
            context.not_carried(tr("link to %1").arg(decoded_path(target)),
                                tr("links to files stay plain text"));
        } else {
            // Also reached by web links whose address is_web_address does not accept.
            context.not_carried(tr("link %1").arg(link), tr("its text stays"));
        }
        // Text is marked as a link only when there is somewhere to go; otherwise it keeps its own
        // format.
        if (!href.isEmpty()) {
            format.href = href;
            format.underline = true;
        }
    }
    return format;
}

// The short way for text without objects, written straight to the writer with no QTextDocument. On
// false nothing has been written or taken, so build_text can still do the note from the same
// stored text.
bool CherryTreeImporter::write_html(ImportNote &note, NoteHtmlWriter &writer,
                                    ImportContext &context) {
    const auto found = textOfKey.constFind(note.key);
    if (found == textOfKey.cend())
        return false;
    NodeText &stored = nodeTexts[found.value()];
    // Pictures, tables and code stand in a document; so do code nodes.
    const bool plain = stored.syntax == QLatin1String("plain-text") || stored.syntax.isEmpty();
    if (!stored.anchored.isEmpty() || (!plain && stored.syntax != QLatin1String("custom-colors")))
        return false;
    // All runs are checked before the first is written, because a refusal halfway would leave the
    // writer with part of the note.
    for (const Run &run : std::as_const(stored.runs))
        if (!NoteHtmlWriter::can_write(run.text))
            return false;

    NodeText text;
    // From here the text belongs to this call, and its memory is freed when the call ends. A
    // second call for the same note would find an empty text.
    std::swap(text, stored);
    if (plain) {
        for (const Run &run : std::as_const(text.runs))
            writer.add_text(run.text, NoteHtmlWriter::Format());
        return true;
    }
    for (const Run &run : std::as_const(text.runs)) {
        writer.add_text(run.text, run_format(run, context));
        const QString justification = run.property(QLatin1StringView("justification"));
        if (!justification.isEmpty())
            writer.set_alignment(alignment_of(justification));
    }
    return true;
}

// Fills the document from the stored text, which is moved out and freed at the end. An unknown key
// leaves the document empty. Runs are inserted in order and cut wherever the next object stands;
// headings are settled in a last pass, when the paragraphs are complete.
void CherryTreeImporter::build_text(ImportNote &note, QTextDocument &document,
                                    ImportContext &context) {
    NodeText text;
    const auto found = textOfKey.constFind(note.key);
    if (found != textOfKey.cend())
        std::swap(text, nodeTexts[found.value()]);
    QTextCursor cursor(&document);

    if (text.syntax != QLatin1String("custom-colors")) {
        // A plain text or code node: its text as it is.
        QString whole;
        for (const Run &run : std::as_const(text.runs))
            whole += run.text;
        if (text.syntax == QLatin1String("plain-text") || text.syntax.isEmpty()) {
            insert_text(cursor, whole, QTextCharFormat());
        } else {
            // The new document already has one empty block, which the first line of code uses.
            insert_code(cursor, whole, true);
        }
        return;
    }

    // Objects are taken strictly by rising offset below. The sort is stable, so objects with equal
    // offsets stay in the order in which they were read.
    std::stable_sort(text.anchored.begin(), text.anchored.end(),
                     [](const Anchored &a, const Anchored &b) { return a.offset < b.offset; });

    // An object takes up one position in the offsets. For "abcdef" with objects at 2 and 4: "ab"
    // brings this to 2, the first object to 3, "c" to 4, then the second object follows and "def"
    // comes last.
    qint64 written = 0; // characters of the node's text so far, objects counted
    qsizetype nextObject = 0;
    const auto insert_object = [&](const Anchored &object) {
        switch (object.kind) {
        case Anchored::Kind::Picture: {
            const QString name = context.add_picture(object.picture, tr("embedded picture"));
            // An empty name means there is no picture to refer to, so none is inserted.
            if (!name.isEmpty()) {
                QTextImageFormat image;
                image.setName(name);
                cursor.insertImage(image);
            }
            break;
        }
        case Anchored::Kind::CodeBox: {
            // Remembered so that the text after the code goes on in the paragraph's former format
            // rather than in monospace.
            const QTextBlockFormat after = cursor.blockFormat();
            const QTextCharFormat chars = cursor.charFormat();
            insert_code(cursor, object.text);
            cursor.insertBlock(after, chars);
            break;
        }
        case Anchored::Kind::Table: {
            // The longest row sets the width, and shorter rows leave cells empty: rows of 2 and 3
            // cells make 3 columns.
            int columns = 0;
            for (const QStringList &row : object.rows)
                columns = std::max(columns, static_cast<int>(row.size()));
            if (object.rows.isEmpty() || columns == 0)
                break;
            QTextTableFormat format;
            format.setHeaderRowCount(1);
            format.setAlignment(alignment_of(object.justification));
            format.setCellPadding(2);
            format.setBorder(1);
            QTextTable *table =
                cursor.insertTable(static_cast<int>(object.rows.size()), columns, format);
            for (int r = 0; r < object.rows.size(); ++r) {
                for (int c = 0; c < object.rows.at(r).size(); ++c) {
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    QTextCharFormat chars;
                    if (r == 0)
                        chars.setFontWeight(QFont::Bold);
                    insert_text(cell, object.rows.at(r).at(c), chars);
                }
            }
            // After insertTable the cursor is inside the table. One step beyond the end of the
            // last cell leads to the block after the table, where the text goes on.
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextCharacter);
            break;
        }
        case Anchored::Kind::EmbeddedFile:
            context.not_carried(tr("embedded file %1").arg(object.text),
                                tr("a note holds no attached files"));
            break;
        case Anchored::Kind::Formula:
            context.not_carried(tr("LaTeX formula"), tr("a note holds no formulas"));
            break;
        case Anchored::Kind::Anchor:
            break;
        }
        // Counted for every kind, even those that insert nothing; otherwise all later objects
        // would move by one.
        ++written;
    };

    for (const Run &run : std::as_const(text.runs)) {
        const QTextCharFormat format = run_format(run, context).to_char_format();
        const QString justification = run.property(QLatin1StringView("justification"));

        // The run's characters, cut where objects stand.
        qsizetype from = 0;
        const QString &chars = run.text;
        // The end of the run is included because several objects may stand there: after the first
        // one, from equals the size while the next is still due.
        while (from <= chars.size()) {
            if (nextObject < text.anchored.size()) {
                const qint64 at = text.anchored.at(nextObject).offset;
                // Characters (not UTF-16 units) up to the object.
                qsizetype to = from;
                qint64 count = written;
                while (to < chars.size() && count < at) {
                    // A surrogate pair is one character but two units. With an emoji between "a"
                    // and "b" and an object at offset 2, the cut comes after three units.
                    to += (chars.at(to).isHighSurrogate() && to + 1 < chars.size()) ? 2 : 1;
                    ++count;
                }
                const QString piece = chars.mid(from, to - from);
                insert_text(cursor, piece, format);
                if (!justification.isEmpty()) {
                    // Set after inserting, on the block the cursor is then in. A run without
                    // justification leaves the block's alignment as it is.
                    QTextBlockFormat block = cursor.blockFormat();
                    block.setAlignment(alignment_of(justification));
                    cursor.setBlockFormat(block);
                }
                written = count;
                from = to;
                // True at once when the object's offset is already reached, as with two objects at
                // one offset; the piece before it is then empty.
                if (count >= at) {
                    insert_object(text.anchored.at(nextObject++));
                    continue;
                }
                // The run ended before the object's offset, so a later run, or the end of the
                // text, has to place it.
                break;
            }
            insert_text(cursor, chars.mid(from), format);
            if (!justification.isEmpty()) {
                QTextBlockFormat block = cursor.blockFormat();
                block.setAlignment(alignment_of(justification));
                cursor.setBlockFormat(block);
            }
            for (qsizetype i = from; i < chars.size(); ++i)
                if (!chars.at(i).isLowSurrogate())
                    ++written;
            break;
        }
    }
    // Objects beyond the end of the text follow it.
    while (nextObject < text.anchored.size())
        insert_object(text.anchored.at(nextObject++));

    // Blocks whose characters are all of one heading scale are headings.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // 0 means that no visible text has been seen yet, so an empty block never becomes a
        // heading.
        int level = 0;
        bool same = true;
        for (auto it = block.begin(); !it.atEnd() && same; ++it) {
            const int fragmentLevel = it.fragment().charFormat().intProperty(headingProperty);
            // Blank pieces between scaled words have no say, whatever their format.
            if (it.fragment().text().trimmed().isEmpty())
                continue;
            if (level == 0)
                level = fragmentLevel;
            // h2 followed by h2 stays a heading of level 2, while h2 followed by h3 or by unscaled
            // text ends the search. A picture counts as unscaled text.
            same = fragmentLevel != 0 && fragmentLevel == level;
        }
        if (same && level > 0) {
            QTextCursor heading(block);
            // Starts from the block's present format, so its alignment survives.
            QTextBlockFormat format = block.blockFormat();
            format.setHeadingLevel(level);
            heading.setBlockFormat(format);
        }
    }
}
