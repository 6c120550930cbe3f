#ifndef FOLVARA_MAINWINDOW_H
#define FOLVARA_MAINWINDOW_H

#include <QMainWindow>

// The application's main window. For now it holds no panes; it brings the trash within its
// limits and offers the restore steps that start-up calls.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void restore_findonbase_visible();
    void restore_geometry();
    void restore_tree_position();
    void restore_recordtable_position();
};

#endif // FOLVARA_MAINWINDOW_H
