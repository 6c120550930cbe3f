#include <QApplication>
#include <QDebug>
#include <QTranslator>

#include <cstdio>

#include "appconfig.h"
#include "globalparameters.h"
#include "main.h"
#include "mainwindow.h"
#include "singleinstance.h"
#include "trashmonitoring.h"

// Constructed before main in this order: the work directory first, then conf.ini inside it,
// then the trash keeper that takes its limits from conf.ini.
GlobalParameters globalParameters;
AppConfig folvaraconfig;
TrashMonitoring trashmonitoring;

int main(int argc, char **argv) {
    printf("\n\rStart Folvara v.%d.%d\n\r", APPLICATION_RELEASE_VERSION,
           APPLICATION_RELEASE_SUBVERSION);
    fflush(stdout);

    Q_INIT_RESOURCE(folvara);

    install_message_handler();

    QApplication app(argc, argv);

    SingleInstance instance(QCoreApplication::applicationFilePath());
    if (instance.isRunning()) {
        printf("Another Folvara exemplar is running.\n");
        fflush(stdout);
        return 0;
    }

    folvaraconfig.check_required_parameters();

    const QString langFileName = globalParameters.getWorkDirectory() +
                                 "/resource/translations/folvara_" +
                                 folvaraconfig.get_interfacelanguage() + ".qm";
    qDebug().noquote() << "Use language file" << langFileName;

    // Installed even when nothing was loaded: the interface then keeps its English texts.
    QTranslator langTranslator;
    if (!langTranslator.load(langFileName))
        qDebug().noquote() << "Language file not loaded" << langFileName;
    app.installTranslator(&langTranslator);

    int exitCode = 0;
    {
        MainWindow win;
        win.setObjectName("mainwindow");
        pMainWindow = &win;

        win.restore_findonbase_visible();
        win.restore_geometry();
        win.restore_tree_position();
        win.restore_recordtable_position();
        qDebug() << "Restore session succesfull";

        app.setQuitOnLastWindowClosed(false);

        win.show();

        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);

        exitCode = app.exec();
    }
    pMainWindow = nullptr;

    return exitCode;
}
