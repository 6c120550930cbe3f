#ifndef FOLVARA_NOTELINKDIALOG_H
#define FOLVARA_NOTELINKDIALOG_H

#include <QDialog>
#include <QList>
#include <QString>

#include "notelocator.h"

class NoteChoiceModel;
class QDialogButtonBox;
class QLineEdit;
class QTreeView;

// Picks the note a link points at: every note by title and branch path, narrowed as one types
// into the filter. Enter takes the highlighted note; the arrow keys move through the list
// without leaving the filter.
class NoteLinkDialog : public QDialog {
    Q_OBJECT

public:
    explicit NoteLinkDialog(QList<NoteLocator::Note> notes, QWidget *parent = nullptr);

    // The chosen note, once accepted; an empty id otherwise.
    NoteLocator::Note chosen() const { return choice; }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    void filter_changed(const QString &text);
    void select_row(int row);

    NoteChoiceModel *model;
    QLineEdit *filter;
    QTreeView *list;
    QDialogButtonBox *buttons;
    NoteLocator::Note choice;
};

#endif // FOLVARA_NOTELINKDIALOG_H
