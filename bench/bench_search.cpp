// The base search over generated bases (10,000 notes of about 6 KB, 100,000 notes of about
// 1 KB), all five fields, "All words", "Substring": the first search after start, a repeated
// search with nothing changed, and the same search with every body read through a rich-text
// document; the first two once more with the note texts read on a single thread. The document
// route is timed on all notes of the smaller base; on the larger one it
// is timed on its first notes (counter measured_notes) and scaled to the whole base.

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
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "appconfig.h"
#include "benchsupport.h"
#include "findscreen.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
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

int note_bytes(int noteCount) {
    return noteCount <= 10000 ? 6000 : 1000;
}

// The first `count` notes of the base of `fullCount` notes, in a hundredth as many branches
// nested up to three deep; generated once.
QString search_base(int fullCount, int count) {
    static std::map<std::pair<int, int>, QString> bases;
    const auto key = std::make_pair(fullCount, count);
    auto it = bases.find(key);
    if (it != bases.end())
        return it->second;

    const QString directory =
        bench_scratch_directory(QString("search%1_%2").arg(fullCount).arg(count));
    QDir().mkpath(directory + "/base");
    KnowTreeModel model;
    QList<TreeItem *> branches;
    const int branchCount = qMax(1, fullCount / 100);
    QRandomGenerator shape(7);
    for (int i = 0; i < branchCount; ++i) {
        TreeItem *parent = model.root_item();
        if (!branches.isEmpty() && shape.bounded(3) > 0)
            parent = branches.at(shape.bounded(qMin<int>(branches.size(), 50)));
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
        NoteTextCache::instance().clear();
    }

    ~SearchWindow() {
        window.reset();
        pMainWindow = nullptr;
        NoteTextCache::instance().clear();
    }

    int search(bool documentRoute = false) {
        FindScreen *screen = window->findScreenDisp;
        screen->set_document_route(documentRoute);
        screen->findChild<QPushButton *>("findstart")->click();
        return screen->findChild<QTableWidget *>("findtableview")->rowCount();
    }

private:
    std::unique_ptr<MainWindow> window;
};

void set_counters(benchmark::State &state, int hits) {
    state.counters["notes"] = double(state.range(0));
    state.counters["hits"] = double(hits);
}

// The mean of a few searches, so that all three benchmarks share one name pattern.
constexpr int runs = 3;

void BM_SearchFirst(benchmark::State &state) {
    const int count = int(state.range(0));
    SearchWindow window(search_base(count, count));
    int hits = 0;
    for (auto _ : state) {
        qint64 total = 0;
        for (int run = 0; run < runs; ++run) {
            NoteTextCache::instance().clear();
            QElapsedTimer timer;
            timer.start();
            hits = window.search();
            total += timer.nsecsElapsed();
        }
        state.SetIterationTime(double(total) / runs / 1e9);
    }
    set_counters(state, hits);
    state.counters["resident_MB"] = double(memory_figures().resident) / 1e6;
}

void BM_SearchRepeated(benchmark::State &state) {
    const int count = int(state.range(0));
    SearchWindow window(search_base(count, count));
    int hits = window.search();
    for (auto _ : state) {
        qint64 total = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            hits = window.search();
            total += timer.nsecsElapsed();
        }
        state.SetIterationTime(double(total) / runs / 1e9);
    }
    set_counters(state, hits);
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

// The rich-text-document route; above 10,000 notes timed on the first 5,000 and scaled.
void BM_SearchDocumentRoute(benchmark::State &state) {
    const int count = int(state.range(0));
    const int measured = qMin(count, 10000) == count ? count : 5000;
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

void search_sizes(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
}

const bool ratiosRegistered =
    (register_ratio("BM_SearchFirst", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchRepeated", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchFirstOneThread", "BM_SearchDocumentRoute"),
     register_ratio("BM_SearchRepeatedOneThread", "BM_SearchDocumentRoute"), true);

} // namespace

BENCHMARK(BM_SearchFirst)->Apply(search_sizes)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeated)->Apply(search_sizes)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchFirstOneThread)->Apply(search_sizes)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchRepeatedOneThread)->Apply(search_sizes)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchDocumentRoute)->Apply(search_sizes)->UseManualTime()->Iterations(1);
