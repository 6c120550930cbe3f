// The base search over generated bases of 1,000, 100,000 and 1,000,000 notes of about 3 KB in
// branches three levels deep, all five fields, "All words", "Substring": the first search ever
// (no kept texts: every note read), the first search after a fresh start with the kept texts'
// file present, a repeated search with nothing changed, and the same search with every body
// read through a rich-text document. Each figure stands beside the same figure of the
// 1,000-note base, measured in the same run. The first search after a start also gives the
// resident memory before and after it, and when its first hit was shown. The first two once
// more with the note texts read on a single thread. The document route is timed on all notes of
// the smallest base; on the larger ones on their first notes (counter measured_notes) and scaled.
//
// The bases are written once below FOLVARA_BENCH_DATA (by default bench-data in the build
// directory) and reused by later runs: a million note files take a while to write.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "appconfig.h"
#include "benchsupport.h"
#include "findscreen.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "notelinknavigator.h"
#include "notetextcache.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

const QStringList vocabulary{
    "garden", "plan",     "notes",     "meeting", "project", "reading", "travel",   "recipe",
    "budget", "letters",  "archive",   "ideas",   "summer",  "winter",  "weekly",   "report",
    "draft",  "review",   "family",    "health",  "music",   "history", "language", "tomatoes",
    "seeds",  "schedule", "invoice",   "Москва",  "заметки", "книги",   "встреча",  "проект",
    "сад",    "письма",   "Übersicht", "café",    "naïve",   "Zürich",  "the",      "and",
    "of",     "with",     "for",       "is",      "был",     "это"};

// The query: one common word and one that about one note in thirty holds.
const QString query = "garden zeppelin";

const QString pageStart =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
    "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
    "content=\"1\" /><meta charset=\"utf-8\" /><style type=\"text/css\">\np, li { white-space: "
    "pre-wrap; }\nhr { height: 1px; border-width: 0; }\n</style></head><body style=\" "
    "font-family:'DejaVu Sans'; font-size:10pt; font-weight:400; font-style:normal;\">\n";
const QString paragraphStart =
    "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
    "-qt-block-indent:0; text-indent:0px;\">";

QString words(QRandomGenerator &random, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        QString word = vocabulary.at(random.bounded(vocabulary.size()));
        if (random.bounded(25) == 0)
            word = "<span style=\" font-weight:600;\">" + word + "</span>";
        list << word;
    }
    return list.join(' ');
}

// A note body as the editor writes it: paragraphs, now and then a list, a table, a picture.
QString note_html(QRandomGenerator &random, int bytes, bool rare) {
    QString html = pageStart;
    bool rarePlaced = !rare;
    while (html.size() < bytes) {
        const int kind = random.bounded(20);
        QString content = words(random, 8 + random.bounded(30));
        if (!rarePlaced && random.bounded(3) == 0) {
            content += " zeppelin";
            rarePlaced = true;
        }
        if (kind == 0) {
            html += "<ul style=\"margin-top: 0px; margin-bottom: 0px; margin-left: 0px; "
                    "margin-right: 0px; -qt-list-indent: 1;\"><li style=\" margin-top:0px; "
                    "margin-bottom:0px;\">" +
                    content + "</li>\n<li>" + words(random, 5) + "</li></ul>\n";
        } else if (kind == 1) {
            html += "<table border=\"1\" style=\" margin-top:0px;\" cellspacing=\"2\" "
                    "cellpadding=\"0\">\n<tr>\n<td>\n" +
                    paragraphStart + content + "</p></td>\n<td>\n" + paragraphStart +
                    words(random, 4) + "</p></td></tr></table>\n";
        } else if (kind == 2) {
            html += paragraphStart + content + "<img src=\"image" +
                    QString::number(random.bounded(9)) + ".png\" /></p>\n";
        } else {
            html += paragraphStart + content + "</p>\n";
        }
    }
    if (!rarePlaced)
        html += paragraphStart + "zeppelin</p>\n";
    return html + "</body></html>";
}

QMap<QString, QString> note_fields(QRandomGenerator &random, int number) {
    QMap<QString, QString> fields;
    fields.insert("name",
                  words(random, 3 + random.bounded(5)).remove(QRegularExpression("<[^>]*>")));
    fields.insert("author", vocabulary.at(random.bounded(vocabulary.size())));
    fields.insert("url", "https://example.org/" + vocabulary.at(random.bounded(12)));
    fields.insert("tags", vocabulary.at(random.bounded(vocabulary.size())) + ", " +
                              vocabulary.at(random.bounded(vocabulary.size())));
    fields.insert("ctime", "20250101000000");
    fields.insert("dir", QString::number(number).rightJustified(10, '0'));
    fields.insert("file", "text.html");
    fields.insert("id", QString::number(100000 + number));
    return fields;
}

int note_bytes(int) {
    return 3000;
}

// Kept between runs, unlike the benchmark's own work directory.
QString kept_directory(const QString &name) {
    const QString root =
        qEnvironmentVariable("FOLVARA_BENCH_DATA", FOLVARA_BUILD_DIR "/bench-data");
    return root + "/" + name;
}

// A hundredth as many branches as notes: ten at the top, ten below each of them, the rest below
// those, so that the tree is three levels deep.
TreeItem *parent_of_branch(int i, KnowTreeModel &model, const QList<TreeItem *> &branches) {
    if (i < 10)
        return model.root_item();
    if (i < 110)
        return branches.at((i - 10) / 10);
    return branches.at(10 + (i - 110) % 100);
}

// The first `count` notes of the base of `fullCount` notes, in a hundredth as many branches
// nested up to three deep; generated once.
QString search_base(int fullCount, int count) {
    static std::map<std::pair<int, int>, QString> bases;
    const auto key = std::make_pair(fullCount, count);
    auto it = bases.find(key);
    if (it != bases.end())
        return it->second;

    const QString directory = kept_directory(QString("search%1_%2").arg(fullCount).arg(count));
    const QString complete = directory + "/complete";
    if (QFile::exists(complete))
        return bases.emplace(key, directory).first->second;
    QDir(directory).removeRecursively();
    QDir().mkpath(directory + "/base");
    KnowTreeModel model;
    QList<TreeItem *> branches;
    const int branchCount = qMax(1, fullCount / 100);
    for (int i = 0; i < branchCount; ++i) {
        TreeItem *parent = parent_of_branch(i, model, branches);
        parent->addChildren();
        TreeItem *item = parent->child(parent->childCount() - 1);
        item->setData("id", QString::number(10 + i));
        item->setData("name", "branch " + QString::number(i));
        branches.append(item);
    }

    for (int i = 0; i < count; ++i) {
        // Every note from its own seed: the first notes of a base are the same in a subset.
        QRandomGenerator random(quint32(fullCount * 7 + i));
        const QMap<QString, QString> fields = note_fields(random, i);
        const QByteArray html = note_html(random, note_bytes(fullCount), i % 30 == 0).toUtf8();
        QDir().mkpath(directory + "/base/" + fields.value("dir"));
        QFile file(directory + "/base/" + fields.value("dir") + "/text.html");
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
            std::abort();
        branches.at(int(quint32(i * 2654435761u) % quint32(branchCount)))
            ->recordtable_gettabledata()
            ->append_record(fields);
    }

    const QByteArray text = knowtree_to_xml(model);
    QFile file(knowtree_file_name(directory));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    file.close();
    QFile done(complete);
    if (!done.open(QIODevice::WriteOnly))
        std::abort();
    return bases.emplace(key, directory).first->second;
}

// The real main window over a base, its search pane set for the benchmark's query.
class SearchWindow {
public:
    explicit SearchWindow(const QString &dataDirectory) {
        folvaraconfig.set_folvadir(dataDirectory);
        window = std::make_unique<MainWindow>();
        window->setObjectName("mainwindow");
        pMainWindow = window.get();
        FindScreen *screen = window->findScreenDisp;
        screen->findChild<QLineEdit *>("findtext")->setText(query);
        screen->findChild<QComboBox *>("wordregard")->setCurrentIndex(1);
        screen->findChild<QComboBox *>("howextract")->setCurrentIndex(1);
        for (const QString field : {"name", "author", "url", "tags", "text"})
            screen->findChild<QCheckBox *>("findin" + field)->setChecked(true);
        // The backlinks the first note shown starts are built before anything is measured.
        QCoreApplication::processEvents();
        auto *navigator = window->findChild<NoteLinkNavigator *>();
        if (!QTest::qWaitFor([navigator] { return !navigator->backlink_index().is_building(); },
                             600000))
            std::abort();
        fresh_start();
    }

    // As before the first start: neither in memory nor in the file.
    static void forget_kept_texts() {
        NoteTextCache::instance().clear();
        QFile::remove(NoteTextCache::instance().store_file());
    }

    // As after a fresh start: the kept texts are read from their file again.
    static void fresh_start() { NoteTextCache::instance().clear(); }

    // Milliseconds from the start of the last search to its first hit in the table.
    double first_hit_ms() const { return firstHit; }
    // Nanoseconds from the start of the last search to its end.
    qint64 last_search_ns() const { return lastSearch; }

    ~SearchWindow() {
        window.reset();
        pMainWindow = nullptr;
        NoteTextCache::instance().clear();
    }

    int search(bool documentRoute = false) {
        FindScreen *screen = window->findScreenDisp;
        screen->set_document_route(documentRoute);
        auto *table = screen->findChild<QTableWidget *>("findtableview");
        QElapsedTimer timer;
        firstHit = -1;
        const QMetaObject::Connection shown = QObject::connect(
            table->model(), &QAbstractItemModel::rowsInserted, table, [this, &timer] {
                if (firstHit < 0)
                    firstHit = double(timer.nsecsElapsed()) / 1e6;
            });
        timer.start();
        screen->findChild<QPushButton *>("findstart")->click();
        QObject::disconnect(shown);
        const int hits = table->rowCount();
        lastSearch = timer.nsecsElapsed();
        // A search that found the kept texts' file out of its order writes it anew on another
        // thread: the next one is measured with the file as a later start finds it.
        if (!QTest::qWaitFor([screen] { return !screen->reordering_kept_texts(); }, 600000))
            std::abort();
        return hits;
    }

private:
    std::unique_ptr<MainWindow> window;
    double firstHit = -1;
    qint64 lastSearch = 0;
};

void set_counters(benchmark::State &state, int hits) {
    state.counters["notes"] = double(state.range(0));
    state.counters["hits"] = double(hits);
}

// The mean of a few searches, so that all three benchmarks share one name pattern.
constexpr int runs = 3;

// The mean time of the window's searches, each after what `prepare` does (untimed); the number
// of hits of the last one.
int time_searches(benchmark::State &state, SearchWindow &window,
                  const std::function<void()> &prepare) {
    int hits = 0;
    for (auto _ : state) {
        qint64 total = 0;
        for (int run = 0; run < runs; ++run) {
            if (prepare)
                prepare();
            hits = window.search();
            total += window.last_search_ns();
        }
        state.SetIterationTime(double(total) / runs / 1e9);
    }
    return hits;
}

// Every note text read: nothing kept yet, neither in memory nor on disk.
void BM_SearchNothingKept(benchmark::State &state) {
    const int count = int(state.range(0));
    SearchWindow window(search_base(count, count));
    set_counters(state, time_searches(state, window, &SearchWindow::forget_kept_texts));
}

// The first search after a start, the kept texts' file present.
void BM_SearchFirst(benchmark::State &state) {
    const int count = int(state.range(0));
    SearchWindow window(search_base(count, count));
    window.search();
    int hits = 0;
    double before = 0;
    double after = 0;
    double firstHit = 0;
    for (auto _ : state) {
        qint64 total = 0;
        for (int run = 0; run < runs; ++run) {
            SearchWindow::fresh_start();
            start_memory_measurement();
            before = double(memory_figures().resident) / 1e6;
            hits = window.search();
            total += window.last_search_ns();
            after = double(memory_figures().resident) / 1e6;
            firstHit = window.first_hit_ms();
        }
        state.SetIterationTime(double(total) / runs / 1e9);
    }
    set_counters(state, hits);
    state.counters["resident_before_MB"] = before;
    state.counters["resident_after_MB"] = after;
    state.counters["resident_growth"] = before > 0 ? after / before : 0;
    state.counters["first_hit_ms"] = firstHit;
}

void BM_SearchRepeated(benchmark::State &state) {
    const int count = int(state.range(0));
    SearchWindow window(search_base(count, count));
    window.search();
    set_counters(state, time_searches(state, window, {}));
}

// The same measures of the 1,000-note base, beside each larger one in the same run.
void BM_SearchNothingKeptThousand(benchmark::State &state) {
    SearchWindow window(search_base(1000, 1000));
    state.counters["hits"] = double(time_searches(state, window, &SearchWindow::forget_kept_texts));
}

void BM_SearchFirstThousand(benchmark::State &state) {
    SearchWindow window(search_base(1000, 1000));
    window.search();
    time_searches(state, window, &SearchWindow::fresh_start);
}

void BM_SearchRepeatedThousand(benchmark::State &state) {
    SearchWindow window(search_base(1000, 1000));
    window.search();
    time_searches(state, window, {});
}

// The same two searches with every note read on one thread beside the GUI thread, as on a
// machine with few cores.
class OneReadingThread {
public:
    OneReadingThread()
        : before(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~OneReadingThread() { QThreadPool::globalInstance()->setMaxThreadCount(before); }

private:
    const int before;
};

void BM_SearchFirstOneThread(benchmark::State &state) {
    OneReadingThread oneThread;
    BM_SearchFirst(state);
}

void BM_SearchRepeatedOneThread(benchmark::State &state) {
    OneReadingThread oneThread;
    BM_SearchRepeated(state);
}

// The rich-text-document route; above 1,000 notes timed on the first 5,000 and scaled.
void BM_SearchDocumentRoute(benchmark::State &state) {
    const int count = int(state.range(0));
    const int measured = qMin(count, 5000);
    SearchWindow window(search_base(count, measured));
    int hits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        hits = window.search(true);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 * count / measured);
    }
    set_counters(state, hits);
    state.counters["measured_notes"] = double(measured);
}

void size_1k(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Arg(1000);
}

void size_100k(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Arg(100000);
}

void size_1m(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Arg(1000000);
}

const bool ratiosRegistered =
    (register_ratio("BM_SearchNothingKept", "BM_SearchNothingKeptThousand"),
     register_ratio("BM_SearchFirst", "BM_SearchFirstThousand"),
     register_ratio("BM_SearchRepeated", "BM_SearchRepeatedThousand"),
     register_ratio("BM_SearchFirst", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchRepeated", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchFirstOneThread", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchRepeatedOneThread", "BM_SearchDocumentRoute"), true);

} // namespace

// One size after the other, the smallest first, so that a larger base's window has not yet
// left its memory behind when a smaller one is measured.
BENCHMARK(BM_SearchNothingKept)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirst)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeated)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirstOneThread)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeatedOneThread)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchDocumentRoute)->Apply(size_1k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchNothingKept)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchNothingKeptThousand)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirst)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirstThousand)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeated)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeatedThousand)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirstOneThread)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeatedOneThread)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchDocumentRoute)->Apply(size_100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchNothingKept)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchNothingKeptThousand)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirst)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirstThousand)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeated)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeatedThousand)->Apply(size_1m)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchDocumentRoute)->Apply(size_1m)->UseManualTime()->Iterations(1);
