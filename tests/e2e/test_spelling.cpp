// The real program with the starter base and the system's English dictionary: a misspelt word
// typed into a note gets a red wave under it, the first suggestion of its context menu replaces
// it, and after Ctrl+Q the note's file holds the corrected word and no trace of the mark.

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

int red_pixels(const QString &shot) {
    const QImage image(shot);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                ++count;
        }
    return count;
}

class SpellingEndToEndTest : public AcceptanceTest {};

TEST_F(SpellingEndToEndTest, MisspeltWordIsMarkedAndItsFirstSuggestionReplacesIt) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(clickText());
    ASSERT_TRUE(desktop->keys({"ctrl+End", "Return"}));
    QThread::msleep(500);
    const QString before = desktop->screenshot(window, "spelling-before");
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(desktop->type("We recieve notes here "));
    QThread::msleep(700);
    const QString marked = desktop->screenshot(window, "spelling-marked");
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_GT(red_pixels(marked), red_pixels(before) + 10)
        << "no red wave under the word: " << qPrintable(marked);

    // The menu key opens the context menu at the cursor, inside the marked word.
    QStringList left;
    for (int i = 0; i < 13; ++i)
        left << "Left";
    ASSERT_TRUE(desktop->keys(left, 30));
    ASSERT_TRUE(desktop->keys({"Menu"}));
    ASSERT_TRUE(run->waitForStderr("In Editor on_customContextMenuRequested"));
    QThread::msleep(400);
    EXPECT_FALSE(desktop->screenshot(window, "spelling-menu").isEmpty());
    ASSERT_TRUE(desktop->keys({"Down", "Return"}));
    QThread::msleep(500);
    quit(*run);

    QString text;
    QDirIterator notes(work + "/data/base", {"text.html"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (notes.hasNext() && !text.contains("notes here"))
        text = QString::fromUtf8(read_whole_file(notes.next()));
    ASSERT_TRUE(text.contains("notes here")) << run->standardError().right(3000).constData();
    EXPECT_TRUE(text.contains("We receive notes here")) << qPrintable(text);
    EXPECT_FALSE(text.contains("recieve"));
    EXPECT_FALSE(text.contains("wave")) << qPrintable(text);
}

} // namespace
