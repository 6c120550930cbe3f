// Typing into the Trash window's filter: each key filters the whole list again, over titles,
// branch paths, note fields and the words of the texts. Measured per key with 10,000 entries.

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include "trasharchive.h"
#include "trashlistmodel.h"

namespace {

QList<TrashArchive::Entry> entries(int count) {
    QList<TrashArchive::Entry> result;
    for (int i = 0; i < count; ++i) {
        TrashArchive::Entry entry;
        entry.title = QString("Note %1 about gardening").arg(i);
        entry.from = "Folvara / Projects";
        entry.story.note.fields = {{"name", entry.title},
                                   {"author", "someone"},
                                   {"url", "https://example.org"},
                                   {"tags", "bench, trash"},
                                   {"id", QString::number(900000 + i)}};
        entry.files << QString("%1_arrival.xml").arg(i, 10, 10, QChar('0'));
        result << entry;
    }
    return result;
}

void BM_TrashFilterKey(benchmark::State &state) {
    const int count = int(state.range(0));
    TrashListModel model;
    model.set_entries(entries(count));
    QStringList texts;
    // A text of some 2,000 characters for each entry.
    const QString words = QString("the quick brown fox jumps over the lazy dog ").repeated(45);
    for (int i = 0; i < count; ++i)
        texts << words + QString::number(i);
    model.set_texts(texts);
    // The keys of one word, typed one after the other; the last finds a word only a text has.
    const QString typed = "lazy dog 9999";
    int key = 0;
    for (auto _ : state) {
        model.set_filter(typed.left(1 + key % typed.size()));
        benchmark::DoNotOptimize(model.rowCount());
        ++key;
    }
}

} // namespace

BENCHMARK(BM_TrashFilterKey)->Arg(10000)->Unit(benchmark::kMillisecond);
