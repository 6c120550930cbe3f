#ifndef FOLVARA_BASEWATCHER_H
#define FOLVARA_BASEWATCHER_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "basemerge.h"
#include "diskstamp.h"

class DirectoryEntryWatch;
class MainWindow;
class QFileSystemWatcher;
class QTimer;

// Keeps the window in step with changes that other programs (sync tools, a second machine)
// make to the base while it runs, and sees that none of them is written over.
//
// It watches the data directory, base/ and the open note's directory, looks again when the
// window is activated, and now and then as well, for a file system that tells nothing. A base
// file changed elsewhere is merged with the tree shown, from the version both came from
// (BaseMerge); with nothing changed here that is simply the new version, shown in place. The
// open note's text changed elsewhere is loaded again when it was not changed here; when it was,
// ours stays and is saved and theirs becomes a note of its own beside it. The program's own
// writes leave the stamps they are compared with, so they never count as changes.
class BaseWatcher : public QObject {
    Q_OBJECT

public:
    explicit BaseWatcher(MainWindow *window);

    // How long after a change is noticed it is looked at: a sync tool writes a few files.
    static constexpr int settleMs = 150;
    static constexpr int pollMs = 1000;

    // Looks at the base file and the open note now; what changed elsewhere is taken in.
    void check_now();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule_check();
    void watch_paths();
    // The base file changed elsewhere, with nothing written here since: merged, shown.
    void take_in_base();
    // The same before a write: the merge is written in place of the tree, shown right after.
    bool write_merged_base(QString *reason);
    void check_open_note();
    // Theirs text of the open note becomes a note of its own beside it.
    bool keep_their_text(const QString &fileName, const QByteArray &text);
    // A listed note whose directory was missing shows its text once the directory is there.
    void show_arrived_note();
    // Note directories that a merge gives to a note as a copy of another one's.
    void copy_directories(BaseMerge::Result &result);
    // Whether a look now could disturb what the user is in the middle of.
    bool busy() const;
    void tell(const QString &title, const QStringList &report);

    MainWindow *window;
    QFileSystemWatcher *watcher;
    DirectoryEntryWatch *baseEntries;
    QTimer *settleTimer;
    QTimer *pollTimer;
    QString dataDirectory;
    bool checking = false;
    // A base file that could not be read is looked at again only once it changes again.
    DiskStamp unreadableBase;
    // What a merge written before a save told, for when the merged tree is shown.
    QStringList pendingReport;
};

#endif // FOLVARA_BASEWATCHER_H
