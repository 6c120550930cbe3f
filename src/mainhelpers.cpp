// Process-wide helpers declared in main.h: message routing, fatal errors, the information
// window and the failure paths of find_object.

#include "main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRecursiveMutex>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "appconfig.h"

QObject *pMainWindow = nullptr;

void myMessageOutput(QtMsgType type, const char *msg) {
    // Qt may report from its own threads; the settings object is not meant for concurrent use.
    static QRecursiveMutex mutex;
    QMutexLocker locker(&mutex);

    const bool printing =
        AppConfig::global_instance_alive() && folvaraconfig.get_printdebugmessages();

    if (printing) {
        switch (type) {
        case QtWarningMsg:
            fprintf(stderr, "[WRN] %s\n", msg);
            break;
        case QtCriticalMsg:
            fprintf(stderr, "[CRERR] %s\n", msg);
            break;
        case QtFatalMsg:
            fprintf(stderr, "[FTERR] %s\n", msg);
            break;
        default:
            fprintf(stderr, "[DBG] %s\n", msg);
            break;
        }
        fflush(stderr);
    }

    if (type == QtFatalMsg)
        abort();
}

static void qtMessageAdapter(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    myMessageOutput(type, msg.toLocal8Bit().constData());
}

void install_message_handler() {
    qInstallMessageHandler(qtMessageAdapter);
}

void critical_error(const QString &message) {
    qDebug() << "Critical error!";
    qDebug().noquote() << message;

    // Before the application object exists no box can be shown (the work directory and conf.ini
    // are settled while the globals are constructed), so the text goes to standard error.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        fflush(stderr);
        exit(1);
    }

    QMessageBox box(qobject_cast<QWidget *>(pMainWindow));
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QCoreApplication::translate("main", "Critical error"));
    box.setText(message + "\n\n" + QCoreApplication::translate("main", " Programm was closed."));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();

    exit(1);
}

void info_window(const QString &text) {
    auto *window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);

    auto *textArea = new QTextEdit(window);
    textArea->setPlainText(text);

    auto *closeButton = new QPushButton(QCoreApplication::translate("main", "Close"), window);
    closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(closeButton, &QPushButton::clicked, window, &QWidget::close);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(textArea);
    layout->addWidget(closeButton, 0, Qt::AlignRight);

    window->show();
}

namespace find_object_failure {

void no_mainwindow() {
    printf("find_object(): Can't find mainwindow object. Check <type> in function call\n");
    fflush(stdout);
    exit(1);
}

void not_found(const QString &objectName) {
    printf("find_object(): Can't find object with name %s\n", objectName.toLocal8Bit().constData());
    fflush(stdout);
    exit(1);
}

void wrong_type(const QString &objectName) {
    printf("find_object(): Object %s find, but can't convert type. Check <type> in function call\n",
           objectName.toLocal8Bit().constData());
    fflush(stdout);
    exit(1);
}

} // namespace find_object_failure
