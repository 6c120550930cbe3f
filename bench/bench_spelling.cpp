// A key typed into a note of 1 MB, with spell checking and without, in one run: checking looks
// at the paragraphs on screen and the one that changed, so the difference must stay far below
// what a typist notices (2 ms). Each step types a letter and takes it back with Backspace, so
// the paragraph keeps its length, and lets the event loop run after each key, as the marks are
// made then. The system's English and Russian dictionaries are used.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "editor.h"
#include "editortextarea.h"
#include "globalparameters.h"
#include "main.h"
#include "spellchecker.h"
#include "spellmarker.h"

namespace {

QString large_note(qsizetype size) {
    const QString paragraph =
        "<p>The notes of a long project grow by a few lines every day, with a misspeled word "
        "here and there, some <b>bold</b> remarks, a link to https://example.org/page and a "
        "Russian line: заметки растут каждый день, иногда с ошибкой в слове заметкка. Then "
        "the text goes on for a while, as text in notes does, until the paragraph ends.</p>\n";
    return paragraph.repeated(size / paragraph.size() + 1);
}

void type_in_large_note(benchmark::State &state, bool checked) {
    const QString directory = bench_scratch_directory("spelling");
    QDir().mkpath(directory);
    {
        QFile file(directory + "/text.html");
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(large_note(state.range(0)).toUtf8()) < 0) {
            state.SkipWithError("cannot write the note");
            return;
        }
    }
    const QString config = globalParameters.getWorkDirectory() + "/editorconf.ini";
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("spell_check", checked ? 1 : 0);
    }
    Editor editor(1, config);
    editor.resize(900, 700);
    editor.show();
    editor.set_work_directory(directory);
    editor.set_file_name("text.html");
    editor.load_textarea();
    auto *area = editor.findChild<EditorTextArea *>("textarea");
    auto *marker = area->findChild<SpellMarker *>();
    // Typing in the middle of the note, on screen.
    QTextCursor cursor(editor.get_textarea_document()->findBlockByNumber(
        editor.get_textarea_document()->blockCount() / 2));
    cursor.movePosition(QTextCursor::NextWord);
    area->setTextCursor(cursor);
    area->ensureCursorVisible();
    area->setFocus();
    QApplication::processEvents();
    marker->update_marks();
    if (checked && marker->marks().isEmpty()) {
        state.SkipWithError("nothing marked: the English and Russian dictionaries are needed");
        return;
    }

    for (auto _ : state) {
        QTest::keyClick(area, Qt::Key_X);
        QApplication::processEvents();
        QTest::keyClick(area, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.counters["marks"] = static_cast<double>(marker->marks().size());
    state.SetLabel("two keys: a letter and Backspace");
    editor.set_textarea_modified(false);
}

void BM_TypeInLargeNoteUnchecked(benchmark::State &state) {
    type_in_large_note(state, false);
}

void BM_TypeInLargeNoteSpellChecked(benchmark::State &state) {
    type_in_large_note(state, true);
}

// The first English and the first Russian word load their dictionaries: what the first screen
// of a note waits for once per session.
void BM_FirstWordsLoadTheDictionaries(benchmark::State &state) {
    for (auto _ : state) {
        SpellChecker checker(SpellChecker::dictionary_directories(), QString());
        if (checker.is_correct("helo") || checker.is_correct("заметкка")) {
            state.SkipWithError("the English and Russian dictionaries are needed");
            break;
        }
    }
}
BENCHMARK(BM_FirstWordsLoadTheDictionaries)->Unit(benchmark::kMillisecond)->UseRealTime();

void note_sizes(benchmark::internal::Benchmark *b) {
    b->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

const bool ratiosRegistered =
    (register_difference("BM_TypeInLargeNoteSpellChecked", "BM_TypeInLargeNoteUnchecked"), true);

} // namespace

BENCHMARK(BM_TypeInLargeNoteUnchecked)->Apply(note_sizes);
BENCHMARK(BM_TypeInLargeNoteSpellChecked)->Apply(note_sizes);
