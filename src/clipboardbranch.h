#ifndef FOLVARA_CLIPBOARDBRANCH_H
#define FOLVARA_CLIPBOARDBRANCH_H

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMimeData>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "clipboardrecords.h"

// A copied subtree: every branch with its fields and "parent_id" (an adjacency list whose
// first branch has the parent "-1"), and the notes keyed by the id of their branch.
struct CLIPB_BRANCH_STRUCT {
    QList<QMap<QString, QString>> branch;
    QMultiMap<QString, CLIPB_ONE_RECORD_STRUCT> record;
};

Q_DECLARE_METATYPE(CLIPB_BRANCH_STRUCT)

// One branch of the copied subtree with the ids of its direct sub-branches.
struct CLIPB_TREE_ONE_LINE {
    QString branch_id;
    QStringList subbranches_id;
};

// A copied subtree of branches with their notes on the clipboard, for pasting inside the
// running program.
class ClipboardBranch : public QMimeData {
    Q_OBJECT

public:
    ClipboardBranch();
    ~ClipboardBranch() override;

    void init();
    void add_branch(QString parent_id, QMap<QString, QString> branch_fields);
    void add_record(QString branch_id, QMap<QString, QString> record_fields,
                    QMap<QString, QByteArray> record_files);

    QList<CLIPB_TREE_ONE_LINE> get_id_tree() const;
    QMap<QString, QString> get_branch_fields_by_id(QString id) const;
    QList<CLIPB_ONE_RECORD_STRUCT> get_branch_records(QString id) const;

    // Whether the subtree was cut: pasted, it is a move, and its branches and notes keep the
    // ids they had wherever the base no longer has them.
    void set_cut(bool wasCut) { cut = wasCut; }
    bool is_cut() const { return cut; }

    void print() const;
    void print_id_tree() const;

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override;

private:
    CLIPB_BRANCH_STRUCT branchData;
    QStringList clipboardBranchFormat;
    bool cut = false;
};

#endif // FOLVARA_CLIPBOARDBRANCH_H
