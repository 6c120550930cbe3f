#include "backlinkindex.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include "exitleftovers.h"
#include "filehelpers.h"
#include "knowtreemodel.h"
#include "notelocator.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

// The branches of the tree, the last one to take first.
std::vector<TreeItem *> all_branches(const KnowTreeModel *model) {
    std::vector<TreeItem *> branches;
    if (model != nullptr)
        NoteLocator::for_each_branch(model->root_item(),
                                     [&branches](TreeItem *item) { branches.push_back(item); });
    std::reverse(branches.begin(), branches.end());
    return branches;
}

} // namespace

BacklinkIndex::BacklinkIndex(QObject *parent)
    : QObject(parent) {
    connect(&watcher, &QFutureWatcher<void>::finished, this, &BacklinkIndex::finish);
    connect(&storeWatcher, &QFutureWatcher<std::shared_ptr<NoteTextCache::Store>>::finished, this,
            &BacklinkIndex::store_read);
    connect(&writeWatcher, &QFutureWatcher<std::shared_ptr<NoteTextCache::Store>>::finished, this,
            &BacklinkIndex::store_written);
}

BacklinkIndex::~BacklinkIndex() {
    stop();
}

void BacklinkIndex::stop() {
    storeWatcher.disconnect(this);
    storeWatcher.waitForFinished();
    writeWatcher.disconnect(this);
    writeWatcher.waitForFinished();
    if (!lookingUp)
        return;
    // Nothing of an unfinished build is kept, but the cache must know that its lookups ended.
    // The notes handed out already are skipped too: at a quit during a large build the wait
    // would otherwise be the reading of thousands of them.
    stopping.store(true, std::memory_order_relaxed);
    watcher.disconnect(this);
    watcher.cancel();
    watcher.waitForFinished();
    lookingUp = false;
    NoteTextCache::instance().end_lookups();
    NoteTextCache::instance().close_directory();
}

void BacklinkIndex::leave_to_process_exit() {
    stop();
    building = false;
    built = false;
    struct Left {
        QHash<QString, QStringList> linksOf;
        QHash<QString, QSet<QString>> linkedFrom;
        std::vector<NoteText> texts;
    };
    auto left = std::make_shared<Left>();
    left->linksOf = std::exchange(linksOf, {});
    left->linkedFrom = std::exchange(linkedFrom, {});
    left->texts = std::exchange(texts, {});
    ExitLeftovers::keep(std::move(left));
}

void BacklinkIndex::start_build(const KnowTreeModel *tree, const QString &directory) {
    if (building)
        return;
    building = true;
    walkDone = false;
    baseDirectory = directory;
    model = tree;
    texts.clear();
    linksOf.clear();
    linkedFrom.clear();
    branchesLeft = all_branches(model);
    nextRow = 0;
    walkPosition = 0;
    treeChangedMeanwhile = false;
    storeAsked = false;
    // Branches taken apart while the names are taken would leave pointers to nothing.
    if (model != nullptr)
        treeWatch = {connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             &BacklinkIndex::tree_changed),
                     connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
                             &BacklinkIndex::tree_changed),
                     connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                             &BacklinkIndex::tree_changed),
                     connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                             &BacklinkIndex::tree_changed)};
    if (sliceMs < 0)
        collect();
    else
        QTimer::singleShot(0, this, &BacklinkIndex::collect);
}

void BacklinkIndex::build(const KnowTreeModel *tree, const QString &directory) {
    const int before = std::exchange(sliceMs, -1);
    start_build(tree, directory);
    while (building) {
        watcher.waitForFinished();
        finish();
    }
    sliceMs = before;
}

void BacklinkIndex::tree_changed() {
    treeChangedMeanwhile = true;
}

bool BacklinkIndex::slice_over(const QElapsedTimer &timer, size_t step) const {
    // The clock is looked at every few hundred notes only.
    return sliceMs >= 0 && step % 256 == 0 && timer.elapsed() >= sliceMs;
}

void BacklinkIndex::collect() {
    // Asked for once more after the index was left to the end of the process.
    if (!building)
        return;
    if (treeChangedMeanwhile) {
        // Links set from the chunks already read stay right: set again, they change nothing.
        texts.clear();
        branchesLeft = all_branches(model);
        nextRow = 0;
        walkPosition = 0;
        treeChangedMeanwhile = false;
    }
    QElapsedTimer timer;
    timer.start();
    size_t step = 1;
    while (!branchesLeft.empty()) {
        const RecordTableData *table = branchesLeft.back()->recordtable_gettabledata();
        // Notes may have come and gone in a branch since the last slice: a note missed or
        // taken twice is read again at its next save.
        for (; nextRow < table->size(); ++nextRow, ++step) {
            if (slice_over(timer, step)) {
                QTimer::singleShot(0, this, &BacklinkIndex::collect);
                return;
            }
            if (texts.size() >= chunkNotes) {
                start_lookups();
                return;
            }
            // The branches and notes come in the order the base search walks them: the texts
            // this build keeps stand in its order.
            const int order = walkPosition++;
            const QString dir = table->get_field("dir", nextRow);
            const QString file = table->get_field("file", nextRow);
            // Names from the base file: nothing outside base/<dir> is read.
            if (is_plain_name(dir) && is_plain_name(file)) {
                texts.push_back(
                    {table->get_field("id", nextRow), NoteTextCache::Lookup(dir + "/" + file)});
                texts.back().lookup.order = order;
            }
        }
        branchesLeft.pop_back();
        nextRow = 0;
    }
    for (const QMetaObject::Connection &connection : std::as_const(treeWatch))
        disconnect(connection);
    treeWatch.clear();
    walkDone = true;
    start_lookups();
}

void BacklinkIndex::start_lookups() {
    NoteTextCache &cache = NoteTextCache::instance();
    if (sliceMs < 0 || storeAsked || cache.holds_directory(baseDirectory)) {
        cache.open_directory(baseDirectory);
        look_up_all();
        return;
    }
    // Reading and checking a large store file would hold the interface thread.
    storeAsked = true;
    storeWatcher.setFuture(
        QtConcurrent::run(&NoteTextCache::read_store, cache.store_file(), baseDirectory));
}

void BacklinkIndex::store_read() {
    NoteTextCache &cache = NoteTextCache::instance();
    // A search may have opened the directory meanwhile, with a newer store.
    if (cache.holds_directory(baseDirectory))
        cache.open_directory(baseDirectory);
    else
        cache.open_directory(baseDirectory, storeWatcher.result());
    look_up_all();
}

void BacklinkIndex::look_up_all() {
    NoteTextCache &cache = NoteTextCache::instance();
    cache.begin_lookups();
    lookingUp = true;
    finished = 0;
    watcher.setFuture(QtConcurrent::map(texts, [&cache, this](NoteText &text) {
        if (!stopping.load(std::memory_order_relaxed))
            cache.look_up(text.lookup);
    }));
}

void BacklinkIndex::finish() {
    if (!lookingUp)
        return;
    NoteTextCache &cache = NoteTextCache::instance();
    QElapsedTimer timer;
    timer.start();
    for (size_t step = 1; finished < texts.size(); ++finished, ++step) {
        if (slice_over(timer, step)) {
            QTimer::singleShot(0, this, &BacklinkIndex::finish);
            return;
        }
        NoteText &text = texts[finished];
        if (!text.lookup.ready())
            cache.complete(text.lookup);
        set_links(text.id, text.lookup.links);
        cache.keep(text.lookup);
    }
    texts.clear();
    finished = 0;
    cache.end_lookups();
    cache.close_directory();
    lookingUp = false;
    if (!walkDone) {
        if (sliceMs < 0)
            collect();
        else
            QTimer::singleShot(0, this, &BacklinkIndex::collect);
        return;
    }
    building = false;
    built = true;
    const QList<SavedNote> saved = std::exchange(savedMeanwhile, {});
    for (const SavedNote &note : saved)
        update_note(note.id, note.dir, note.file);
    // The first build of a base read every text: kept for the next start, written on another
    // thread.
    if (sliceMs < 0) {
        cache.save_store();
    } else if (writeWatcher.isFinished() && (storeWriting = cache.begin_store_writing())) {
        const std::shared_ptr<NoteTextCache::StoreWriting> writing = storeWriting;
        writeWatcher.setFuture(
            QtConcurrent::run([writing] { return NoteTextCache::write_store(*writing); }));
    }
    cache.release_pages();
    emit ready();
}

void BacklinkIndex::store_written() {
    if (storeWriting == nullptr)
        return;
    NoteTextCache::instance().finish_store_writing(*storeWriting, writeWatcher.result());
    storeWriting.reset();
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
