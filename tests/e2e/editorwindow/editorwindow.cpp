// A small program window holding one self-laid-out editor bound to a note directory, for the
// end-to-end check with real keystrokes. Run it from a prepared work directory with the note
// directory as its argument. It reads commands from standard input, one a line:
//   html          prints "HTML <the note text as HTML, on one line>"
//   save          saves the note if it was changed, prints "SAVED"
//   shot <file>   saves a screenshot of the window taken from the display, prints "SHOT"
//   quit          ends the program
// On start it prints "WINDOW <X window id>" and "READY".

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextEdit>

#include <cstdio>
#include <unistd.h>

#include "appconfig.h"
#include "editor.h"
#include "globalparameters.h"
#include "main.h"
#include "trashmonitoring.h"

GlobalParameters globalParameters;
AppConfig folvaraconfig;
TrashMonitoring trashmonitoring;

namespace {

void say(const QString &line) {
    printf("%s\n", line.toUtf8().constData());
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    install_message_handler();
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s NOTE_DIRECTORY\n", argv[0]);
        return 2;
    }
    trashmonitoring.init(folvaraconfig.get_trashdir());

    Editor editor(1, globalParameters.getWorkDirectory() + "/editorconf.ini");
    editor.setWindowTitle("Skrivo");
    editor.resize(640, 360);
    editor.set_work_directory(QString::fromLocal8Bit(argv[1]));
    editor.set_file_name("text.html");
    editor.load_textarea();
    editor.show();
    editor.activateWindow();
    if (auto *text = editor.findChild<QTextEdit *>("textarea"))
        text->setFocus();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &editor, [&] {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<int>(got));
        while (pending.contains('\n')) {
            const int end = pending.indexOf('\n');
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);

            if (command == "html") {
                say("HTML " + editor.get_textarea().replace('\n', ' '));
            } else if (command == "save") {
                editor.save_textarea_full();
                say("SAVED");
            } else if (command.startsWith("shot ")) {
                const QPixmap shot = editor.screen()->grabWindow(editor.winId());
                say(shot.save(command.mid(5), "PNG") ? "SHOT" : "SHOT FAILED");
            } else if (command == "quit") {
                app.quit();
            }
        }
    });

    say("WINDOW " + QString::number(editor.winId()));
    say("READY");
    return app.exec();
}
