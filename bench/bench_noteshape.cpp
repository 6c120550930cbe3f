// The last note is opened again at every start: whatever its text, opening it must end within
// about a second, as formatted text or refused and shown as plain text. Measured: the shape
// check alone, over the hostile texts and over the largest text it lets through, and the whole
// open of each (read, check, show, lay out and paint) beside that of an ordinary long note.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "editor.h"
#include "globalparameters.h"
#include "main.h"
#include "noteshapecheck.h"

namespace {

enum Shape {
    Pictures,
    ShortLines,
    NestedSpans,
    LargestAccepted,
    MostLines,
    MostPictures,
    MostCells,
    DeepestNesting,
    LongestBlock,
    OrdinaryLong
};

const char *shape_name(int shape) {
    switch (shape) {
    case Pictures:
        return "100000 pictures (refused)";
    case ShortLines:
        return "1.7 million short lines, 50 MB (refused)";
    case NestedSpans:
        return "50000 nested spans (refused)";
    case LargestAccepted:
        return "largest size in paragraphs of 1000 characters (opens)";
    case MostLines:
        return "most lines, in styled paragraphs (opens)";
    case MostPictures:
        return "most pictures (opens)";
    case MostCells:
        return "most table cells (opens)";
    case DeepestNesting:
        return "deepest nested spans (opens)";
    case LongestBlock:
        return "longest paragraph, with its most pictures (opens)";
    default:
        return "ordinary note of 500 KB (opens)";
    }
}

QString shape_html(int shape) {
    switch (shape) {
    case Pictures:
        return QString("<p><img src=\"image1.png\" /></p>").repeated(100000);
    case ShortLines:
        return QString("<p>a short line</p>\n").repeated(1700000);
    case NestedSpans:
        return QString("<span>").repeated(50000) + "deep" + QString("</span>").repeated(50000);
    case LargestAccepted: {
        const QString paragraph = "<p>" + QString("words and ").repeated(99) + "words</p>";
        return paragraph.repeated(NoteShapeCheck::maxSize / paragraph.size());
    }
    case MostLines:
        // Bold as notes store it, which loading turns into bold; short enough to stay within
        // the size.
        return QString("<p style=\" margin-top:0px; margin-bottom:0px;\">Line of a "
                       "<span style=\" font-weight:600;\">long</span> note</p>\n")
            .repeated(NoteShapeCheck::maxLines);
    case MostPictures:
        return QString("<p>picture <img src=\"image1.png\" /></p>")
            .repeated(NoteShapeCheck::maxPictures);
    case MostCells:
        return "<table border=\"1\">" +
               ("<tr>" + QString("<td>cell</td>").repeated(10) + "</tr>")
                   .repeated(NoteShapeCheck::maxTableCells / 10) +
               "</table>";
    case DeepestNesting:
        return QString("<span style=\"color:#336699;\">")
                   .repeated(NoteShapeCheck::maxElementNesting) +
               "deep" + QString("</span>").repeated(NoteShapeCheck::maxElementNesting);
    case LongestBlock: {
        const qsizetype pictures =
            NoteShapeCheck::maxBlockCharacters / 2 / NoteShapeCheck::pictureCharacters;
        return "<p>" + QString("words and ").repeated(NoteShapeCheck::maxBlockCharacters / 20) +
               QString("<img src=\"image1.png\" />").repeated(pictures) + "</p>";
    }
    default:
        return QString("<p style=\" margin-top:0px; margin-bottom:0px;\">A line of an "
                       "<b>ordinary</b> note, as long as lines of notes are.</p>\n")
            .repeated(5000);
    }
}

void BM_NoteShapeCheck(benchmark::State &state) {
    const QString html = shape_html(int(state.range(0)));
    NoteShapeCheck::Problem problem = NoteShapeCheck::Problem::None;
    for (auto _ : state) {
        problem = NoteShapeCheck::check(html);
        benchmark::DoNotOptimize(problem);
    }
    state.SetLabel(shape_name(int(state.range(0))));
}

void BM_OpenNote(benchmark::State &state) {
    const QString directory =
        bench_scratch_directory("noteshape/" + QString::number(state.range(0)));
    QDir().mkpath(directory);
    {
        QFile file(directory + "/text.html");
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(shape_html(int(state.range(0))).toUtf8()) < 0) {
            state.SkipWithError("cannot write the note");
            return;
        }
    }
    // The pictures named are there, as in a real note.
    QImage(64, 48, QImage::Format_RGB32).save(directory + "/image1.png");
    Editor editor(1, globalParameters.getWorkDirectory() + "/editorconf.ini");
    editor.resize(900, 700);
    editor.show();
    QApplication::processEvents();

    for (auto _ : state) {
        editor.set_work_directory(directory);
        editor.set_file_name("text.html");
        const bool opened = editor.load_textarea();
        if (opened != (state.range(0) >= LargestAccepted)) {
            state.SkipWithError("the note was not opened or refused as its name says");
            break;
        }
        // The whole text laid out, not only its first screen, and painted once.
        benchmark::DoNotOptimize(editor.get_textarea_document()->documentLayout()->documentSize());
        editor.repaint();
        QApplication::processEvents();
        state.PauseTiming();
        editor.set_textarea("");
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(shape_name(int(state.range(0))));
}

void shapes(benchmark::internal::Benchmark *b) {
    for (int shape = Pictures; shape <= OrdinaryLong; ++shape)
        b->Arg(shape);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_NoteShapeCheck)->Apply(shapes);
BENCHMARK(BM_OpenNote)->Apply(shapes);
