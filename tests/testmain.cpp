// Test process start: a work directory of its own, prepared by the real preparation script,
// then the three process-wide objects in the program's order, then the application object.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "appconfig.h"
#include "globalparameters.h"
#include "main.h"
#include "testsupport.h"
#include "trashmonitoring.h"
#include "treescreen.h"

namespace {

// Messages of the static constructors stay quiet until the settings say otherwise.
const bool handlerInstalled = (install_message_handler(), true);

class ProcessWorkDirectory {
public:
    ProcessWorkDirectory()
        : ownerPid(getpid()) {
        tempDir.setAutoRemove(false);
        const QString path = tempDir.path() + "/work";
        prepare_work_directory(path);
        {
            QSettings conf(path + "/conf.ini", QSettings::IniFormat);
            conf.setValue("printdebugmessages", true);
        }
        qputenv("HOME", tempDir.path().toLocal8Bit());
        // Scratch directories get predictable names; parallel test processes must not meet.
        QDir().mkpath(tempDir.path() + "/tmp");
        qputenv("TMPDIR", (tempDir.path() + "/tmp").toLocal8Bit());
        QDir().mkpath(tempDir.path() + "/run");
        QFile::setPermissions(tempDir.path() + "/run", QFileDevice::ReadOwner |
                                                           QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (tempDir.path() + "/run").toLocal8Bit());
        QDir::setCurrent(path);
    }

    ~ProcessWorkDirectory() {
        // A forked child must not take the parent's directory with it.
        if (getpid() == ownerPid) {
            QDir::setCurrent(QDir::tempPath());
            QDir(tempDir.path()).removeRecursively();
        }
    }

private:
    QTemporaryDir tempDir;
    pid_t ownerPid;
};

ProcessWorkDirectory processWorkDirectory;

} // namespace

GlobalParameters globalParameters;
AppConfig folvaraconfig;
TrashMonitoring trashmonitoring;

// The program ends on purpose with objects alive (a critical error leaves the main window
// standing); leak reports at exit would only replace the exit status that the tests check.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:abort_on_error=0";
}

extern "C" const char *__ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char **argv) {
    // Death tests start this binary anew, and the current directory has already moved to the
    // work directory: the name it was started by may no longer lead to it.
    std::string selfPath = QFileInfo("/proc/self/exe").canonicalFilePath().toStdString();
    argv[0] = selfPath.data();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Q_INIT_RESOURCE(folvara);
    install_message_handler();
    flush_early_messages();

    QApplication app(argc, argv);
    trashmonitoring.init(folvaraconfig.get_trashdir());
    // Most tests look at the base file right after a change; those of the writing itself let
    // it run in its own thread again.
    TreeScreen::waitForWrites = true;

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
