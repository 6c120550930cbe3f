#ifndef FOLVARA_KNOWTREESNAPSHOT_H
#define FOLVARA_KNOWTREESNAPSHOT_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <vector>

#include "compactrecord.h"

class KnowTreeModel;

// What the base file says of a tree, as it was at one moment: every branch's fields and notes
// in the tree's order. It is taken in the interface's thread and turned into the file's text in
// another one while the tree goes on changing.
//
// Taking it must stay quick at any size of base, so it copies no note: the fields of a branch
// and the list of its notes are shared with the tree, and the tree's side makes its own copy of
// a list only when that branch changes next. Both copies hold only handles to shared data, so
// each thread may read or drop its own.
class KnowTreeSnapshot {
public:
    KnowTreeSnapshot() = default;
    explicit KnowTreeSnapshot(const KnowTreeModel &model);

    // The exact text of the base file for the tree as it was.
    QByteArray to_xml() const;

    qsizetype record_count() const { return recordCount; }

private:
    struct Branch {
        // Levels below the invisible root, which has 0.
        int depth = 0;
        QMap<QString, QString> fields;
        QList<CompactRecord> records;
    };
    // Depth first, each branch before its children.
    std::vector<Branch> branches;
    qsizetype recordCount = 0;
};

#endif // FOLVARA_KNOWTREESNAPSHOT_H
