#ifndef FOLVARA_MAIN_H
#define FOLVARA_MAIN_H

#include <QObject>
#include <QString>
#include <QtGlobal>

class QWidget;

class GlobalParameters;
class AppConfig;
class TrashMonitoring;

inline constexpr int APPLICATION_RELEASE_VERSION = 1;
inline constexpr int APPLICATION_RELEASE_SUBVERSION = 27;

// The three process-wide objects. They are defined, in this order, by the translation unit that
// holds main(): the work directory must be known before conf.ini is opened, and the trash keeper
// reads its limits from conf.ini.
extern GlobalParameters globalParameters;
extern AppConfig folvaraconfig;
extern TrashMonitoring trashmonitoring;

// The main window once it is built; null before that and after it is gone.
extern QObject *pMainWindow;

// Prints a message when printdebugmessages is on; the setting is read for every message.
void myMessageOutput(QtMsgType type, const char *msg);

// Routes all Qt messages through myMessageOutput. Messages from before the settings are read are
// kept until then and printed only if printdebugmessages asks for them; critical and fatal
// messages are always printed.
void install_message_handler();

// Prints or drops the messages kept back from before the settings were read.
void flush_early_messages();

// The reason why no window can be shown on this desktop, or empty when one can.
QString display_unavailable_reason();

// Tells, on standard output and in a box, that another program (process pid, 0 when not known)
// works in the data directory, so this one opens nothing.
void tell_data_directory_in_use(const QString &dataDirectory, qint64 pid);

// Reports an unrecoverable error and ends the process with exit status 1.
[[noreturn]] void critical_error(const QString &message);

// Shows a long text, read-only, in a dialog of its own with a Close button; Esc closes it too.
void info_window(const QString &text, const QString &title = QString(), QWidget *over = nullptr);

namespace find_object_failure {
[[noreturn]] void no_mainwindow();
[[noreturn]] void not_found(const QString &objectName);
[[noreturn]] void wrong_type(const QString &objectName);
} // namespace find_object_failure

// The object of type T with this object name under the main window. Never returns null: a
// missing object is a broken invariant and ends the process.
template <class T>
T *find_object(const QString &objectName) {
    if (objectName == QLatin1String("mainwindow")) {
        T *mainWindow = qobject_cast<T *>(pMainWindow);
        if (mainWindow == nullptr)
            find_object_failure::no_mainwindow();
        return mainWindow;
    }

    if (pMainWindow != nullptr) {
        if (T *found = pMainWindow->findChild<T *>(objectName))
            return found;
        if (pMainWindow->findChild<QObject *>(objectName) != nullptr)
            find_object_failure::wrong_type(objectName);
    }
    find_object_failure::not_found(objectName);
}

#endif // FOLVARA_MAIN_H
