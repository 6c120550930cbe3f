// The write of the base file after one change of the tree, at 1,000, 100,000 and 1,000,000
// notes: how long the interface's thread is held (the change, the snapshot, the start of the
// write in its own thread) and how long until the file is on disk, against pugixml's write of
// the same tree with the same sync, and against the whole write in the interface's thread as
// it was done before.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include <unistd.h>

#include "appconfig.h"
#include "benchsupport.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreesnapshot.h"
#include "knowtreewriter.h"
#include "main.h"
#include "mainwindow.h"
#include "recordtabledata.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

QMap<QString, QString> note_fields(int number) {
    static const QStringList words{"garden", "plan",   "notes",  "meeting", "project", "reading",
                                   "travel", "recipe", "budget", "letters", "archive", "ideas"};
    QString title;
    for (int i = 0, n = 2 + number % 7; i < n; ++i)
        title += (i == 0 ? "" : " ") + words.at((number * 7 + i * 3) % words.size());
    title[0] = title.at(0).toUpper();
    return {{"name", title},
            {"author", ""},
            {"url", ""},
            {"tags", ""},
            {"ctime", "20250101120000"},
            {"dir", QString::number(1000000 + number).rightJustified(10, '0')},
            {"file", "text.html"},
            {"id", QString::number(500000 + number)}};
}

// As the start-up script's bases: a hundred notes a branch, in groups of ten branches, one
// parent with nine children.
struct Base {
    std::unique_ptr<KnowTreeModel> model;
    QString directory;
    TreeItem *changed = nullptr;
    int nextNote = 0;
};

Base &base_of(int noteCount) {
    static std::map<int, Base> bases;
    auto it = bases.find(noteCount);
    if (it != bases.end())
        return it->second;
    Base base;
    base.model = std::make_unique<KnowTreeModel>();
    TreeItem *root = base.model->root_item();
    const int branches = std::max(2, noteCount / 100);
    int number = 0;
    TreeItem *parent = nullptr;
    for (int b = 0; b < branches; ++b) {
        TreeItem *under = b % 10 == 0 ? root : parent;
        under->addChildren();
        TreeItem *item = under->child(under->childCount() - 1);
        item->setData("id", QString::number(1818 + b));
        item->setData("name", "Branch " + QString::number(1818 + b));
        if (b % 10 == 0)
            parent = item;
        for (int n = 0; n < noteCount / branches; ++n)
            item->recordtable_gettabledata()->append_record(note_fields(number++));
    }
    base.changed = root->child(0)->child(0);
    base.nextNote = number;
    base.directory = bench_scratch_directory("write" + QString::number(noteCount));
    QDir().mkpath(base.directory + "/trash");
    QDir().mkpath(base.directory + "/base");
    if (!save_knowtree_file(*base.model, base.directory))
        std::abort();
    return bases.emplace(noteCount, std::move(base)).first->second;
}

// One change as the user makes it: a note added to a branch, or the one added before taken
// away again, so that the base keeps its size however many iterations run.
void change(Base &base) {
    RecordTableData *table = base.changed->recordtable_gettabledata();
    if (base.nextNote % 2 == 0)
        table->append_record(note_fields(base.nextNote));
    else
        table->detach_record(table->size() - 1);
    ++base.nextNote;
}

void set_counters(benchmark::State &state, const Base &base) {
    state.counters["notes"] = static_cast<double>(base.model->get_all_record_count());
    state.counters["file_MB"] =
        static_cast<double>(QFile(knowtree_file_name(base.directory)).size()) / 1e6;
}

double seconds_since(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// Each iteration: the change and the start of its write, timed; the write is then waited for
// (counted as on_disk_ms) before the next change. As in the program, the stamp of the last write
// is what the next one compares against and the previous file goes to the trash.
void BM_ChangeInterfaceThread(benchmark::State &state) {
    Base &base = base_of(static_cast<int>(state.range(0)));
    const QString fileName = knowtree_file_name(base.directory);
    KnowTreeDiskState disk;
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        disk.stamp = DiskStamp::of_open_file(file);
    }
    KnowTreeWriter writer;
    double onDisk = 0;
    double worst = 0;
    int trashNumber = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        change(base);
        writer.start(KnowTreeSnapshot(*base.model), fileName, disk.stamp, base.directory + "/trash",
                     QString::number(++trashNumber).rightJustified(10, '0') + "_folvara.xml");
        double held = seconds_since(began);
        const KnowTreeWriter::Result result = writer.wait();
        onDisk += std::chrono::duration<double>(result.onDisk - began).count();
        if (result.outcome != KnowTreeWriter::Outcome::Saved)
            std::abort();
        // Taking in what was written, as the tree pane does: the previous version goes
        // elsewhere.
        const auto takenIn = std::chrono::steady_clock::now();
        KnowTreeWriter::let_go_elsewhere(std::exchange(disk, result.state), {});
        held += seconds_since(takenIn);
        state.SetIterationTime(held);
        worst = std::max(worst, held);
        QFile::remove(base.directory + "/trash/" + result.trashName);
    }
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["on_disk_ms"] = onDisk * 1e3 / static_cast<double>(state.iterations());
    set_counters(state, base);
}

// The same in the program's window: a branch added through the model, the tree pane's save,
// and then the event loop turning until the write is in (saved_ms: until the pane counts it
// saved, its stamp settled) and for a while after it; the work of every turn of the loop is
// timed, and the longest of them is the handling of the finished write (the trash's count of
// the previous file among it) or the watch's look at the file after it. The figure is the time the
// interface's thread was held: the change with the start of its write plus that longest turn. More
// than ten changes, so that the trash lets go of its earliest copies of the base file too. The
// resident size and the heap in use are taken before the first change and after the last write.
void BM_TreePaneChange(benchmark::State &state) {
    Base &base = base_of(static_cast<int>(state.range(0)));
    const QString savedDataDir = folvaraconfig.get_folvadir();
    folvaraconfig.set_folvadir(base.directory);
    auto window = std::make_unique<MainWindow>();
    window->setObjectName("mainwindow");
    pMainWindow = window.get();
    window->resize(1000, 800);
    window->show();
    // What the start leaves for the shown window (the index of the links among the notes,
    // the first looks of the watch) is done before the changes are timed.
    const auto shown = std::chrono::steady_clock::now();
    while (seconds_since(shown) < 2) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    TreeScreen *tree = window->treeView;
    // The base as read at start is kept as its open file; what the writes leave is measured
    // against that.
    const MemoryFigures before = memory_figures();
    int next = 9000000;
    double worst = 0;
    double saved = 0;
    // The parts: the change of the model itself, the start of the write, the longest turn.
    double worstChange = 0;
    double worstStart = 0;
    double worstTurn = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        // A branch added, or the one added before deleted again.
        KnowTreeModel *model = tree->knowTreeModel;
        if (next % 2 == 0)
            model->add_new_child_branch(QModelIndex(), QString::number(next),
                                        "Added " + QString::number(next));
        else
            model->take_branch(model->index(model->rowCount() - 1, 0));
        ++next;
        const auto changed = std::chrono::steady_clock::now();
        tree->save_knowtree_soon();
        const double start = seconds_since(changed);
        worstStart = std::max(worstStart, start);
        worstChange = std::max(worstChange, std::chrono::duration<double>(changed - began).count());
        double held = seconds_since(began);
        // Only the work of each turn counts, not the waits for more events between them.
        double longestTurn = 0;
        const auto turn = [&longestTurn] {
            const auto turnBegan = std::chrono::steady_clock::now();
            QApplication::processEvents();
            longestTurn = std::max(longestTurn, seconds_since(turnBegan));
            QThread::msleep(1);
        };
        while (tree->knowtree_unsaved())
            turn();
        saved += seconds_since(began);
        // What follows a write, as the look of the watch at the file, comes within this.
        const auto savedAt = std::chrono::steady_clock::now();
        while (seconds_since(savedAt) < 0.4)
            turn();
        held += longestTurn;
        worstTurn = std::max(worstTurn, longestTurn);
        state.SetIterationTime(held);
        worst = std::max(worst, held);
    }
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["saved_ms"] = saved * 1e3 / static_cast<double>(state.iterations());
    state.counters["worst_change_ms"] = worstChange * 1e3;
    state.counters["worst_start_ms"] = worstStart * 1e3;
    state.counters["worst_turn_ms"] = worstTurn * 1e3;
    // What a finished write lets go is let go in the pool's threads.
    QThreadPool::globalInstance()->waitForDone();
    const MemoryFigures after = memory_figures();
    state.counters["resident_before_MB"] = static_cast<double>(before.resident) / 1e6;
    state.counters["resident_after_MB"] = static_cast<double>(after.resident) / 1e6;
    state.counters["heap_growth_MB"] =
        static_cast<double>(after.heap_in_use - before.heap_in_use) / 1e6;
    window.reset();
    pMainWindow = nullptr;
    folvaraconfig.set_folvadir(savedDataDir);
    set_counters(state, base);
}

// The same change with the whole write in the interface's thread, as it was done before.
void BM_ChangeWrittenInInterfaceThread(benchmark::State &state) {
    Base &base = base_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        change(base);
        if (!save_knowtree_file(*base.model, base.directory))
            std::abort();
        state.SetIterationTime(seconds_since(began));
    }
    set_counters(state, base);
}

// pugixml's write of the same tree with the same sync: the document is parsed once from the
// base file, then written and synced per iteration.
void BM_PugixmlWriteSynced(benchmark::State &state) {
    Base &base = base_of(static_cast<int>(state.range(0)));
    pugi::xml_document doc;
    if (!doc.load_file(QFile::encodeName(knowtree_file_name(base.directory)).constData()))
        std::abort();
    const QByteArray target = QFile::encodeName(base.directory + "/pugixml.xml");
    double total = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        std::FILE *file = std::fopen(target.constData(), "wb");
        if (file == nullptr)
            std::abort();
        pugi::xml_writer_file writer(file);
        doc.save(writer, " ");
        if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0 || std::fclose(file) != 0)
            std::abort();
        const double took = seconds_since(began);
        state.SetIterationTime(took);
        total += took;
    }
    // Its whole write is the time until its text is on disk, to set beside the writer's.
    state.counters["on_disk_ms"] = total * 1e3 / static_cast<double>(state.iterations());
    set_counters(state, base);
}

void write_sizes(benchmark::internal::Benchmark *b) {
    for (int notes : {1000, 100000, 1000000})
        b->Arg(notes);
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

// A fixed number of changes: the time of the change alone is too short for the benchmark to
// pick a count by, and each waits for its write.
void write_sizes_fixed(benchmark::internal::Benchmark *b) {
    write_sizes(b);
    b->Iterations(12);
}

const bool ratiosRegistered =
    (register_ratio("BM_ChangeInterfaceThread", "BM_PugixmlWriteSynced"),
     register_ratio("BM_TreePaneChange", "BM_PugixmlWriteSynced"),
     register_ratio("BM_ChangeWrittenInInterfaceThread", "BM_PugixmlWriteSynced"),
     register_counter_ratio("BM_ChangeInterfaceThread", "BM_PugixmlWriteSynced", "on_disk_ms"),
     true);

} // namespace

BENCHMARK(BM_ChangeInterfaceThread)->Apply(write_sizes_fixed);
BENCHMARK(BM_TreePaneChange)->Apply(write_sizes_fixed);
BENCHMARK(BM_ChangeWrittenInInterfaceThread)->Apply(write_sizes_fixed);
BENCHMARK(BM_PugixmlWriteSynced)->Apply(write_sizes_fixed);
