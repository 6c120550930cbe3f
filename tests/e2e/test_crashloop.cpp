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

#include <ostream>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

// Four runs of 25 kills each, with seeds of their own: 100 kills in all, in runs short enough
// to go side by side within the time limit of one test. A run over a large base (its notes in a
// branch of their own, so that the clicks meet the same notes) has fewer kills: each start
// reads the whole base, each look afterwards every note, and every move rewrites it all.
constexpr int killsPerRun = 25;

struct CrashLoopRun {
    quint32 seed;
    int extraNotes;
    int kills;
};

// Named in the test's name by what it is.
void PrintTo(const CrashLoopRun &run, std::ostream *out) {
    *out << "seed " << run.seed << ", " << run.extraNotes << " more notes, " << run.kills
         << " kills";
}

class CrashLoopTest : public EndToEndTest, public ::testing::WithParamInterface<CrashLoopRun> {
protected:
    // Adds a branch of that many notes, each with its text file, at the end of the base.
    static void add_large_branch(const QString &work, int notes) {
        const QString baseFile = work + "/data/folvara.xml";
        QByteArray records;
        for (int n = 0; n < notes; ++n) {
            const QByteArray dir = QByteArray::number(3000000 + n).rightJustified(10, '0');
            records += "    <record name=\"Kept note " + QByteArray::number(n) +
                       "\" author=\"\" url=\"\" tags=\"\" ctime=\"20250101120000\" dir=\"" + dir +
                       "\" file=\"text.html\" id=\"" + QByteArray::number(800000 + n) + "\"/>\n";
            const QString directory = work + "/data/base/" + QString::fromLatin1(dir);
            QDir().mkpath(directory);
            QFile text(directory + "/text.html");
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            ASSERT_GT(text.write("<html><body><p>Kept.</p></body></html>\n"), 0);
        }
        QByteArray base = read_whole_file(baseFile);
        ASSERT_TRUE(base.contains(" </content>"));
        base.replace(" </content>",
                     "  <node name=\"Many notes\" id=\"7000001\">\n   <recordtable>\n" + records +
                         "   </recordtable>\n  </node>\n </content>");
        QFile file(baseFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(base), base.size());
    }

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
    QElapsedTimer setUpClock;
    setUpClock.start();
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    if (GetParam().extraNotes > 0) {
        ASSERT_NO_FATAL_FAILURE(add_large_branch(work, GetParam().extraNotes));
    }
    ASSERT_TRUE(damage(work).isEmpty());

    // A fixed seed, so that a failure can be run again the same way.
    QRandomGenerator random(GetParam().seed);
    const int wantedKills = GetParam().kills;
    int kills = 0;
    int killsWhileSaving = 0;
    int runsWithMoves = 0;
    int killsWhileBaseWriting = 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 setUpMs = setUpClock.elapsed();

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
        // A large base keeps the program busy for a few seconds after its window is shown (the
        // index of the links reads every note): the burst, and the kill that is to meet it,
        // come once that is over.
        if (GetParam().extraNotes > 0)
            QThread::msleep(4000);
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
        const bool baseWriting = run->standardError().lastIndexOf("Base file write begun") >
                                 run->standardError().lastIndexOf("Base file write ended");
        user.kill();
        user.waitForFinished(5000);
        ++kills;
        killsWhileSaving += saving ? 1 : 0;
        runsWithMoves += moved ? 1 : 0;
        killsWhileBaseWriting += baseWriting ? 1 : 0;

        const QStringList problems = damage(work);
        ASSERT_TRUE(problems.isEmpty())
            << "after kill " << kills << ": " << qPrintable(problems.join("\n"));
    }

    // The figures of the run, for the record.
    printf("[CRASHLOOP] set up in %lld ms; seed %u, %d more notes: %d kills, %d after a note save "
           "had begun, %d with "
           "notes moved, %d while the base file was written, %lld ms\n",
           static_cast<long long>(setUpMs), GetParam().seed, GetParam().extraNotes, kills,
           killsWhileSaving, runsWithMoves, killsWhileBaseWriting,
           static_cast<long long>(clock.elapsed()));
    fflush(stdout);
    // The clicks on the move tools really moved notes: the kills met that work too.
    EXPECT_GT(runsWithMoves, 0);

    // And the program still starts and quits cleanly over what the kills left.
    auto last = start(work);
    ASSERT_TRUE(last->waitForStderr(sessionRestored)) << last->standardError().constData();
    const QString window = mainWindowId(*last);
    ASSERT_FALSE(window.isEmpty());
    if (GetParam().extraNotes > 0)
        QThread::msleep(4000);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(last->waitForExit(GetParam().extraNotes > 0 ? 120000 : 30000));
    EXPECT_EQ(last->exitCode(), 0) << last->standardError().constData();
    printf("[CRASHLOOP] all in %lld ms\n", static_cast<long long>(setUpClock.elapsed()));
    fflush(stdout);
    EXPECT_TRUE(damage(work).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrashLoopTest,
                         ::testing::Values(CrashLoopRun{20261221u, 0, killsPerRun},
                                           CrashLoopRun{1u, 0, killsPerRun},
                                           CrashLoopRun{4711u, 0, killsPerRun},
                                           CrashLoopRun{90210u, 0, killsPerRun}));
// The base file of a hundred thousand notes, written in its own thread while the kills come.
INSTANTIATE_TEST_SUITE_P(LargeBase, CrashLoopTest,
                         ::testing::Values(CrashLoopRun{1812u, 100000, 5}));

} // namespace
