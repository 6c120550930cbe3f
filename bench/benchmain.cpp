// Benchmark process start: a work directory of its own, prepared by the real preparation
// script, then the three process-wide objects in the program's order, then the application
// object, then every registered benchmark.

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "appconfig.h"
#include "benchsupport.h"
#include "globalparameters.h"
#include "main.h"
#include "trashmonitoring.h"

namespace {

// The member tempDir is constructed before the constructor's body, so the directory itself lies
// where the caller's environment puts temporary files; HOME and TMPDIR move below it only
// afterwards.
class BenchWorkDirectory {
public:
    BenchWorkDirectory() {
        const QString path = tempDir.path() + "/work";
        const QString command =
            QString("bash '%1/scripts/prepare-workdir.sh' '%2' '%3' > /dev/null")
                .arg(FOLVARA_SOURCE_DIR, path, FOLVARA_BUILD_DIR);
        // Without a prepared directory nothing later can run, so a failing script ends the process
        // before main.
        if (!tempDir.isValid() || std::system(command.toLocal8Bit().constData()) != 0) {
            std::fprintf(stderr, "cannot prepare the benchmark work directory\n");
            std::abort();
        }
        qputenv("HOME", tempDir.path().toLocal8Bit());
        QDir().mkpath(tempDir.path() + "/tmp");
        qputenv("TMPDIR", (tempDir.path() + "/tmp").toLocal8Bit());
        QDir::setCurrent(path);
    }

    // The body runs before tempDir is destroyed, so the process has left the directory by the time
    // it is removed.
    ~BenchWorkDirectory() { QDir::setCurrent(QDir::rootPath()); }

private:
    QTemporaryDir tempDir;
};

// Objects of one source file are constructed in the order they are defined and destroyed in
// reverse: the three globals below find the directory current and are gone before it is.
const bool handlerInstalled = (install_message_handler(), true);
BenchWorkDirectory benchWorkDirectory;

} // namespace

GlobalParameters globalParameters;
AppConfig folvaraconfig;
TrashMonitoring trashmonitoring;

int main(int argc, char **argv) {
    // A platform set by the caller stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Q_INIT_RESOURCE(folvara);
    QApplication app(argc, argv);
    trashmonitoring.init(folvaraconfig.get_trashdir());

    benchmark::Initialize(&argc, argv);
    // Initialize has taken the flags it knows out of argv, so what remains is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
