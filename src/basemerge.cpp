/*
 * Merges two versions of the note tree, ours and theirs, against the version both came from, if
 * there is one. Each tree is flattened into maps by key; ours then gives up ids and directories
 * that clash with theirs, the notes are merged, then the branches, and a new tree is built from
 * what stays. The steps share the maps of one Merger and depend on their order: the notes that
 * stay decide which deleted branches must stay. A note changed differently on both sides keeps our
 * values, and their version goes in beside it as a copy. Directories are not touched on disk here:
 * the result lists which one has to be copied to which new name.
 */
#include "basemerge.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <utility>
#include <vector>

#include "appconfig.h"
#include "main.h"
#include "newnames.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {

// The root has this key whatever its id field holds. A branch below it with the id "0" gets a
// suffixed key, since flatten counts this one as taken from the start.
const QString rootKey = QStringLiteral("0");

QString tr(const char *text) {
    return QCoreApplication::translate("Merger", text);
}

// The parent is a key of the same version, not an id, and is empty for the root alone.
struct Branch {
    QMap<QString, QString> fields;
    QString parent;
};

// A note as its table holds it: most notes are the same in every version, and comparing their
// stored fields in place costs no copy.
struct Note {
    CompactRecord fields;
    QString branch;
};

// Looked up once, because flatten reads the id of each note in all the versions.
const int idField = CompactRecord::stored_index(u"id");
const int dirField = CompactRecord::stored_index(u"dir");
const int nameField = CompactRecord::stored_index(u"name");

// A field that is absent and one that is stored but empty count as different.
bool same_stored(const CompactRecord &one, const CompactRecord &other) {
    for (int i = 0; i < CompactRecord::storedCount; ++i)
        if (one.has_stored(i) != other.has_stored(i) || one.stored_utf8(i) != other.stored_utf8(i))
            return false;
    return true;
}

// The branches are compared by key, so a note whose branch was given a new key no longer equals
// its counterpart in theirs.
bool same_note(const Note &one, const Note &other) {
    return one.branch == other.branch && same_stored(one.fields, other.fields);
}

// One version of the tree, flat: branches and notes by their keys (their ids, made unique
// within the version), and the order of each branch's children and notes.
struct Side {
    QHash<QString, Branch> branches;
    QHash<QString, Note> notes;
    // flatten makes an entry here and in tables for each branch it visits, even an empty one.
    // build() relies on that: a missing entry means that the version has no such branch.
    QHash<QString, QStringList> children;
    QHash<QString, QStringList> tables;
    // Pre-order, so that decisions come in the order the user sees the tree.
    QStringList branchOrder;
    QStringList noteOrder;

    bool has_branch(const QString &key) const { return branches.contains(key); }
    bool has_note(const QString &key) const { return notes.contains(key); }
};

// Gives the key itself while it is free, else the key with a separator and the first free number
// from 2 on: a second "abc" becomes "abc", 0x1f, "2", a third ends in "3". The caller must add the
// result to the taken keys itself.
QString unique_key(QString key, const QSet<QString> &taken) {
    if (!taken.contains(key))
        return key;
    for (int n = 2;; ++n) {
        const QString candidate = key + QChar(0x1f) + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Only what the base file keeps counts: a version read back has nothing else.
QMap<QString, QString> branch_fields(const TreeItem &item) {
    const QMap<QString, QString> all = item.get_all_fields();
    return {{"id", all.value("id")}, {"name", all.value("name")}};
}

// Keys are ids where there are any. Duplicates are numbered in walk order, so the same tree gives
// the same keys each time it is flattened; differs_from_theirs depends on that when it flattens
// the merged tree.
Side flatten(const TreeItem &root) {
    Side side;
    QSet<QString> branchKeys{rootKey};
    QSet<QString> noteKeys;
    side.branches.insert(rootKey, Branch{branch_fields(root), QString()});
    side.branchOrder << rootKey;

    // Walked with a stack of its own: a tree may be deeper than the call stack.
    std::vector<std::pair<const TreeItem *, QString>> pending{{&root, rootKey}};
    while (!pending.empty()) {
        const auto [item, key] = pending.back();
        pending.pop_back();

        const RecordTableData *table = item->recordtable_gettabledata();
        QStringList &notes = side.tables[key];
        for (int row = 0; row < table->size(); ++row) {
            const CompactRecord &fields = table->record_at(row);
            // A note without an id is known by its directory, a branch without one by its name.
            // The leading 0x2 keeps such keys apart from ordinary ids, so a note with no id in
            // directory "17" does not meet the note whose id is "17".
            const QString id = fields.stored(idField);
            const QString noteKey =
                unique_key(id.isEmpty() ? QChar(0x2) + fields.stored(dirField) : id, noteKeys);
            noteKeys.insert(noteKey);
            side.notes.insert(noteKey, Note{fields, key});
            side.noteOrder << noteKey;
            notes << noteKey;
        }

        QStringList &children = side.children[key];
        std::vector<std::pair<const TreeItem *, QString>> below;
        for (int i = 0; i < item->childCount(); ++i) {
            const TreeItem *child = item->child(i);
            QMap<QString, QString> fields = branch_fields(*child);
            const QString id = fields.value("id");
            const QString childKey =
                unique_key(id.isEmpty() ? QChar(0x2) + fields.value("name") : id, branchKeys);
            branchKeys.insert(childKey);
            side.branches.insert(childKey, Branch{std::move(fields), key});
            children << childKey;
            below.emplace_back(child, childKey);
        }
        // Pre-order: the first child is taken next.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
        // Listed when their parent is visited, so a parent stands before its children in
        // branchOrder. give_clashing_ids_anew needs this to rename a parent before it compares the
        // children.
        for (const auto &entry : below)
            side.branchOrder << entry.second;
    }
    return side;
}

// The value of one field after both sides: a change on one side wins over the unchanged other;
// false when both changed it differently (ours is given then).
template <typename T>
bool merge_value(const T *ancestor, const T &ours, const T &theirs, T *merged) {
    // With the ancestor at 1, ours 1 and theirs 2 give 2, ours 3 and theirs 1 give 3, and ours 3
    // and theirs 2 give 3 with false. Without an ancestor nobody can tell which side changed, so
    // two different values are a conflict at once.
    if (ours == theirs || (ancestor != nullptr && theirs == *ancestor)) {
        *merged = ours;
        return true;
    }
    if (ancestor != nullptr && ours == *ancestor) {
        *merged = theirs;
        return true;
    }
    *merged = ours;
    return false;
}

// Field by field; the names of the fields both sides changed differently.
QStringList merge_fields(const QMap<QString, QString> *ancestor, const QMap<QString, QString> &ours,
                         const QMap<QString, QString> &theirs, QMap<QString, QString> *merged) {
    QStringList conflicts;
    // Names from both sides are gone through, so a field that only theirs has is not lost.
    QStringList names = ours.keys();
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (!ours.contains(it.key()))
            names << it.key();
    merged->clear();
    for (const QString &name : names) {
        // A field the ancestor lacks reads as empty, and so does one missing on a side. A field
        // that only one side added therefore counts as that side's change and is no conflict.
        const QString base = ancestor != nullptr ? ancestor->value(name) : QString();
        QString value;
        if (!merge_value(ancestor != nullptr ? &base : nullptr, ours.value(name),
                         theirs.value(name), &value))
            conflicts << name;
        if (ours.contains(name) || theirs.contains(name))
            merged->insert(name, value);
    }
    return conflicts;
}

// The same for a note's stored fields, without a copy where a side kept the note as it was.
bool merge_record(const CompactRecord *ancestor, const CompactRecord &ours,
                  const CompactRecord &theirs, CompactRecord *merged) {
    // Whole records are compared first. Only a note that both sides changed goes on to the loop
    // over its fields.
    if (same_stored(ours, theirs) || (ancestor != nullptr && same_stored(theirs, *ancestor))) {
        *merged = ours;
        return true;
    }
    if (ancestor != nullptr && same_stored(ours, *ancestor)) {
        *merged = theirs;
        return true;
    }
    *merged = ours;
    // The result starts as ours and takes over the fields that only theirs changed. If ours
    // changed the name and theirs another field, the result has both changes and is agreed. A
    // single field changed differently makes the whole record not agreed, though the other fields
    // of theirs are still taken in.
    bool agreed = true;
    // Field names and stored indexes run in parallel here: names.at(i) must name the field that
    // stored(i) reads.
    const QStringList &names = RecordTableData::stored_field_names();
    for (int i = 0; i < CompactRecord::storedCount; ++i) {
        const QByteArrayView o = ours.stored_utf8(i);
        const QByteArrayView t = theirs.stored_utf8(i);
        if (o == t || (ancestor != nullptr && t == ancestor->stored_utf8(i)))
            continue;
        if (ancestor != nullptr && o == ancestor->stored_utf8(i))
            merged->insert(names.at(i), theirs.stored(i));
        else
            agreed = false;
    }
    return agreed;
}

// One sequence of keys from two orderings of the same parent: the side that kept the order it
// came with takes the other's order, and what only one side has goes before its successor
// there, or to the end when nothing follows it there.
QStringList merge_order(const QStringList *ancestor, const QStringList &ours,
                        const QStringList &theirs, const QSet<QString> &members) {
    // Keys that went elsewhere or did not stay are dropped first. What is left of both orders
    // belongs to this parent in the merged tree.
    QStringList o, t;
    for (const QString &key : ours)
        if (members.contains(key))
            o << key;
    for (const QString &key : theirs)
        if (members.contains(key))
            t << key;

    // Only keys that both the ancestor and ours have are compared, so adding or removing an entry
    // is not taken for reordering. From A B C to A X C the shared keys are A C both times: the
    // order was kept. With no ancestor this stays false and our order leads.
    bool oursKeptOrder = false;
    if (ancestor != nullptr) {
        const QSet<QString> inOurs(o.cbegin(), o.cend());
        QStringList before;
        for (const QString &key : *ancestor)
            if (inOurs.contains(key))
                before << key;
        QStringList now;
        const QSet<QString> inBefore(before.cbegin(), before.cend());
        for (const QString &key : o)
            if (inBefore.contains(key))
                now << key;
        oursKeptOrder = before == now;
    }

    // When both sides reordered, ours leads, because theirs is taken only if ours kept its order.
    const QStringList &result = oursKeptOrder ? t : o;
    const QStringList &other = oursKeptOrder ? o : t;
    const QSet<QString> placed(result.cbegin(), result.cend());
    // What goes before each placed key, found from the end; "" stands for the end.
    QHash<QString, QStringList> before;
    QString anchor;
    // Going backwards, the last placed key met is the successor of what comes next. With A B C
    // placed and the other side at A X Y C, Y and then X are noted under C. put_before reads that
    // list from its end, which gives A B X Y C.
    for (qsizetype i = other.size() - 1; i >= 0; --i) {
        if (placed.contains(other[i]))
            anchor = other[i];
        else
            before[anchor] << other[i];
    }
    QStringList merged;
    merged.reserve(members.size());
    const auto put_before = [&before, &merged](const QString &key) {
        const auto it = before.constFind(key);
        if (it != before.cend())
            for (qsizetype i = it->size() - 1; i >= 0; --i)
                merged << it->at(i);
    };
    for (const QString &key : result) {
        put_before(key);
        merged << key;
    }
    put_before(QString());
    // A member may be in neither side's list for this parent, such as a branch that break_cycles
    // moved to the top. Sorting makes the result repeatable, since a QSet has no fixed order.
    if (merged.size() < members.size()) {
        const QSet<QString> done(merged.cbegin(), merged.cend());
        QStringList rest;
        for (const QString &key : members)
            if (!done.contains(key))
                rest << key;
        rest.sort();
        merged += rest;
    }
    return merged;
}

QString quoted(const QString &text) {
    return QString::fromUtf8("\u201c") + text + QString::fromUtf8("\u201d");
}

// Holds the state of one merge and is meant for one run(). The side o is rewritten by the two
// steps that resolve clashes, and the later steps read the rewritten one, while a and t keep what
// flatten gave. The names and keptHere are held by reference and must outlive the object.
class Merger {
public:
    Merger(const TreeItem *ancestorRoot, const TreeItem &oursRoot, const TreeItem &theirsRoot,
           const BaseMerge::Names &names, const QSet<QString> &keptHere)
        : haveAncestor(ancestorRoot != nullptr)
        , names(names)
        , keptHere(keptHere) {
        if (haveAncestor)
            a = flatten(*ancestorRoot);
        o = flatten(oursRoot);
        t = flatten(theirsRoot);
    }

    BaseMerge::Result run() {
        // Without an ancestor, the same id on both sides is taken for the same thing, and
        // differences go through the ordinary conflict handling. With one, an id that both sides
        // have and the ancestor lacks was given out twice.
        if (haveAncestor)
            give_clashing_ids_anew();
        // Must follow the new ids. A note of ours that clashed in id and directory has another key
        // than theirs by now, so the shared directory is seen as a clash; under the same key it
        // would be passed over.
        give_clashing_directories_anew();
        merge_notes();
        merge_branches();
        BaseMerge::Result result;
        result.root = build();
        result.differsFromTheirs = differs_from_theirs(*result.root);
        result.report = report;
        result.copies = copies;
        return result;
    }

private:
    // Gives null both for a key the ancestor lacks and for a merge without an ancestor, where a is
    // empty. The callers treat the two alike: nothing counts as deleted.
    const Branch *ancestor_branch(const QString &key) const {
        const auto it = a.branches.constFind(key);
        return it == a.branches.cend() ? nullptr : &*it;
    }
    const Note *ancestor_note(const QString &key) const {
        const auto it = a.notes.constFind(key);
        return it == a.notes.cend() ? nullptr : &*it;
    }

    // Both sides made something under the same id that is not the same thing: ours takes a
    // new id (its sub-branches and notes follow it).
    void give_clashing_ids_anew() {
        // The loop runs over its own copy of the list, because rename_branch changes branchOrder.
        for (const QString &key : QStringList(o.branchOrder)) {
            if (key == rootKey || !t.has_branch(key) || a.has_branch(key))
                continue;
            const Branch &ours = o.branches[key];
            const Branch &theirs = t.branches[key];
            // The same branch made on both sides, in the same place, may share its id. The parent
            // compared here may already have a new key: then a child that theirs also has under
            // its old id differs as well and gets a new id too.
            if (ours.fields == theirs.fields && ours.parent == theirs.parent)
                continue;
            const QString id = names.newId();
            const QString newKey = unique_key(id, all_branch_keys());
            all_branch_keys().insert(newKey);
            rename_branch(key, newKey, id);
            // Read again under the new key, since rename_branch took the entry that ours referred
            // to out of the map.
            report << tr("Branch %1: its id was handed out elsewhere too; it has a new one here.")
                          .arg(quoted(o.branches[newKey].fields.value("name")));
        }
        // Comes after the branches, so that a note in a renamed branch is compared with the branch
        // key it has now.
        for (const QString &key : QStringList(o.noteOrder)) {
            if (!t.has_note(key) || a.has_note(key))
                continue;
            Note &ours = o.notes[key];
            const Note &theirs = t.notes[key];
            if (same_note(ours, theirs))
                continue;
            const QString id = names.newId();
            const QString newKey = unique_key(id, all_note_keys());
            all_note_keys().insert(newKey);
            Note moved = o.notes.take(key);
            // The id field and the map key are changed together. The table of its branch and
            // noteOrder get the new key at the old position, so the note keeps its place.
            moved.fields.insert("id", id);
            QStringList &table = o.tables[moved.branch];
            table[table.indexOf(key)] = newKey;
            o.noteOrder[o.noteOrder.indexOf(key)] = newKey;
            o.notes.insert(newKey, moved);
            report << tr("Note %1: its id was handed out elsewhere too; it has a new one here.")
                          .arg(quoted(moved.fields.stored(nameField)));
        }
    }

    // Every key any version uses, and those given out here: a new key is none of them.
    QSet<QString> &all_branch_keys() {
        // Collected at the first call and not read from the sides again. Whoever gives out a key
        // must insert it here, or the next one could be the same.
        if (branchKeysTaken.isEmpty())
            for (const Side *side : {&a, &o, &t})
                for (auto it = side->branches.cbegin(); it != side->branches.cend(); ++it)
                    branchKeysTaken.insert(it.key());
        return branchKeysTaken;
    }
    QSet<QString> &all_note_keys() {
        if (noteKeysTaken.isEmpty())
            for (const Side *side : {&a, &o, &t})
                for (auto it = side->notes.cbegin(); it != side->notes.cend(); ++it)
                    noteKeysTaken.insert(it.key());
        return noteKeysTaken;
    }

    // Puts the new key in each place of ours that names the branch: its parent's children,
    // branchOrder, the parent of each child and the branch of each note. The sub-branches and
    // notes keep their own keys. The branch must not be the root, which is in no list of children.
    void rename_branch(const QString &key, const QString &newKey, const QString &id) {
        Branch branch = o.branches.take(key);
        branch.fields.insert("id", id);
        QStringList &siblings = o.children[branch.parent];
        siblings[siblings.indexOf(key)] = newKey;
        o.branchOrder[o.branchOrder.indexOf(key)] = newKey;
        const QStringList children = o.children.take(key);
        for (const QString &child : children)
            o.branches[child].parent = newKey;
        o.children.insert(newKey, children);
        const QStringList notes = o.tables.take(key);
        for (const QString &note : notes)
            o.notes[note].branch = newKey;
        o.tables.insert(newKey, notes);
        o.branches.insert(newKey, branch);
    }

    // A note directory that a note of theirs names for another note than ours: ours moves to a
    // copy of it, so that neither note's save writes over the other's text.
    void give_clashing_directories_anew() {
        QHash<QString, QStringList> theirsByDirectory;
        for (auto it = t.notes.cbegin(); it != t.notes.cend(); ++it)
            theirsByDirectory[it->fields.value("dir")] << it.key();
        for (const QString &key : o.noteOrder) {
            Note &ours = o.notes[key];
            const QString dir = ours.fields.value("dir");
            if (dir.isEmpty())
                continue;
            bool clash = false;
            // If our note K and their note L both name the directory "17", ours gets a new one and
            // a copy from "17" is listed. The same key on both sides is the same note and may
            // share it. Without an ancestor no earlier sharing can be shown, so the clash stands.
            for (const QString &other : theirsByDirectory.value(dir)) {
                if (other == key)
                    continue;
                // Notes that shared a directory before they parted are left as they were.
                const Note *before = ancestor_note(other);
                const Note *oursBefore = ancestor_note(key);
                if (before != nullptr && oursBefore != nullptr &&
                    before->fields.value("dir") == dir && oursBefore->fields.value("dir") == dir)
                    continue;
                clash = true;
            }
            if (!clash)
                continue;
            const QString newDir = names.newDirectory();
            ours.fields.insert("dir", newDir);
            copies << BaseMerge::DirectoryCopy{ours.fields.value("id"), dir, newDir};
            report << tr("Note %1: its directory was handed out elsewhere too; it has a new one "
                         "here.")
                          .arg(quoted(ours.fields.value("name")));
        }
    }

    void merge_notes() {
        // Our notes come first in our order, then those only theirs has. The report follows this
        // order.
        QStringList keys = o.noteOrder;
        for (const QString &key : t.noteOrder)
            if (!o.has_note(key))
                keys << key;

        for (const QString &key : keys) {
            const Note *before = ancestor_note(key);
            const bool inOurs = o.has_note(key);
            const bool inTheirs = t.has_note(key);

            if (inOurs && inTheirs) {
                const Note &ours = o.notes[key];
                const Note &theirs = t.notes[key];
                Note merged;
                const bool agreed = merge_record(before != nullptr ? &before->fields : nullptr,
                                                 ours.fields, theirs.fields, &merged.fields);
                const QString beforeBranch = before != nullptr ? before->branch : QString();
                // The result is not looked at: if both sides moved the note to different branches,
                // ours holds, without a copy or a report.
                merge_value(before != nullptr ? &beforeBranch : nullptr, ours.branch, theirs.branch,
                            &merged.branch);
                // Must be in the map before add_theirs_as_copy, which takes the note's name for
                // the report from there.
                notes.insert(key, merged);
                noteKeys << key;
                if (!agreed)
                    add_theirs_as_copy(key, theirs, merged.branch);
                continue;
            }

            const bool ourSide = inOurs;
            const Note &kept = ourSide ? o.notes[key] : t.notes[key];
            // A note the ancestor had and one side lacks was deleted there. If the other side left
            // it alone, the deletion holds. A changed field, a move to another branch or, for
            // ours, an id in keptHere keeps it.
            if (before != nullptr) {
                // Deleted on the other side: kept only when this side changed it.
                const bool changed = !same_stored(kept.fields, before->fields) ||
                                     kept.branch != before->branch ||
                                     (ourSide && keptHere.contains(kept.fields.value("id")));
                if (!changed) {
                    // Only what changes for our side is reported: a note deleted here and
                    // untouched elsewhere goes without a word.
                    if (ourSide)
                        report << tr("Deleted elsewhere: note %1")
                                      .arg(quoted(kept.fields.value("name")));
                    continue;
                }
                report << (ourSide ? tr("Note %1: deleted elsewhere, kept because it was "
                                        "changed here.")
                                   : tr("Note %1: deleted here, kept because it was changed "
                                        "elsewhere."))
                              .arg(quoted(kept.fields.value("name")));
            } else if (!ourSide) {
                report << tr("Added elsewhere: note %1").arg(quoted(kept.fields.value("name")));
            }
            notes.insert(key, kept);
            noteKeys << key;
        }
    }

    // The copy needs an id and a directory of its own, or it would share them with the merged
    // note. It holds all fields of theirs but those two and the title, and goes into the branch
    // the merge chose, even if theirs has the note elsewhere.
    void add_theirs_as_copy(const QString &key, const Note &theirs, const QString &branch) {
        Note copy = theirs;
        copy.branch = branch;
        const QString id = names.newId();
        const QString dir = theirs.fields.value("dir");
        const QString newDir = names.newDirectory();
        copy.fields.insert("id", id);
        copy.fields.insert("dir", newDir);
        copy.fields.insert("name", BaseMerge::copy_title(theirs.fields.value("name")));
        if (!dir.isEmpty())
            copies << BaseMerge::DirectoryCopy{id, dir, newDir};
        // The new id may still equal a key in use, so the key may differ from the id; the id field
        // keeps the plain id.
        const QString copyKey = unique_key(id, all_note_keys());
        all_note_keys().insert(copyKey);
        notes.insert(copyKey, copy);
        noteKeys << copyKey;
        // build() uses this to put the copy right behind its original. The copy is in neither
        // side's order, so merge_order could only add it at the end.
        copyOf.insert(key, copyKey);
        copyKeys.insert(copyKey);
        report << tr("Note %1: changed here and elsewhere; the version from elsewhere is kept as "
                     "%2.")
                      .arg(quoted(notes[key].fields.value("name")),
                           quoted(copy.fields.value("name")));
    }

    // Settles the fields and the parent of each branch, then which branches stay. It needs the
    // finished noteKeys, and leaves both the parents and alive ready for build().
    void merge_branches() {
        QStringList keys = o.branchOrder;
        for (const QString &key : t.branchOrder)
            if (!o.has_branch(key))
                keys << key;
        mergeOrder = keys;

        // Branches one side deleted, with the side that still has them.
        QHash<QString, bool> deletedElsewhere;
        for (const QString &key : keys) {
            const Branch *before = ancestor_branch(key);
            const bool inOurs = o.has_branch(key);
            const bool inTheirs = t.has_branch(key);
            if (inOurs && inTheirs) {
                const Branch &ours = o.branches[key];
                const Branch &theirs = t.branches[key];
                Branch merged;
                const QStringList conflicts =
                    merge_fields(before != nullptr ? &before->fields : nullptr, ours.fields,
                                 theirs.fields, &merged.fields);
                const QString beforeParent = before != nullptr ? before->parent : QString();
                // As with the notes, if both sides moved the branch differently, our place is kept
                // without a report.
                merge_value(before != nullptr ? &beforeParent : nullptr, ours.parent, theirs.parent,
                            &merged.parent);
                if (conflicts.contains("name"))
                    report << tr("Branch %1 was renamed here and elsewhere (to %2); the name "
                                 "given here is kept.")
                                  .arg(quoted(ours.fields.value("name")),
                                       quoted(theirs.fields.value("name")));
                branches.insert(key, merged);
                alive.insert(key);
                continue;
            }
            const bool ourSide = inOurs;
            const Branch &kept = ourSide ? o.branches[key] : t.branches[key];
            branches.insert(key, kept);
            if (before == nullptr) {
                alive.insert(key);
                if (!ourSide)
                    report
                        << tr("Added elsewhere: branch %1").arg(quoted(kept.fields.value("name")));
            } else {
                // True means that ours still has the branch and it was deleted elsewhere, false
                // that it was deleted here.
                deletedElsewhere.insert(key, ourSide);
                // A new name or place is reason enough to keep the branch. Otherwise it stays only
                // if something in it does, which the walk below finds out.
                if (kept.fields != before->fields || kept.parent != before->parent)
                    alive.insert(key);
            }
        }

        // A branch that receives a note, or one of whose sub-branches stays, stays too.
        for (const QString &key : noteKeys)
            alive.insert(notes[key].branch);
        // Carries the decision upwards. If a changed note stays in Q, and Q and its parent P were
        // deleted on the other side, the note brings back Q and Q brings back P. Each key joins
        // alive once, so the walk ends even if the parents form a loop.
        QStringList pending(alive.cbegin(), alive.cend());
        while (!pending.isEmpty()) {
            const QString key = pending.takeLast();
            const QString parent = branches.value(key).parent;
            if (key == rootKey || parent.isEmpty() || alive.contains(parent))
                continue;
            if (!branches.contains(parent)) {
                branches[key].parent = rootKey;
                continue;
            }
            alive.insert(parent);
            pending << parent;
        }

        // Reported only now, because whether a deleted branch stays is not settled before the walk
        // upwards is done.
        for (const QString &key : keys) {
            if (!deletedElsewhere.contains(key))
                continue;
            const bool ourSide = deletedElsewhere.value(key);
            const QString name = branches[key].fields.value("name");
            if (alive.contains(key))
                report << (ourSide ? tr("Branch %1: deleted elsewhere, kept because something "
                                        "in it was changed here.")
                                   : tr("Branch %1: deleted here, kept because something in it "
                                        "was changed elsewhere."))
                              .arg(quoted(name));
            else if (ourSide)
                report << tr("Deleted elsewhere: branch %1").arg(quoted(name));
        }
        alive.insert(rootKey);
        break_cycles();
    }

    // Two moves, one on each side, may each put a branch below the other. In such a loop a
    // branch that theirs moved goes back where ours has it; failing that the first goes to the
    // top.
    void break_cycles() {
        for (const QString &key : mergeOrder) {
            if (!alive.contains(key))
                continue;
            // Walked again from the same key after each mend, since the branch may have gone back
            // to a place that lies in another loop.
            for (;;) {
                QStringList chain;
                QString at = key;
                // Ends at the root or at the first key seen twice. The chain may lead into a loop
                // without being part of it: with X below A, A below B and B below A it is X A B,
                // and the loop is A B.
                while (at != rootKey && !chain.contains(at)) {
                    chain << at;
                    const QString parent = branches.value(at).parent;
                    at = parent.isEmpty() || !alive.contains(parent) ? rootKey : parent;
                }
                if (at == rootKey)
                    break;
                const QStringList loop = chain.mid(chain.indexOf(at));
                bool mended = false;
                for (const QString &member : loop) {
                    const QString oursParent = o.branches.value(member).parent;
                    // Say ours moved A below B and theirs moved B below A. A already stands where
                    // ours has it and is passed over; B goes back to its parent in ours, and A
                    // stays below it. A branch that ours does not have gives an empty parent and
                    // cannot be put back this way.
                    if (!oursParent.isEmpty() && oursParent != branches[member].parent) {
                        branches[member].parent = oursParent;
                        mended = true;
                        break;
                    }
                }
                if (!mended)
                    branches[loop.first()].parent = rootKey;
            }
        }
    }

    // Makes a new tree from the merged maps, branch by branch from the root, with a stack instead
    // of recursion. Each list of notes and sub-branches is put in order by merge_order from the
    // three versions.
    std::unique_ptr<TreeItem> build() {
        QHash<QString, QSet<QString>> childrenOf;
        for (const QString &key : alive)
            if (key != rootKey) {
                QString parent = branches[key].parent;
                // break_cycles follows the same rule: a branch whose parent did not stay counts as
                // standing below the root.
                if (!alive.contains(parent))
                    parent = rootKey;
                branches[key].parent = parent;
                childrenOf[parent].insert(key);
            }
        QHash<QString, QSet<QString>> notesOf;
        // Copies are left out here because they follow their originals below; counted as members
        // they would be appended twice.
        for (const QString &key : noteKeys)
            if (!copyKeys.contains(key))
                notesOf[notes[key].branch].insert(key);

        std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
        if (o.branches.contains(rootKey))
            root = std::make_unique<TreeItem>(o.branches[rootKey].fields);

        std::vector<std::pair<TreeItem *, QString>> pending{{root.get(), rootKey}};
        while (!pending.empty()) {
            const auto [item, key] = pending.back();
            pending.pop_back();

            // Three cases: the order the ancestor had; an empty one if there is an ancestor
            // without this branch; null if there is no ancestor. With the empty one, ours counts
            // as having kept its order and theirs leads; with null, ours leads.
            const QStringList *tableBefore =
                a.tables.contains(key) ? &a.tables[key] : (haveAncestor ? &empty : nullptr);
            const QStringList order = merge_order(tableBefore, o.tables.value(key),
                                                  t.tables.value(key), notesOf.value(key));
            RecordTableData *table = item->recordtable_gettabledata();
            for (const QString &note : order) {
                table->append_record(notes[note].fields);
                if (copyOf.contains(note))
                    table->append_record(notes[copyOf[note]].fields);
            }

            const QStringList *childrenBefore =
                a.children.contains(key) ? &a.children[key] : (haveAncestor ? &empty : nullptr);
            const QStringList children = merge_order(childrenBefore, o.children.value(key),
                                                     t.children.value(key), childrenOf.value(key));
            for (const QString &child : children) {
                item->insert_child(item->childCount(),
                                   std::make_unique<TreeItem>(branches[child].fields, item));
                pending.emplace_back(item->child(item->childCount() - 1), child);
            }
        }
        return root;
    }

    // Compares the built tree with theirs as flatten sees both: the fields, the parents and the
    // order of children and notes. Directory copies and the report play no part.
    bool differs_from_theirs(const TreeItem &root) const {
        const Side merged = flatten(root);
        // With equal counts it is enough to look up each merged key in theirs: one that theirs
        // alone has would leave some merged key without a match.
        if (merged.branchOrder.size() != t.branchOrder.size() ||
            merged.noteOrder.size() != t.noteOrder.size())
            return true;
        for (auto it = merged.branches.cbegin(); it != merged.branches.cend(); ++it) {
            const auto there = t.branches.constFind(it.key());
            if (there == t.branches.cend() || there->fields != it->fields ||
                there->parent != it->parent ||
                t.children.value(it.key()) != merged.children.value(it.key()))
                return true;
            if (t.tables.value(it.key()) != merged.tables.value(it.key()))
                return true;
        }
        // The branch of a note needs no check here, because the tables of all branches were found
        // equal above.
        for (auto it = merged.notes.cbegin(); it != merged.notes.cend(); ++it) {
            const auto there = t.notes.constFind(it.key());
            if (there == t.notes.cend() || !same_stored(there->fields, it->fields))
                return true;
        }
        return false;
    }

    const bool haveAncestor;
    const BaseMerge::Names &names;
    const QSet<QString> &keptHere;
    // A member because build() passes its address as the order of a branch the ancestor lacks.
    const QStringList empty;
    Side a, o, t;

    QHash<QString, Note> notes;
    // The notes that stay, copies included.
    QStringList noteKeys;
    // A note changed on both sides, and the copy of theirs that goes right after it.
    QHash<QString, QString> copyOf;
    QSet<QString> copyKeys;
    // Holds the deleted branches too; alive says which of these are built.
    QHash<QString, Branch> branches;
    QSet<QString> alive;
    QSet<QString> branchKeysTaken;
    QSet<QString> noteKeysTaken;
    QStringList mergeOrder;
    QStringList report;
    QList<BaseMerge::DirectoryCopy> copies;
};

} // namespace

// The directory is made up from the configuration at each call, so a base directory changed
// meanwhile is followed.
BaseMerge::Names BaseMerge::program_names() {
    return Names{
        [] { return NewNames::take_id(); },
        [] { return NewNames::take_note_directory(folvaraconfig.get_folvadir() + "/base"); }};
}

// The ancestor may be null. The three trees are only read; the result holds a tree of its own.
BaseMerge::Result BaseMerge::merge(const TreeItem *ancestor, const TreeItem &ours,
                                   const TreeItem &theirs, const Names &names,
                                   const QSet<QString> &keptHere) {
    return Merger(ancestor, ours, theirs, names, keptHere).run();
}

// "Plan" becomes "Plan (changed elsewhere)" where no translation is loaded. A title that already
// has the ending gets it once more.
QString BaseMerge::copy_title(const QString &title) {
    return QCoreApplication::translate("BaseMerge", "%1 (changed elsewhere)").arg(title);
}
