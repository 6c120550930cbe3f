#include "knowtreereader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QStringList>

#include "recordtabledata.h"
#include "treeitem.h"

namespace {

// The field names of every note share one copy of each name.
QString shared_field_name(QStringView name) {
    for (const QString &known : RecordTableData::stored_field_names())
        if (name == known)
            return known;
    return name.toString();
}

} // namespace

KnowTreeReader::KnowTreeReader() = default;

bool KnowTreeReader::read(QIODevice *device, TreeItem *root) {
    xml.setDevice(device);
    xml.setNamespaceProcessing(true);
    open.clear();
    contentSeen = false;
    nodeFound = false;

    // Besides the parser's own checks, QDomDocument refuses a second document type declaration
    // and any declaration after the prolog; so does this reader, in the same words.
    bool inProlog = true;
    bool dtdSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (xml.hasError())
            break;

        switch (token) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::DTD:
            if (!inProlog) {
                xml.raiseError(QCoreApplication::translate("QDomParser", "Unexpected token"));
            } else if (token == QXmlStreamReader::DTD) {
                if (dtdSeen)
                    xml.raiseError(QCoreApplication::translate(
                        "QDomParser", "Multiple DTD sections are not allowed"));
                dtdSeen = true;
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            inProlog = false;
            start_element(root);
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            inProlog = false;
            break;
        }
    }

    if (xml.hasError())
        return false;

    if (!nodeFound)
        qDebug() << "Unable load xml tree, first content node not found.";
    return true;
}

void KnowTreeReader::start_element(TreeItem *root) {
    if (open.empty()) {
        open.push_back({Role::DocumentElement});
        return;
    }

    Frame &parent = open.back();
    const bool firstChild = parent.firstChild;
    parent.firstChild = false;
    const QStringView name = xml.name();

    switch (parent.role) {
    case Role::DocumentElement:
        if (!contentSeen && name == u"content") {
            contentSeen = true;
            open.push_back({Role::Content});
            return;
        }
        break;
    case Role::Content:
        if (name == u"node") {
            nodeFound = true;
            add_node(root);
            return;
        }
        break;
    case Role::Node:
        if (name == u"node") {
            add_node(parent.item);
            return;
        }
        // Only a note table that opens its branch counts.
        if (firstChild && name == u"recordtable") {
            open.push_back({Role::RecordTable, parent.item});
            return;
        }
        break;
    case Role::RecordTable:
        if (name == u"record")
            add_record(parent.item->recordtable_gettabledata());
        break;
    case Role::Ignored:
        break;
    }

    open.push_back({Role::Ignored});
}

void KnowTreeReader::add_node(TreeItem *parent) {
    parent->addChildren();
    TreeItem *item = parent->child(parent->childCount() - 1);

    // As QDomElement::attribute() finds them: by local name, the last one in the tag winning.
    QString id;
    QString name;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == u"id")
            id = attribute.value().toString();
        else if (attribute.name() == u"name")
            name = attribute.value().toString();
    }
    item->setData("id", id);
    item->setData("name", name);

    open.push_back({Role::Node, item});
}

void KnowTreeReader::add_record(RecordTableData *table) {
    QMap<QString, QString> fields;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        fields.insert(shared_field_name(attribute.qualifiedName()), attribute.value().toString());
    table->append_record(fields);
}

QString KnowTreeReader::errorString() const {
    return xml.errorString();
}

int KnowTreeReader::errorLine() const {
    return static_cast<int>(xml.lineNumber());
}

int KnowTreeReader::errorColumn() const {
    return static_cast<int>(xml.columnNumber());
}
