#include "programrestarter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QPushButton>

#include <utility>

#include "appconfig.h"
#include "globalparameters.h"
#include "main.h"
#include "singleinstance.h"

ProgramRestarter::ProgramRestarter(QObject *parent)
    : QObject(parent)
    , launcher([](const QString &program, const QStringList &arguments,
                  const QString &workingDirectory) {
        return QProcess::startDetached(program, arguments, workingDirectory);
    })
    , held(false)
    , committed(false) {}

void ProgramRestarter::set_launcher(Launcher newLauncher) {
    launcher = std::move(newLauncher);
}

ProgramRestarter::Settings ProgramRestarter::stored_settings() {
    return {folvaraconfig.get_folvadir(), folvaraconfig.get_interfacelanguage()};
}

void ProgramRestarter::store(const Settings &settings) {
    // The setter checks the directory again; one that has gone since is worth a line, and the
    // language is stored all the same.
    if (settings.folvadir != folvaraconfig.get_folvadir() &&
        !folvaraconfig.set_folvadir(settings.folvadir))
        qWarning().noquote() << "Data directory not stored:" << settings.folvadir;
    folvaraconfig.set_interfacelanguage(settings.language);
}

void ProgramRestarter::put_back(const Settings &settings) {
    // Unchecked: the program's next save of its base must go into its own data directory, even
    // one that has become unreadable or gone meanwhile, never into the other one.
    folvaraconfig.restore_folvadir(settings.folvadir);
    folvaraconfig.set_interfacelanguage(settings.language);
}

bool ProgramRestarter::offer(QWidget *parent, const Settings &runningSettings) {
    const Settings asked = stored_settings();
    if (asked == runningSettings)
        return true;
    // Until the quit the program keeps running on what it started with.
    put_back(runningSettings);

    QMessageBox box(QMessageBox::Warning, tr("Warning"),
                    tr("The program will have to be restarted for changes to take effect."),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(tr("Restart now? The notes and the base are saved first. Cancel "
                              "leaves these settings as they were."));
    QPushButton *restart = box.addButton(tr("Restart now"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(restart);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != restart)
        return false;

    running = runningSettings;
    changed = asked;
    held = true;
    committed = false;
    // From the event loop: the settings dialog is gone by the time the quit asks its questions.
    QMetaObject::invokeMethod(this, &ProgramRestarter::quit_requested, Qt::QueuedConnection);
    return true;
}

bool ProgramRestarter::pending() const {
    return held;
}

bool ProgramRestarter::finish_quit(bool quitting, QWidget *parent) {
    if (!held)
        return quitting;

    if (!quitting) {
        held = false;
        QMessageBox::information(parent, tr("Settings not changed"),
                                 tr("The program was not restarted, so the data directory and "
                                    "the language stay as they were."));
        return false;
    }

    store(changed);
    if (!folvaraconfig.sync()) {
        put_back(running);
        folvaraconfig.sync();
        held = false;
        QMessageBox::critical(
            parent, tr("Settings not saved"),
            tr("The settings could not be saved to the file\n%1\nThe program goes on with the "
               "data directory and the language it has.")
                .arg(QDir::toNativeSeparators(globalParameters.getWorkDirectory() + "/conf.ini")));
        return false;
    }
    held = false;
    committed = true;
    return true;
}

bool ProgramRestarter::restart_after_release(SingleInstance &instance) {
    if (!committed)
        return false;
    committed = false;

    // Whatever the end of the window stored goes out now: the new process reads the file.
    if (!folvaraconfig.sync())
        qWarning() << "Settings not written before the restart";
    instance.release();

    // The same program with the same arguments, in the work directory: its conf.ini is found
    // there first, so the new process opens the same work directory whatever this one was
    // started from.
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString workingDirectory = globalParameters.getWorkDirectory();
    qDebug().noquote() << "Restart" << program << "in" << workingDirectory;
    if (launcher(program, arguments, workingDirectory))
        return true;

    QMessageBox::warning(nullptr, tr("Restart"),
                         tr("The program could not be started again. Start it yourself: the "
                            "settings are saved."));
    return false;
}
