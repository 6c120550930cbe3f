/*
 * Looks up notes by walking the whole tree for each request, with no index or other state kept
 * between calls. for_each_branch() supplies the order, and the lookups read each branch's table
 * row by row as it is visited. The walk cannot be stopped early, so lookups that have what they
 * need return at once for the remaining branches. A null model or an empty request gives an empty
 * result.
 */
#include "notelocator.h"

#include <QStringList>

#include "knowtreemodel.h"
#include "recordtabledata.h"
#include "treeitem.h"

NoteLocator::NoteLocator(const KnowTreeModel *model)
    : model(model) {}

void NoteLocator::for_each_branch(TreeItem *root, const std::function<void(TreeItem *)> &visit) {
    if (root == nullptr)
        return;
    QList<TreeItem *> pending;
    // Children are pushed last to first because takeLast() takes from the end. With children A and
    // B, and A1 under A, the visits run A, A1, B. The root itself is not visited.
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending << root->child(i);
    while (!pending.isEmpty()) {
        TreeItem *item = pending.takeLast();
        visit(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending << item->child(i);
    }
}

NoteLocator::Place NoteLocator::find(const QString &id) const {
    Place place;
    // An empty id finds nothing, so notes stored without an id cannot match it.
    if (id.isEmpty() || model == nullptr)
        return place;
    // Compared as stored: no id of a hundred thousand notes is decoded.
    const QByteArray wanted = id.toUtf8();
    for_each_branch(model->root_item(), [&](TreeItem *item) {
        // The first match in walk order wins, should two branches hold the same id.
        if (place.found())
            return;
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row) {
            if (table->id_utf8(row) == wanted) {
                place.branch = item;
                place.row = row;
                return;
            }
        }
    });
    return place;
}

QSet<QString> NoteLocator::existing(const QSet<QString> &ids) const {
    const QHash<QString, QString> titles = titles_of(ids);
    QSet<QString> found;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        found.insert(it.key());
    return found;
}

QHash<QString, QString> NoteLocator::titles_of(const QSet<QString> &ids) const {
    QHash<QString, QString> found;
    if (ids.isEmpty() || model == nullptr)
        return found;
    QSet<QByteArray> wanted;
    for (const QString &id : ids)
        wanted.insert(id.toUtf8());
    for_each_branch(model->root_item(), [&](TreeItem *item) {
        if (found.size() == ids.size())
            return;
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row) {
            const QByteArrayView id = table->id_utf8(row);
            // fromRawData() wraps the stored bytes without copying them, which is enough for a
            // lookup; only a matching id is decoded into a string.
            if (!id.isEmpty() && wanted.contains(QByteArray::fromRawData(id.data(), id.size())))
                found.insert(QString::fromUtf8(id), table->get_field("name", row));
        }
    });
    return found;
}

QList<NoteLocator::Note> NoteLocator::all_notes() const {
    QList<Note> notes;
    if (model == nullptr)
        return notes;
    notes.reserve(model->get_all_record_count());
    for_each_branch(model->root_item(), [&](TreeItem *item) {
        const RecordTableData *table = item->recordtable_gettabledata();
        // Leaves before the path is built, since a branch without notes adds nothing to the list.
        if (table->size() == 0)
            return;
        QStringList names;
        // Climbs from the branch and stops below the root, whose name stays out of the path:
        // "2024" inside "Work" gives "Work / 2024". The path is built once and shared by the
        // branch's notes.
        for (const TreeItem *up = item; up != nullptr && up != model->root_item();
             up = up->parent())
            names.prepend(up->data("name").toString());
        const QString path = names.join(" / ");
        for (int row = 0; row < table->size(); ++row)
            notes.append({table->get_field("id", row), table->get_field("name", row), path});
    });
    return notes;
}
