// The keyboard after a base search, on a bare display and under a window manager, after a search
// too short for its progress dialog to show and after one long enough: the keys go on to the
// query line, the hits and the editor, and what is typed reaches the note's file.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <ostream>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

struct SearchCase {
    const char *name;
    bool windowManager;
    // Notes added to the base so that the search runs long enough for its dialog to show.
    int archivedNotes;
};

void PrintTo(const SearchCase &c, std::ostream *out) {
    *out << c.name;
}

// A branch of plain notes at the end of the base, each with a paragraph of text to search.
void add_archive(const QString &work, int count) {
    QByteArray filler;
    for (int i = 0; i < 60; ++i)
        filler += " with a few words of no interest to anyone";
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(100000 + i);
        const QByteArray dir = number.rightJustified(10, '0');
        records += "<record name=\"Archived " + number +
                   "\" author=\"\" url=\"\" tags=\"\" ctime=\"20261220100000\" dir=\"" + dir +
                   "\" file=\"text.html\" id=\"" + number + "\"/>\n";
        const QString directory = work + "/data/base/" + QString::fromLatin1(dir);
        ASSERT_TRUE(QDir().mkpath(directory));
        write_whole_file(directory + "/text.html",
                         "<html><body><p>Archived note " + number + filler + ".</p></body></html>");
    }
    const QString baseFile = work + "/data/folvara.xml";
    QByteArray base = read_whole_file(baseFile);
    ASSERT_TRUE(base.contains(" </content>"));
    base.replace(" </content>", "<node name=\"Archive\" id=\"9000\"><recordtable>\n" + records +
                                    "</recordtable></node>\n </content>");
    write_whole_file(baseFile, base);
}

// The program keeps the texts it has read (the links between notes are read from them at start),
// and reads again only those changed since: new times make the archive's texts to be read anew.
void touch_archive(const QString &work, int count) {
    const QDateTime later = QDateTime::currentDateTime().addSecs(5);
    for (int i = 0; i < count; ++i) {
        QFile file(work + "/data/base/" + QString::number(100000 + i).rightJustified(10, '0') +
                   "/text.html");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
    }
}

class SearchKeyboardTest : public AcceptanceTest,
                           public ::testing::WithParamInterface<SearchCase> {};

} // namespace

TEST_P(SearchKeyboardTest, KeysReachTheQueryTheHitsAndTheEditorAfterASearch) {
    const SearchCase &c = GetParam();
    if (c.windowManager) {
        ASSERT_TRUE(startWindowManager()) << "openbox did not take the display";
    }
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    ASSERT_NO_FATAL_FAILURE(add_archive(work, c.archivedNotes));

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    if (c.windowManager) {
        ASSERT_TRUE(desktop->xdotool({"windowactivate", "--sync", window}));
    }
    ASSERT_TRUE(desktop->clickWidget(*run, "push button", "Find in base"));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(touch_archive(work, c.archivedNotes));
    ASSERT_TRUE(desktop->type("radishes"));
    ASSERT_TRUE(desktop->keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("Find succesfull in Spring planting plan"))
        << run->standardError().constData();
    if (c.archivedNotes > 0) {
        // The archive is searched after the hit: the dialog shows, then goes.
        const QString dialog = desktop->window(*run, "Find in base", 10000);
        ASSERT_FALSE(dialog.isEmpty()) << "the long search showed no progress dialog";
        ASSERT_TRUE(desktop->windowClosed(dialog, 60000));
    }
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

    // Typing reaches the editor (a click into the text, above the search pane), and Ctrl+Q
    // from there saves it and ends the program.
    ASSERT_TRUE(desktop->clickAt(window, 600, 400));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->keys({"ctrl+End"}));
    ASSERT_TRUE(desktop->type(" zephyr"));
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(window, QString("search-keyboard-") + c.name).isEmpty());
    ASSERT_TRUE(desktop->keys({"ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000)) << "Ctrl+Q after the search did not end the program";
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QString text =
        QString::fromUtf8(read_whole_file(work + "/data/base/0000001006/text.html"));
    EXPECT_TRUE(text.contains(" zephyr")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SearchKeyboardTest,
    ::testing::Values(SearchCase{"OnABareDisplay", false, 0},
                      SearchCase{"UnderAWindowManager", true, 0},
                      SearchCase{"LongSearchUnderAWindowManager", true, 15000}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });
