// Exporting a branch of 10,000 notes as an HTML site: every note read, its text turned into a
// page with its links and pictures placed, the pages, pictures and index written aside, flushed
// to the disk and moved into place. The notes are of a usual size: a few paragraphs with some
// formatting, a link to another note and every tenth a picture; 100 sub-branches of 100 notes.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "benchsupport.h"
#include "htmlsiteexporter.h"
#include "markdownexporter.h"
#include "treeitem.h"

namespace {

// Any open failure or short write ends the process, so no export is timed over an incomplete set
// of notes.
void write(const QString &fileName, const QByteArray &content) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::abort();
}

// Encoded in memory once per generated branch; the same bytes are then written beside each note
// that shows a picture.
QByteArray picture() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// root holds the tree, and top is a plain pointer to its first child, usable only while root
// lives. base is the directory with one folder per note.
struct GeneratedBranch {
    std::unique_ptr<TreeItem> root;
    TreeItem *top = nullptr;
    QString base;
};

// Builds the tree and its files on the first call for a given count and returns the same one
// afterwards, so both exporters work on identical notes. A set root marks an entry as built, and
// references into a std::map stay valid when other counts are added.
GeneratedBranch &generated_branch(int notes) {
    static std::map<int, GeneratedBranch> made;
    GeneratedBranch &branch = made[notes];
    if (branch.root)
        return branch;

    branch.base = bench_scratch_directory(QString("export-base-%1").arg(notes));
    branch.root = std::make_unique<TreeItem>(QMap<QString, QString>{{"id", "0"}, {"name", ""}});
    branch.root->addChildren();
    branch.top = branch.root->child(0);
    branch.top->setData("id", "1");
    branch.top->setData("name", "Exported");
    const QByteArray png = picture();
    const int perBranch = 100;
    TreeItem *current = nullptr;
    for (int i = 0; i < notes; ++i) {
        // True at i = 0, so current is set before the first record is appended; 10,000 notes give
        // 100 sub-branches.
        if (i % perBranch == 0) {
            branch.top->addChildren();
            current = branch.top->child(branch.top->childCount() - 1);
            // Starts at 1000000, clear of the note ids, which run from 1 to the note count.
            current->setData("id", QString::number(1000000 + i));
            current->setData("name", QString("Branch %1").arg(i / perBranch));
        }
        // The record's id without padding: i = 0 gives folder 0000000001 and id 1.
        const QString dir = QString("%1").arg(i + 1, 10, 10, QChar('0'));
        QDir().mkpath(branch.base + "/" + dir);
        // The remainder plus one stays within 1 to notes, so each link names an existing note.
        // With 10,000 notes, i = 1 links to 7920 and i = 2 to 5839, which spreads the targets over
        // the sub-branches.
        QString html = QString("<html><body><p>Note <b>%1</b> of the export, with words in "
                               "<i>several</i> paragraphs and a <a href=\"folvara://note/%2\">link "
                               "to another note</a> and one to <a href=\"https://example.org/%1\">"
                               "the web</a>.</p>")
                           .arg(i)
                           .arg((i * 7919) % notes + 1);
        for (int p = 0; p < 4; ++p)
            html += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
                    "tempor incididunt ut labore et dolore magna aliqua.</p>";
        if (i % 10 == 0) {
            html += "<p><img src=\"image1.png\" /></p>";
            write(branch.base + "/" + dir + "/image1.png", png);
        }
        html += "</body></html>";
        write(branch.base + "/" + dir + "/text.html", html.toUtf8());
        // dir and file must match the path just written under base, as they are what ties the
        // record to its text.
        current->recordtable_gettabledata()->append_record(
            QMap<QString, QString>{{"name", QString("Note %1").arg(i)},
                                   {"author", "Bench"},
                                   {"url", "https://example.org"},
                                   {"tags", "bench, export"},
                                   {"ctime", "20250101000000"},
                                   {"dir", dir},
                                   {"file", "text.html"},
                                   {"id", QString::number(i + 1)}});
    }
    return branch;
}

template <class Exporter>
void export_branch(benchmark::State &state) {
    // Made before the loop, so generating the notes is not in the measured time.
    GeneratedBranch &branch = generated_branch(int(state.range(0)));
    const QString out = bench_scratch_directory("export-out");
    int run = 0;
    for (auto _ : state) {
        // Each run gets its own new, empty folder, created off the clock.
        state.PauseTiming();
        const QString chosen = out + "/" + QString::number(++run);
        QDir().mkpath(chosen);
        state.ResumeTiming();

        Exporter exporter(branch.top, branch.base);
        const FolderExporter::Result result =
            exporter.export_to(chosen, [](const QString &, const QStringList &) { return false; });
        // Comparing the note count as well keeps an export that left notes out from passing as a
        // fast one.
        if (result.outcome != FolderExporter::Outcome::Written || result.notes != state.range(0))
            state.SkipWithError("the export failed");

        // Removing the output untimed keeps exports from piling up on the disk.
        state.PauseTiming();
        QDir(chosen).removeRecursively();
        state.ResumeTiming();
    }
}

void BM_ExportHtmlSite(benchmark::State &state) {
    export_branch<HtmlSiteExporter>(state);
}

void BM_ExportMarkdown(benchmark::State &state) {
    export_branch<MarkdownExporter>(state);
}

} // namespace

// Three runs are fixed because each one writes thousands of files.
BENCHMARK(BM_ExportHtmlSite)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportMarkdown)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

