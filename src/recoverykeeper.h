#ifndef FOLVARA_RECOVERYKEEPER_H
#define FOLVARA_RECOVERYKEEPER_H

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Editor;
class QTimer;
class RecoveryCopy;

// Keeps a recovery copy of the note being edited while its changes are not saved: a couple of
// seconds after typing stops, and at the latest every half minute during long typing. A normal
// save of the note removes the copy. The copy is no save: the note's files and the trash are
// not touched.
//
// The document can only be read in the editor's thread, and exporting a long note takes long
// enough to be felt while typing. The editor's thread only takes a snapshot of the document; a
// worker thread rebuilds an equal document from it, exports that, turns it into the stored form,
// encodes new pictures and writes the file (with its fsync). A document the snapshot does not
// understand, or one whose rebuild differs, is exported in the editor's thread as before.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    // Fills in what the editor does not know of its note (id, title, branch) from its directory
    // name; false when no note of the base has that directory.
    using NoteDescriber = std::function<bool(const QString &dir, RecoveryCopy &copy)>;

    RecoveryKeeper(Editor *editor, const QString &directory, NoteDescriber describer,
                   QObject *parent = nullptr);
    // Waits for a copy being written, so that none is left half done.
    ~RecoveryKeeper() override;

    static constexpr int idleDelayMs = 2000;
    static constexpr int longestDelayMs = 30000;

    QString directory() const { return recoveryDirectory; }

    // Starts a copy when the text has unsaved changes; true when one was started (or will be,
    // right after the one being written).
    bool write_copy_now();

    // Blocks until no copy is being written.
    void wait_for_copy();

    // Whether the latest copy started came from a snapshot rather than from an export in the
    // editor's thread.
    bool last_copy_from_snapshot() const { return lastFromSnapshot; }

    enum class CopyResult { Written, Failed, NeedsExport };

signals:
    void copy_written(QString dir, bool success);

private:
    void on_contents_changed();
    void on_editor_saved(const QString &workDirectory);
    void on_copy_finished();

    QPointer<Editor> editor;
    QString recoveryDirectory;
    NoteDescriber describe;
    QTimer *idleTimer;
    QTimer *longestTimer;

    // The note whose copy is being written, "" when none is.
    QFutureWatcher<CopyResult> *watcher;
    QString copyingDir;
    bool savedWhileCopying;
    bool copyAgain;
    // The next copy is exported in the editor's thread: the last snapshot did not rebuild right.
    bool exportNext;
    bool lastFromSnapshot;
};

#endif // FOLVARA_RECOVERYKEEPER_H
