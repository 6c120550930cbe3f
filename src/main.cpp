#include <QApplication>
#include <QDebug>
#include <QTranslator>

#include <csignal>
#include <cstdio>

#include "appconfig.h"
#include "datadirectorylock.h"
#include "globalparameters.h"
#include "knowtreefile.h"
#include "main.h"
#include "mainwindow.h"
#include "programrestarter.h"
#include "recoverycopy.h"
#include "recoverydialog.h"
#include "resourcefiles.h"
#include "singleinstance.h"
#include "themeapplier.h"
#include "trashmonitoring.h"

// The message handler comes first, so that the lines of the work-directory search wait for
// printdebugmessages instead of going to standard error unasked.
static const bool messageHandlerInstalled = (install_message_handler(), true);

// Constructed before main in this order: the work directory first, then conf.ini inside it,
// then the trash keeper that takes its limits from conf.ini.
GlobalParameters globalParameters;
AppConfig folvaraconfig;
TrashMonitoring trashmonitoring;

int main(int argc, char **argv) {
    // A program started again for a restart writes to the terminal or pipe of the one before,
    // which may be gone: a line that cannot be written must not end the program with the
    // user's notes in it. First of all, as the banner is such a line.
    std::signal(SIGPIPE, SIG_IGN);

    printf("\n\rStart Folvara v.%d.%d\n\r", APPLICATION_RELEASE_VERSION,
           APPLICATION_RELEASE_SUBVERSION);
    fflush(stdout);

    Q_INIT_RESOURCE(folvara);

    Q_UNUSED(messageHandlerInstalled);
    flush_early_messages();

    const QString noDisplay = display_unavailable_reason();
    if (!noDisplay.isEmpty()) {
        fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        fflush(stderr);
        return 1;
    }

    // Before anything of the data directory is read: a program already working in it keeps it.
    DataDirectoryLock dataLock(folvaraconfig.get_folvadir_if_set());
    dataLock.lock();

    // The base file is read while the application and the window are set up. A data directory
    // missing from conf.ini is reported later, as always.
    if (dataLock.state() != DataDirectoryLock::State::HeldElsewhere)
        preload_knowtree_file(folvaraconfig.get_folvadir_if_set());

    QApplication app(argc, argv);

    SingleInstance instance(QCoreApplication::applicationFilePath());
    if (instance.isRunning()) {
        // A window hidden in the tray is easy to lose: the running program is asked to show it.
        if (!instance.ask_running_instance_to_show())
            qDebug() << "The running exemplar did not answer";
        printf("Another Folvara exemplar is running.\n");
        fflush(stdout);
        return 0;
    }
    instance.listen();

    const QString language = folvaraconfig.get_interfacelanguage();
    const QString langFileName =
        globalParameters.getWorkDirectory() + "/resource/translations/folvara_" + language + ".qm";
    qDebug().noquote() << "Use language file" << langFileName;

    // Qt's own texts first: a translator installed later is asked first, so that the program's
    // own words win where both have one.
    QTranslator qtTranslator;
    const QString qtLangFile = load_qt_translation(qtTranslator, language);
    if (!qtLangFile.isEmpty()) {
        qDebug().noquote() << "Use Qt language file" << qtLangFile;
        app.installTranslator(&qtTranslator);
    }

    // Installed even when nothing was loaded: the interface then keeps its English texts.
    QTranslator langTranslator;
    const QString loadedLangFile =
        load_translation(langTranslator, globalParameters.getWorkDirectory(), language);
    if (loadedLangFile.isEmpty())
        qDebug().noquote() << "Language file not loaded" << langFileName;
    else if (loadedLangFile != langFileName)
        qDebug().noquote() << "Use built-in language file" << loadedLangFile;
    app.installTranslator(&langTranslator);

    // Told in the user's language; nothing of the data directory has been opened.
    if (dataLock.state() == DataDirectoryLock::State::HeldElsewhere) {
        tell_data_directory_in_use(folvaraconfig.get_folvadir_if_set(), dataLock.holder_pid());
        return 0;
    }

    // After the translation, so that a value refused here is explained in the user's language.
    folvaraconfig.check_required_parameters();

    ThemeApplier::apply(ThemeApplier::from_setting(folvaraconfig.get_theme()));

    int exitCode = 0;
    // Outlives the window: the new process starts once the window has saved everything.
    ProgramRestarter restarter;
    {
        MainWindow win;
        win.setObjectName("mainwindow");
        pMainWindow = &win;
        win.set_program_restarter(&restarter);

        win.restore_findonbase_visible();
        win.restore_geometry();
        win.restore_expanded_branches();
        // Before any note is shown, so that a restored text is what the editor then loads.
        RecoveryDialog::offer(RecoveryCopy::default_directory(), &win);
        win.restore_tree_position();
        win.restore_recordtable_position();
        win.take_in_conflict_copies();
        qDebug() << "Restore session succesfull";

        app.setQuitOnLastWindowClosed(false);

        win.show();

        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
        QObject::connect(&instance, &SingleInstance::show_requested, &win,
                         &MainWindow::bring_to_front);

        exitCode = app.exec();
        win.leave_base_to_process_exit();
    }
    pMainWindow = nullptr;

    // Nothing more is written to the data directory; a restart opens it again.
    dataLock.release();
    restarter.restart_after_release(instance);

    return exitCode;
}
