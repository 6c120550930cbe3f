#ifndef FOLVARA_TRASHWINDOW_H
#define FOLVARA_TRASHWINDOW_H

#include <QDateTime>
#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>

#include "trasharchive.h"

class MetaEditor;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class QTextDocument;
class QTreeView;
class RecordTableScreen;
class TrashListModel;
class TreeScreen;

// The Trash window: what the trash holds, newest first, with a filter and a preview, and the
// commands that get an entry back or delete it for good. A restore first saves the note being
// edited (a failed save stops it), takes the current branch as the place for what has lost its
// own, and afterwards shows the branch it went to with the restored note selected. Whatever
// fails leaves the entry listed and says why.
class TrashWindow : public QWidget {
    Q_OBJECT

public:
    TrashWindow(TreeScreen *tree, RecordTableScreen *notes, MetaEditor *editor,
                QStatusBar *statusBar, QWidget *parent = nullptr);

    // Reads the trash again and shows the window with every entry.
    void open();
    // Shows the window listing the earlier texts of the note with that id.
    void show_earlier_versions(const QString &noteId);

    // Reads the trash again, keeping the filter.
    void refresh();

protected:
    bool event(QEvent *event) override;

private slots:
    void restore();
    void restore_as_new_note();
    void delete_for_good();
    void empty_trash();
    void update_preview();
    void update_buttons();

private:
    void setup_actions();
    void setup_ui();
    void setup_signals();
    void assembly();

    // Lists the trash anew, the entry of the first trash file keepFile (when given) selected,
    // and starts reading the words of its texts.
    void load_entries(const QString &keepFile = QString());
    // When a file last entered or left the trash directory.
    static QDateTime trash_stamp();
    bool ask(const QString &title, const QString &question);
    const TrashArchive::Entry *selected_entry() const;
    bool restore_selected(bool asNewNote);
    void show_restored(const TrashArchive::Entry &entry, TreeItem *where, bool asNewNote);
    QString branch_preview(const TrashArchive::Entry &entry) const;

    TreeScreen *tree;
    RecordTableScreen *notes;
    MetaEditor *editor;
    QStatusBar *statusBar;
    TrashArchive archive;

    TrashListModel *model;
    QLineEdit *filter;
    // Shown while the list holds only one note's earlier texts.
    QLabel *noteLabel;
    QPushButton *showAllButton;
    QTreeView *list;
    QTextBrowser *preview;
    QPushButton *restoreButton;
    QPushButton *restoreAsNewButton;
    QPushButton *deleteButton;
    QPushButton *emptyButton;
    QAction *actionClose;
    // Made by this window for the preview; the browser's own first document it deletes itself.
    QTextDocument *previewDocument;
    QFutureWatcher<QStringList> *textReader;
    QFutureWatcher<QList<quint64>> *sizeReader;
    QDateTime loadedStamp;
};

#endif // FOLVARA_TRASHWINDOW_H
