// The real program with the starter base, driven by real keys and clicks: a note is chosen,
// written to and the program quit with Ctrl+Q; the next start comes back to the same place.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class WorkingProgramTest : public EndToEndTest {
protected:
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        const bool ok = tool.waitForFinished(30000) && tool.exitCode() == 0;
        if (output != nullptr)
            *output = tool.readAllStandardOutput();
        return ok;
    }

    // The program's main window: the one mapped window of the process.
    QString mainWindowId(const ProgramRun &run) {
        QByteArray ids;
        if (!xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(run.pid())},
                     &ids))
            return QString();
        const QList<QByteArray> lines = ids.trimmed().split('\n');
        return lines.isEmpty() ? QString() : QString::fromLatin1(lines.first().trimmed());
    }

    // A click at a point given relative to the window's top left corner.
    bool clickAt(const QString &windowId, int x, int y) {
        return xdotool(
                   {"mousemove", "--window", windowId, QString::number(x), QString::number(y)}) &&
               xdotool({"click", "1"});
    }

    QString noteFile(const QString &work, const QString &dir) const {
        return work + "/data/base/" + dir + "/text.html";
    }

    QStringList trashFiles(const QString &work) const {
        return QDir(work + "/trash").entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(WorkingProgramTest, TypedSentenceIsSavedOnQuitAndTheNextStartComesBackToTheNote) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QByteArray previousText = read_whole_file(noteFile(work, "0000001002"));
    ASSERT_FALSE(previousText.isEmpty());

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    // The starter settings bring back "Getting started" and its first note.
    EXPECT_TRUE(run->standardError().contains("Set tree position to Getting started id 1819"));
    const QString window = mainWindowId(*run);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // Into the note list (the starter layout puts it right of the tree, below its tool line;
    // the click lands below the three notes), then with the keys to the second note.
    ASSERT_TRUE(clickAt(window, 500, 160));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "Home", "Down"}));
    ASSERT_TRUE(run->waitForStderr("0000001002/text.html")) << run->standardError().constData();

    // Into the text below the header, to its end, and a sentence.
    ASSERT_TRUE(clickAt(window, 600, 600));
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"}));
    const QString sentence = "Typed by real keys before quitting.";
    ASSERT_TRUE(xdotool({"type", "--delay", "20", sentence}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));

    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QString saved = QString::fromUtf8(read_whole_file(noteFile(work, "0000001002")));
    EXPECT_TRUE(saved.contains(sentence)) << qPrintable(saved);

    // The previous text lies in the trash under its prefix.
    bool previousInTrash = false;
    const QRegularExpression trashName("^\\d{10}_text\\.html$");
    for (const QString &name : trashFiles(work))
        previousInTrash |= trashName.match(name).hasMatch() &&
                           read_whole_file(work + "/trash/" + name) == previousText;
    EXPECT_TRUE(previousInTrash) << qPrintable(trashFiles(work).join(", "));

    {
        const QSettings conf(work + "/conf.ini", QSettings::IniFormat);
        EXPECT_EQ(conf.value("mainwingeometry").toStringList().join(","), "155,24,864,711");
        EXPECT_EQ(conf.value("tree_position").toStringList().join(","), "0,1818,1819");
        EXPECT_EQ(conf.value("recordtable_position").toString(), "1");
        const QRegularExpression twoSizes("^\\d+,\\d+$");
        EXPECT_TRUE(
            twoSizes.match(conf.value("hspl_size_list").toStringList().join(",")).hasMatch());
        EXPECT_TRUE(
            twoSizes.match(conf.value("vspl_size_list").toStringList().join(",")).hasMatch());
        // The search pane stayed hidden, so its splitter sizes are the starter ones.
        EXPECT_EQ(conf.value("findsplitter_size_list").toStringList().join(","), "517,141");
    }

    // The next start comes back to the same branch and note, and shows the sentence.
    auto again = start(work);
    ASSERT_TRUE(again->waitForStderr(sessionRestored)) << again->standardError().constData();
    const QByteArray log = again->standardError();
    EXPECT_TRUE(log.contains("Set tree position to Getting started id 1819"));
    EXPECT_TRUE(log.contains("recordtablescreen::select() : current item num  1"));
    EXPECT_TRUE(log.contains("0000001002/text.html")) << log.constData();

    const QString windowAgain = mainWindowId(*again);
    ASSERT_FALSE(windowAgain.isEmpty());
    // Let the window paint before the picture is taken.
    QThread::msleep(1500);
    const QString shot = screenshot(windowAgain, "main-window");
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(864, 711));

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", windowAgain}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(again->waitForExit(30000));
    EXPECT_EQ(again->exitCode(), 0);
    // Nothing was changed in the second run: the note was not written again.
    EXPECT_EQ(QString::fromUtf8(read_whole_file(noteFile(work, "0000001002"))), saved);
}

} // namespace
