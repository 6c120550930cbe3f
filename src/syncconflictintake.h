#ifndef FOLVARA_SYNCCONFLICTINTAKE_H
#define FOLVARA_SYNCCONFLICTINTAKE_H

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KnowTreeModel;
class QTimer;
class TreeItem;
class TreeScreen;

// Takes in the conflict copies that sync tools leave in the data directory (see
// SyncConflictName), at start and whenever they appear, so that neither version of a file that
// two machines changed at once is lost or left unseen.
//
// A conflict copy of a note's text becomes a note beside that note, titled "<title> (conflict
// copy)", with the note's author, URL, tags and pictures. Its id and directory are drawn from
// the copy's path and its time from the copy's modification time (which sync tools carry
// over): both machines see the same copy, and should both take it in, they make the same note,
// which a merge of their bases keeps once. A conflict copy of the base file is handed to the
// merger, which brings its branches and notes into the base. Either way the copy then goes to
// the trash, where it can be got back. A copy that cannot be taken in (the note it belongs to is
// not in the base, the merge or a write failed) stays where it is, and the user is told once.
//
// The note directories are looked through by a worker thread, which lists only those whose
// modification time changed since it last looked: a base of a hundred thousand notes costs a
// look at each directory's time, not a listing of each.
class SyncConflictIntake : public QObject {
    Q_OBJECT

public:
    // What was found: conflict copies by path, the base file's first.
    struct Findings {
        QStringList baseCopies;
        // Conflict copies in note directories: path -> the name of the file it is a copy of.
        QList<QPair<QString, QString>> noteCopies;
        // Modification times of the note directories looked through.
        QHash<QString, qint64> seen;
    };

    // Brings a conflict copy of the base file into the base in memory and saves it; false with
    // the reason when it could not. summary tells the user what it brought.
    using BaseMerger = std::function<bool(const QString &copy, QString *summary, QString *reason)>;

    struct Hooks {
        // The tree of the base as it is now.
        std::function<KnowTreeModel *()> model;
        // Saves the base file; false when it could not be written.
        std::function<bool()> save;
        // Saves the open note before its branch's table changes; false to wait.
        std::function<bool()> before_change;
        // The notes of this branch changed.
        std::function<void(TreeItem *)> changed;
        // Tells the user what was taken in or left.
        std::function<void(const QStringList &)> tell;
    };

    SyncConflictIntake(const QString &dataDirectory, Hooks hooks, QObject *parent = nullptr);
    ~SyncConflictIntake() override;

    // Until a merger is set, a conflict copy of the base file stays where it is and the user is
    // told of it.
    void set_base_merger(BaseMerger merger);

    // Looks in the worker from now on, every interval and at once.
    void start(int intervalMs = defaultIntervalMs);
    // A look soon (the window came forward, the data directory changed).
    void look_soon();

    // Looks and takes in now, in this thread; the lines told to the user.
    QStringList take_in_now();

    static Findings find(const QString &dataDirectory, const QHash<QString, qint64> &seen);

    static constexpr int defaultIntervalMs = 10000;

signals:
    // After every intake that took something in or left something.
    void taken_in(const QStringList &lines);

private:
    void look();
    void found(const Findings &findings);
    QStringList take_in(const Findings &findings);
    bool take_in_note_copy(const QString &copy, const QString &original, QString *line);
    bool take_in_base_copy(const QString &copy, QString *line);
    bool to_trash(const QString &copy, QString *line);

    QString dataDirectory;
    Hooks hooks;
    BaseMerger merger;
    QHash<QString, qint64> seen;
    // Copies the user was told of that stay, so that he is told once.
    QSet<QString> told;
    QTimer *timer;
    QFutureWatcher<Findings> watcher;
    bool again = false;
};

// The version of the base that two versions grew from, looked for among the earlier copies of
// the base file in the trash: null when none of them lies between the two.
std::unique_ptr<TreeItem> find_common_version(const QString &trashDirectory, const TreeItem &ours,
                                              const TreeItem &theirs);

// The program's merger of a conflict copy of the base file: the copy is merged into the tree
// shown (BaseMerge) from the version both came from, which the trash keeps, and the tree saved.
// Without that version nothing counts as deleted: whatever only one of them has is kept, and a
// field that differs keeps ours (a note of theirs comes beside it as a copy).
bool merge_base_copy(TreeScreen *tree, const QString &dataDirectory, const QString &copy,
                     QString *summary, QString *reason);

#endif // FOLVARA_SYNCCONFLICTINTAKE_H
