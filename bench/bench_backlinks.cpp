// The "Linked from:" line at 100,000 notes in the real main window, offscreen: opening a note
// (its text loaded, its header and the line filled) as the baseline, and the handler that fills
// the line once the note is shown, for a note that twenty others link to. The build of the index
// (every note text read once) is timed on its own, and so is the longest the interface thread is
// held at once while the index is built beside it, with the kept texts' file and without.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "appconfig.h"
#include "backlinkindex.h"
#include "benchsupport.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "metaeditor.h"
#include "notelinknavigator.h"
#include "notetextcache.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

constexpr int branchCount = 100;

QString note_id(int branch, int row) {
    return QString::number(1000000 + branch * 10000 + row);
}

// Every note links to the next one of its branch; the first twenty notes of the last branch
// also link to the first note of the first branch.
QByteArray note_text(int branch, int row, int perBranch) {
    QString body = "<p>Words of note " + QString::number(row) + " and a link to <a href=\"" +
                   QString("folvara://note/") + note_id(branch, (row + 1) % perBranch) +
                   "\">the next one</a>.</p>";
    if (branch == branchCount - 1 && row < 20)
        body += "<p>See <a href=\"folvara://note/" + note_id(0, 0) + "\">the hub</a>.</p>";
    return ("<html><body>" + body + "</body></html>").toUtf8();
}

class BacklinkFixture {
public:
    explicit BacklinkFixture(int notes) {
        savedDataDir = folvaraconfig.get_folvadir();
        const QString dataDirectory = bench_scratch_directory("backlinks");
        QDir(dataDirectory).removeRecursively();
        QDir().mkpath(dataDirectory + "/base");
        const int perBranch = notes / branchCount;
        KnowTreeModel model;
        for (int b = 0; b < branchCount; ++b) {
            TreeItem *root = model.root_item();
            root->addChildren();
            TreeItem *branch = root->child(root->childCount() - 1);
            branch->setData("id", QString::number(10 + b));
            branch->setData("name", QString("Branch %1").arg(b));
            for (int r = 0; r < perBranch; ++r) {
                const QString id = note_id(b, r);
                const QString dir = id.rightJustified(10, '0');
                branch->recordtable_gettabledata()->append_record(
                    {{"name", QString("Note %1 of branch %2").arg(r).arg(b)},
                     {"author", ""},
                     {"url", ""},
                     {"tags", ""},
                     {"ctime", "20250101120000"},
                     {"dir", dir},
                     {"file", "text.html"},
                     {"id", id}});
                QDir().mkpath(dataDirectory + "/base/" + dir);
                QFile file(dataDirectory + "/base/" + dir + "/text.html");
                const QByteArray text = note_text(b, r, perBranch);
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    std::abort();
            }
        }
        const QByteArray text = knowtree_to_xml(model);
        QFile file(knowtree_file_name(dataDirectory));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            std::abort();
        file.close();
        folvaraconfig.set_folvadir(dataDirectory);
        NoteTextCache::instance().clear();

        window = std::make_unique<MainWindow>();
        window->setObjectName("mainwindow");
        pMainWindow = window.get();
        window->resize(1000, 800);
        window->show();
        window->set_tree_position({"0", "10"});
        QApplication::processEvents();
        navigator = window->findChild<NoteLinkNavigator *>();
        if (navigator == nullptr)
            std::abort();
    }

    ~BacklinkFixture() {
        window.reset();
        pMainWindow = nullptr;
        folvaraconfig.set_folvadir(savedDataDir);
    }

    // Lets the index be built, as the first note shown starts it.
    void wait_for_index() {
        while (!navigator->backlink_index().is_built())
            QApplication::processEvents();
    }

    std::unique_ptr<MainWindow> window;
    NoteLinkNavigator *navigator = nullptr;

private:
    QString savedDataDir;
};

std::unique_ptr<BacklinkFixture> &fixture_for(int notes) {
    static std::unique_ptr<BacklinkFixture> fixture;
    static int made = 0;
    if (made != notes) {
        fixture.reset();
        fixture = std::make_unique<BacklinkFixture>(notes);
        made = notes;
    }
    return fixture;
}

void BM_BacklinkBuild(benchmark::State &state) {
    auto &fixture = fixture_for(int(state.range(0)));
    for (auto _ : state) {
        BacklinkIndex index;
        index.build(fixture->window->treeView->knowTreeModel,
                    folvaraconfig.get_folvadir() + "/base");
        benchmark::DoNotOptimize(index.linking_to(note_id(0, 0)));
    }
}

// The time is the longest single turn of the event loop (the start of the build included) while
// the index is built; counter build_ms is how long the whole build took.
void BM_BacklinkBuildLongestTurn(benchmark::State &state) {
    auto &fixture = fixture_for(int(state.range(0)));
    fixture->wait_for_index();
    const bool kept = state.range(1) != 0;
    double whole = 0;
    for (auto _ : state) {
        NoteTextCache::instance().clear();
        if (!kept)
            QFile::remove(NoteTextCache::instance().store_file());
        BacklinkIndex index;
        QElapsedTimer build;
        build.start();
        QElapsedTimer turn;
        turn.start();
        index.start_build(fixture->window->treeView->knowTreeModel,
                          folvaraconfig.get_folvadir() + "/base");
        qint64 longest = turn.nsecsElapsed();
        while (!index.is_built()) {
            turn.start();
            QCoreApplication::processEvents();
            longest = qMax(longest, turn.nsecsElapsed());
        }
        whole = double(build.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(longest) / 1e9);
    }
    state.counters["build_ms"] = whole;
    state.counters["kept_texts_file"] = kept ? 1 : 0;
}

// Between the first two notes of the first branch, the hub among them.
void BM_NoteOpen(benchmark::State &state) {
    auto &fixture = fixture_for(int(state.range(0)));
    fixture->wait_for_index();
    int row = 0;
    for (auto _ : state) {
        row = 1 - row;
        fixture->window->recordTableView->set_selection_to_pos(row);
    }
}

void BM_BacklinksLine(benchmark::State &state) {
    auto &fixture = fixture_for(int(state.range(0)));
    fixture->wait_for_index();
    fixture->window->recordTableView->set_selection_to_pos(0);
    auto *line = fixture->window->editorView->findChild<QLabel *>("metaeditor_backlinks");
    for (auto _ : state)
        fixture->navigator->note_shown(note_id(0, 0));
    if (line == nullptr || !line->text().contains("Note 19 of branch 99"))
        state.SkipWithError("the line does not list the linking notes");
}

} // namespace

BENCHMARK(BM_BacklinkBuild)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BacklinkBuildLongestTurn)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_NoteOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BacklinksLine)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool registered = (register_ratio("BM_BacklinksLine", "BM_NoteOpen"), true);
