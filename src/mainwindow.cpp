#include "mainwindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QSystemTrayIcon>

#include "appconfig.h"
#include "main.h"
#include "trashmonitoring.h"

MainWindow::MainWindow()
    : QMainWindow(nullptr)
    , treeView(nullptr)
    , recordTableView(nullptr)
    , editorView(nullptr)
    , findScreenDisp(nullptr)
    , statusBar(nullptr)
    , enableRealClose(false)
    , actionTrayRestore(nullptr)
    , actionTrayMaximize(nullptr)
    , actionTrayMinimize(nullptr)
    , actionTrayQuit(nullptr)
    , trayIcon(nullptr)
    , trayIconMenu(nullptr)
    , vSplitter(nullptr)
    , hSplitter(nullptr)
    , findSplitter(nullptr) {
    setWindowIcon(QIcon(":/resource/pic/logo.svg"));

    trashmonitoring.init(folvaraconfig.get_trashdir());
    trashmonitoring.update();
}

MainWindow::~MainWindow() = default;

void MainWindow::restore_findonbase_visible() {}
void MainWindow::restore_geometry() {}
void MainWindow::restore_tree_position() {}
void MainWindow::restore_recordtable_position() {}
void MainWindow::set_tree_position(QStringList) {}
void MainWindow::set_recordtable_position(int) {}
void MainWindow::closeEvent(QCloseEvent *event) {
    event->accept();
}
bool MainWindow::system_tray_available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
void MainWindow::fileNew() {}
void MainWindow::fileOpen() {}
bool MainWindow::fileSave() {
    return true;
}
bool MainWindow::fileSaveAs() {
    return true;
}
void MainWindow::filePrint() {}
void MainWindow::filePrintPreview() {}
void MainWindow::filePrintPdf() {}
void MainWindow::toolsFind() {}
void MainWindow::toolsPreferences() {}
void MainWindow::on_click_helpAboutFolvara() {}
void MainWindow::on_click_helpAboutQt() {}
void MainWindow::icon_activated(QSystemTrayIcon::ActivationReason) {}
void MainWindow::application_exit() {}
void MainWindow::setup_ui() {}
void MainWindow::setup_signals() {}
void MainWindow::assembly() {}
void MainWindow::initFileMenu() {}
void MainWindow::initToolsMenu() {}
void MainWindow::initHelpMenu() {}
void MainWindow::setup_icon_actions() {}
void MainWindow::create_tray_icon() {}
void MainWindow::set_icon() {}
void MainWindow::save_geometry() {}
void MainWindow::save_tree_position() {}
void MainWindow::save_recordtable_position() {}
