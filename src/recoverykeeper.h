#ifndef FOLVARA_RECOVERYKEEPER_H
#define FOLVARA_RECOVERYKEEPER_H

#include <QObject>
#include <QString>

#include <functional>

class Editor;
class QTimer;
class RecoveryCopy;

// Keeps a recovery copy of the note being edited while its changes are not saved: a couple of
// seconds after typing stops, and at the latest every half minute during long typing. A normal
// save of the note removes the copy. The copy is no save: the note's files and the trash are
// not touched.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    // Fills in what the editor does not know of its note (id, title, branch) from its directory
    // name; false when no note of the base has that directory.
    using NoteDescriber = std::function<bool(const QString &dir, RecoveryCopy &copy)>;

    RecoveryKeeper(Editor *editor, const QString &directory, NoteDescriber describer,
                   QObject *parent = nullptr);

    static constexpr int idleDelayMs = 2000;
    static constexpr int longestDelayMs = 30000;

    QString directory() const { return recoveryDirectory; }

    // Writes the copy now when the text has unsaved changes; true when a copy was written.
    bool write_copy_now();

private:
    void on_contents_changed();
    void on_editor_saved(const QString &workDirectory);

    Editor *editor;
    QString recoveryDirectory;
    NoteDescriber describe;
    QTimer *idleTimer;
    QTimer *longestTimer;
};

#endif // FOLVARA_RECOVERYKEEPER_H
