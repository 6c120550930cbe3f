/*
 * Moves the note tree between the base file and memory, and records with each read or write which
 * version of the file was seen. At start a worker thread may parse the file into a shared Preload;
 * loading waits for it, takes its tree if it is usable, and otherwise reads the file itself.
 * Saving turns the model into text, writes it and renews the recorded state. A further path reads
 * the file again without any box, for a caller that needs the tree on disk beside the shown one.
 */
#include "knowtreefile.h"

#include <QBuffer>
#include <QDebug>
#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "basereadprogress.h"
#include "filehelpers.h"
#include "knowtreemodel.h"
#include "knowtreereader.h"
#include "knowtreesnapshot.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "xmltree.h"

namespace {

// Never returns, and load_knowtree_file() relies on that: the code after its calls takes the file
// as open and parsed.
[[noreturn]] void stop_without_base(const QString &fileName) {
    qDebug().noquote() << "Base file" << fileName << "not loaded, the program stops";
    exit(1);
}

} // namespace

// The version is held in one of two ways. With a kept descriptor the stamp comes from that
// descriptor and text stays empty; without one the stamp comes from the path and the text itself
// is kept.
KnowTreeDiskState KnowTreeDiskState::of_written(const QString &fileName, const QByteArray &text,
                                                int readHandle) {
    KnowTreeDiskState state;
    state.keptFile = KeptBaseFile::adopt(readHandle);
    if (state.keptFile != nullptr) {
        state.stamp = DiskStamp::of_written_file(state.keptFile->handle(), text);
    } else {
        state.stamp = DiskStamp::of_file(fileName, text);
        state.text = text;
    }
    return state;
}

QByteArray KnowTreeDiskState::ancestor_text() const {
    if (!text.isEmpty() || keptFile == nullptr)
        return text;
    // Another program may have written into the very file since: then it is no longer the
    // version read or written, and the merge goes without one rather than with a wrong one.
    QByteArray read = keptFile->text();
    return stamp.holds(read) ? read : QByteArray();
}

namespace {

// The base file read ahead in a thread of its own.
struct Preload {
    // The worker fills the plain fields without a lock, so the interface's thread may read them
    // only after joining it. Only finished is guarded by the mutex, and the two counters are
    // atomic because they are read during the work.
    QString fileName;
    std::unique_ptr<TreeItem> root;
    // Stays false when the file could not be opened as well as when the plain reading gave up.
    bool read = false;
    bool contentNodeFound = false;
    KnowTreeDiskState state;
    std::optional<std::vector<std::vector<quint64>>> directoryHashes;
    std::thread worker;
    // How far the worker has come, for the interface's thread to show while it waits.
    std::atomic<qint64> bytesDone{0};
    std::atomic<qint64> bytesTotal{0};
    std::mutex finishedLock;
    std::condition_variable finishedChanged;
    bool finished = false;

    ~Preload() {
        // A program that ends before it takes the tree (another one is running) waits for it.
        if (worker.joinable())
            worker.join();
    }
};

// Made at the first call and destroyed at program exit, where its destructor joins a worker nobody
// waited for.
Preload &preload() {
    static Preload instance;
    return instance;
}

// The tables of the branches read in another thread belong to that thread's objects until they
// are handed to the interface's thread; the root's table was made there already.
void hand_tables_to(TreeItem *root, QThread *thread) {
    // An explicit stack instead of recursion, so a deep tree does not use up the thread's call
    // stack.
    std::vector<TreeItem *> pending{root};
    while (!pending.empty()) {
        TreeItem *item = pending.back();
        pending.pop_back();
        RecordTableData *table = item->recordtable_gettabledata();
        // Qt lets an object be moved only from the thread it lives in, so tables of other threads
        // are passed over.
        if (table->thread() == QThread::currentThread())
            table->moveToThread(thread);
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
}

} // namespace

void preload_knowtree_file(const QString &dataDirectory) {
    Preload &ahead = preload();
    // The worker stays joinable until a load has joined it, so a second call before that changes
    // nothing.
    if (ahead.worker.joinable() || dataDirectory.isEmpty())
        return;
    ahead.fileName = knowtree_file_name(dataDirectory);
    ahead.root = TreeModel::create_root_item();
    // The calling thread becomes the owner of the tables, so this has to be called from the
    // interface's thread.
    QThread *interfaceThread = QThread::currentThread();
    ahead.worker = std::thread([&ahead, interfaceThread] {
        QFile file(ahead.fileName);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // The stamp is begun before the first byte is read and completed after the last, with
            // the hash the reader computed on the way. That hash spares keeping the whole text.
            ahead.state.stamp = DiskStamp::before_reading(file);
            KnowTreeReader reader;
            reader.set_hash_text(true);
            reader.set_progress([&ahead](qint64 done, qint64 total) {
                ahead.bytesTotal.store(total, std::memory_order_relaxed);
                ahead.bytesDone.store(done, std::memory_order_relaxed);
            });
            ahead.read = reader.read_plain(&file, ahead.root.get());
            ahead.contentNodeFound = reader.content_node_found();
            ahead.directoryHashes = reader.take_directory_hashes();
            if (ahead.read) {
                ahead.state.stamp.after_reading(file, reader.text_hash());
                // The duplicate keeps the file open after the local QFile closes its own
                // descriptor at the end of this block.
                ahead.state.keptFile = KeptBaseFile::of_open_file(file);
            }
        }
        // Has to run in the worker, which owns the tables, and before finished is set. It runs
        // after a failed read too, since the interface's thread also disposes of a half-built
        // tree.
        hand_tables_to(ahead.root.get(), interfaceThread);
        const std::lock_guard<std::mutex> lock(ahead.finishedLock);
        ahead.finished = true;
        ahead.finishedChanged.notify_all();
    });
}

QString knowtree_file_name(const QString &dataDirectory) {
    return dataDirectory + "/folvara.xml";
}

namespace {

// Directory hashes are handed to the model only when the reader delivered them; otherwise the
// model is set up from the tree alone.
void set_up(KnowTreeModel &model, std::unique_ptr<TreeItem> root,
            std::optional<std::vector<std::vector<quint64>>> directoryHashes) {
    if (directoryHashes)
        model.setup_model(std::move(root), std::move(*directoryHashes));
    else
        model.setup_model(std::move(root));
}

// Waits for the reading ahead to end, telling progress how far it has come meanwhile.
void wait_for(Preload &ahead, BaseReadProgress *progress) {
    if (progress != nullptr) {
        std::unique_lock<std::mutex> lock(ahead.finishedLock);
        // Wakes at once when the worker finishes, or else after 40 ms to report. A read of 100 ms
        // thus gives about two reports.
        while (!ahead.finishedChanged.wait_for(lock, std::chrono::milliseconds(40),
                                               [&ahead] { return ahead.finished; })) {
            // The lock is released while reporting, so that the worker can set finished without
            // waiting for the display.
            lock.unlock();
            progress->report(ahead.bytesDone.load(std::memory_order_relaxed),
                             ahead.bytesTotal.load(std::memory_order_relaxed));
            lock.lock();
        }
    }
    // Joining makes all that the worker wrote visible here, and leaves the thread no longer
    // joinable: a later load reads the file itself.
    ahead.worker.join();
}

} // namespace

std::unique_ptr<KnowTreeModel> load_knowtree_file(const QString &dataDirectory,
                                                  BaseReadProgress *progress,
                                                  KnowTreeDiskState *state) {
    const QString fileName = knowtree_file_name(dataDirectory);

    Preload &ahead = preload();
    if (ahead.worker.joinable()) {
        wait_for(ahead, progress);
        // Taken out in either case, so a tree that is not used is freed at the end of this block.
        std::unique_ptr<TreeItem> root = std::move(ahead.root);
        // A tree read for another directory, or not read completely, is dropped and the file is
        // read again below.
        if (ahead.read && ahead.fileName == fileName) {
            if (!ahead.contentNodeFound)
                qDebug() << "Unable load xml tree, first content node not found.";
            if (progress != nullptr)
                progress->finish();
            if (state != nullptr)
                *state = std::move(ahead.state);
            auto model = std::make_unique<KnowTreeModel>();
            set_up(*model, std::move(root), std::move(ahead.directoryHashes));
            return model;
        }
    }

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (progress != nullptr)
            progress->finish();
        XmlTree::show_read_error(fileName, file.errorString());
        stop_without_base(fileName);
    }

    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    if (progress != nullptr)
        reader.set_progress(
            [progress](qint64 done, qint64 total) { progress->report(done, total); });
    // Here the complete reader is used, where the worker tried only read_plain().
    const bool read = reader.read(&file, root.get());
    if (progress != nullptr)
        progress->finish();
    if (!read) {
        XmlTree::show_parse_error(fileName, reader.errorLine(), reader.errorColumn(),
                                  reader.errorString());
        stop_without_base(fileName);
    }
    if (state != nullptr) {
        state->stamp = DiskStamp::of_open_file(file);
        state->keptFile = KeptBaseFile::of_open_file(file);
    }

    auto model = std::make_unique<KnowTreeModel>();
    set_up(*model, std::move(root), reader.take_directory_hashes());
    return model;
}

bool save_knowtree_file(const KnowTreeModel &model, const QString &dataDirectory, QString *reason,
                        KnowTreeDiskState *state) {
    const QString fileName = knowtree_file_name(dataDirectory);

    const QByteArray text = knowtree_to_xml(model);
    // Stays -1 when the caller wants no state, since no handle is asked for then. A handle that
    // does come back is owned by the new state.
    int readHandle = -1;
    if (save_file_safely(fileName, text, true, reason, state != nullptr ? &readHandle : nullptr) !=
        SafeSaveResult::Saved) {
        qDebug().noquote() << "Cant open file " + fileName + " for write.";
        // The caller's state is left as it was and still describes the version before this
        // attempt.
        return false;
    }
    // The file kept before is no version any more: it is let go, also from the disk.
    if (state != nullptr)
        *state = KnowTreeDiskState::of_written(fileName, text, readHandle);
    return true;
}

std::unique_ptr<TreeItem> read_knowtree_from_disk(const QString &dataDirectory,
                                                  KnowTreeDiskState *state, QString *reason) {
    // Opened without text mode, so the stamp and the kept text rest on the bytes as they are on
    // disk. Line ends are dealt with in knowtree_from_text().
    QFile file(knowtree_file_name(dataDirectory));
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason != nullptr)
            *reason = file.errorString();
        return nullptr;
    }
    KnowTreeDiskState read;
    QByteArray text;
    // One reading supplies both the stamp and the text that is parsed, so the two belong to the
    // same version.
    read.stamp = DiskStamp::of_open_file(file, &text);
    read.keptFile = KeptBaseFile::of_open_file(file);
    // Without a kept descriptor the text is the only way to have this version for a later merge.
    if (read.keptFile == nullptr)
        read.text = text;
    std::unique_ptr<TreeItem> root = knowtree_from_text(text, reason);
    // A text that does not parse leaves the caller's state untouched.
    if (root != nullptr && state != nullptr)
        *state = std::move(read);
    return root;
}

std::unique_ptr<TreeItem> knowtree_from_text(const QByteArray &text, QString *reason) {
    QBuffer buffer;
    buffer.setData(text);
    // Text mode turns CR LF into LF, as in load_knowtree_file(), so both paths give the reader the
    // same line ends.
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    std::unique_ptr<TreeItem> root = TreeModel::create_root_item();
    KnowTreeReader reader;
    if (!reader.read(&buffer, root.get())) {
        // The parser's message is inserted last, because a "%1" inside it would otherwise be
        // replaced by a later arg().
        if (reason != nullptr)
            *reason = QObject::tr("Parse error at line %1, column %2:\n%3")
                          .arg(reader.errorLine())
                          .arg(reader.errorColumn())
                          .arg(reader.errorString());
        return nullptr;
    }
    return root;
}

QByteArray knowtree_to_xml(const KnowTreeModel &model) {
    return KnowTreeSnapshot(model).to_xml();
}

QDomDocument knowtree_to_dom(const KnowTreeModel &model) {
    QDomDocument doc("folvaradoc");
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));

    QDomElement root = doc.createElement("root");
    QDomElement format = doc.createElement("format");
    format.setAttribute("version", 1);
    format.setAttribute("subversion", 1);
    root.appendChild(format);
    // A node can only be appended to the document that owns it, so the exported tree is copied
    // into this one; true takes its descendants along.
    root.appendChild(doc.importNode(model.export_fullmodeldata_to_dom(model.root_item()), true));
    doc.appendChild(root);

    return doc;
}
