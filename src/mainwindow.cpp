#include "mainwindow.h"

#include <QIcon>

#include "appconfig.h"
#include "main.h"
#include "trashmonitoring.h"

MainWindow::MainWindow()
    : QMainWindow(nullptr) {
    setWindowIcon(QIcon(":/resource/pic/logo.svg"));

    trashmonitoring.init(folvaraconfig.get_trashdir());
    trashmonitoring.update();
}

MainWindow::~MainWindow() = default;

void MainWindow::restore_findonbase_visible() {}

void MainWindow::restore_geometry() {}

void MainWindow::restore_tree_position() {}

void MainWindow::restore_recordtable_position() {}
