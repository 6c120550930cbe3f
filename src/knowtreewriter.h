#ifndef FOLVARA_KNOWTREEWRITER_H
#define FOLVARA_KNOWTREEWRITER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>

#include "knowtreefile.h"
#include "knowtreesnapshot.h"

// Writes the base file in a thread of its own, so that a change of the tree does not wait for
// the text of a large base to be formed and to reach the disk.
//
// The interface's thread hands over a snapshot of the tree and the stamp of the file as it was
// last read or written here; the writer forms the text, puts it beside the file and onto the
// disk, and right before it replaces the file looks at the stamp once more: a file changed
// elsewhere meanwhile is left as it is, and the answer says so, for it to be merged in the
// interface's thread. The previous file goes to the trash under a name formed beforehand. One
// write runs at a time; its result comes back through written() in the interface's thread.
class KnowTreeWriter : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Saved,           // the new text stands at the path
        Failed,          // nothing was replaced; reason says why
        ChangedElsewhere // the file was changed elsewhere since the stamp; nothing was replaced
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString reason;
        // What was written, when it was: its file kept open, not its text.
        KnowTreeDiskState state;
        // The trash name the previous file was kept under, for the trash to count it.
        QString trashName;
        // When the new file stood on disk, its rename synced; before that, the stamp was made
        // quick to look at.
        std::chrono::steady_clock::time_point onDisk;
    };

    explicit KnowTreeWriter(QObject *parent = nullptr);
    // Waits for a running write: the file is never left to a thread that outlives its program.
    ~KnowTreeWriter() override;

    // Starts writing the snapshot to fileName; none may be running. The previous file, when
    // there is one, is kept in the trash directory as trashName.
    void start(KnowTreeSnapshot snapshot, const QString &fileName, const DiskStamp &expected,
               const QString &trashDirectory, const QString &trashName);
    bool running() const { return isRunning; }
    // Waits for the running write and gives its result here; written() then does not come for
    // it.
    Result wait();

    // How long a write waits, at most, for the times of the file it wrote to tell (see
    // DiskStamp::settle).
    static constexpr int settleWaitMs = 200;

    // Lets go of what was kept of a large base's previous version (its text, its file) and
    // deletes files (earlier copies of it in the trash) in another thread, or now: either can
    // hold a thread for a tenth of a second.
    static void let_go_elsewhere(KnowTreeDiskState previous, QStringList files, bool now = false);

    // The whole write in the calling thread, as the worker does it.
    static Result write(const KnowTreeSnapshot &snapshot, const QString &fileName,
                        const DiskStamp &expected, const QString &trashPath);

signals:
    void written(const KnowTreeWriter::Result &result);

private:
    void finish(quint64 serial);

    // A thread of its own for each write: a write never waits behind the search's work in the
    // global pool, and no thread is kept waiting that a forked process would not have.
    std::thread worker;
    // Set by the worker; read once it has been joined.
    Result result;
    bool isRunning = false;
    quint64 serial = 0;
};

#endif // FOLVARA_KNOWTREEWRITER_H
