/*
 * Turns an importer's source into a branch of notes on disk plus a detached tree. run() first has
 * the importer read the structure while a helper thread makes note directories, then gives out the
 * ids, and only then lets worker threads build and write the notes batch by batch, since building
 * a text needs the finished map of ids. The calling thread collects each batch, gathers the fields
 * stored for the notes, syncs the file system and builds the tree items. The list of written
 * directories ties the steps together: a directory has to be in it before discard() can remove it,
 * so directories are entered before anything can end the run. take_branch() passes the tree on and
 * turns off the clean-up in the destructor.
 */
#include "branchimport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <QtConcurrent/QtConcurrentMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "editor.h"
#include "filehelpers.h"
#include "main.h"
#include "newnames.h"
#include "treeitem.h"

// One hook for all imports, read by the worker threads without a lock, so it must be set before
// run() starts and left alone until run() returns.
std::function<bool(const QString &fileName)> BranchImport::writeHook;

namespace {

// The branches in the order their notes are built: each branch's own notes, then its
// sub-branches, first to last.
std::vector<ImportBranch *> branches_in_order(ImportBranch *top) {
    // A stack instead of recursion, so deep nesting does not use up the call stack. Children are
    // pushed last to first because the last one pushed is popped first: a top with A (holding A1)
    // and B comes out as top, A, A1, B.
    std::vector<ImportBranch *> order;
    std::vector<ImportBranch *> pending{top};
    while (!pending.empty()) {
        ImportBranch *branch = pending.back();
        pending.pop_back();
        order.push_back(branch);
        for (auto it = branch->children.rbegin(); it != branch->children.rend(); ++it)
            pending.push_back(it->get());
    }
    return order;
}

} // namespace

BranchImport::BranchImport(Importer &importer, const QString &branchName,
                           const QString &baseDirectory)
    : importer(importer)
    , branchName(branchName)
    , baseDirectory(baseDirectory) {}

// Once take_branch() has given out a branch the directories stay; removing them then takes an
// explicit discard().
BranchImport::~BranchImport() {
    if (!handedOver)
        discard();
}

namespace {

// Flushes the file system now and then while the notes are written, so that the one flush
// that makes them durable at the end finds little left to write: flushing ten thousand new
// directories at once takes about as long as writing them.
class BackgroundFlush {
public:
    // If the directory cannot be opened no thread is started and nothing is flushed early; the
    // final flush in synchronise() does not depend on this one.
    explicit BackgroundFlush(const QString &directory)
        : handle(::open(QFile::encodeName(directory).constData(), O_RDONLY | O_CLOEXEC)) {
        if (handle >= 0)
            worker = std::thread([this] { flush_until_stopped(); });
    }
    ~BackgroundFlush() {
        {
            // Set under the mutex, so the thread cannot test the flag, miss the wake-up and sleep
            // on. The join still waits for a flush that is running, and the handle is closed only
            // after it because the thread uses it.
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
        if (handle >= 0)
            ::close(handle);
    }
    BackgroundFlush(const BackgroundFlush &) = delete;
    BackgroundFlush &operator=(const BackgroundFlush &) = delete;

private:
    void flush_until_stopped() {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait gives false when 20 ms pass without a stop, which leads to a flush, and true
        // once stopped, which ends the loop. The lock is dropped during the flush so that the
        // destructor can set the flag meanwhile.
        while (!wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped; })) {
            lock.unlock();
            // What fails here fails again in the flush that counts, which says so.
            ::syncfs(handle);
            lock.lock();
        }
    }

    int handle;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread worker;
};

// Makes note directories in the background while the source is read, one for each note the
// importer has found so far: the system makes the entries of one directory one at a time, and
// for ten thousand notes that takes about as long as reading the source.
class DirectoryStock {
public:
    // The thread starts inside the initialiser list, so the worker has to stay the last member
    // declared: the mutex, the condition, the counters and the path must exist before it runs.
    explicit DirectoryStock(const QString &baseDirectory)
        : baseDirectory(baseDirectory)
        , worker([this] { make_until_stopped(); }) {}
    ~DirectoryStock() { stop(); }
    DirectoryStock(const DirectoryStock &) = delete;
    DirectoryStock &operator=(const DirectoryStock &) = delete;

    void request() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++wanted;
        }
        wake.notify_one();
    }
    // Stops making; the names of the directories made.
    QStringList stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
        // Read without the lock, because the thread that fills the list has ended by now. A second
        // call, such as the destructor's, finds nothing left to join.
        return made;
    }

private:
    void make_until_stopped() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopped || wanted > 0; });
            // A stop wins over requests still open, so there may be fewer directories than notes;
            // run() names directories for the rest itself.
            if (stopped)
                return;
            // Taken off before the lock is released, and put back below if the name already
            // exists, so that another name is tried for the same request.
            --wanted;
            lock.unlock();
            const QString name = NewNames::take_unchecked_note_directory();
            const bool ok =
                ::mkdir(QFile::encodeName(baseDirectory + "/" + name).constData(), 0777) == 0;
            // Saved before the lock is taken again, since that call may change errno.
            const int error = errno;
            lock.lock();
            if (ok)
                made << name;
            else if (error == EEXIST)
                ++wanted;
            else
                return; // the notes' own writing says what is wrong
        }
    }

    const QString baseDirectory;
    std::mutex mutex;
    std::condition_variable wake;
    int wanted = 0;
    bool stopped = false;
    QStringList made;
    std::thread worker;
};

} // namespace

BranchImport::Outcome BranchImport::run(const Progress &progress) {
    ImportContext context;
    // Made once and shared by the note writers on all worker threads. The font is taken here, so
    // set_text_font() has an effect only before run().
    styles = std::make_unique<NoteHtmlWriter::Styles>(textFont);
    top = std::make_unique<ImportBranch>();
    top->name = branchName;

    QStringList premade;
    {
        DirectoryStock stock(baseDirectory);
        context.set_note_found([&stock] { stock.request(); });
        const bool read = importer.read_structure(*top, context);
        // The callback refers to the stock, which ends with this block while the context lives on,
        // so it is taken out first.
        context.set_note_found(nullptr);
        premade = stock.stop();
        // Entered before the result of the reading is looked at, so that a failed read removes
        // these directories too.
        for (const QString &name : std::as_const(premade))
            writtenDirectories << baseDirectory + "/" + name;
        if (!read || context.failed()) {
            failure = context.failure_reason();
            discard();
            return Outcome::Failed;
        }
    }

    const std::vector<ImportBranch *> order = branches_in_order(top.get());
    QHash<QString, QString> idsByKey;
    int total = 0;
    for (ImportBranch *branch : order) {
        for (ImportNote &note : branch->notes) {
            // Every note gets an id, but only one with a key can be looked up by it. Where a key
            // occurs twice, the first note in branch order keeps it.
            note.id = take_id();
            if (!note.key.isEmpty() && !idsByKey.contains(note.key))
                idsByKey.insert(note.key, note.id);
            ++total;
        }
    }
    context.set_note_ids(idsByKey);

    // Directories made for notes the source did not keep after all.
    while (premade.size() > total) {
        // With 12 directories made and 10 notes kept, the last two go and the first ten still
        // match the notes by index. One that cannot be removed stays in the list for discard().
        const QString surplus = baseDirectory + "/" + premade.takeLast();
        if (::rmdir(QFile::encodeName(surplus).constData()) == 0)
            writtenDirectories.removeOne(surplus);
    }

    if (progress && !progress(0, total)) {
        discard();
        return Outcome::Canceled;
    }

    std::vector<ImportNote *> notes;
    // The pointers lead into the branches owned by top, whose note lists must not change from here
    // on: the jobs and the table of fields both rely on these addresses.
    notes.reserve(size_t(total));
    for (ImportBranch *branch : order)
        for (ImportNote &note : branch->notes)
            notes.push_back(&note);

    // Worker threads build the texts and write the notes, a batch at a time, each into a
    // directory named here; this thread takes the results in order, with the progress after
    // each note. A name that something else took meanwhile is passed over, and that note
    // written here under another one.
    const QHash<QString, QString> ids = idsByKey;
    std::optional<BackgroundFlush> flush;
    if (notes.size() > batchSize)
        flush.emplace(baseDirectory);
    const auto start_batch = [&](size_t from) {
        std::vector<Job> work;
        // A start past the end gives an empty batch. With 600 notes the batches start at 0, 256
        // and 512, and the call for 768 gets an end of 600 and adds no jobs.
        const size_t end = std::min(from + batchSize, notes.size());
        // The worker finds a name that stands already when it makes the directory.
        for (size_t i = from; i < end; ++i) {
            if (qsizetype(i) < premade.size())
                work.push_back({notes.at(i), premade.at(qsizetype(i)), true});
            else
                work.push_back({notes.at(i), NewNames::take_unchecked_note_directory(), false});
        }
        // The map is captured by value, but the jobs also use this object and the notes, so no
        // batch may still be running when run() returns.
        return QtConcurrent::mapped(std::move(work),
                                    [this, ids](const Job &job) { return build_note(job, ids); });
    };
    QFuture<BuiltNote> next = start_batch(0);
    const auto stop = [&next, this](Outcome outcome) {
        // The running batch is let finish, so that what it wrote goes too.
        next.waitForFinished();
        if (next.isValid())
            for (const BuiltNote &note : next.results())
                if (!note.directory.isEmpty() && !note.premade)
                    writtenDirectories << note.directory;
        discard();
        return outcome;
    };

    QHash<const ImportNote *, QMap<QString, QString>> fieldsOfNotes;
    int done = 0;
    for (size_t from = 0; from < notes.size(); from += batchSize) {
        // Waits for the whole batch. Results come in the order of the jobs, so result i belongs to
        // note from + i.
        const QList<BuiltNote> batch = next.results();
        for (const BuiltNote &note : batch)
            if (!note.directory.isEmpty() && !note.premade)
                writtenDirectories << note.directory;
        // Started before the finished batch is counted, so the workers stay busy meanwhile. The
        // directories of the old batch had to be listed first, because stop() sees only the batch
        // held in next.
        next = start_batch(from + batchSize);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            BuiltNote note = batch.at(i);
            const ImportNote &source = *notes.at(from + size_t(i));
            result.notCarried << note.notCarried;
            result.pictures += note.pictureCount;
            // build_note() keeps the text and pictures of such a note, so it can be written again
            // without being built again. The loop goes on until a name is free or the writing
            // fails for another reason.
            if (note.taken && note.failure.isEmpty()) {
                for (;;) {
                    note.directory.clear();
                    note.taken = false;
                    write_note(note, NewNames::take_note_directory(baseDirectory));
                    // Listed even if the writing failed, so that a half-written directory is
                    // removed as well.
                    if (!note.directory.isEmpty())
                        writtenDirectories << note.directory;
                    if (!note.taken)
                        break;
                }
            }
            if (!note.failure.isEmpty()) {
                failure = note.failure;
                return stop(Outcome::Failed);
            }

            QMap<QString, QString> fields;
            fields.insert("name", source.name);
            fields.insert("author", source.author);
            fields.insert("url", source.url);
            fields.insert("tags", source.tags);
            fields.insert("ctime", note.ctime);
            fields.insert("dir", QFileInfo(note.directory).fileName());
            fields.insert("file", "text.html");
            fields.insert("id", source.id);
            fieldsOfNotes.insert(&source, fields);

            ++done;
            if (progress && !progress(done, total))
                return stop(Outcome::Canceled);
        }
    }

    // Ends the background thread before the flush whose result decides about the import.
    flush.reset();
    if (!synchronise()) {
        discard();
        return Outcome::Failed;
    }

    // The branch aside: the same shape, the written notes in their tables.
    built = build_items(*top);
    // Walks the branches and the items side by side. build_items() appends the children in source
    // order, so child i of a branch is child i of its item.
    std::vector<std::pair<ImportBranch *, TreeItem *>> pending{{top.get(), built.get()}};
    while (!pending.empty()) {
        auto [branch, item] = pending.back();
        pending.pop_back();
        for (const ImportNote &note : std::as_const(branch->notes))
            item->recordtable_gettabledata()->append_record(fieldsOfNotes.value(&note));
        for (size_t i = 0; i < branch->children.size(); ++i)
            pending.emplace_back(branch->children[i].get(), item->child(static_cast<int>(i)));
    }

    result.notes = total;
    result.branches = top->branch_count();
    // What the reading reported comes first, then the reports of the notes in their order.
    result.notCarried = context.not_carried_list() + result.notCarried;
    return Outcome::Imported;
}

// Runs on worker threads, several at once. Each note has its own context, so failures, pictures
// and reports of different notes do not mix. An importer that writes no HTML itself returns false
// from write_html(), and the text then goes through a QTextDocument.
BranchImport::BuiltNote BranchImport::build_note(const Job &job,
                                                 const QHash<QString, QString> &ids) const {
    ImportNote &note = *job.note;
    ImportContext context;
    context.set_note_ids(ids);
    context.begin_note(note.name);
    BuiltNote built;
    NoteHtmlWriter writer(*styles);
    if (importer.write_html(note, writer, context)) {
        built.html = writer.html();
    } else {
        QTextDocument document;
        if (textFont)
            document.setDefaultFont(*textFont);
        importer.build_text(note, document, context);
        built.html = Editor::storage_html(document.toHtml());
    }
    // Here rather than where the notes are taken in order: a time zone's conversion counts at
    // ten thousand notes.
    const QDateTime created = note.created.isValid() ? note.created : QDateTime::currentDateTime();
    // Local time on a 24-hour clock: a note made at 14:07:09 has a stamp ending in 140709.
    built.ctime = created.toLocalTime().toString("yyyyMMddhhmmss");
    built.failure = context.failure_reason();
    built.notCarried = context.not_carried_list();
    built.pictureCount = context.picture_count();
    built.pictures = context.take_pictures();
    built.premade = job.premade;
    // Set even if building failed and nothing is written; run() leaves premade directories out
    // when it adds to the list, as they are there already.
    if (job.premade)
        built.directory = baseDirectory + "/" + job.directoryName;
    if (built.failure.isEmpty())
        write_note(built, job.directoryName, job.premade);
    // Written, the text and pictures are not needed any more.
    if (!built.taken) {
        built.html.clear();
        built.pictures.clear();
    }
    return built;
}

QString BranchImport::take_id() {
    return NewNames::take_id();
}

// Makes items with new ids and names only; run() fills in the note records afterwards. The result
// hangs in no tree, so dropping it undoes it.
std::unique_ptr<TreeItem> BranchImport::build_items(ImportBranch &branch) {
    auto item = std::make_unique<TreeItem>(QMap<QString, QString>());
    item->setData("id", take_id());
    item->setData("name", branch.name);
    std::vector<std::pair<ImportBranch *, TreeItem *>> pending{{&branch, item.get()}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const auto &child : source->children) {
            auto childItem = std::make_unique<TreeItem>(QMap<QString, QString>());
            childItem->setData("id", take_id());
            childItem->setData("name", child->name);
            // The plain pointer is taken before the item is moved into its parent, which owns it
            // from then on.
            TreeItem *placed = childItem.get();
            target->insert_child(target->childCount(), std::move(childItem));
            pending.emplace_back(child.get(), placed);
        }
    }
    return item;
}

// Gives the branch once; a second call returns null. Without a built branch the destructor's
// clean-up stays in force.
std::unique_ptr<TreeItem> BranchImport::take_branch() {
    if (built != nullptr)
        handedOver = true;
    return std::move(built);
}

// The removal stands before the && so that one failure does not keep the remaining directories
// from being tried. After a failure the list is kept whole, and written_directories() still names
// them.
bool BranchImport::discard() {
    bool all = true;
    for (const QString &directory : std::as_const(writtenDirectories))
        all = remove_directory(directory) && all;
    if (all)
        writtenDirectories.clear();
    built.reset();
    return all;
}

// Reports through the note: taken if the name exists, so the caller can choose another, or failure
// for anything else.
void BranchImport::write_note(BuiltNote &note, const QString &directoryName, bool premade) const {
    const QString noteDirectory = baseDirectory + "/" + directoryName;
    if (!premade && ::mkdir(QFile::encodeName(noteDirectory).constData(), 0777) != 0) {
        if (errno == EEXIST)
            note.taken = true;
        else
            note.failure = tr("The note directory %1 could not be made: %2")
                               .arg(QDir::toNativeSeparators(noteDirectory),
                                    QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Set before any file is written, so a failure further down still tells the caller which
    // directory to remove.
    note.directory = noteDirectory;

    for (auto it = note.pictures.cbegin(); it != note.pictures.cend(); ++it) {
        // The name becomes part of a path, so it is checked before any file is opened with it.
        if (!is_plain_name(it.key())) {
            note.failure = tr("A picture has a name that is not allowed: %1").arg(it.key());
            return;
        }
        note.failure = write_file(noteDirectory + "/" + it.key(), it.value());
        if (!note.failure.isEmpty())
            return;
    }
    note.failure = write_file(noteDirectory + "/text.html", note.html.toUtf8());
}

// O_EXCL makes a file that already exists an error instead of overwriting it. Empty content skips
// the loop and leaves an empty file.
QString BranchImport::write_file(const QString &fileName, const QByteArray &content) {
    const auto fail = [&fileName](const QString &why) {
        return tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(fileName), why);
    };
    if (writeHook && !writeHook(fileName))
        return fail(QString::fromLocal8Bit(strerror(ENOSPC)));

    // Straight to the system: a note is a few small files, and every call more counts when
    // there are ten thousand of them.
    const int handle = ::open(QFile::encodeName(fileName).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    qsizetype written = 0;
    // A write may take only part: of 10000 bytes the first call may store 4096, and the next then
    // starts there with 5904 left. An interrupted call is repeated; one that stores nothing counts
    // as a full disk, as the loop would otherwise never end.
    while (written < content.size()) {
        const ssize_t step =
            ::write(handle, content.constData() + written, size_t(content.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            // Kept before the close, which may change errno.
            const int error = step < 0 ? errno : ENOSPC;
            ::close(handle);
            return fail(QString::fromLocal8Bit(strerror(error)));
        }
        written += step;
    }
    // Some file systems report a failed write only on closing, so this result counts too.
    if (::close(handle) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    return QString();
}

// Flushes the whole file system that holds the base directory, which covers all notes and their
// directory entries in one call. It has to come after the last note is written and before the
// branch is given out.
bool BranchImport::synchronise() {
    const int handle = ::open(QFile::encodeName(baseDirectory).constData(), O_RDONLY);
    if (handle < 0) {
        failure = tr("%1 could not be opened: %2")
                      .arg(QDir::toNativeSeparators(baseDirectory),
                           QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const int synced = ::syncfs(handle);
    const int error = errno;
    ::close(handle);
    if (synced != 0) {
        failure = tr("The imported notes could not be written to the disk: %1")
                      .arg(QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    return true;
}
