#ifndef FOLVARA_DATADIRECTORYLOCK_H
#define FOLVARA_DATADIRECTORYLOCK_H

#include <QString>

#include <memory>

class QLockFile;

// Keeps a second program of this machine off the data directory this one works in. Two
// programs on one data directory (two work directories naming it, or an installed program
// beside one built from source) would each rewrite the base file from their own memory, one
// undoing the other's changes unseen.
//
// The lock is a file in the data directory held with QLockFile: a lock left by a program that
// crashed names a process that is gone and is taken over by the next start, whatever its age.
// Its name carries this machine (a digest of its machine id and host name): a sync tool copies
// it to the other machines, where it is another machine's file that nobody there looks at, so
// a base kept on two machines is never locked by the other one.
class DataDirectoryLock {
public:
    enum class State {
        // Nobody tried yet, or released.
        None,
        Held,
        // Another running program holds it.
        HeldElsewhere,
        // No lock could be made (a read-only or missing directory): the program goes on
        // without one rather than keep the user from his notes.
        Unavailable
    };

    explicit DataDirectoryLock(const QString &dataDirectory);
    ~DataDirectoryLock();

    DataDirectoryLock(const DataDirectoryLock &) = delete;
    DataDirectoryLock &operator=(const DataDirectoryLock &) = delete;

    State lock();
    State state() const { return current; }

    // The process that holds the lock when it is held elsewhere, 0 when unknown.
    qint64 holder_pid() const { return holderPid; }

    // Gives the lock up, so that a program started next (a restart) can take it.
    void release();

    QString file_name() const { return fileName; }
    static QString file_name_for(const QString &dataDirectory);

private:
    QString fileName;
    std::unique_ptr<QLockFile> file;
    State current = State::None;
    qint64 holderPid = 0;
};

#endif // FOLVARA_DATADIRECTORYLOCK_H
