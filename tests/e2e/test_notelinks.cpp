// The real program with the starter base: a link to another note put in through "Link to note"
// and its dialog, opened with Ctrl+Enter on it; the linked note's header lists the first note
// under "Linked from:", and Alt+Left goes back to the first note.

#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class NoteLinksEndToEndTest : public AcceptanceTest {};

TEST_F(NoteLinksEndToEndTest, LinkMadeThroughTheDialogOpensItsNoteWhichListsTheFirst) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(run->waitForStderr("0000001001/text.html"));
    ASSERT_TRUE(clickText());
    ASSERT_TRUE(desktop->keys({"ctrl+End", "Return"}));
    ASSERT_TRUE(desktop->type("Next: "));

    ASSERT_TRUE(desktop->keys({"ctrl+shift+l"}));
    const QString dialog = desktop->window(*run, "Link to note");
    ASSERT_FALSE(dialog.isEmpty()) << run->standardError().right(3000).constData();
    ASSERT_TRUE(desktop->type("spring plan"));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(dialog, "note-link-dialog").isEmpty());
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(desktop->windowClosed(dialog));

    // The cursor stands at the link's end: Ctrl+Enter opens it, saving the first note.
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"ctrl+Return"}));
    ASSERT_TRUE(run->waitForStderr("0000001005/text.html"))
        << run->standardError().right(3000).constData();
    ASSERT_TRUE(waitUntil([&] {
        return desktop->widgetNames(*run, "label").contains("Linked from: Welcome to Folvara");
    })) << qPrintable(desktop->widgetNames(*run, "label").join(" | "));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, "note-link-opened").isEmpty());
    EXPECT_TRUE(read_whole_file(base + "0000001001/text.html")
                    .contains("<a href=\"folvara://note/1005\">"));

    const int shownBefore = run->standardError().count("0000001001/text.html");
    ASSERT_TRUE(desktop->keys({"alt+Left"}));
    ASSERT_TRUE(waitForCount(*run, "0000001001/text.html", shownBefore + 1))
        << run->standardError().right(3000).constData();
    quit(*run);

    // The session ends on the first note of Getting started.
    const QByteArray conf = read_whole_file(work + "/conf.ini");
    EXPECT_TRUE(conf.contains("tree_position=\"0,1818,1819\"")) << conf.constData();
    EXPECT_TRUE(conf.contains("recordtable_position=0")) << conf.constData();
}

} // namespace
