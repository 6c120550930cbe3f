// The note list and the tree in the real main window, offscreen: switching to a branch of many
// notes against switching between small branches, scrolling a large branch's list, cutting one
// note of a large branch, a branch change in a flat tree of thousands of top-level branches
// against a nested one, and expanding, collapsing and selecting in a tree of many branches.
// Each size beside the smallest, measured in the same run.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "appconfig.h"
#include "benchsupport.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "notelinknavigator.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "trashmonitoring.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

QMap<QString, QString> note_fields(int branch, int number) {
    const QString dir = QString::number(branch * 1000000 + number).rightJustified(10, '0');
    return {{"name",
             QString("Note %1 of branch %2, with a title of some words").arg(number).arg(branch)},
            {"author", "Author"},
            {"url", ""},
            {"tags", "tag"},
            {"ctime", "20250101120000"},
            {"dir", dir},
            {"file", "text.html"},
            {"id", QString::number(branch * 1000000 + number)}};
}

TreeItem *add_branch(TreeItem *parent, int id) {
    parent->addChildren();
    TreeItem *item = parent->child(parent->childCount() - 1);
    item->setData("id", QString::number(id));
    item->setData("name", QString("Branch %1").arg(id));
    return item;
}

void add_notes(const QString &dataDirectory, TreeItem *branch, int branchId, int count,
               int withFiles) {
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> fields = note_fields(branchId, i);
        branch->recordtable_gettabledata()->append_record(fields);
        if (i < withFiles) {
            const QString dir = dataDirectory + "/base/" + fields.value("dir");
            QDir().mkpath(dir);
            QFile file(dir + "/text.html");
            if (!file.open(QIODevice::WriteOnly) ||
                file.write("<html><body><p>text</p></body></html>") < 0)
                std::abort();
        }
    }
}

// A data directory of its own with the base file the build function grows, and the main
// window over it, shown on the offscreen screen.
class WindowFixture {
public:
    template <class Build>
    WindowFixture(const QString &name, Build build) {
        savedDataDir = folvaraconfig.get_folvadir();
        const QString dataDirectory = bench_scratch_directory(name);
        QDir(dataDirectory).removeRecursively();
        QDir().mkpath(dataDirectory + "/base");
        KnowTreeModel model;
        build(dataDirectory, model.root_item());
        const QByteArray text = knowtree_to_xml(model);
        QFile file(knowtree_file_name(dataDirectory));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            std::abort();
        file.close();
        folvaraconfig.set_folvadir(dataDirectory);

        window = std::make_unique<MainWindow>();
        window->setObjectName("mainwindow");
        pMainWindow = window.get();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
    }

    ~WindowFixture() {
        window.reset();
        pMainWindow = nullptr;
        folvaraconfig.set_folvadir(savedDataDir);
    }

    // Makes the branch current and lets the window lay out and paint what it shows.
    void go_to(const QString &id) {
        KnowTreeModel *model = window->treeView->knowTreeModel;
        window->treeView->set_cursor_to_index(model->get_index_by_item(model->get_item_by_id(id)));
        QApplication::processEvents();
    }

    QAction *note_action(const QString &text) const {
        for (QAction *action : window->recordTableView->findChildren<QAction *>())
            if (action->text() == text)
                return action;
        std::abort();
    }

    std::unique_ptr<MainWindow> window;

private:
    QString savedDataDir;
};

// Two branches of five notes and one of the given size.
void build_with_large_branch(const QString &dataDirectory, TreeItem *root, int size) {
    add_notes(dataDirectory, add_branch(root, 1), 1, 5, 5);
    add_notes(dataDirectory, add_branch(root, 2), 2, 5, 5);
    add_notes(dataDirectory, add_branch(root, 3), 3, size, 2);
}

void BM_NoteListSwitchSmall(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("switchsmall", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    for (auto _ : state) {
        fixture.go_to("1");
        fixture.go_to("2");
    }
}

void BM_NoteListSwitchLarge(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("switchlarge", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    for (auto _ : state) {
        fixture.go_to("1");
        fixture.go_to("3");
    }
}

// Only the switch to the large branch, after the window has finished what it does once after
// a start (the backlinks), so that no other work falls into the measured time.
void BM_NoteListOpenLarge(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("openlarge", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    const NoteLinkNavigator *navigator = fixture.window->findChild<NoteLinkNavigator *>();
    if (!navigator ||
        !QTest::qWaitFor([navigator] { return navigator->backlink_index().is_built(); }, 60000))
        std::abort();
    for (auto _ : state) {
        fixture.go_to("1");
        QElapsedTimer timer;
        timer.start();
        fixture.go_to("3");
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// The list of the large branch scrolled a page at a time and repainted, as a held Page Down key
// or a turned wheel asks it: from the top to the end and back to the top.
void BM_NoteListScroll(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("scroll", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    fixture.go_to("3");
    auto *list = fixture.window->recordTableView->findChild<QListView *>();
    QScrollBar *bar = list->verticalScrollBar();
    if (bar->maximum() <= 0)
        std::abort();
    int step = bar->pageStep();
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        list->viewport()->repaint();
        QApplication::processEvents();
    }
}

// The first two notes of the large branch get their text files back: the first one is cut,
// the second one opens after it.
void write_first_note_files(RecordTableData *table) {
    const QString base = folvaraconfig.get_folvadir() + "/base/";
    for (int row = 0; row < 2; ++row) {
        const QString dir = base + table->get_field("dir", row);
        QDir().mkpath(dir);
        QFile file(dir + "/text.html");
        if (!file.open(QIODevice::WriteOnly) || file.write("<html/>") < 0)
            std::abort();
    }
}

// The cut of the first note of the large branch, as the user waits for it: the copy, the base
// file's save, the note's directory to the trash, the next note opened, the window repainted.
void BM_NoteListCut(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("cut", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    fixture.go_to("3");
    QAction *cut = fixture.note_action("&Cut note(s)");
    RecordTableData *table =
        fixture.window->treeView->knowTreeModel->get_item_by_id("3")->recordtable_gettabledata();
    for (auto _ : state) {
        state.PauseTiming();
        write_first_note_files(table);
        fixture.window->recordTableView->set_selection_to_pos(0);
        QApplication::processEvents();
        state.ResumeTiming();

        cut->trigger();
        QApplication::processEvents();
    }
}

// What the file system does for that cut, on the same base in the same window: the copy reads
// the note's text and pictures, the base file is saved, the note's directory goes to the trash
// and the next note's text is read, the settings file is written. The cut's time beyond this is
// the program's own.
void BM_NoteListCutFileWork(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("cutfiles", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    fixture.go_to("3");
    const QString base = folvaraconfig.get_folvadir() + "/base";
    RecordTableData *table =
        fixture.window->treeView->knowTreeModel->get_item_by_id("3")->recordtable_gettabledata();
    for (auto _ : state) {
        state.PauseTiming();
        write_first_note_files(table);
        state.ResumeTiming();

        const QString dir = table->get_field("dir", 0);
        if (!note_file_is_inside(base, dir, table->get_field("file", 0)))
            std::abort();
        benchmark::DoNotOptimize(table->get_record_exemplar(0));
        benchmark::DoNotOptimize(get_files_from_directory(base + "/" + dir, "*.png"));
        fixture.window->treeView->save_knowtree();
        remove_directory_to_trash(base + "/" + dir);
        QFile next(base + "/" + table->get_field("dir", 1) + "/text.html");
        if (!next.open(QIODevice::ReadOnly))
            std::abort();
        benchmark::DoNotOptimize(next.readAll());
        // The settings the trash's counters changed are written from the event loop.
        QApplication::processEvents();
    }
}

// The base file's save alone.
void BM_NoteListSave(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    WindowFixture fixture("save", [size](const QString &directory, TreeItem *root) {
        build_with_large_branch(directory, root, size);
    });
    for (auto _ : state)
        fixture.window->treeView->save_knowtree();
}

// Both trees hold the same number of branches, each with no notes; in the nested one they
// hang below a few top-level branches, all expanded.
void build_flat_tree(const QString &, TreeItem *root, int count) {
    for (int i = 0; i < count; ++i)
        add_branch(root, 100 + i);
}

void build_nested_tree(const QString &, TreeItem *root, int count) {
    int id = 100;
    for (int top = 0; id < 100 + count; ++top) {
        TreeItem *parent = add_branch(root, id++);
        for (int i = 0; i < 99 && id < 100 + count; ++i)
            add_branch(parent, id++);
    }
}

template <class Build>
void measure_branch_change(benchmark::State &state, const QString &name, Build build) {
    const int count = static_cast<int>(state.range(0));
    WindowFixture fixture(name, [count, build](const QString &directory, TreeItem *root) {
        build(directory, root, count);
    });
    auto *tree = fixture.window->findChild<QTreeView *>("knowtree");
    tree->expandAll();
    QApplication::processEvents();
    // Two branches far apart, both on screen after the first change.
    for (auto _ : state) {
        fixture.go_to("101");
        fixture.go_to("102");
    }
}

void BM_TreeBranchChangeNested(benchmark::State &state) {
    measure_branch_change(state, "nested", build_nested_tree);
}

void BM_TreeBranchChangeFlat(benchmark::State &state) {
    measure_branch_change(state, "flat", build_flat_tree);
}

// In the nested tree, all expanded: one top-level branch far down collapsed and expanded again,
// the tree repainted after each.
void BM_TreeCollapseExpand(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    WindowFixture fixture("collapse", [count](const QString &directory, TreeItem *root) {
        build_nested_tree(directory, root, count);
    });
    auto *tree = fixture.window->findChild<QTreeView *>("knowtree");
    tree->expandAll();
    KnowTreeModel *model = fixture.window->treeView->knowTreeModel;
    // The last top-level branch but one, scrolled to.
    const QModelIndex branch = model->index(model->rowCount() - 2, 0);
    tree->scrollTo(branch);
    QApplication::processEvents();
    for (auto _ : state) {
        tree->collapse(branch);
        tree->viewport()->repaint();
        QApplication::processEvents();
        tree->expand(branch);
        tree->viewport()->repaint();
        QApplication::processEvents();
    }
}

// In the same tree, the cursor moved between two neighbouring branches far down, as the arrow
// keys move it: the note list follows each move.
void BM_TreeSelectNeighbour(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    WindowFixture fixture("select", [count](const QString &directory, TreeItem *root) {
        build_nested_tree(directory, root, count);
    });
    auto *tree = fixture.window->findChild<QTreeView *>("knowtree");
    tree->expandAll();
    QApplication::processEvents();
    KnowTreeModel *model = fixture.window->treeView->knowTreeModel;
    const QModelIndex last =
        model->get_index_by_item(model->get_item_by_id(QString::number(100 + count - 1)));
    const QModelIndex before =
        model->get_index_by_item(model->get_item_by_id(QString::number(100 + count - 2)));
    for (auto _ : state) {
        for (const QModelIndex &index : {last, before}) {
            fixture.window->treeView->set_cursor_to_index(index);
            QApplication::processEvents();
        }
    }
}

// Closing the main window once everything is saved, as quitting does: the window stores the
// session and frees the tree with every note. Notes in a hundred branches.
void BM_WindowClose(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    const auto build = [size](const QString &directory, TreeItem *root) {
        for (int branch = 1; branch <= 100; ++branch)
            add_notes(directory, add_branch(root, branch), branch, size / 100, branch == 1 ? 1 : 0);
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<WindowFixture>("close", build);
        fixture->go_to("1");
        state.ResumeTiming();

        fixture->window.reset();
        pMainWindow = nullptr;

        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}

void large_branches(benchmark::internal::Benchmark *b) {
    b->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void tree_sizes(benchmark::internal::Benchmark *b) {
    b->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void large_trees(benchmark::internal::Benchmark *b) {
    b->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

const bool ratiosRegistered =
    (register_ratio("BM_NoteListSwitchLarge", "BM_NoteListSwitchSmall"),
     register_ratio("BM_NoteListCut", "BM_NoteListSave"),
     register_difference("BM_NoteListCut", "BM_NoteListCutFileWork"),
     register_ratio("BM_TreeBranchChangeFlat", "BM_TreeBranchChangeNested"),
     register_growth("BM_NoteListSwitchLarge"), register_growth("BM_NoteListOpenLarge"),
     register_growth("BM_NoteListScroll"), register_growth("BM_TreeCollapseExpand"),
     register_growth("BM_TreeSelectNeighbour"), true);

void close_sizes(benchmark::internal::Benchmark *b) {
    b->Arg(1000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_NoteListSwitchSmall)->Apply(large_branches);
BENCHMARK(BM_NoteListSwitchLarge)->Apply(large_branches);
BENCHMARK(BM_NoteListOpenLarge)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_NoteListScroll)->Apply(large_branches);
BENCHMARK(BM_NoteListSave)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoteListCut)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoteListCutFileWork)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeBranchChangeNested)->Apply(tree_sizes);
BENCHMARK(BM_TreeBranchChangeFlat)->Apply(tree_sizes);
BENCHMARK(BM_TreeCollapseExpand)->Apply(large_trees);
BENCHMARK(BM_TreeSelectNeighbour)->Apply(large_trees);
BENCHMARK(BM_WindowClose)->Apply(close_sizes);
