#ifndef FOLVARA_RECOVERYDIALOG_H
#define FOLVARA_RECOVERYDIALOG_H

#include <QDialog>
#include <QList>

#include "recoverycopy.h"

class KnowTreeModel;
class QLabel;
class QPushButton;
class QTreeWidget;

// Offered at start when recovery copies are left from a session that did not end normally:
// each note with its branch and the time of its copy, to be restored, discarded or kept for
// the next start.
class RecoveryDialog : public QDialog {
    Q_OBJECT

public:
    RecoveryDialog(const QList<RecoveryCopy> &copies, const QString &directory,
                   QWidget *parent = nullptr);

    // Shows the dialog when the directory holds copies; returns once the user is done.
    static void offer(const QString &directory, QWidget *parent);

    // Puts the copy's text into its note through a normal save (the current text goes to the
    // trash), or into a new note of its branch (or of a "Recovered" branch) when the note is
    // gone; the copy is removed then. False with the reason when nothing was changed.
    static bool restore(const RecoveryCopy &copy, const QString &directory, QString *error);

    // The copies still listed.
    int remaining() const;

private slots:
    void restore_selected();
    void discard_selected();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    QList<int> selected_rows() const;
    void drop_rows(const QList<int> &rows);

    QList<RecoveryCopy> copies;
    QString directory;

    QLabel *explanation;
    QTreeWidget *list;
    QPushButton *restoreButton;
    QPushButton *discardButton;
    QPushButton *keepButton;
};

#endif // FOLVARA_RECOVERYDIALOG_H
