// A session with the keyboard alone: the search pane by its shortcut, a hit opened from the
// results, out of the note's text and back, words typed into the note, a branch renamed from
// its context menu, and Ctrl+Q. The words and the new name are on disk afterwards.

#include <QThread>

#include <ostream>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

struct KeyboardCase {
    const char *name;
    bool windowManager;
};

void PrintTo(const KeyboardCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyboardOnlyTest : public AcceptanceTest, public ::testing::WithParamInterface<KeyboardCase> {
protected:
    // Without a window manager nobody gives a new window the keyboard: the test does, as a
    // desktop would.
    bool settle(ProgramRun &run, const QString &title) {
        const QString dialog = desktop->window(run, title);
        if (dialog.isEmpty())
            return false;
        QThread::msleep(400);
        return GetParam().windowManager || desktop->focus(dialog);
    }
};

} // namespace

TEST_P(KeyboardOnlyTest, SearchOpenTypeAndRenameWithKeysAlone) {
    const KeyboardCase &c = GetParam();
    if (c.windowManager) {
        ASSERT_TRUE(startWindowManager()) << "openbox did not take the display";
    }
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    if (c.windowManager) {
        ASSERT_TRUE(desktop->xdotool({"windowactivate", "--sync", window}));
    }
    QThread::msleep(500);

    // The shortcut opens the search pane with the cursor in its query.
    ASSERT_TRUE(desktop->keys({"ctrl+shift+f"}));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->type("radishes"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("Find succesfull in Spring planting plan"))
        << run->standardError().right(3000).constData();
    QThread::msleep(300);

    // Tab past the Find button, the two option boxes, the close button and the five field
    // boxes to the hits; Enter on the hit opens its note.
    QStringList tabs;
    for (int i = 0; i < 10; ++i)
        tabs << "Tab";
    ASSERT_TRUE(desktop->keys(tabs));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("0000001005/text.html", 10000))
        << "Enter on the hit opened nothing\n"
        << run->standardError().right(3000).constData();

    // Esc goes from the pane to the note's text; Ctrl+Tab leaves it and Ctrl+Shift+Tab comes
    // back, and the words typed then go into the note, not a tab or the query.
    ASSERT_TRUE(desktop->keys({"Escape"}));
    ASSERT_TRUE(desktop->keys({"ctrl+Tab", "ctrl+shift+Tab"}));
    ASSERT_TRUE(desktop->keys({"ctrl+End"}));
    ASSERT_TRUE(desktop->type(" zephyr quill"));
    QThread::msleep(300);

    // To the tree: the query again, on through the pane to the hits, and Tab once more.
    ASSERT_TRUE(desktop->keys({"ctrl+shift+f"}));
    ASSERT_TRUE(desktop->keys(tabs + QStringList{"Tab"}));
    const QByteArray opened = "In TreeScreen::on_customContextMenuRequested";
    ASSERT_TRUE(desktop->keys({"shift+F10"}));
    ASSERT_TRUE(run->waitForStderr(opened, 10000)) << "Shift+F10 in the tree opened no menu\n"
                                                   << run->standardError().right(3000).constData();
    QThread::msleep(300);
    // Insert a new sub item, Insert a new sibling item, Edit item name.
    ASSERT_TRUE(desktop->keys({"Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(settle(*run, "Edit item name"));
    ASSERT_TRUE(desktop->keys({"ctrl+a"}));
    ASSERT_TRUE(desktop->type("Kitchen garden"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(waitUntil([&] {
        return read_whole_file(work + "/data/folvara.xml").contains("\"Kitchen garden\"");
    })) << run->standardError().right(3000).constData();
    if (!c.windowManager) {
        ASSERT_TRUE(desktop->focus(window));
    }
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, QString("keyboard-only-") + c.name).isEmpty());

    ASSERT_TRUE(desktop->keys({"ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QString text =
        QString::fromUtf8(read_whole_file(work + "/data/base/0000001005/text.html"));
    EXPECT_TRUE(text.contains("zephyr quill")) << qPrintable(text);
    EXPECT_FALSE(text.contains("\t")) << qPrintable(text);
    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int renamed = find_branch(branches, "Kitchen garden");
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(branches.at(renamed).id, "1822");
    EXPECT_LT(find_branch(branches, "Garden"), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, KeyboardOnlyTest,
                         ::testing::Values(KeyboardCase{"OnABareDisplay", false},
                                           KeyboardCase{"UnderAWindowManager", true}),
                         [](const ::testing::TestParamInfo<KeyboardCase> &info) {
                             return std::string(info.param.name);
                         });
