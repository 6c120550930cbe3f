#ifndef FOLVARA_RECORDTABLESCREEN_H
#define FOLVARA_RECORDTABLESCREEN_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "trasharrival.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QPoint;
class QToolBar;
class QVBoxLayout;
class RecordListScreen;
class RecordTableData;
class RecordTableModel;

// The note list pane: the notes of the current branch and every command on notes. It borrows the
// branch's table and has the base file saved after each change.
class RecordTableScreen : public QWidget {
    Q_OBJECT

public:
    explicit RecordTableScreen(QWidget *parent = nullptr);
    ~RecordTableScreen() override;

    // Shows another branch's notes and opens the first of them, or selects these rows with the
    // cursor (and the open note) on current.
    void set_tabledata(RecordTableData *rtData, const QList<int> &selectedRows = {},
                       int currentRow = -1);

    // Row of the first selected entry in selection order; -1 when nothing is selected.
    int get_first_selection_pos();
    // Makes this row current and the only selected one.
    void set_selection_to_pos(int pos);

    bool is_selected_set_to_top();
    bool is_selected_set_to_bottom();

    // The shown table got rows from elsewhere: the list shows them, and the row given stays
    // current without the open note being saved or loaded again.
    void show_added_rows(int currentRow);
    // Whether this is the table the list shows.
    bool shows_table(const RecordTableData *table);

signals:
    // The user asked for the earlier texts of the note with that id.
    void earlier_versions_requested(const QString &noteId);
    // The editor now shows the note with that id.
    void note_shown(const QString &noteId);

public slots:
    void cut();
    void copy();
    void paste();

private slots:
    void select(const QModelIndex &index);
    void tools_update();
    void on_customContextMenuRequested(const QPoint &pos);

    void add_new_toend_context();
    void add_new_before_context();
    void add_new_after_context();
    void edit_field_context();
    void delete_context();
    void moveup();
    void movedn();
    // Asks for a branch and moves the selected notes there.
    void move_to_branch();
    void findinbase_open();
    void earlier_versions_context();

private:
    // Gives each written note the id it had on the clipboard where no note of the base has it.
    void keep_free_note_ids(const QList<QMap<QString, QString>> &pasted,
                            QList<QMap<QString, QString>> &written) const;
    void setup_actions();
    void setup_ui();
    void setup_signals();
    void assembly();
    void assembly_context_menu();

    void disable_all_actions();
    // Names the note to delete, or how many.
    QString delete_question() const;

    void add_new_record(int mode);
    bool add_new(int mode, QString name, QString author, QString url, QString tags, QString text,
                 QString imagesDirectory, QMap<QString, QByteArray> files);
    void edit_field(int pos, QString name, QString author, QString url, QString tags);
    void delete_records();
    // What a note delete does once the base file no longer names the notes: their directories
    // go into the trash, and the notes whose files the trash refused come back where they
    // were. After a failed write the directories stay: the file on disk still names them.
    struct NoteDeletion {
        RecordTableData *table = nullptr;
        // The branch whose table it is; it may go while the base file is written.
        QString branchId;
        QVector<int> rows;
        QList<QMap<QString, QString>> removedFields;
        QStringList directories;
        QStringList paths;
        QList<TrashArrival> arrivals;
    };
    void finish_note_delete(NoteDeletion &deletion, bool saved);
    // After a failed save on a note switch: the list shows the note still being edited.
    void return_to_edited_note();

    QToolBar *toolsLine;
    QToolBar *findLine;
    RecordListScreen *recordView;
    RecordTableModel *recordModel;
    QHBoxLayout *recordTableToolsLayout;
    QVBoxLayout *recordTableScreenLayout;

    QAction *actionAddNewToEnd;
    QAction *actionAddNewBefore;
    QAction *actionAddNewAfter;
    QAction *actionEditField;
    QAction *actionDelete;
    QAction *actionCut;
    QAction *actionCopy;
    QAction *actionPaste;
    QAction *actionMoveUp;
    QAction *actionMoveDn;
    QAction *actionMoveToBranch;
    QAction *actionFindInBase;
    QAction *actionEarlierVersions;

    QMenu *contextMenu;

    bool returningToEditedNote = false;
};

#endif // FOLVARA_RECORDTABLESCREEN_H
