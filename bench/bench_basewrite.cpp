// The write of the base file after one change of the tree, at 1,000, 100,000 and 1,000,000
// notes: how long the interface's thread is held (the change, the snapshot, the start of the
// write in its own thread) and how long until the file is on disk, against pugixml's write of
// the same tree with the same sync, and against the whole write in the interface's thread as
// it was done before.

#include <QAbstractItemView>
#include <QAction>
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
#include "backlinkindex.h"
#include "benchsupport.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "knowtreesnapshot.h"
#include "knowtreewriter.h"
#include "main.h"
#include "mainwindow.h"
#include "notelinknavigator.h"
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

// The changes of structure a user makes, through the window's own commands.
enum class StructureChange { AddNote, DeleteNote, MoveBranch, DeleteBranch, PasteBranch };

QAction *command(QWidget *window, const QString &text) {
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    std::abort();
}

// The longest turn of the interface's event loop after a change of structure, in the program's
// window: the command itself (the turn that handles the key), then every turn until the write is
// in and what follows it has run (the moves into the trash after a delete), and 0.4 s more for
// the watch's look at the file. Each change is undone afterwards, untimed, so that the base
// keeps its size. The branch the commands work on has its notes' files, for the copies to read.
void BM_StructureChange(benchmark::State &state, StructureChange kind) {
    const int noteCount = static_cast<int>(state.range(0));
    Base &base = base_of(noteCount);
    const QString directory = bench_scratch_directory("structure" + QString::number(noteCount));
    QDir(directory).removeRecursively();
    QDir().mkpath(directory + "/trash");
    if (!save_knowtree_file(*base.model, directory))
        std::abort();
    const RecordTableData *notes = base.changed->recordtable_gettabledata();
    for (int row = 0; row < notes->size(); ++row) {
        const QString dir = directory + "/base/" + notes->get_field("dir", row);
        QDir().mkpath(dir);
        QFile text(dir + "/text.html");
        if (!text.open(QIODevice::WriteOnly) ||
            text.write("<html><body><p>A note of the branch.</p></body></html>") <= 0)
            std::abort();
    }
    const QString branchId = base.changed->get_id();

    const QString savedDataDir = folvaraconfig.get_folvadir();
    const bool savedConfirm = folvaraconfig.get_cutbranchconfirm();
    folvaraconfig.set_folvadir(directory);
    folvaraconfig.set_cutbranchconfirm(false);
    auto window = std::make_unique<MainWindow>();
    window->setObjectName("mainwindow");
    pMainWindow = window.get();
    window->resize(1000, 800);
    window->show();
    TreeScreen *tree = window->treeView;
    auto *noteList = window->findChild<QAbstractItemView *>("recordview");
    const auto settle = [&tree](double seconds) {
        const auto began = std::chrono::steady_clock::now();
        while (tree->knowtree_unsaved() || seconds_since(began) < seconds) {
            QApplication::processEvents();
            QThread::msleep(1);
        }
    };
    // The branch current with its first note selected, as a user leaves them.
    const auto pick = [&] {
        KnowTreeModel *model = tree->knowTreeModel;
        tree->set_cursor_to_index(model->get_index_by_item(model->get_item_by_id(branchId)));
        settle(0.05);
        noteList->setCurrentIndex(noteList->model()->index(0, 0));
        settle(0.05);
    };
    // The index of the links, which the start builds, is done first: a change made while it is
    // built starts its taking of names anew, the work of the start and not of the change.
    settle(2);
    auto *navigator = window->findChild<NoteLinkNavigator *>();
    if (navigator == nullptr)
        std::abort();
    while (!navigator->backlink_index().is_built())
        settle(0.01);
    pick();
    if (kind == StructureChange::AddNote)
        command(window.get(), "&Copy note(s)")->trigger();
    if (kind == StructureChange::PasteBranch)
        command(window.get(), "Copy item")->trigger();

    QString timed;
    QString undo;
    switch (kind) {
    case StructureChange::AddNote:
        timed = "&Paste note(s)";
        undo = "&Cut note(s)";
        break;
    case StructureChange::DeleteNote:
        timed = "&Cut note(s)";
        undo = "&Paste note(s)";
        break;
    case StructureChange::MoveBranch:
        timed = "Move item down";
        undo = "Move item up";
        break;
    case StructureChange::DeleteBranch:
        timed = "Cut item";
        undo = "Paste item";
        break;
    case StructureChange::PasteBranch:
        timed = "Paste item";
        undo = "Cut item";
        break;
    }

    double worst = 0;
    double worstCommand = 0;
    double worstAfter = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        command(window.get(), timed)->trigger();
        const double commandTime = seconds_since(began);
        double longestTurn = 0;
        const auto turnsFor = [&](double seconds, bool untilSaved) {
            const auto from = std::chrono::steady_clock::now();
            while ((untilSaved && tree->knowtree_unsaved()) || seconds_since(from) < seconds) {
                const auto turnBegan = std::chrono::steady_clock::now();
                QApplication::processEvents();
                longestTurn = std::max(longestTurn, seconds_since(turnBegan));
                QThread::msleep(1);
            }
        };
        turnsFor(0, true);
        turnsFor(0.4, false);
        const double held = std::max(commandTime, longestTurn);
        state.SetIterationTime(held);
        worst = std::max(worst, held);
        worstCommand = std::max(worstCommand, commandTime);
        worstAfter = std::max(worstAfter, longestTurn);

        state.PauseTiming();
        // The pasted note or branch is the selected one; after a cut, the cut one is pasted
        // back.
        command(window.get(), undo)->trigger();
        settle(0.2);
        if (kind != StructureChange::AddNote)
            pick();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["worst_command_ms"] = worstCommand * 1e3;
    state.counters["worst_after_ms"] = worstAfter * 1e3;
    window.reset();
    pMainWindow = nullptr;
    folvaraconfig.set_folvadir(savedDataDir);
    folvaraconfig.set_cutbranchconfirm(savedConfirm);
    state.counters["notes"] = static_cast<double>(base.model->get_all_record_count());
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
     register_growth("BM_StructureChange/add_note"),
     register_growth("BM_StructureChange/delete_note"),
     register_growth("BM_StructureChange/move_branch"),
     register_growth("BM_StructureChange/delete_branch"),
     register_growth("BM_StructureChange/paste_branch"), true);

} // namespace

BENCHMARK(BM_ChangeInterfaceThread)->Apply(write_sizes_fixed);
BENCHMARK(BM_TreePaneChange)->Apply(write_sizes_fixed);
BENCHMARK_CAPTURE(BM_StructureChange, add_note, StructureChange::AddNote)->Apply(write_sizes_fixed);
BENCHMARK_CAPTURE(BM_StructureChange, delete_note, StructureChange::DeleteNote)
    ->Apply(write_sizes_fixed);
BENCHMARK_CAPTURE(BM_StructureChange, move_branch, StructureChange::MoveBranch)
    ->Apply(write_sizes_fixed);
BENCHMARK_CAPTURE(BM_StructureChange, delete_branch, StructureChange::DeleteBranch)
    ->Apply(write_sizes_fixed);
BENCHMARK_CAPTURE(BM_StructureChange, paste_branch, StructureChange::PasteBranch)
    ->Apply(write_sizes_fixed);
BENCHMARK(BM_ChangeWrittenInInterfaceThread)->Apply(write_sizes_fixed);
BENCHMARK(BM_PugixmlWriteSynced)->Apply(write_sizes_fixed);
