// The real program killed again and again at random moments while a user types and switches
// notes: after every kill the base file parses, every note it names exists, and every text file
// is whole.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

// Four runs of 25 kills each, with seeds of their own: 100 kills in all, in runs short enough
// to go side by side within the time limit of one test.
constexpr int killsPerRun = 25;

class CrashLoopTest : public EndToEndTest, public ::testing::WithParamInterface<quint32> {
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

    QString mainWindowId(const ProgramRun &run) {
        QByteArray ids;
        if (!xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(run.pid())},
                     &ids))
            return QString();
        const QList<QByteArray> lines = ids.trimmed().split('\n');
        return lines.isEmpty() ? QString() : QString::fromLatin1(lines.first().trimmed());
    }

    // What must hold after any kill; an empty list when it all does.
    static QStringList damage(const QString &work) {
        QStringList problems;
        QXmlStreamReader xml(read_whole_file(work + "/data/folvara.xml"));
        QStringList files;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"record")
                files << work + "/data/base/" + xml.attributes().value("dir").toString() + "/" +
                             xml.attributes().value("file").toString();
        }
        if (xml.hasError()) {
            problems << "base file does not parse: " + xml.errorString();
            return problems;
        }
        if (files.isEmpty())
            problems << "base file names no note";
        for (const QString &file : std::as_const(files)) {
            if (!QFileInfo(file).isFile())
                problems << "missing " + file;
            else if (!read_whole_file(file).trimmed().endsWith("</html>"))
                problems << "cut short " + file;
        }
        return problems;
    }
};

TEST_P(CrashLoopTest, KilledAtRandomMomentsTheBaseAndEveryNoteStayWhole) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    ASSERT_TRUE(damage(work).isEmpty());

    // A fixed seed, so that a failure can be run again the same way.
    QRandomGenerator random(GetParam());
    const int wantedKills = killsPerRun;
    int kills = 0;
    int killsWhileSaving = 0;
    int runsWithMoves = 0;
    QElapsedTimer clock;
    clock.start();

    const QStringList words = {"alpha", "beta", "gamma", "delta", "epsilon"};
    while (kills < wantedKills) {
        SCOPED_TRACE(kills);
        auto run = start(work);
        ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
        const QString window = mainWindowId(*run);
        ASSERT_FALSE(window.isEmpty());

        // One burst of work as a user does it: into the text, a few words, over to the note
        // list, the next or previous note (which saves the one left), now and then that note
        // moved up or down with the list's tool buttons (which rewrites the base file), and
        // again.
        // Each step is a command of its own: one xdotool chain stops at the first key list.
        QStringList burst = {"xdotool windowfocus --sync " + window};
        for (int step = 0; step < 4; ++step) {
            burst << "xdotool mousemove --window " + window + " 600 600 click 1"
                  << "xdotool key ctrl+End"
                  << "xdotool type --delay 3 '" + words.at(random.bounded(words.size())) + " '"
                  << "xdotool mousemove --window " + window + " 500 160 click 1"
                  << QString("xdotool key ") + (random.bounded(2) == 0 ? "Down" : "Up");
            // Move up and Move down stand at these places of the starter layout's note tools.
            if (random.bounded(2) == 0)
                burst << "xdotool mousemove --window " + window + " " +
                             (random.bounded(2) == 0 ? "428" : "453") + " 36 click 1";
        }
        QProcess user;
        user.setProcessEnvironment(environment);
        user.start("sh", {"-c", burst.join(" && ")});

        // The kill lands anywhere in the burst, or a little after it.
        QThread::msleep(50 + random.bounded(1500));
        run->kill();
        ASSERT_TRUE(run->waitForExit(30000));
        // What the program wrote before it died tells whether a note save had begun.
        const bool saving = run->standardError().contains("Write to file");
        const bool moved = run->standardError().contains("In moveup()") ||
                           run->standardError().contains("In movedn()");
        user.kill();
        user.waitForFinished(5000);
        ++kills;
        killsWhileSaving += saving ? 1 : 0;
        runsWithMoves += moved ? 1 : 0;

        const QStringList problems = damage(work);
        ASSERT_TRUE(problems.isEmpty())
            << "after kill " << kills << ": " << qPrintable(problems.join("\n"));
    }

    // The figures of the run, for the record.
    printf("[CRASHLOOP] seed %u: %d kills, %d after a note save had begun, %d with notes moved, "
           "%lld ms\n",
           GetParam(), kills, killsWhileSaving, runsWithMoves,
           static_cast<long long>(clock.elapsed()));
    fflush(stdout);
    // The clicks on the move tools really moved notes: the kills met that work too.
    EXPECT_GT(runsWithMoves, 0);

    // And the program still starts and quits cleanly over what the kills left.
    auto last = start(work);
    ASSERT_TRUE(last->waitForStderr(sessionRestored)) << last->standardError().constData();
    const QString window = mainWindowId(*last);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(last->waitForExit(30000));
    EXPECT_EQ(last->exitCode(), 0) << last->standardError().constData();
    EXPECT_TRUE(damage(work).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrashLoopTest, ::testing::Values(20261221u, 1u, 4711u, 90210u));

} // namespace
