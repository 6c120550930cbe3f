/*
 * Builds the main window from the tree, note table, editor and search panes, and carries a session
 * from restored settings to the last save. The constructor creates the panes first, then the
 * objects and menus that take pointers to them, then the tray icon that reuses menu actions;
 * main() calls the restore methods afterwards, once pMainWindow is set. Quitting from a menu goes
 * through application_exit() and may_quit(), while closing the window hides it to the tray as long
 * as a tray icon is shown. The destructor saves the session once more before it deletes the panes,
 * because the save methods read their state from them.
 */
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include <functional>

#include "actionshortcut.h"
#include "appconfig.h"
#include "appconfigdialog.h"
#include "basewatcher.h"
#include "comboboxaccessible.h"
#include "ctrltabfocus.h"
#include "dialogfitter.h"
#include "exitleftovers.h"
#include "exportcommands.h"
#include "findscreen.h"
#include "globalparameters.h"
#include "importcommand.h"
#include "knowtreemodel.h"
#include "main.h"
#include "menukeys.h"
#include "metaeditor.h"
#include "notelinknavigator.h"
#include "programrestarter.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "recoverycopy.h"
#include "recoverykeeper.h"
#include "screenfit.h"
#include "settingswritereporter.h"
#include "spellchecker.h"
#include "syncconflictintake.h"
#include "trasharrival.h"
#include "trashmonitoring.h"
#include "trashwindow.h"
#include "treeitem.h"
#include "treescreen.h"

// The order of the calls in the body matters: setup_signals() and initFileMenu() hand the pane
// pointers to other objects, so setup_ui() has to come before them, and assembly() puts the same
// panes into the splitters. pMainWindow is set only after this constructor returns, so
// find_object() called from here would end the process.
MainWindow::MainWindow()
    : QMainWindow(nullptr)
    , treeView(nullptr)
    , recordTableView(nullptr)
    , editorView(nullptr)
    , findScreenDisp(nullptr)
    , statusBar(nullptr)
    , enableRealClose(false)
    , trayMessageShown(false)
    , actionTrayRestore(nullptr)
    , actionTrayMaximize(nullptr)
    , actionTrayMinimize(nullptr)
    , actionTrayQuit(nullptr)
    , actionTrash(nullptr)
    , trayIcon(nullptr)
    , trayIconMenu(nullptr)
    , vSplitter(nullptr)
    , hSplitter(nullptr)
    , findSplitter(nullptr)
    , recoveryKeeper(nullptr)
    , trashWindow(nullptr)
    , restarter(nullptr)
    , syncConflictIntake(nullptr)
    , linkNavigator(nullptr) {
    setWindowTitle("Folvara");
    ComboBoxAccessible::install();
    // Qt asks the event filter installed last first, so CtrlTabFocus sees an event before
    // MenuKeys, and MenuKeys before DialogFitter. Each has the window as its parent and goes with
    // it.
    qApp->installEventFilter(new DialogFitter(this));
    qApp->installEventFilter(new MenuKeys(this));
    qApp->installEventFilter(new CtrlTabFocus(this));

    setup_ui();
    setup_signals();
    assembly();

    initFileMenu();
    initToolsMenu();
    initHelpMenu();

    // create_tray_icon() adds these actions to the tray menu along with actionTrash from
    // initToolsMenu(), so both must have run before it. set_icon() in turn needs the tray icon
    // object, and the picture has to be set before the icon is shown.
    setup_icon_actions();
    create_tray_icon();
    set_icon();

    // Without a tray the icon stays unshown, and closeEvent() then treats closing the window as
    // quitting.
    if (system_tray_available())
        trayIcon->show();

    trashmonitoring.init(folvaraconfig.get_trashdir());
    trashmonitoring.update();

    // Changes that other programs make to the base while it is open are taken in.
    new BaseWatcher(this);

    enableRealClose = false;
}

// Saving comes before deleting: the position and branch methods read treeView and recordTableView.
// After may_quit() this stores the same session again; when the event loop ended in some other
// way, it is the save that counts.
MainWindow::~MainWindow() {
    editorView->save_textarea_full();
    // The finder is a lambda that holds this window and reads treeView, so it is taken back before
    // the tree pane is deleted.
    set_trash_note_finder({});
    save_geometry();
    save_tree_position();
    save_expanded_branches();
    save_recordtable_position();

    // Deleted here and not left to the base class, so that the panes go while the members of this
    // class still exist. A deleted widget takes itself out of its splitter, so it is not deleted a
    // second time with the window's children.
    delete treeView;
    treeView = nullptr;
    delete recordTableView;
    recordTableView = nullptr;
    delete editorView;
    editorView = nullptr;
}

void MainWindow::setup_ui() {
    // The tree pane, which takes the base file from its reading thread, is built last: the other
    // panes need no tree, and a large base is still being read while they are built.
    recordTableView = new RecordTableScreen();
    // The panes start without a parent, and find_object() searches by these names among the
    // window's children. They can be found only once assembly() has put them under the central
    // widget and main() has set pMainWindow.
    recordTableView->setObjectName("recordtableview");

    editorView = new MetaEditor();
    editorView->setObjectName("editorview");

    findScreenDisp = new FindScreen();
    findScreenDisp->setObjectName("findscreendisp");

    treeView = new TreeScreen();
    treeView->setObjectName("treeview");

    // The member statusBar hides the QMainWindow method of the same name within this class, so the
    // bar is created here and handed over explicitly.
    statusBar = new QStatusBar(this);
    statusBar->setObjectName("statbar");
    setStatusBar(statusBar);
}

void MainWindow::setup_signals() {
    // What the editor types since the last save survives a crash in a recovery copy.
    recoveryKeeper = new RecoveryKeeper(
        editorView, RecoveryCopy::default_directory(),
        [this](const QString &dir, RecoveryCopy &copy) { return describe_note(dir, copy); }, this);
    new SettingsWriteReporter(&folvaraconfig, this);
    // The finder sets id and name even when it finds nothing: they then hold what a fresh
    // RecoveryCopy holds, so the caller has to go by the returned value.
    set_trash_note_finder([this](const QString &dir, QString &id, QString &name) {
        RecoveryCopy copy;
        const bool found = describe_note(dir, copy);
        id = copy.id;
        name = copy.name;
        return found;
    });

    // A restarter owned by the window, so that application_exit() has one from the start. main()
    // later replaces it with one that outlives the window; this one then stays as a disconnected
    // child until the window goes.
    set_program_restarter(new ProgramRestarter(this));
    connect(recordTableView, &RecordTableScreen::earlier_versions_requested, this,
            &MainWindow::show_earlier_versions);
    linkNavigator = new NoteLinkNavigator(
        treeView, recordTableView, editorView, statusBar, [this] { toolsTrash(); }, this);
    linkNavigator->add_actions(this);
}

// Takes no ownership: the restarter must live as long as the window uses it, and it must not be
// null, as application_exit() calls it without a check. The previous one is disconnected first, so
// that only the current one can ask the window to quit.
void MainWindow::set_program_restarter(ProgramRestarter *programRestarter) {
    if (restarter != nullptr)
        disconnect(restarter, nullptr, this, nullptr);
    restarter = programRestarter;
    connect(restarter, &ProgramRestarter::quit_requested, this, &MainWindow::application_exit);
}

// Fills copy with the fields of the note whose directory is dir, looking only in the branch that
// is current in the tree. Returns false, with copy untouched, when the root or no branch is
// current or when no row has that directory; the first matching row wins.
bool MainWindow::describe_note(const QString &dir, RecoveryCopy &copy) const {
    KnowTreeModel *model = treeView->knowTreeModel;
    TreeItem *branch = model->getItem(treeView->get_current_item_index());
    if (branch == nullptr || branch == model->root_item())
        return false;
    const RecordTableData *table = branch->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row) {
        if (table->get_field("dir", row) != dir)
            continue;
        copy.id = table->get_field("id", row);
        copy.name = table->get_field("name", row);
        copy.author = table->get_field("author", row);
        copy.url = table->get_field("url", row);
        copy.tags = table->get_field("tags", row);
        copy.branchPath = branch->get_path();
        // Cleared first because the caller may pass a copy that was filled before. The walk goes
        // from the branch up to the root and prepends each name, so the list reads from the top
        // down without the root: for a branch B inside A it becomes A, B.
        copy.branchNames.clear();
        for (const TreeItem *item = branch; item != nullptr && item != model->root_item();
             item = item->parent())
            copy.branchNames.prepend(item->data("name").toString());
        return true;
    }
    return false;
}

// Nests three splitters: the note table above the editor, the tree beside those two, and the
// search pane below everything. Each splitter becomes the parent of what is added to it. No pane
// can be collapsed by dragging, so a pane disappears only when it is hidden on purpose.
void MainWindow::assembly() {
    vSplitter = new QSplitter(Qt::Vertical);
    vSplitter->addWidget(recordTableView);
    vSplitter->addWidget(editorView);
    vSplitter->setCollapsible(0, false);
    vSplitter->setCollapsible(1, false);

    hSplitter = new QSplitter(Qt::Horizontal);
    hSplitter->addWidget(treeView);
    hSplitter->addWidget(vSplitter);
    hSplitter->setCollapsible(0, false);
    hSplitter->setCollapsible(1, false);

    findSplitter = new QSplitter(Qt::Vertical);
    findSplitter->addWidget(hSplitter);
    findSplitter->addWidget(findScreenDisp);
    findSplitter->setCollapsible(0, false);
    findSplitter->setCollapsible(1, false);
    findSplitter->setObjectName("findsplitter");

    // The window takes over the outermost splitter and with it the whole nest, which from here on
    // is reachable through findChild().
    setCentralWidget(findSplitter);
}

void MainWindow::initFileMenu() {
    QMenu *menu = new QMenu(tr("&File"), this);
    menuBar()->addMenu(menu);

    auto *importCommand = new ImportCommand(this);
    QMenu *importMenu = menu->addMenu(tr("&Import"));
    importMenu->setObjectName("importmenu");
    // The lambdas capture the pointers by value: the local variables are gone when this method
    // returns, while the actions live on. One ImportCommand serves the four entries, which differ
    // only in the source they pass.
    const auto add_import = [importMenu, importCommand](const QString &text,
                                                        ImportCommand::Source source) {
        QAction *action = importMenu->addAction(text);
        connect(action, &QAction::triggered, importCommand,
                [importCommand, source] { importCommand->ask_and_import(source); });
    };
    add_import(tr("&CherryTree document..."), ImportCommand::Source::CherryTree);
    add_import(tr("&Zim notebook..."), ImportCommand::Source::Zim);
    add_import(tr("&Markdown folder..."), ImportCommand::Source::Markdown);
    add_import(tr("&HTML files..."), ImportCommand::Source::Html);
    menu->addSeparator();

    QAction *print = menu->addAction(tr("&Print..."));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &MainWindow::filePrint);

    QAction *preview = menu->addAction(tr("Print Preview..."));
    connect(preview, &QAction::triggered, this, &MainWindow::filePrintPreview);

    QAction *pdf = menu->addAction(tr("&Export PDF..."));
    pdf->setShortcut(Qt::CTRL | Qt::Key_D);
    connect(pdf, &QAction::triggered, this, &MainWindow::filePrintPdf);

    menu->addMenu((new ExportCommands(treeView, editorView, this))->menu());

    menu->addSeparator();

    // Connected to application_exit() and not to close(), which would only hide the window while
    // the tray icon is shown.
    QAction *quit = menu->addAction(tr("&Quit"));
    quit->setShortcut(Qt::CTRL | Qt::Key_Q);
    connect(quit, &QAction::triggered, this, &MainWindow::application_exit);
}

// Must run before create_tray_icon(): actionTrash is made here and is shared with the tray menu,
// so both entries are one action.
void MainWindow::initToolsMenu() {
    QMenu *menu = new QMenu(tr("&Tools"), this);
    menuBar()->addMenu(menu);

    QAction *find = menu->addAction(tr("Find in ba&se"));
    give_shortcut(find, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(find, &QAction::triggered, this, &MainWindow::toolsFind);

    // The tray menu has it too.
    actionTrash = menu->addAction(tr("&Trash..."));
    connect(actionTrash, &QAction::triggered, this, &MainWindow::toolsTrash);

    menu->addSeparator();

    QAction *preferences = menu->addAction(tr("&Preferences"));
    connect(preferences, &QAction::triggered, this, &MainWindow::toolsPreferences);
}

void MainWindow::initHelpMenu() {
    QMenu *menu = new QMenu(tr("&Help"), this);
    menuBar()->addMenu(menu);

    QAction *about = menu->addAction(tr("About Folvara"));
    connect(about, &QAction::triggered, this, &MainWindow::on_click_helpAboutFolvara);

    QAction *aboutQt = menu->addAction(tr("About Qt"));
    connect(aboutQt, &QAction::triggered, this, &MainWindow::on_click_helpAboutQt);
}

void MainWindow::setup_icon_actions() {
    actionTrayRestore = new QAction(tr("&Restore window"), this);
    connect(actionTrayRestore, &QAction::triggered, this, &QWidget::showNormal);

    actionTrayMaximize = new QAction(tr("Ma&ximize window"), this);
    connect(actionTrayMaximize, &QAction::triggered, this, &QWidget::showMaximized);

    // Hides the window instead of minimizing it, so it leaves the task bar as well and comes back
    // through the tray.
    actionTrayMinimize = new QAction(tr("Mi&nimize window"), this);
    connect(actionTrayMinimize, &QAction::triggered, this, &QWidget::hide);

    actionTrayQuit = new QAction(tr("&Quit"), this);
    connect(actionTrayQuit, &QAction::triggered, this, &MainWindow::application_exit);
}

void MainWindow::create_tray_icon() {
    // Named for a screen reader, which has no tray to see it by.
    trayIconMenu = new QMenu(QStringLiteral("Folvara"), this);
    trayIconMenu->setAccessibleName(trayIconMenu->title());
    trayIconMenu->addAction(actionTrayRestore);
    trayIconMenu->addAction(actionTrayMaximize);
    trayIconMenu->addAction(actionTrayMinimize);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(actionTrash);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(actionTrayQuit);

    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayIconMenu);
    trayIcon->setToolTip("Folvara");

    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::icon_activated);
}

// Needs trayIcon to exist already. The path starting with a colon points into the resources built
// into the program, which main() registers before the window is made.
void MainWindow::set_icon() {
    const QIcon icon(":/resource/pic/logo.svg");
    trayIcon->setIcon(icon);
    setWindowIcon(icon);
}

// Asked anew at each use, as a tray can appear or go away while the program runs.
bool MainWindow::system_tray_available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::icon_activated(QSystemTrayIcon::ActivationReason reason) {
    if (!system_tray_available())
        return;
    // Only a single or double click toggles the window. Other reasons are dropped, among them the
    // request for the context menu, which the icon shows by itself.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;

    // A minimized window still counts as visible to Qt, so it has to be told apart here: it is
    // brought back, and only a window really open on the desktop is hidden.
    if (isVisible()) {
        if (isMinimized())
            showNormal();
        else
            hide();
    } else {
        // A window hidden while minimized keeps that state, and show() alone would bring it back
        // still minimized.
        if (isMinimized())
            showNormal();
        else
            show();
    }
}

// Three outcomes: a quit already agreed on is accepted at once, a close without a tray icon is a
// quit that may_quit() decides, and any other close hides the window and is ignored.
void MainWindow::closeEvent(QCloseEvent *event) {
    // Set by application_exit() after may_quit() has agreed, so the user is not asked a second
    // time.
    if (enableRealClose) {
        event->accept();
        return;
    }
    // With no icon to bring the window back, hiding it would leave a running program out of reach.
    // Once the event is accepted, the last window closing makes main() quit the event loop.
    if (!system_tray_available() || !trayIcon->isVisible()) {
        if (may_quit())
            event->accept();
        else
            event->ignore();
        return;
    }

    // The program keeps running in the tray.
    hide();
    // An accepted event would count as closing the window, and the program could end instead of
    // staying in the tray.
    event->ignore();

    // Said once a session: a window that simply vanishes looks like a program that ended.
    if (!trayMessageShown) {
        trayMessageShown = true;
        trayIcon->showMessage(
            "Folvara",
            tr("Folvara keeps running in the system tray. Click the tray icon to show the window; "
               "to quit, choose Quit in the File menu or in the tray icon's menu."),
            QSystemTrayIcon::Information, 8000);
    }
}

// Sets up the intake once; a second call does nothing. The hooks look up the model and panes when
// they are called, not now, and run in the context of this window, which is also the parent of the
// intake.
void MainWindow::take_in_conflict_copies() {
    if (syncConflictIntake != nullptr)
        return;
    SyncConflictIntake::Hooks hooks;
    hooks.model = [this] { return treeView->knowTreeModel; };
    hooks.save = [this] { return treeView->save_knowtree(); };
    hooks.before_change = [this] { return editorView->save_textarea_full(); };
    hooks.changed = [this](TreeItem *branch) {
        KnowTreeModel *model = treeView->knowTreeModel;
        // Only the branch on display needs its list refreshed; a change in another one is seen
        // when that branch is opened.
        if (model->getItem(treeView->get_current_item_index()) != branch)
            return;
        // The list is shown anew with the open note still selected.
        const int row = recordTableView->get_first_selection_pos();
        recordTableView->set_tabledata(branch->recordtable_gettabledata(), {row}, row);
        treeView->update_selected_branch();
    };
    hooks.tell = [this](const QStringList &lines) {
        // Expects at least one line, as first() may not be called on an empty list. The status bar
        // shows that line for 20 seconds, while the box below holds them all.
        statusBar->showMessage(lines.first(), 20000);
        // Not modal: the work goes on, and the box stays until it was read.
        auto *box = new QMessageBox(QMessageBox::Information, tr("Conflict copies"),
                                    tr("A sync tool left copies of files that were changed on "
                                       "two machines at once."),
                                    QMessageBox::Ok, this);
        box->setInformativeText(lines.join("\n\n"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };
    const QString dataDirectory = folvaraconfig.get_folvadir();
    syncConflictIntake = new SyncConflictIntake(dataDirectory, hooks, this);
    syncConflictIntake->set_base_merger(
        [this, dataDirectory](const QString &copy, QString *summary, QString *reason) {
            // The open note is saved before the merge, so that the merge works with what the
            // editor holds. If that fails, the merge is not begun and the reason goes back to the
            // caller.
            if (!editorView->save_textarea_full()) {
                *reason = tr("the open note could not be saved");
                return false;
            }
            return merge_base_copy(treeView, dataDirectory, copy, summary, reason);
        });
    // Started last, when the hooks and the merger are both in place.
    syncConflictIntake->start();
}

// show() would leave a minimized window minimized, hence the two ways. raise() lifts the window
// above others, and activateWindow() asks for the keyboard focus. main() connects this to the
// request of a second program instance.
void MainWindow::bring_to_front() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Returns true when everything was saved or when the user agrees to lose the rest. A failure does
// not end the method early: the tree is still written when the note could not be saved, as
// save_knowtree() stands before the && and so runs in either case. The user thus gets one question
// at the end for whatever failed.
bool MainWindow::may_quit() {
    // Everything is tried once more; what still cannot be written is the user's to give up.
    bool saved = editorView->save_textarea_full();
    // The last write of the tree is waited for; one that failed is tried once more.
    if (!treeView->finish_knowtree_writes())
        saved = treeView->save_knowtree() && saved;
    // The whole session in one write of the settings: the end of the window then finds nothing
    // new to store.
    save_geometry();
    save_tree_position();
    save_expanded_branches();
    save_recordtable_position();
    // Earlier setters only hand over values; here their arrival in the file is checked. A failure
    // is reported on its own, then also counts for the question below.
    if (!folvaraconfig.sync()) {
        QMessageBox::critical(
            this, tr("Settings not saved"),
            tr("The settings could not be saved to the file\n%1")
                .arg(QDir::toNativeSeparators(globalParameters.getWorkDirectory() + "/conf.ini")));
        saved = false;
    }
    if (saved)
        return true;

    // No is the default button, and closing the box does not give Yes either, so changes are given
    // up only by a deliberate choice.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Quit"), tr("Some changes could not be saved. Quit without saving them?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;

    // Given up: the end of the program does not try, and fail, once more.
    editorView->set_textarea_modified(false);
    return true;
}

// The one way to really quit, used by the File menu, the tray menu and the restarter. When
// finish_quit() returns false, the program goes on running and enableRealClose stays unset.
void MainWindow::application_exit() {
    // Settings that wait for a restart are stored only once everything is saved under the ones
    // the program runs with.
    if (!restarter->finish_quit(may_quit(), this))
        return;
    // Must be set before close(), which runs closeEvent() before it returns; otherwise the window
    // would only be hidden to the tray.
    enableRealClose = true;

    // Qt 6 reports the last window closed only for a window that was still shown; a window
    // hidden to the tray ends the event loop here instead.
    const bool wasHidden = isHidden();
    // The hidden state was taken before close(), because a closed window is hidden in any case and
    // asking afterwards would tell nothing. A window that was still shown ends the loop through
    // lastWindowClosed, connected in main().
    if (close() && wasHidden)
        QCoreApplication::quit();
}

void MainWindow::restore_geometry() {
    // A stored geometry from a larger screen, or one that grew past this one, is brought back
    // onto the screen.
    (new ScreenFit(this))->restore(folvaraconfig.get_mainwingeometry());

    // After the window has its size, as a splitter fits the stored sizes in proportion into the
    // room it has.
    vSplitter->setSizes(folvaraconfig.get_vspl_size_list());
    hSplitter->setSizes(folvaraconfig.get_hspl_size_list());
    findSplitter->setSizes(folvaraconfig.get_findsplitter_size_list());
}

void MainWindow::save_geometry() {
    // pos() includes the window frame, whereas width() and height() leave it out; whatever
    // restores these four numbers has to read them the same way.
    folvaraconfig.set_mainwingeometry(pos().x(), pos().y(), width(), height());

    folvaraconfig.set_vspl_size_list(vSplitter->sizes());
    folvaraconfig.set_hspl_size_list(hSplitter->sizes());

    // A hidden pane has the size zero, which must not replace the last useful sizes. Whether
    // the pane is shown is asked of the pane within the window: at the end the window itself
    // is already hidden.
    if (findScreenDisp->isVisibleTo(this))
        folvaraconfig.set_findsplitter_size_list(findSplitter->sizes());
}

// Uses find_object(), so it may be called only after main() has set pMainWindow. main() calls it
// before restore_geometry(), so the search pane is already shown or hidden when the splitter sizes
// are set.
void MainWindow::restore_findonbase_visible() {
    find_object<FindScreen>("findscreendisp")->setVisible(folvaraconfig.get_findscreen_show());
}

void MainWindow::toolsFind() {
    // Only the plain visibility: neither findscreen_show nor the splitter sizes are stored. A
    // pane that is shown but not in use is taken to, not closed: the command is where a
    // search starts.
    FindScreen *findScreen = find_object<FindScreen>("findscreendisp");
    // With the focus in the editor, the first call shows the pane and puts the cursor in the
    // query, and a second call from inside the pane hides it. When no widget has the focus,
    // focusWidget() is null and isAncestorOf() gives false, which leads to the query as well.
    if (findScreen->isHidden() || !findScreen->isAncestorOf(focusWidget())) {
        findScreen->show();
        findScreen->focus_query();
        return;
    }
    findScreen->hide();
    findScreen->focus_editor();
}

// Created at the first use and then kept for the session as a child of this window, so a session
// that never opens the trash does not build it.
TrashWindow *MainWindow::trash_window() {
    if (trashWindow == nullptr)
        trashWindow = new TrashWindow(treeView, recordTableView, editorView, statusBar, this);
    return trashWindow;
}

void MainWindow::toolsTrash() {
    trash_window()->open();
}

void MainWindow::show_earlier_versions(const QString &noteId) {
    trash_window()->show_earlier_versions(noteId);
}

void MainWindow::restore_tree_position() {
    set_tree_position(folvaraconfig.get_tree_position());
}

// Selects the branch at the given path. The path comes from the settings of an earlier session and
// its branch may be gone by now, so it is checked first; the selection is then left as it is.
void MainWindow::set_tree_position(QStringList path) {
    KnowTreeModel *model = treeView->knowTreeModel;
    if (!model->isItemValid(path))
        return;

    TreeItem *item = model->getItem(path);
    // The root has no index of its own, so a root-only path selects nothing.
    if (item == model->root_item())
        return;

    qDebug().noquote() << "Set tree position to " + item->data("name").toString() + " id " +
                              item->get_id();

    treeView->set_cursor_to_index(model->get_index_by_item(item));
}

namespace {

// Calls visit for every branch index of the tree. Without recursion: a hand-made base file may
// nest branches deeper than the stack allows.
void for_each_branch(const QAbstractItemModel *model,
                     const std::function<void(const QModelIndex &)> &visit) {
    // The invalid index stands for the root, which is not visited itself. A parent is visited
    // before its children, but siblings come together and the last one is opened first: with A
    // holding A1 and B holding B1, the order is A, B, B1, A1. The waiting indexes are plain ones,
    // so visit must not add, move or remove branches.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        const int rows = model->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            visit(index);
            if (model->hasChildren(index))
                pending << index;
        }
    }
}

} // namespace

void MainWindow::restore_expanded_branches() {
    const QStringList ids = folvaraconfig.get_expanded_branches();
    if (ids.isEmpty())
        return;
    // A set, as each branch of the tree is looked up in it. Stored ids that no longer match a
    // branch have no effect.
    const QSet<QString> wanted(ids.begin(), ids.end());
    KnowTreeModel *model = treeView->knowTreeModel;
    auto *view = treeView->findChild<QTreeView *>("knowtree");
    for_each_branch(model, [model, view, &wanted](const QModelIndex &index) {
        if (wanted.contains(model->getItem(index)->get_id()))
            view->setExpanded(index, true);
    });
}

void MainWindow::save_expanded_branches() {
    KnowTreeModel *model = treeView->knowTreeModel;
    auto *view = treeView->findChild<QTreeView *>("knowtree");
    QStringList ids;
    // A view remembers the expanded state of a branch even below a collapsed parent, so such
    // branches are stored too. The order of the ids does not matter, as restoring turns them into
    // a set.
    for_each_branch(model, [model, view, &ids](const QModelIndex &index) {
        if (view->isExpanded(index))
            ids << model->getItem(index)->get_id();
    });
    folvaraconfig.set_expanded_branches(ids);
}

// Called by main() after the event loop has ended and before the window is destroyed. The
// destructor still walks the tree to store the position and the expanded branches, so the items
// have to remain readable after this call. The spell checker is handed on only when the editor has
// one.
void MainWindow::leave_base_to_process_exit() {
    treeView->knowTreeModel->leave_items_to_process_exit();
    linkNavigator->leave_to_process_exit();
    if (const std::shared_ptr<SpellChecker> checker = editorView->spell_checker())
        ExitLeftovers::keep(checker);
}

// Stores the path and not the row, which set_tree_position() resolves again at the next start. The
// path of the root selects nothing there.
void MainWindow::save_tree_position() {
    KnowTreeModel *model = treeView->knowTreeModel;
    const TreeItem *item = model->getItem(treeView->get_current_item_index());
    folvaraconfig.set_tree_position(item->get_path());
}

// The position is a row in the table of the current branch, so main() restores the tree position
// first. A negative value stands for no row and is passed over.
void MainWindow::restore_recordtable_position() {
    const int pos = folvaraconfig.get_recordtable_position();
    if (pos >= 0)
        set_recordtable_position(pos);
}

void MainWindow::set_recordtable_position(int pos) {
    recordTableView->set_selection_to_pos(pos);
}

void MainWindow::save_recordtable_position() {
    folvaraconfig.set_recordtable_position(recordTableView->get_first_selection_pos());
}

void MainWindow::fileNew() {}

void MainWindow::fileOpen() {}

bool MainWindow::fileSave() {
    return true;
}

bool MainWindow::fileSaveAs() {
    return true;
}

// The printing commands live in mainwindowprint.cpp.

void MainWindow::toolsPreferences() {
    AppConfigDialog dialog(restarter);
}

void MainWindow::on_click_helpAboutFolvara() {
    // Filled from the constants in main.h; with 1 and 27 the title ends in v.1.27.
    const QString title =
        tr("Folvara v.%1.%2").arg(APPLICATION_RELEASE_VERSION).arg(APPLICATION_RELEASE_SUBVERSION);
    // The box recognizes the text as rich text by its tags, so line breaks have to be written as
    // br tags. Translations must keep the tag inside the first sentence.
    const QString text =
        "<b>Folvara</b> - " + tr("smart manager<br/>for information collecting") + "<br/><br/>" +
        tr("Author: Folvara developers") + "<br/><br/>" +
        tr("This program is free software: you can redistribute it and/or modify it under the "
           "terms of the GNU General Public License as published by the Free Software "
           "Foundation, either version 3 of the License, or (at your option) any later "
           "version.") +
        "<br/><br/>" +
        tr("This program is distributed in the hope that it will be useful, but WITHOUT ANY "
           "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
           "PARTICULAR PURPOSE. See the GNU General Public License for more details:") +
        " https://www.gnu.org/licenses/gpl-3.0.html";

    QMessageBox::about(this, title, text);
}

void MainWindow::on_click_helpAboutQt() {
    QMessageBox::aboutQt(this, tr("About Qt"));
}
