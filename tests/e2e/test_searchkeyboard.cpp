// The keyboard after a base search, on a bare display and under a window manager: the keys go
// on to the query line, the hits and the editor, and what is typed reaches the note's file.

#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class SearchKeyboardTest : public AcceptanceTest, public ::testing::WithParamInterface<bool> {
protected:
    bool underWindowManager() const { return GetParam(); }
};

} // namespace

TEST_P(SearchKeyboardTest, KeysReachTheQueryTheHitsAndTheEditorAfterASearch) {
    if (underWindowManager()) {
        ASSERT_TRUE(startWindowManager()) << "openbox did not take the display";
    }
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    if (underWindowManager()) {
        ASSERT_TRUE(desktop->xdotool({"windowactivate", "--sync", window}));
    }
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Find in base"));
    QThread::msleep(500);
    ASSERT_TRUE(desktop->type("radishes"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("Find succesfull in Spring planting plan"))
        << run->standardError().constData();
    // From here on nobody hands the window the keyboard again: it must stay where it was.
    QThread::msleep(500);

    // The query line still takes keys: a second search runs with what was typed.
    ASSERT_TRUE(desktop->keys({"ctrl+a"}));
    ASSERT_TRUE(desktop->type("books"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    EXPECT_TRUE(run->waitForStderr("Find succesfull in Books to read", 10000))
        << "the query line lost the keyboard\n"
        << run->standardError().right(3000).constData();

    // Enter on the hit opens its note.
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", "Books to read"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    EXPECT_TRUE(run->waitForStderr("0000001006/text.html", 10000))
        << "Enter on a hit opened nothing\n"
        << run->standardError().right(3000).constData();

    // Typing reaches the editor, and Ctrl+Q from there saves it and ends the program.
    // Into the note's text, above the search pane.
    ASSERT_TRUE(desktop->clickAt(window, 600, 400));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->keys({"ctrl+End"}));
    ASSERT_TRUE(desktop->type(" zephyr"));
    QThread::msleep(300);
    EXPECT_FALSE(
        desktop->screenshot(window, underWindowManager() ? "search-keyboard-wm" : "search-keyboard")
            .isEmpty());
    ASSERT_TRUE(desktop->keys({"ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(20000)) << "Ctrl+Q after the search did not end the program";
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QString text =
        QString::fromUtf8(read_whole_file(work + "/data/base/0000001006/text.html"));
    EXPECT_TRUE(text.contains(" zephyr")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SearchKeyboardTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "UnderAWindowManager" : "OnABareDisplay";
                         });
