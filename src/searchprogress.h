#ifndef FOLVARA_SEARCHPROGRESS_H
#define FOLVARA_SEARCHPROGRESS_H

#include <QObject>
#include <QPointer>

class QProgressDialog;
class QWidget;

// The progress of a search across the base and its Cancel button. A search of a few notes is
// over before a window could be seen, so the modal dialog appears only once a search has run
// for a while; until then the events of the program are processed without the user's input,
// which waits for the end of the search (the tree and the notes must not change under the
// search either way).
//
// A dialog that a window manager maps and activates after it was hidden would keep the keyboard
// for a window nobody sees, so every search ends by deleting its dialog (the next search has a
// fresh one, a child of the same widget named "findprogress") and by giving activation and the
// keyboard back to where they were when the search began.
class SearchProgress : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultShowDelayMs = 500;

    explicit SearchProgress(QWidget *owner);

    // How long a search runs before its dialog appears, in milliseconds.
    void set_show_delay(int milliseconds);

    // Prepares the dialog for a search of `count` notes.
    void start(int count);
    // Shows that `done` notes are searched and lets the event loop run.
    void advance(int done);
    bool canceled() const;
    // Ends the search: the dialog goes, and the window and the widget that had the keyboard
    // before the search have it again.
    void finish();

private:
    void make_dialog();

    QWidget *owner;
    QProgressDialog *dialog;
    int showDelay;
    bool shown;
    QPointer<QWidget> keyboard;
};

#endif // FOLVARA_SEARCHPROGRESS_H
