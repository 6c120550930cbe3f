// A recovery copy is written while the user types: what the editor's thread spends on it must
// stay well below what a user notices. Measured on a note of about 1 MB against turning the same
// document into HTML, which every save does in the editor's thread and a copy does elsewhere.

#include <QDir>
#include <QFile>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "documentsnapshot.h"
#include "editor.h"
#include "globalparameters.h"
#include "main.h"
#include "recoverycopy.h"
#include "recoverykeeper.h"

namespace {

// Paragraphs of words with some bold, as a long note has them: about the given size in KiB once
// stored (the stored form spells every paragraph's style out, so it is larger than this source).
QString long_note(int kibibytes) {
    QString html = "<html><body>";
    int paragraph = 0;
    while (html.size() < 440 * kibibytes) {
        html += QString("<p>Paragraph %1 with <b>bold words</b> and plain words that go on for a "
                        "while, as notes written over a long afternoon do.</p>")
                    .arg(paragraph++);
    }
    return html + "</body></html>";
}

struct EditedNote {
    explicit EditedNote(int kibibytes)
        : editor(1, globalParameters.getWorkDirectory() + "/editorconf.ini") {
        noteDir = bench_scratch_directory("recovery-note/0000004242");
        QDir().mkpath(noteDir);
        editor.set_work_directory(noteDir);
        editor.set_file_name("text.html");
        editor.set_textarea(long_note(kibibytes));
        editor.set_textarea_modified(true);
    }

    Editor editor;
    QString noteDir;
};

void BM_DocumentToHtml(benchmark::State &state) {
    EditedNote note(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(note.editor.get_textarea_document()->toHtml());
    state.counters["bytes"] = double(note.editor.get_textarea_document()->toHtml().size());
}

// The part of a copy's time in the editor's thread that goes to the snapshot alone.
void BM_DocumentSnapshot(benchmark::State &state) {
    EditedNote note(int(state.range(0)));
    for (auto _ : state) {
        DocumentSnapshot snapshot;
        if (!snapshot.take(note.editor.get_textarea_document()))
            state.SkipWithError("snapshot refused");
        benchmark::DoNotOptimize(snapshot);
    }
}

RecoveryKeeper::NoteDescriber fixed_note() {
    return [](const QString &, RecoveryCopy &copy) {
        copy.id = "4242";
        copy.name = "A long note";
        copy.branchPath = QStringList{"0", "1818"};
        copy.branchNames = QStringList{"Folvara"};
        return true;
    };
}

// What typing waits for: everything the editor's thread does per copy, that is the snapshot of
// the document and handing it to the worker thread.
void BM_RecoveryCopyBlocking(benchmark::State &state) {
    EditedNote note(int(state.range(0)));
    RecoveryKeeper keeper(&note.editor, bench_scratch_directory("recovery-copies"), fixed_note());
    for (auto _ : state) {
        if (!keeper.write_copy_now())
            state.SkipWithError("no copy started");
        if (!keeper.last_copy_from_snapshot())
            state.SkipWithError("the document was exported in the editor's thread");
        state.PauseTiming();
        keeper.wait_for_copy();
        // Every copy follows typing: the text is unsaved again.
        note.editor.set_textarea_modified(true);
        state.ResumeTiming();
    }
}

// The whole copy until it is on disk, most of it on the worker thread.
void BM_RecoveryCopyComplete(benchmark::State &state) {
    EditedNote note(int(state.range(0)));
    const QString directory = bench_scratch_directory("recovery-copies");
    RecoveryKeeper keeper(&note.editor, directory, fixed_note());
    for (auto _ : state) {
        if (!keeper.write_copy_now())
            state.SkipWithError("no copy started");
        keeper.wait_for_copy();
        note.editor.set_textarea_modified(true);
    }
    state.counters["bytes"] =
        double(QFile(RecoveryCopy::file_name_for(directory, "0000004242")).size());
}

const bool registered = (register_ratio("BM_DocumentSnapshot", "BM_DocumentToHtml"),
                         register_ratio("BM_RecoveryCopyBlocking", "BM_DocumentToHtml"),
                         register_ratio("BM_RecoveryCopyComplete", "BM_DocumentToHtml"), true);

} // namespace

// The argument is the size of the stored note in KiB.
BENCHMARK(BM_DocumentToHtml)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSnapshot)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyBlocking)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyComplete)->Arg(1024)->Unit(benchmark::kMillisecond);
