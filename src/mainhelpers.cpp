// Process-wide helpers declared in main.h: message routing, fatal errors, the information
// window and the failure paths of find_object.

#include "main.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QRecursiveMutex>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "appconfig.h"
#include "monospacefont.h"
#include "plaintext.h"

#include <xcb/xcb.h>

QObject *pMainWindow = nullptr;

namespace {

const char *message_prefix(QtMsgType type) {
    switch (type) {
    case QtWarningMsg:
        return "[WRN] ";
    case QtCriticalMsg:
        return "[CRERR] ";
    case QtFatalMsg:
        return "[FTERR] ";
    default:
        return "[DBG] ";
    }
}

// Lines from before conf.ini is read (the work-directory search) wait here until the setting
// that decides about them is known.
QList<QPair<QtMsgType, QByteArray>> &early_messages() {
    static QList<QPair<QtMsgType, QByteArray>> messages;
    return messages;
}

void print_message(QtMsgType type, const char *msg) {
    fprintf(stderr, "%s%s\n", message_prefix(type), msg);
    fflush(stderr);
}

// Qt may report from its own threads; the settings object is not meant for concurrent use.
QRecursiveMutex &message_mutex() {
    static QRecursiveMutex mutex;
    return mutex;
}

// Once the settings are known, the lines kept back are printed or dropped by them.
void release_early_messages() {
    const auto waiting = std::exchange(early_messages(), {});
    if (!folvaraconfig.get_printdebugmessages())
        return;
    for (const auto &[type, text] : waiting)
        print_message(type, text.constData());
}

} // namespace

void myMessageOutput(QtMsgType type, const char *msg) {
    QMutexLocker locker(&message_mutex());

    // A critical or fatal message explains why the program cannot go on (no display, a broken
    // platform plugin); keeping it back would leave the user with a bare abort.
    const bool mustPrint = type == QtCriticalMsg || type == QtFatalMsg;
    const bool settingsKnown = AppConfig::global_instance_alive();

    if (!settingsKnown && !mustPrint) {
        early_messages().append({type, QByteArray(msg)});
    } else {
        if (settingsKnown)
            release_early_messages();
        const bool printing = settingsKnown && folvaraconfig.get_printdebugmessages();
        if (printing || mustPrint)
            print_message(type, msg);
    }

    if (type == QtFatalMsg)
        abort();
}

void flush_early_messages() {
    QMutexLocker locker(&message_mutex());
    if (AppConfig::global_instance_alive())
        release_early_messages();
}

static void qtMessageAdapter(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    myMessageOutput(type, msg.toLocal8Bit().constData());
}

void install_message_handler() {
    qInstallMessageHandler(qtMessageAdapter);
}

QString display_unavailable_reason() {
    // Only the X11 platform is checked here; another platform chosen by the user reports for
    // itself.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return QString();
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();

    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("cannot connect to the display: DISPLAY is not set. Start Folvara "
                              "in a desktop session, or set DISPLAY to a running X server.");

    // Qt would end the program with an abort when the X server refuses the connection.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return QString();
    return QStringLiteral("cannot connect to the display \"%1\": the X server does not answer or "
                          "refuses the connection. Start Folvara in a desktop session, or set "
                          "DISPLAY to a running X server.")
        .arg(QString::fromLocal8Bit(display));
}

void tell_data_directory_in_use(const QString &dataDirectory, qint64 pid) {
    const QString directory = QDir::toNativeSeparators(dataDirectory);
    printf("The data directory %s is in use by another Folvara exemplar.\n",
           directory.toLocal8Bit().constData());
    fflush(stdout);

    const QString holder =
        pid > 0 ? QCoreApplication::translate("main", "Another Folvara (process %1) works in the "
                                                      "data directory\n%2")
                      .arg(QString::number(pid), directory)
                : QCoreApplication::translate("main", "Another Folvara works in the data "
                                                      "directory\n%1")
                      .arg(directory);
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("main", "Data directory in use"),
                    holder + "\n\n" +
                        QCoreApplication::translate(
                            "main", "Two programs on one base would undo each other's changes, "
                                    "so this one opens nothing. Quit the other one first, or "
                                    "give this work directory a data directory of its own."),
                    QMessageBox::Ok);
    box.exec();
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
    box.setTextFormat(Qt::PlainText);
    box.setText(message + "\n\n" + QCoreApplication::translate("main", " Programm was closed."));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();

    exit(1);
}

void info_window(const QString &text, const QString &title, QWidget *over) {
    // Over the window it belongs to, so that it opens where the user looks and goes with it.
    QWidget *owner = over != nullptr ? over->window() : nullptr;
    // A dialog: Esc closes it, and a screen reader announces it as one.
    auto *window = new QDialog(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(plain_window_title(title));

    // Markup reads as code: fixed width, one source line per line.
    auto *textArea = new QTextEdit(window);
    textArea->setLineWrapMode(QTextEdit::NoWrap);
    textArea->setFont(MonospaceFont::choose());
    textArea->setPlainText(text);
    // It shows the note's markup; what is typed here would reach nothing. Still read with the
    // keys, line by line, and copied.
    textArea->setReadOnly(true);
    textArea->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textArea->setAccessibleName(title.isEmpty() ? QCoreApplication::translate("main", "Text")
                                                : plain_window_title(title));

    auto *closeButton = new QPushButton(QCoreApplication::translate("main", "Close"), window);
    closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(closeButton, &QPushButton::clicked, window, &QWidget::close);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(textArea);
    layout->addWidget(closeButton, 0, Qt::AlignRight);

    QRect area = owner != nullptr ? owner->frameGeometry() : QRect();
    if (area.width() < 200 || area.height() < 200) {
        const QScreen *screen = owner != nullptr && owner->screen() != nullptr
                                    ? owner->screen()
                                    : QGuiApplication::primaryScreen();
        area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    }
    const QFontMetrics metrics(textArea->font());
    const QSize readable(metrics.horizontalAdvance(QLatin1Char('x')) * 100,
                         metrics.lineSpacing() * 30);
    QSize size = readable.expandedTo(area.size() * 0.8).boundedTo(area.size());
    window->resize(size);
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));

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
