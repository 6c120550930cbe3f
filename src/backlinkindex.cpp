#include "backlinkindex.h"

#include <QtConcurrent/QtConcurrentMap>

#include "filehelpers.h"
#include "knowtreemodel.h"
#include "notelocator.h"
#include "recordtabledata.h"
#include "treeitem.h"

BacklinkIndex::BacklinkIndex(QObject *parent)
    : QObject(parent) {
    connect(&watcher, &QFutureWatcher<void>::finished, this, &BacklinkIndex::finish_build);
}

BacklinkIndex::~BacklinkIndex() {
    if (!building)
        return;
    // Nothing of an unfinished build is kept, but the cache must know that its lookups ended.
    watcher.disconnect(this);
    watcher.cancel();
    watcher.waitForFinished();
    NoteTextCache::instance().end_lookups();
    NoteTextCache::instance().close_directory();
}

void BacklinkIndex::start_build(const KnowTreeModel *model, const QString &directory) {
    if (building)
        return;
    baseDirectory = directory;
    texts.clear();
    if (model != nullptr) {
        texts.reserve(size_t(model->get_all_record_count()));
        NoteLocator::for_each_branch(model->root_item(), [this](TreeItem *item) {
            const RecordTableData *table = item->recordtable_gettabledata();
            for (int row = 0; row < table->size(); ++row) {
                const QString dir = table->get_field("dir", row);
                const QString file = table->get_field("file", row);
                // Names from the base file: nothing outside base/<dir> is read.
                if (is_plain_name(dir) && is_plain_name(file))
                    texts.push_back(
                        {table->get_field("id", row), NoteTextCache::Lookup(dir + "/" + file)});
            }
        });
    }

    building = true;
    NoteTextCache &cache = NoteTextCache::instance();
    cache.open_directory(baseDirectory);
    cache.begin_lookups();
    watcher.setFuture(
        QtConcurrent::map(texts, [&cache](NoteText &text) { cache.look_up(text.lookup); }));
}

void BacklinkIndex::build(const KnowTreeModel *model, const QString &directory) {
    start_build(model, directory);
    watcher.waitForFinished();
    if (building)
        finish_build();
}

void BacklinkIndex::finish_build() {
    if (!building)
        return;
    NoteTextCache &cache = NoteTextCache::instance();
    linksOf.clear();
    linkedFrom.clear();
    for (NoteText &text : texts) {
        if (!text.lookup.ready())
            cache.complete(text.lookup);
        set_links(text.id, text.lookup.links);
        cache.keep(text.lookup);
    }
    std::vector<NoteText>().swap(texts);
    cache.end_lookups();
    cache.close_directory();
    building = false;
    built = true;
    const QList<SavedNote> saved = std::exchange(savedMeanwhile, {});
    for (const SavedNote &note : saved)
        update_note(note.id, note.dir, note.file);
    // The first build of a base read every text: kept for the next start.
    cache.save_store();
    cache.release_pages();
    emit ready();
}

void BacklinkIndex::update_note(const QString &id, const QString &dir, const QString &file) {
    if (building) {
        savedMeanwhile.append({id, dir, file});
        return;
    }
    if (!built || !is_plain_name(dir) || !is_plain_name(file))
        return;
    NoteTextCache &cache = NoteTextCache::instance();
    NoteTextCache::Lookup lookup(dir + "/" + file);
    cache.open_directory(baseDirectory);
    cache.begin_lookups();
    cache.look_up(lookup);
    if (!lookup.ready())
        cache.complete(lookup);
    cache.keep(lookup);
    cache.end_lookups();
    cache.close_directory();
    set_links(id, lookup.links);
}

void BacklinkIndex::set_links(const QString &id, const QStringList &links) {
    const QStringList old = linksOf.value(id);
    if (old == links)
        return;
    for (const QString &target : old) {
        auto it = linkedFrom.find(target);
        if (it == linkedFrom.end())
            continue;
        it->remove(id);
        if (it->isEmpty())
            linkedFrom.erase(it);
    }
    if (links.isEmpty())
        linksOf.remove(id);
    else
        linksOf.insert(id, links);
    for (const QString &target : links)
        linkedFrom[target].insert(id);
}

QStringList BacklinkIndex::linking_to(const QString &id) const {
    const auto it = linkedFrom.constFind(id);
    return it == linkedFrom.constEnd() ? QStringList() : QStringList(it->begin(), it->end());
}
