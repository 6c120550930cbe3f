// The real program with the starter base: a word coloured with the text colour tool, a
// checklist made with its tool and one item ticked with Ctrl+Enter; after Ctrl+Q the note's file
// holds the colour and both items with their ticks.

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class EditorFormatToolsEndToEndTest : public AcceptanceTest {};

TEST_F(EditorFormatToolsEndToEndTest, ColouredWordAndTickedChecklistReachTheNoteFile) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(clickText());
    ASSERT_TRUE(desktop->keys({"ctrl+End", "Return"}));

    // The cursor inside the word: the tool colours the word.
    ASSERT_TRUE(desktop->type("this is coloured"));
    ASSERT_TRUE(desktop->keys({"Left", "Left"}));
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Text colour"));

    ASSERT_TRUE(desktop->keys({"End", "Return"}));
    ASSERT_TRUE(desktop->type("buy milk"));
    // A tool with an on/off state is a check box to the accessibility interface.
    ASSERT_TRUE(desktop->clickWidget(*run, "check box", "Checklist (Ctrl+Enter ticks an item)"));
    ASSERT_TRUE(run->waitForStderr("Formatting to list"));
    ASSERT_TRUE(desktop->keys({"ctrl+Return", "Return"}));
    ASSERT_TRUE(desktop->type("buy bread"));
    QThread::msleep(500);
    EXPECT_FALSE(desktop->screenshot(window, "editor-colour-and-checklist").isEmpty());
    quit(*run);

    QString text;
    QDirIterator notes(work + "/data/base", {"text.html"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (notes.hasNext() && !text.contains("buy bread"))
        text = QString::fromUtf8(read_whole_file(notes.next()));
    ASSERT_TRUE(text.contains("buy bread")) << run->standardError().right(3000).constData();
    EXPECT_TRUE(text.contains(QRegularExpression("color:#d32f2f;\">coloured</span>")))
        << qPrintable(text);
    EXPECT_TRUE(
        text.contains(QRegularExpression("<li [^>]*class=\"checked\"[^>]*>(<span[^>]*>)?buy milk")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(
        QRegularExpression("<li [^>]*class=\"unchecked\"[^>]*>(<span[^>]*>)?buy bread")))
        << qPrintable(text);
}

} // namespace
