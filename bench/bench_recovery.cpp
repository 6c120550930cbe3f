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
// A structured note has lists, tables with merged cells and links among its paragraphs as well.
enum NoteKind { PlainNote = 0, StructuredNote = 1 };

QString long_note(int kibibytes, int kind) {
    QString html = "<html><body>";
    int paragraph = 0;
    const int sourceSize = kind == StructuredNote ? 400 * kibibytes : 440 * kibibytes;
    while (html.size() < sourceSize) {
        html += QString("<p>Paragraph %1 with <b>bold words</b> and plain words that go on for a "
                        "while, as notes written over a long afternoon do.</p>")
                    .arg(paragraph++);
        if (kind != StructuredNote)
            continue;
        if (paragraph % 8 == 0)
            html += "<ul><li>a point to remember</li><li><i>and another one</i><ol><li>in "
                    "detail</li></ol></li></ul>";
        if (paragraph % 40 == 0)
            html += "<table border=\"1\"><tr><td colspan=\"2\">merged head</td></tr><tr><td>"
                    "left</td><td><a href=\"https://example.org\">a link</a></td></tr></table>";
    }
    return html + "</body></html>";
}

struct EditedNote {
    EditedNote(int kibibytes, int kind)
        : editor(1, globalParameters.getWorkDirectory() + "/editorconf.ini") {
        noteDir = bench_scratch_directory("recovery-note/0000004242");
        QDir().mkpath(noteDir);
        editor.set_work_directory(noteDir);
        editor.set_file_name("text.html");
        editor.set_textarea(long_note(kibibytes, kind));
        editor.set_textarea_modified(true);
    }

    Editor editor;
    QString noteDir;
};

void BM_DocumentToHtml(benchmark::State &state) {
    EditedNote note(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(note.editor.get_textarea_document()->toHtml());
    state.counters["bytes"] = double(note.editor.get_textarea_document()->toHtml().size());
}

// The part of a copy's time in the editor's thread that goes to the snapshot alone.
void BM_DocumentSnapshot(benchmark::State &state) {
    EditedNote note(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        DocumentSnapshot snapshot;
        if (!snapshot.take(note.editor.get_textarea_document()))
            state.SkipWithError("snapshot refused");
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["formats"] = double(note.editor.get_textarea_document()->allFormats().size());
    state.counters["blocks"] = double(note.editor.get_textarea_document()->blockCount());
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
    EditedNote note(int(state.range(0)), int(state.range(1)));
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
    EditedNote note(int(state.range(0)), int(state.range(1)));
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

// The arguments are the size of the stored note in KiB and its kind.
BENCHMARK(BM_DocumentToHtml)
    ->Args({1024, PlainNote})
    ->Args({1024, StructuredNote})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSnapshot)
    ->Args({1024, PlainNote})
    ->Args({1024, StructuredNote})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyBlocking)
    ->Args({1024, PlainNote})
    ->Args({1024, StructuredNote})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyComplete)
    ->Args({1024, PlainNote})
    ->Args({1024, StructuredNote})
    ->Unit(benchmark::kMillisecond);
