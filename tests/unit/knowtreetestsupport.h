#ifndef FOLVARA_KNOWTREETESTSUPPORT_H
#define FOLVARA_KNOWTREETESTSUPPORT_H

#include <QBuffer>
#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "knowtreemodel.h"
#include "knowtreereader.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "treemodel.h"

// One line per branch (indented by depth) with its fields, then one line per note with all its
// fields: two trees print alike exactly when they hold the same branches and notes in the same
// order.
inline void dump_item(const TreeItem *item, int depth, QStringList &lines) {
    QStringList fields;
    const QMap<QString, QString> branch = item->get_all_fields();
    for (auto it = branch.cbegin(); it != branch.cend(); ++it)
        fields << it.key() + "=" + it.value();
    lines << QString(depth, ' ') + "branch " + fields.join(" | ");

    const RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row) {
        QStringList recordFields;
        const QMap<QString, QString> record = table->get_all_fields(row);
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            recordFields << it.key() + "=" + it.value();
        lines << QString(depth, ' ') + " note " + recordFields.join(" | ");
    }

    for (int i = 0; i < item->childCount(); ++i)
        dump_item(item->child(i), depth + 1, lines);
}

inline QString dump_tree(const TreeItem *root) {
    QStringList lines;
    dump_item(root, 0, lines);
    return lines.join("\n");
}

// The tree the streaming reader builds from a text; empty when the text is refused.
inline std::unique_ptr<KnowTreeModel> stream_model(const QByteArray &xml) {
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    if (!reader.read(&buffer, root.get()))
        return nullptr;
    auto model = std::make_unique<KnowTreeModel>();
    model->setup_model(std::move(root));
    return model;
}

// Whatever a base file holds, the reader builds the tree that the document-based loading
// builds, and refuses what that refuses with the same message and position.
// Returns whether the fast plain pass read it.
inline bool expect_reads_like_dom(const QByteArray &xml) {
    SCOPED_TRACE(xml.left(200).toStdString());

    QBuffer domInput;
    domInput.setData(xml);
    domInput.open(QIODevice::ReadOnly | QIODevice::Text);
    QDomDocument doc;
    QString domError;
    int domLine = 0;
    int domColumn = 0;
    bool domParsed = doc.setContent(&domInput, true, &domError, &domLine, &domColumn);
    // The earlier program's parser knew no undeclared prefixes: where namespaces make the text
    // fail, it reads as the document model reads it without them.
    if (!domParsed) {
        domInput.seek(0);
        domParsed = doc.setContent(&domInput, false, &domError, &domLine, &domColumn);
    }

    QBuffer streamInput;
    streamInput.setData(xml);
    streamInput.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    const bool streamParsed = reader.read(&streamInput, root.get());

    EXPECT_EQ(streamParsed, domParsed);
    if (streamParsed != domParsed)
        return reader.read_by_plain_pass();
    if (!domParsed) {
        EXPECT_EQ(reader.errorString(), domError);
        EXPECT_EQ(reader.errorLine(), domLine);
        EXPECT_EQ(reader.errorColumn(), domColumn);
        return reader.read_by_plain_pass();
    }
    const KnowTreeModel domModel(QStringList{"Info groups"}, doc);
    EXPECT_EQ(dump_tree(root.get()).toStdString(), dump_tree(domModel.root_item()).toStdString());
    return reader.read_by_plain_pass();
}

#endif // FOLVARA_KNOWTREETESTSUPPORT_H
