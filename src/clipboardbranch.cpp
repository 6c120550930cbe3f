/*
 * Carries a copied subtree as a flat list of branch field maps and a multimap of notes keyed by
 * branch id. The two containers are filled independently, and the shape of the tree is worked out
 * from the "id" and "parent_id" fields only when it is asked for. A paste receives the whole
 * structure as one QVariant under a single custom format.
 */
#include "clipboardbranch.h"

#include <QDebug>

#include <algorithm>

#include "main.h"

ClipboardBranch::ClipboardBranch() {
    qRegisterMetaType<CLIPB_BRANCH_STRUCT>("CLIPB_BRANCH_STRUCT");
    init();
}

ClipboardBranch::~ClipboardBranch() = default;

// Also clears the cut mark, so set_cut has to follow init, not precede it.
void ClipboardBranch::init() {
    branchData.branch.clear();
    branchData.record.clear();
    cut = false;
    clipboardBranchFormat = QStringList{"folvara/branch"};
}

void ClipboardBranch::add_branch(QString parent_id, QMap<QString, QString> branch_fields) {
    QMap<QString, QString> fields;
    fields.insert("parent_id", parent_id);
    // Merged second, so a "parent_id" among branch_fields replaces the one given as the argument.
    fields.insert(branch_fields);
    branchData.branch.append(fields);
}

void ClipboardBranch::add_record(QString branch_id, QMap<QString, QString> record_fields,
                                 QMap<QString, QByteArray> record_files) {
    branchData.record.insert(branch_id, CLIPB_ONE_RECORD_STRUCT{record_fields, record_files});
}

// Compares every branch with every other, so the cost grows with the square of their number. Lines
// and sub-branch ids keep the order in which the branches were added; a leaf gets an empty list.
QList<CLIPB_TREE_ONE_LINE> ClipboardBranch::get_id_tree() const {
    QList<CLIPB_TREE_ONE_LINE> tree;
    for (const QMap<QString, QString> &branch : branchData.branch) {
        CLIPB_TREE_ONE_LINE line;
        line.branch_id = branch.value("id");
        for (const QMap<QString, QString> &other : branchData.branch)
            if (other.value("parent_id") == line.branch_id)
                line.subbranches_id.append(other.value("id"));
        tree.append(line);
    }
    return tree;
}

QMap<QString, QString> ClipboardBranch::get_branch_fields_by_id(QString id) const {
    for (const QMap<QString, QString> &branch : branchData.branch) {
        // Looked up with constFind so that a branch lacking the field is not taken for one with an
        // empty id.
        const auto it = branch.constFind("id");
        if (it != branch.cend() && it.value() == id)
            return branch;
    }
    critical_error("Can not find id " + id + " in clipboard data");
}

QList<CLIPB_ONE_RECORD_STRUCT> ClipboardBranch::get_branch_records(QString id) const {
    // The map gives the latest note of a key first.
    QList<CLIPB_ONE_RECORD_STRUCT> records = branchData.record.values(id);
    // Reversing restores the order of the add_record calls: notes added as A, B, C leave values()
    // as C, B, A. An id without notes gives an empty list.
    std::reverse(records.begin(), records.end());
    return records;
}

void ClipboardBranch::print() const {
    for (const QMap<QString, QString> &branch : branchData.branch) {
        qDebug() << "Branch:";
        for (auto it = branch.cbegin(); it != branch.cend(); ++it)
            if (it.key() == "id" || it.key() == "name")
                qDebug().noquote() << it.key() + ":" + it.value();

        // Not reversed here, so the notes are printed latest first, unlike the order from
        // get_branch_records.
        const QList<CLIPB_ONE_RECORD_STRUCT> records = branchData.record.values(branch.value("id"));
        for (const CLIPB_ONE_RECORD_STRUCT &record : records) {
            qDebug() << "Record:";
            for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it)
                if (it.key() == "id" || it.key() == "name")
                    qDebug().noquote() << it.key() + ":" + it.value();
        }
    }
}

void ClipboardBranch::print_id_tree() const {
    for (const CLIPB_TREE_ONE_LINE &line : get_id_tree())
        qDebug().noquote() << line.branch_id << line.subbranches_id.join(",");
}

QStringList ClipboardBranch::formats() const {
    return clipboardBranchFormat;
}

QVariant ClipboardBranch::retrieveData(const QString &format, QMetaType type) const {
    Q_UNUSED(type)
    if (format == clipboardBranchFormat.value(0))
        return QVariant::fromValue(branchData);
    // For another format the result is a valid QVariant holding the integer 0, not an invalid one.
    return QVariant(0);
}
