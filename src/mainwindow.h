#ifndef FOLVARA_MAINWINDOW_H
#define FOLVARA_MAINWINDOW_H

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

class QAction;
class QCloseEvent;
class QMenu;
class QSplitter;
class QStatusBar;
class FindScreen;
class MetaEditor;
class NoteLinkNavigator;
class ProgramRestarter;
class RecoveryCopy;
class RecoveryKeeper;
class RecordTableScreen;
class SyncConflictIntake;
class TrashWindow;
class TreeScreen;

// The application's only main window: the tree, the note list, the note editor with its header
// and the search pane in three splitters, the menus, the tray icon, and the window state that
// survives a restart (geometry, splitter sizes, last branch, last note).
//
// Other panes reach each other by object name under this window ("treeview", "recordtableview",
// "editorview", "findscreendisp", "findsplitter").
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // Start-up calls these once, right after construction, in this order.
    void restore_findonbase_visible();
    void restore_geometry();
    void restore_tree_position();
    void restore_recordtable_position();

    // Makes the branch of the path (ids from the root "0" down) current. A path that names no
    // branch, or names only the root, changes nothing.
    void set_tree_position(QStringList path);
    // The branches expanded at the last quit are expanded again; ids no longer in the tree are
    // passed over.
    void restore_expanded_branches();
    void save_expanded_branches();
    // Once the event loop is over: the memory of the base, of the links between its notes and of
    // the dictionaries is not taken apart piece by piece.
    void leave_base_to_process_exit();
    // Selects that row in the note list.
    void set_recordtable_position(int pos);

    // Start-up hands over the restarter that outlives the window; until then the window has one
    // of its own.
    void set_program_restarter(ProgramRestarter *programRestarter);

    // Shows, raises and activates the window, also from the tray or a minimised state; a later
    // start of the program asks for this.
    void bring_to_front();

    // Takes in the conflict copies sync tools leave in the data directory, now and from then on.
    void take_in_conflict_copies();
    SyncConflictIntake *sync_conflict_intake() const { return syncConflictIntake; }

    TreeScreen *treeView;
    RecordTableScreen *recordTableView;
    MetaEditor *editorView;
    FindScreen *findScreenDisp;
    // Hides QMainWindow::statusBar(); it is the window's installed status bar.
    QStatusBar *statusBar;

public slots:
    // Quit: saves the note being edited and closes for real; the window state is stored as the
    // window goes. A settings change that needs a restart ends the program this way too, and is
    // stored only when the quit goes ahead.
    void application_exit();

protected:
    void closeEvent(QCloseEvent *event) override;

    // Whether the desktop offers a system tray; the tray decides what closing the window means.
    virtual bool system_tray_available() const;

    // True once the user chose to quit: the next close really closes.
    bool enableRealClose;
    // The tray message about the program still running is given once a session.
    bool trayMessageShown;

private slots:
    void fileNew();
    void fileOpen();
    bool fileSave();
    bool fileSaveAs();
    void filePrint();
    void filePrintPreview();
    void filePrintPdf();
    void toolsFind();
    void toolsTrash();
    void show_earlier_versions(const QString &noteId);
    void toolsPreferences();
    void on_click_helpAboutFolvara();
    void on_click_helpAboutQt();
    void icon_activated(QSystemTrayIcon::ActivationReason reason);

private:
    void setup_ui();
    void setup_signals();
    void assembly();
    void initFileMenu();
    void initToolsMenu();
    void initHelpMenu();
    void setup_icon_actions();
    void create_tray_icon();
    void set_icon();
    void save_geometry();
    void save_tree_position();
    void save_recordtable_position();
    bool may_quit();

    QAction *actionTrayRestore;
    QAction *actionTrayMaximize;
    QAction *actionTrayMinimize;
    QAction *actionTrayQuit;
    QAction *actionTrash;

    QSystemTrayIcon *trayIcon;
    QMenu *trayIconMenu;

    QSplitter *vSplitter;
    QSplitter *hSplitter;
    QSplitter *findSplitter;

    // Which note of the base a recovery copy of the editor's text belongs to.
    bool describe_note(const QString &dir, RecoveryCopy &copy) const;
    RecoveryKeeper *recoveryKeeper;
    // Made when first opened.
    TrashWindow *trash_window();
    TrashWindow *trashWindow;
    ProgramRestarter *restarter;
    // Made when start-up asks for it.
    SyncConflictIntake *syncConflictIntake;
    NoteLinkNavigator *linkNavigator;
};

#endif // FOLVARA_MAINWINDOW_H
