#include "knowtreesnapshot.h"

#include "knowtreemodel.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "xmltextwriter.h"

KnowTreeSnapshot::KnowTreeSnapshot(const KnowTreeModel &model) {
    // Walked with a stack of its own: a tree may be deeper than the call stack.
    struct Pending {
        const TreeItem *item;
        int depth;
    };
    std::vector<Pending> pending{{model.root_item(), 0}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const RecordTableData *table = next.item->recordtable_gettabledata();
        Branch branch{next.depth, QMap<QString, QString>(), table->records()};
        // The invisible root is written without its fields.
        if (next.depth > 0)
            branch.fields = next.item->get_all_fields();
        recordCount += branch.records.size();
        branches.push_back(std::move(branch));
        for (int i = next.item->childCount() - 1; i >= 0; --i)
            pending.push_back({next.item->child(i), next.depth + 1});
    }
}

QByteArray KnowTreeSnapshot::to_xml() const {
    QByteArray text;
    // Room for the usual note up front, so that a large base is not copied while it grows;
    // pages that stay unused cost nothing.
    text.reserve(recordCount * 256 + 4096);
    XmlTextWriter writer(text);

    writer.write_processing_instruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    writer.write_doctype("folvaradoc");
    writer.start_element("root");

    writer.start_element("format");
    writer.write_attribute("version", QString::number(1));
    writer.write_attribute("subversion", QString::number(1));
    writer.end_element();

    writer.start_element("content");
    // The node elements open now: one per level of the last branch written.
    int openNodes = 0;
    for (const Branch &branch : branches) {
        if (branch.depth > 0) {
            for (; openNodes >= branch.depth; --openNodes)
                writer.end_element();
            writer.start_element("node");
            writer.write_attribute("name", branch.fields.value("name"));
            writer.write_attribute("id", branch.fields.value("id"));
            ++openNodes;
        }
        RecordTableData::export_records_to_xml(writer, branch.records);
    }
    for (; openNodes > 0; --openNodes)
        writer.end_element();
    writer.end_element();

    writer.end_element();
    return text;
}
