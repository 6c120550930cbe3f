#ifndef FOLVARA_NOTELINKNAVIGATOR_H
#define FOLVARA_NOTELINKNAVIGATOR_H

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

#include "backlinkindex.h"
#include "notehistory.h"

class BrokenLinkHighlighter;
class MetaEditor;
class QAction;
class QStatusBar;
class QWidget;
class RecordTableScreen;
class SettledStart;
class TreeScreen;

// Goes from note to note: opens the note a link names (its branch and row selected, the editor
// showing it), keeps the history of the notes shown for Alt+Left and Alt+Right, lets the user
// pick the note for a new link, tells the editor which links lead nowhere, and shows under the
// note's header the notes that link to it. A link to a note
// that is gone says so in the status bar and, when the trash holds the note, offers the Trash
// window.
class NoteLinkNavigator : public QObject {
    Q_OBJECT

public:
    // showTrash opens the Trash window.
    NoteLinkNavigator(TreeScreen *tree, RecordTableScreen *list, MetaEditor *editor,
                      QStatusBar *statusBar, std::function<void()> showTrash, QObject *parent);

    // Back and forward, with their keys, acting anywhere in that window.
    void add_actions(QWidget *window);

    // False when no note of the base has that id.
    bool open_note(const QString &id);
    bool note_exists(const QString &id);

    const NoteHistory &history() const { return visited; }
    const BacklinkIndex &backlink_index() const { return backlinks; }
    // For the end of the program, once everything is saved.
    void leave_to_process_exit() { backlinks.leave_to_process_exit(); }

public slots:
    void back();
    void forward();
    void link_activated(const QString &noteId);
    void choose_note_link();
    void note_shown(const QString &noteId);
    void show_status(const QString &text);
    void note_saved(const QString &workDirectory);

private:
    // Back or forward to the nearest note that still exists.
    void step(bool forwardStep);
    void update_actions();
    // The "Linked from:" line of the note shown; the index is built once, when first needed,
    // and the line filled when it is ready.
    void show_backlinks();
    // Whether the trash holds a deleted note of that id, alone or in a deleted branch.
    bool in_trash(const QString &id) const;

    TreeScreen *tree;
    RecordTableScreen *list;
    MetaEditor *editor;
    QStatusBar *statusBar;
    std::function<void()> showTrash;
    QAction *backAction;
    QAction *forwardAction;
    BrokenLinkHighlighter *highlighter;
    NoteHistory visited;
    // Whether notes of the base have these ids, as far as the note shown asked; asked anew for
    // every note shown, since the tree may have changed meanwhile.
    QHash<QString, bool> known;
    bool opening;
    BacklinkIndex backlinks;
    QString shownId;
    SettledStart *firstBuild;
};

#endif // FOLVARA_NOTELINKNAVIGATOR_H
