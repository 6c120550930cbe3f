#ifndef FOLVARA_MAINWINDOWTESTSUPPORT_H
#define FOLVARA_MAINWINDOWTESTSUPPORT_H

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "appconfig.h"
#include "editortextarea.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "metaeditor.h"
#include "testsupport.h"
#include "treeitem.h"
#include "treescreen.h"

// The starter base of a prepared work directory, as its data directory holds it:
//   Folvara (1818)
//     Getting started (1819): notes 1001, 1002, 1003
//     Tips (1820): note 1004
//   Projects (1821)
//     Garden (1822): note 1005
//   Reading list (1823): note 1006
inline void copy_starter_data(const QString &dataDir) {
    const QString from = QString(FOLVARA_SOURCE_DIR) + "/resource/starter/data";
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = dataDir + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// A main window over a copy of the starter base, with the settings of a fresh work directory.
class MainWindowTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        copy_starter_data(dataDir());

        folvaraconfig.set_mainwingeometry(155, 24, 864, 711);
        folvaraconfig.set_vspl_size_list({171, 487});
        folvaraconfig.set_hspl_size_list({237, 621});
        folvaraconfig.set_findsplitter_size_list({517, 141});
        folvaraconfig.set_findscreen_show(false);
        folvaraconfig.set_tree_position({"0", "1818", "1819"});
        folvaraconfig.set_recordtable_position(0);
    }

    void TearDown() override {
        close_window();
        FolvaraTest::TearDown();
    }

    // Builds the window as start-up does, restoring the previous session when asked.
    template <class Window = MainWindow>
    Window *open_window(bool restore = true) {
        auto *built = new Window();
        window.reset(built);
        window->setObjectName("mainwindow");
        pMainWindow = window.get();
        if (restore) {
            window->restore_findonbase_visible();
            window->restore_geometry();
            window->restore_tree_position();
            window->restore_recordtable_position();
        }
        return built;
    }

    // Destroys the window as the end of the program does, which stores the session.
    void close_window() {
        window.reset();
        pMainWindow = nullptr;
    }

    TreeScreen *tree() const { return window->treeView; }
    KnowTreeModel *model() const { return window->treeView->knowTreeModel; }
    QTreeView *treeView() const { return window->findChild<QTreeView *>("knowtree"); }
    QListView *noteList() const { return window->findChild<QListView *>("recordview"); }
    MetaEditor *editor() const { return window->editorView; }
    EditorTextArea *textArea() const { return window->findChild<EditorTextArea *>("textarea"); }
    QSplitter *findSplitter() const { return window->findChild<QSplitter *>("findsplitter"); }
    QSplitter *hSplitter() const { return qobject_cast<QSplitter *>(findSplitter()->widget(0)); }
    QSplitter *vSplitter() const { return qobject_cast<QSplitter *>(hSplitter()->widget(1)); }

    // The id of the current branch, "" when there is none.
    QString currentBranchId() const {
        const QModelIndex index = tree()->get_current_item_index();
        return index.isValid() ? model()->getItem(index)->get_id() : QString();
    }

    QModelIndex branchIndex(const QString &id) const {
        return model()->get_index_by_item(model()->get_item_by_id(id));
    }

    // The menu bar entry with this text, in the menu with this title.
    QAction *menuAction(const QString &menuTitle, const QString &text) const {
        for (QAction *menuEntry : window->menuBar()->actions()) {
            if (menuEntry->text() != menuTitle || menuEntry->menu() == nullptr)
                continue;
            for (QAction *action : menuEntry->menu()->actions())
                if (action->text() == text)
                    return action;
        }
        return nullptr;
    }

    QString noteFile(const QString &dir) const { return dataDir() + "/base/" + dir + "/text.html"; }

    std::unique_ptr<MainWindow> window;
};

// Before a fork: no other thread of the process may be at work. A thread that holds the memory
// allocator's lock at the fork leaves it held for good in the child, whose next allocation then
// waits forever. The window's writes end, and the shared pool's reading (the links index, the
// search) is let finish.
inline void quiet_threads_before_fork(MainWindow *window) {
    window->treeView->finish_knowtree_writes();
    QThreadPool::globalInstance()->waitForDone();
}

// Runs a call on the next turns of the event loop, for boxes and menus that block.
template <class Call>
void when_modal(QObject *context, Call call) {
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, call] {
        if (QApplication::activeModalWidget() == nullptr &&
            QApplication::activePopupWidget() == nullptr)
            return;
        timer->stop();
        timer->deleteLater();
        call();
    });
    timer->start(5);
}

#endif // FOLVARA_MAINWINDOWTESTSUPPORT_H
