// The main window: its panes and menus, the session it restores and stores, closing and quitting.

#include <QCloseEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include "findscreen.h"
#include "globalparameters.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "recordtablescreen.h"

namespace {

// A desktop with a system tray, which the offscreen test platform does not have.
class TrayMainWindow : public MainWindow {
protected:
    bool system_tray_available() const override { return true; }
};

// Runs the event loop as the program does until the window's close has ended it; false when it
// did not end on its own.
bool event_loop_ends_after(QObject *context, const std::function<void()> &action) {
    QApplication::setQuitOnLastWindowClosed(false);
    QMetaObject::Connection quit =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    bool timedOut = false;
    QTimer::singleShot(0, context, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(3);
    });
    guard.start(5000);
    QApplication::exec();
    QObject::disconnect(quit);
    return !timedOut;
}

TEST_F(MainWindowTest, PanesSplittersMenusAndTray) {
    open_window(false);

    EXPECT_EQ(window->treeView, find_object<TreeScreen>("treeview"));
    EXPECT_EQ(window->recordTableView, find_object<RecordTableScreen>("recordtableview"));
    EXPECT_EQ(window->editorView, find_object<MetaEditor>("editorview"));
    EXPECT_EQ(window->findScreenDisp, find_object<FindScreen>("findscreendisp"));
    EXPECT_EQ(window->statusBar, window->QMainWindow::statusBar());
    EXPECT_EQ(window->statusBar->objectName(), "statbar");
    EXPECT_EQ(window->windowTitle(), "Folvara");

    EXPECT_EQ(window->centralWidget(), findSplitter());
    EXPECT_EQ(findSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(findSplitter()->widget(1), window->findScreenDisp);
    EXPECT_EQ(hSplitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(hSplitter()->widget(0), window->treeView);
    EXPECT_EQ(vSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(vSplitter()->widget(0), window->recordTableView);
    EXPECT_EQ(vSplitter()->widget(1), window->editorView);
    for (QSplitter *splitter : {findSplitter(), hSplitter(), vSplitter()}) {
        EXPECT_FALSE(splitter->isCollapsible(0));
        EXPECT_FALSE(splitter->isCollapsible(1));
    }

    QStringList menus;
    for (QAction *menu : window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Tools", "&Help"}));

    struct Entry {
        const char *menu;
        const char *text;
        QKeySequence shortcut;
    };
    const Entry entries[] = {
        {"&File", "&Print...", QKeySequence(QKeySequence::Print)},
        {"&File", "Print Preview...", QKeySequence()},
        {"&File", "&Export PDF...", QKeySequence("Ctrl+D")},
        {"&File", "&Quit", QKeySequence("Ctrl+Q")},
        {"&Tools", "Find in ba&se", QKeySequence("Ctrl+Shift+F")},
        {"&Tools", "&Trash...", QKeySequence()},
        {"&Tools", "&Preferences", QKeySequence()},
        {"&Help", "About Folvara", QKeySequence()},
        {"&Help", "About Qt", QKeySequence()},
    };
    for (const Entry &entry : entries) {
        QAction *action = menuAction(entry.menu, entry.text);
        ASSERT_NE(action, nullptr) << entry.text;
        EXPECT_EQ(action->shortcut(), entry.shortcut)
            << entry.text << " " << qPrintable(action->shortcut().toString());
    }

    auto *tray = window->findChild<QSystemTrayIcon *>();
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_FALSE(window->windowIcon().isNull());
    QStringList trayEntries;
    for (QAction *action : tray->contextMenu()->actions())
        trayEntries << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(trayEntries, QStringList({"&Restore window", "Ma&ximize window", "Mi&nimize window",
                                        "-", "&Trash...", "-", "&Quit"}));
}

TEST_F(MainWindowTest, AboutBoxNamesTheVersion) {
    open_window(false);
    QString title;
    QString text;
    when_modal(window.get(), [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->close();
    });
    menuAction("&Help", "About Folvara")->trigger();

    EXPECT_EQ(title, "Folvara v.1.27");
    EXPECT_TRUE(
        text.startsWith("<b>Folvara</b> - smart manager<br/>for information collecting<br/><br/>"));
    EXPECT_TRUE(text.contains("Folvara developers"));
}

TEST_F(MainWindowTest, GeometryAndSplitterSizesSurviveARestart) {
    folvaraconfig.set_findscreen_show(true);
    open_window();
    window->show();
    // The stored 864 pixels are wider than the 800-pixel test screen: the window fits it and
    // is moved onto it.
    EXPECT_EQ(window->size(), QSize(800, 711));
    EXPECT_EQ(window->pos(), QPoint(0, 24));

    window->resize(760, 700);
    window->move(40, 30);
    QApplication::processEvents();
    hSplitter()->setSizes({300, 500});
    vSplitter()->setSizes({250, 300});
    findSplitter()->setSizes({400, 200});
    const QList<int> hSizes = hSplitter()->sizes();
    const QList<int> vSizes = vSplitter()->sizes();
    const QList<int> findSizes = findSplitter()->sizes();
    // The window closes the way Quit closes it, so it is hidden when its state is stored.
    window->close();
    close_window();

    EXPECT_EQ(folvaraconfig.get_mainwingeometry(), QRect(40, 30, 760, 700));
    EXPECT_EQ(folvaraconfig.get_hspl_size_list(), hSizes);
    EXPECT_EQ(folvaraconfig.get_vspl_size_list(), vSizes);
    EXPECT_EQ(folvaraconfig.get_findsplitter_size_list(), findSizes);

    open_window();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(760, 700));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(hSplitter()->sizes(), hSizes);
    EXPECT_EQ(vSplitter()->sizes(), vSizes);
    EXPECT_EQ(findSplitter()->sizes(), findSizes);
    EXPECT_TRUE(window->findScreenDisp->isVisibleTo(window.get()));
}

TEST_F(MainWindowTest, HiddenSearchPaneKeepsTheLastUsefulSplitterSizes) {
    open_window();
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->findScreenDisp->isHidden());
    close_window();

    EXPECT_EQ(folvaraconfig.get_findsplitter_size_list(), QList<int>({517, 141}));
}

TEST_F(MainWindowTest, SearchPaneTogglesStoreOnlyThroughThePane) {
    open_window();
    window->show();
    QApplication::processEvents();
    FindScreen *pane = window->findScreenDisp;

    // The menu entry toggles the plain visibility and stores nothing.
    menuAction("&Tools", "Find in ba&se")->trigger();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_FALSE(folvaraconfig.get_findscreen_show());
    menuAction("&Tools", "Find in ba&se")->trigger();
    EXPECT_TRUE(pane->isHidden());

    pane->widget_show();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_TRUE(folvaraconfig.get_findscreen_show());
    QApplication::processEvents();
    findSplitter()->setSizes({450, 180});
    const QList<int> shownSizes = findSplitter()->sizes();

    pane->widget_hide();
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(folvaraconfig.get_findscreen_show());
    EXPECT_EQ(folvaraconfig.get_findsplitter_size_list(), shownSizes);
}

struct PositionCase {
    const char *name;
    QStringList treePosition;
    int recordPosition;
    const char *branch; // the current branch afterwards, "" for none
    int row;            // the selected note afterwards
};

void PrintTo(const PositionCase &c, std::ostream *os) {
    *os << c.name;
}

class SessionPositionTest : public MainWindowTest,
                            public ::testing::WithParamInterface<PositionCase> {};

TEST_P(SessionPositionTest, BranchAndNoteAreRestored) {
    const PositionCase &c = GetParam();
    folvaraconfig.set_tree_position(c.treePosition);
    folvaraconfig.set_recordtable_position(c.recordPosition);
    int boxes = 0;
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, [&boxes] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++boxes;
            box->close();
        }
    });
    watch->start(5);

    open_window();
    QApplication::processEvents();
    delete watch;

    EXPECT_EQ(currentBranchId(), c.branch);
    EXPECT_EQ(window->recordTableView->get_first_selection_pos(), c.row);
    EXPECT_EQ(boxes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionPositionTest,
    ::testing::Values(PositionCase{"NoteInBranch", {"0", "1818", "1819"}, 2, "1819", 2},
                      // Making a branch current opens its first note; -1 asks for nothing more.
                      PositionCase{"NoNoteWasSelected", {"0", "1818", "1819"}, -1, "1819", 0},
                      PositionCase{"MissingBranch", {"0", "1818", "4242"}, 0, "", -1},
                      PositionCase{"RootOnly", {"0"}, 0, "", -1}),
    [](const ::testing::TestParamInfo<PositionCase> &info) { return info.param.name; });

TEST_F(MainWindowTest, BranchAndNotePositionsAreStored) {
    open_window();
    window->set_tree_position({"0", "1821", "1822"});
    EXPECT_EQ(currentBranchId(), "1822");
    // The branch is shown: its parent opened.
    EXPECT_TRUE(treeView()->isExpanded(branchIndex("1821")));
    window->set_tree_position({"0", "1818", "1819"});
    window->set_recordtable_position(1);
    close_window();

    EXPECT_EQ(folvaraconfig.get_tree_position(), QStringList({"0", "1818", "1819"}));
    EXPECT_EQ(folvaraconfig.get_recordtable_position(), 1);

    // Without a current branch the root's path is stored, and no note.
    folvaraconfig.set_tree_position({"0", "4242"});
    open_window();
    close_window();
    EXPECT_EQ(folvaraconfig.get_tree_position(), QStringList({"0"}));
    EXPECT_EQ(folvaraconfig.get_recordtable_position(), -1);
}

TEST_F(MainWindowTest, CloseWithoutTrayEndsTheProgram) {
    open_window();
    window->show();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

    EXPECT_TRUE(event_loop_ends_after(window.get(), [this] { window->close(); }));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, CloseWithVisibleTrayIconHidesToTrayUntilQuit) {
    open_window<TrayMainWindow>();
    // Only the constructor of the window itself decides on the icon; here it is shown by hand.
    auto *tray = window->findChild<QSystemTrayIcon *>();
    tray->show();
    ASSERT_TRUE(tray->isVisible());
    window->show();

    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());

    // A click on the tray icon brings the window back, the next one hides it again.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());
    emit tray->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(window->isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(window->isVisible());

    // Quit from the tray really closes, even while the window is hidden.
    QAction *quit = tray->contextMenu()->actions().last();
    EXPECT_TRUE(event_loop_ends_after(window.get(), [quit] { quit->trigger(); }));
}

TEST_F(MainWindowTest, HiddenTrayIconLetsCloseEndTheProgram) {
    open_window<TrayMainWindow>();
    window->findChild<QSystemTrayIcon *>()->hide();
    window->show();

    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, QuitSavesTheNoteBeingEdited) {
    open_window();
    window->show();
    ASSERT_EQ(editor()->get_work_directory(), dataDir() + "/base/0000001001");
    const QByteArray before = read_file(noteFile("0000001001"));

    textArea()->setFocus();
    QTest::keyClicks(textArea(), "Typed before quitting");
    menuAction("&File", "&Quit")->trigger();

    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("Typed before quitting"));
    bool previousInTrash = false;
    for (const QString &name : trashFiles())
        previousInTrash |=
            name.endsWith("_text.html") && read_file(trashDir() + "/" + name) == before;
    EXPECT_TRUE(previousInTrash) << qPrintable(trashFiles().join(", "));
}

TEST_F(MainWindowTest, QuitStoresTheWholeSessionBeforeTheWindowGoes) {
    open_window();
    window->show();
    window->set_tree_position({"0", "1821", "1822"});
    window->set_recordtable_position(0);
    menuAction("&File", "&Quit")->trigger();

    // On the disk at once, while the window still exists.
    const QString confName = globalParameters.getWorkDirectory() + "/conf.ini";
    {
        const QSettings onDisk(confName, QSettings::IniFormat);
        EXPECT_EQ(onDisk.value("tree_position").toString(), "0,1821,1822");
        EXPECT_EQ(onDisk.value("recordtable_position").toString(), "0");
        EXPECT_TRUE(onDisk.value("expanded_branches").toString().split(",").contains("1821"));
    }

    // The end of the window finds nothing new to store: the file is not written again, which
    // would drop a line added by hand meanwhile.
    const QByteArray byHand = read_file(confName) + "; kept as written\n";
    write_file(confName, byHand);
    close_window();
    ASSERT_TRUE(folvaraconfig.sync());
    EXPECT_EQ(read_file(confName), byHand);
}

// A write of the settings that fails after a change (a full disk) is told as it happens; once a
// later write succeeds, Quit has nothing to complain of.
TEST_F(MainWindowTest, FailedSettingsWriteIsToldAtOnceAndALaterGoodOneLetsQuitGo) {
    open_window();
    window->show();
    const QString confName = globalParameters.getWorkDirectory() + "/conf.ini";
    if (!make_undeletable(confName))
        GTEST_SKIP() << "file system cannot protect a file";
    {
        ModalScript script;
        script.then(::close_window);
        folvaraconfig.set_cutbranchconfirm(false);
        EXPECT_TRUE(QTest::qWaitFor([&script] { return !script.seen.isEmpty(); }, 5000));
        EXPECT_EQ(script.seen,
                  QStringList{"Settings not saved: The settings could not be saved to the file\n" +
                              confName +
                              "\n\nThe program keeps them; the next change and Quit try again."});
    }
    make_deletable(confName);
    folvaraconfig.set_cutbranchconfirm(true);
    QCoreApplication::processEvents();
    // On the disk itself: a QSettings of this process would share the values not written.
    EXPECT_TRUE(read_file(confName).contains("\ncutbranchconfirm=true\n"));

    ModalScript noBoxes;
    menuAction("&File", "&Quit")->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, TrashIsBroughtWithinItsLimitsAtConstruction) {
    const int limit = folvaraconfig.get_trashmaxfilecount();
    for (int i = 0; i < limit + 5; ++i)
        write_file(trashDir() + QString("/%1_file.txt").arg(i, 10, 10, QChar('0')), "x");
    // Not the trash's own: a document of the user's in a directory chosen by mistake.
    write_file(trashDir() + "/report.pdf", "pdf");

    open_window(false);

    EXPECT_EQ(trashFiles().size(), limit + 1);
    EXPECT_TRUE(trashFiles().contains("report.pdf"));
}

} // namespace
