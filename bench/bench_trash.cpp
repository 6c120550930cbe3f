// The trash is listed whenever the user looks into it: listing 10,000 trash files with their
// descriptions, and opening the Trash window over them in the real main window (until its list
// is whole and painted), are measured against listing the directory alone. Restoring a branch of
// 1,000 notes (their files written anew, the tree changed and the base file saved once) is
// measured on its own.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include "appconfig.h"
#include "benchsupport.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "recordtabledata.h"
#include "trasharchive.h"
#include "trasharrival.h"
#include "trashmonitoring.h"
#include "trashwindow.h"
#include "treeitem.h"

namespace {

void empty_trash_directory() {
    const QString trash = trashmonitoring.directory();
    for (const QString &name : QDir(trash).entryList(QDir::Files))
        QFile::remove(trash + "/" + name);
}

void write(const QString &name, const QByteArray &content) {
    QFile file(trashmonitoring.directory() + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::abort();
}

// A deleted note as the trash holds it: its text, two pictures and its description.
TrashNote note_in_trash(int number) {
    TrashNote note;
    note.row = number;
    note.fields = {{"name", QString("Note %1").arg(number)},
                   {"author", "someone"},
                   {"url", "https://example.org"},
                   {"tags", "bench, trash"},
                   {"ctime", "20250101000000"},
                   {"id", QString::number(900000 + number)},
                   {"dir", QString("%1").arg(900000 + number, 10, 10, QChar('0'))},
                   {"file", "text.html"}};
    const QStringList files = {"text.html", "image1.png", "image2.png"};
    for (const QString &file : files) {
        const QString trashName = form_trash_name(file);
        write(
            trashName,
            file == "text.html"
                ? QString("<html><body><p>words of note %1</p></body></html>").arg(number).toUtf8()
                : QByteArray(600, 'p'));
        note.files.insert(file, trashName);
    }
    return note;
}

void fill_trash_with_notes(int files) {
    empty_trash_directory();
    for (int i = 0; i < files / 4; ++i) {
        TrashStory story;
        story.kind = TrashStory::Kind::Note;
        story.time = QDateTime::currentDateTimeUtc();
        story.fromIds = {"0", "1818"};
        story.fromNames = {"", "Folvara"};
        story.note = note_in_trash(i);
        write(form_trash_name("arrival.xml"), story.to_xml());
    }
}

std::unique_ptr<KnowTreeModel> base_model() {
    return load_knowtree_file(folvaraconfig.get_folvadir());
}

void BM_ListTrashDirectory(benchmark::State &state) {
    fill_trash_with_notes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QDir(trashmonitoring.directory())
                .entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed));
}

void BM_ListTrashEntries(benchmark::State &state) {
    fill_trash_with_notes(int(state.range(0)));
    std::unique_ptr<KnowTreeModel> model = base_model();
    TrashArchive archive(model.get(), [] { return true; });
    size_t count = 0;
    for (auto _ : state) {
        const QList<TrashArchive::Entry> entries = archive.entries();
        count = size_t(entries.size());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(count);
}

// From the command to a window whose list holds every entry and has been painted; the window is
// made anew each round, as at the first opening in a session.
void BM_OpenTrashWindow(benchmark::State &state) {
    // The main window's keeper would trim the trash to the default limits at its start.
    const int savedCount = folvaraconfig.get_trashmaxfilecount();
    const unsigned int savedSize = folvaraconfig.get_trashsize();
    folvaraconfig.set_trashmaxfilecount(1000000);
    folvaraconfig.set_trashsize(100000);
    fill_trash_with_notes(int(state.range(0)));
    MainWindow window;
    window.setObjectName("mainwindow");
    pMainWindow = &window;
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();
    int listed = 0;
    for (auto _ : state) {
        auto *trash = new TrashWindow(window.treeView, window.recordTableView, window.editorView,
                                      window.statusBar, &window);
        trash->open();
        QTreeView *list = trash->findChild<QTreeView *>("trashlist");
        QElapsedTimer waited;
        waited.start();
        while (list->model()->rowCount() < int(state.range(0)) / 4 && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
        listed = list->model()->rowCount();
        if (listed < int(state.range(0)) / 4)
            state.SkipWithError("the list did not fill");
        state.PauseTiming();
        delete trash;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(listed);
    pMainWindow = nullptr;
    folvaraconfig.set_trashmaxfilecount(savedCount);
    folvaraconfig.set_trashsize(savedSize);
}

void BM_RestoreBranch(benchmark::State &state) {
    const int notes = int(state.range(0));
    std::unique_ptr<KnowTreeModel> model = base_model();
    const QString dataDirectory = folvaraconfig.get_folvadir();
    TrashArchive archive(model.get(), [&model, &dataDirectory] {
        return save_knowtree_file(*model, dataDirectory);
    });
    for (auto _ : state) {
        state.PauseTiming();
        empty_trash_directory();
        TrashStory story;
        story.kind = TrashStory::Kind::Branch;
        story.time = QDateTime::currentDateTimeUtc();
        story.fromIds = {"0"};
        story.fromNames = {""};
        story.branch.fields = {{"id", "880000"}, {"name", "Restored"}};
        for (int i = 0; i < notes; ++i)
            story.branch.notes << note_in_trash(i);
        write(form_trash_name("arrival.xml"), story.to_xml());
        trashmonitoring.init(trashmonitoring.directory());
        const QList<TrashArchive::Entry> entries = archive.entries();
        state.ResumeTiming();

        QString why;
        if (entries.size() != 1 || !archive.restore(entries.first(), nullptr, nullptr, &why))
            state.SkipWithError(qPrintable("restore failed: " + why));

        state.PauseTiming();
        // The restored branch goes again, for the next round to restore it anew.
        TreeItem *root = model->root_item();
        const TreeItem *restored = root->child(root->childCount() - 1);
        const RecordTableData *table = restored->recordtable_gettabledata();
        for (int row = 0; row < table->size(); ++row)
            remove_directory(dataDirectory + "/base/" + table->get_field("dir", row));
        model->removeRows(root->childCount() - 1, 1, QModelIndex());
        state.ResumeTiming();
    }
}

const bool registered = (register_ratio("BM_ListTrashEntries", "BM_ListTrashDirectory"),
                         register_ratio("BM_OpenTrashWindow", "BM_ListTrashDirectory"), true);

} // namespace

// The argument is the number of files in the trash, or of notes in the branch.
BENCHMARK(BM_ListTrashDirectory)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListTrashEntries)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTrashWindow)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBranch)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
