// Importing a CherryTree document of 10,000 nodes is measured against CherryTree opening the
// same document: from the start of its process until its window shows the document, on an
// Xvfb display of the benchmark's own. The import is the whole of it: the document read, every
// note's text built and written, the file system synchronised, the branch built aside.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "appconfig.h"
#include "benchsupport.h"
#include "branchimport.h"
#include "cherrytreeimporter.h"
#include "filehelpers.h"
#include "main.h"
#include "treeitem.h"

namespace {

// Top nodes of 99 children each, every node with a few formatted runs and a link to the node
// before it.
QString cherrytree_document(int nodes) {
    const QString file = bench_scratch_directory("import") + QString("/bench%1.ctd").arg(nodes);
    if (QFile::exists(file))
        return file;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        std::abort();
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement("cherrytree");
    const auto node = [&xml](int id, const QString &name) {
        xml.writeStartElement("node");
        xml.writeAttribute("name", name);
        xml.writeAttribute("unique_id", QString::number(id));
        xml.writeAttribute("prog_lang", "custom-colors");
        xml.writeAttribute("tags", "bench");
        xml.writeAttribute("ts_creation", "1600000000");
        xml.writeAttribute("ts_lastsave", "1600000000");
        const auto run = [&xml](const QString &text, const QString &attribute = QString(),
                                const QString &value = QString()) {
            xml.writeStartElement("rich_text");
            if (!attribute.isEmpty())
                xml.writeAttribute(attribute, value);
            xml.writeCharacters(text);
            xml.writeEndElement();
        };
        run(QString("Some words of node %1 in a paragraph long enough to be a note.\nA second "
                    "line with ")
                .arg(id));
        run("bold", "weight", "heavy");
        run(" and ");
        run("slanted", "style", "italic");
        run(" words and ");
        run("a link", "link", QString("node %1").arg(std::max(1, id - 1)));
    };
    int id = 0;
    while (id < nodes) {
        ++id;
        node(id, QString("Top %1").arg(id));
        for (int child = 0; child < 99 && id < nodes; ++child) {
            ++id;
            node(id, QString("Node %1").arg(id));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    out.close();
    return file;
}

void BM_ImportCherryTree(benchmark::State &state) {
    const QString document = cherrytree_document(int(state.range(0)));
    const QString data = bench_scratch_directory("import-data");
    const QString previous = folvaraconfig.get_folvadir();
    for (auto _ : state) {
        remove_directory(data + "/base");
        QDir().mkpath(data + "/base");
        folvaraconfig.set_folvadir(data);
        // The removal of the last round's notes reaches the disk before the clock starts;
        // the import's own flush would otherwise write it and be timed for it.
        ::sync();

        QElapsedTimer timer;
        timer.start();
        CherryTreeImporter importer(document);
        BranchImport import(importer, "bench", data + "/base");
        if (import.run() != BranchImport::Outcome::Imported) {
            state.SkipWithError(import.failure_reason().toStdString().c_str());
            break;
        }
        std::unique_ptr<TreeItem> branch = import.take_branch();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(branch.get());
    }
    folvaraconfig.set_folvadir(previous);
    remove_directory(data + "/base");
}

// An Xvfb display for the peer, started once and ended at the end of the process. Ended by
// a plain kill, a server leaves its socket and lock behind, and each later run would take the
// next display number until none is left; so it is asked to end.
QString peer_display() {
    struct Server {
        QProcess process;
        QString display;
        ~Server() {
            if (process.state() == QProcess::NotRunning)
                return;
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    };
    static Server server;
    if (!server.display.isEmpty())
        return server.display;
    for (int number = 97; number < 120; ++number) {
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
            QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
            continue;
        server.process.start("Xvfb", {QString(":%1").arg(number), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"});
        for (int i = 0; i < 200 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)); ++i)
            QThread::msleep(10);
        server.display = QString(":%1").arg(number);
        break;
    }
    return server.display;
}

void BM_CherryTreeOpen(benchmark::State &state) {
    for (const char *program : {"cherrytree", "Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            state.SkipWithError((std::string(program) + " is not installed").c_str());
            return;
        }
    }
    const QString document = cherrytree_document(int(state.range(0)));
    const QString display = peer_display();
    const QString home = bench_scratch_directory("cherrytree-home");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("QT_QPA_PLATFORM");
    const QString title = QFileInfo(document).fileName();

    for (auto _ : state) {
        // Each time as at a first start: no state from the last one.
        remove_directory(home);
        QDir().mkpath(home);
        QProcess peer;
        peer.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        peer.start("cherrytree", {document});
        bool shown = false;
        while (!shown && timer.elapsed() < 60000) {
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--name", title});
            search.waitForFinished(5000);
            shown = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
            if (!shown)
                QThread::msleep(5);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        peer.kill();
        peer.waitForFinished(10000);
        if (!shown) {
            state.SkipWithError("CherryTree showed no window with the document");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_ImportCherryTree)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_CherryTreeOpen)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

const bool ratiosRegistered = (register_ratio("BM_ImportCherryTree", "BM_CherryTreeOpen"), true);

} // namespace
