#ifndef FOLVARA_DIRECTORYENTRYWATCH_H
#define FOLVARA_DIRECTORYENTRYWATCH_H

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when entries come into or go out of one directory: made, removed, renamed, moved in or
// out. Nothing that happens inside an entry is told.
//
// Made for base/, whose entries are the note directories: a million of them in a large base.
// A general file system watch also asks for changes of every entry's attributes, and for such
// a watch the kernel marks every entry of the directory it holds in memory, on the adding
// thread: about a tenth of a second at a million notes once they were looked at, on every
// start. Asking only for entries that come and go needs no such marks.
class DirectoryEntryWatch : public QObject {
    Q_OBJECT

public:
    explicit DirectoryEntryWatch(QObject *parent = nullptr);
    ~DirectoryEntryWatch() override;

    // Watches path instead of what was watched before; false when it cannot be watched.
    bool watch(const QString &path);
    // Whether the directory is still watched: a directory removed or renamed is not any more.
    bool is_watching() const { return descriptor >= 0 && watchId >= 0; }
    QString path() const { return watchedPath; }

signals:
    // Once for a batch of events read together; also when the directory itself went away.
    void entries_changed();

private:
    void stop();
    void read_events();

    int descriptor = -1;
    int watchId = -1;
    QString watchedPath;
    QSocketNotifier *notifier = nullptr;
};

#endif // FOLVARA_DIRECTORYENTRYWATCH_H
