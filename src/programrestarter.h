#ifndef FOLVARA_PROGRAMRESTARTER_H
#define FOLVARA_PROGRAMRESTARTER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class SingleInstance;

// Restarts the program for the settings that take effect only at a start: the data directory and
// the interface language. From the settings dialog's OK to the quit their new values are held
// here, and conf.ini keeps the ones the program runs with: stored at once, the note and the base
// saved on the way out, or after a quit that did not go ahead, would be written into the other
// data directory. The quit stores them once everything is saved; a quit that does not go ahead
// drops them. The new process starts in the same work directory only after this one has written
// its settings and given up its single-instance lock, so that it neither reads a half-written
// conf.ini nor takes this one for another running exemplar.
class ProgramRestarter : public QObject {
    Q_OBJECT

public:
    // The settings whose change needs a restart.
    struct Settings {
        QString folvadir;
        QString language;
        bool operator==(const Settings &other) const {
            return folvadir == other.folvadir && language == other.language;
        }
        bool operator!=(const Settings &other) const { return !(*this == other); }
    };

    // Starts the new process; true when it started. Tests put their own in place.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments,
                                        const QString &workingDirectory)>;

    explicit ProgramRestarter(QObject *parent = nullptr);

    void set_launcher(Launcher launcher);

    // What conf.ini holds now.
    static Settings stored_settings();

    // The settings dialog's pages have just stored values that need a restart; running is what
    // they were before. Asks whether to restart now: if so the new values are held, running is
    // stored back, and quit_requested is emitted from the event loop; true then. Cancel also
    // stores running back and gives false: the program goes on as it was.
    bool offer(QWidget *parent, const Settings &running);

    // Whether new values wait for the quit.
    bool pending() const;

    // Called by the quit once it has saved what it could. A quit that goes ahead stores the held
    // values and writes conf.ini (false, and nothing changed, when it cannot be written: the
    // quit stops then). A quit that does not go ahead drops them, and the user is told.
    bool finish_quit(bool quitting, QWidget *parent);

    // Once the window is gone: after a quit that stored new values, writes the settings,
    // releases the lock and starts the program again. False when no restart was due or it could
    // not be started.
    bool restart_after_release(SingleInstance &instance);

signals:
    void quit_requested();

private:
    // New values, as the settings dialog checked them.
    static void store(const Settings &settings);
    // What the program runs with, stored back whatever has become of it.
    static void put_back(const Settings &settings);

    Launcher launcher;
    Settings running;
    Settings changed;
    bool held;
    bool committed;
};

#endif // FOLVARA_PROGRAMRESTARTER_H
