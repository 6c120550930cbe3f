// The watch of base/ is added at every start, on the interface thread. Adding it (and ending it)
// over a directory of 1,000 / 100,000 / 1,000,000 entries the kernel holds is timed with the
// entry watch the base watcher uses, beside the general watch of Qt over the same directory.

#include <QFile>
#include <QFileSystemWatcher>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <sys/stat.h>

#include "benchsupport.h"
#include "directoryentrywatch.h"

namespace {

// A directory whose count entries the kernel holds, as it holds those of base/ once the notes
// were read: here the names of note texts looked up and not found, which it keeps alike and
// goes through alike when a watch asks for changes of its entries.
QString directory_of(int count) {
    const QString directory = bench_scratch_directory(QString("watch-%1").arg(count));
    struct stat info {};
    for (int i = 0; i < count; ++i)
        ::stat(QFile::encodeName(directory + QString("/%1").arg(i, 10, 10, QChar('0'))).constData(),
               &info);
    return directory;
}

void BM_WatchBaseEntries(benchmark::State &state) {
    const QString directory = directory_of(int(state.range(0)));
    for (auto _ : state) {
        DirectoryEntryWatch watch;
        if (!watch.watch(directory))
            std::abort();
    }
}
BENCHMARK(BM_WatchBaseEntries)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WatchBaseGeneral(benchmark::State &state) {
    const QString directory = directory_of(int(state.range(0)));
    for (auto _ : state) {
        QFileSystemWatcher watch;
        if (!watch.addPath(directory))
            std::abort();
    }
}
BENCHMARK(BM_WatchBaseGeneral)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const bool registered = [] {
    register_ratio("BM_WatchBaseEntries", "BM_WatchBaseGeneral");
    register_growth("BM_WatchBaseEntries");
    return true;
}();

} // namespace
