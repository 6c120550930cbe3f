// Typing survives a killed program: the real program writes a recovery copy while the user
// types, and the next start offers it back.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class RecoveryEndToEndTest : public EndToEndTest {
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

    QString windowNamed(const ProgramRun &run, const QString &title) {
        QByteArray ids;
        if (!xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(run.pid()),
                      "--name", "^" + title + "$"},
                     &ids))
            return QString();
        return QString::fromLatin1(ids.trimmed().split('\n').value(0));
    }

    // Types into the text of the note the starter base opens with, and waits for its copy.
    void typeAndWaitForTheCopy(ProgramRun &run, const QString &text) {
        const QString window = windowNamed(run, "Folvara");
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(xdotool({"mousemove", "--window", window, "600", "600"}));
        ASSERT_TRUE(xdotool({"click", "1"}));
        ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", text}));
        ASSERT_TRUE(run.waitForStderr("Recovery copy of 0000001001 written", 20000))
            << run.standardError().constData();
    }

    QString noteFile(const QString &work) const { return work + "/data/base/0000001001/text.html"; }
};

TEST_F(RecoveryEndToEndTest, KilledWhileTypingThenRestoredOrDiscarded) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    setConfValue(work, "recordtable_position", "0");
    const QByteArray savedText = read_whole_file(noteFile(work));
    ASSERT_FALSE(savedText.isEmpty());

    auto first = start(work);
    ASSERT_TRUE(first->waitForStderr(sessionRestored)) << first->standardError().constData();
    const QString sentence = "An hour of writing that must not be lost.";
    typeAndWaitForTheCopy(*first, sentence);
    first->kill();
    // The copy is no save.
    EXPECT_EQ(read_whole_file(noteFile(work)), savedText);

    // The next start offers the note; Enter restores it.
    auto second = start(work);
    const QString dialog = windowNamed(*second, "Recovered notes");
    ASSERT_FALSE(dialog.isEmpty()) << second->standardError().constData();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialog}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(second->waitForStderr(sessionRestored)) << second->standardError().constData();
    EXPECT_TRUE(QString::fromUtf8(read_whole_file(noteFile(work))).contains(sentence));
    bool previousInTrash = false;
    for (const QString &name : QDir(work + "/trash").entryList(QDir::Files))
        previousInTrash |=
            name.endsWith("_text.html") && read_whole_file(work + "/trash/" + name) == savedText;
    EXPECT_TRUE(previousInTrash);
    EXPECT_TRUE(QDir(work + "/recovery").entryList(QDir::Files).isEmpty());

    // Typing again, killed again, and this time the copy is discarded.
    const QByteArray restoredText = read_whole_file(noteFile(work));
    typeAndWaitForTheCopy(*second, "Words nobody wants.");
    second->kill();

    auto third = start(work);
    const QString dialogAgain = windowNamed(*third, "Recovered notes");
    ASSERT_FALSE(dialogAgain.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialogAgain}));
    ASSERT_TRUE(xdotool({"key", "alt+d"}));
    ASSERT_TRUE(third->waitForStderr(sessionRestored)) << third->standardError().constData();
    EXPECT_EQ(read_whole_file(noteFile(work)), restoredText);
    third->kill();

    // Nothing is offered after the discard.
    auto fourth = start(work);
    ASSERT_TRUE(fourth->waitForStderr(sessionRestored)) << fourth->standardError().constData();
    EXPECT_FALSE(fourth->standardError().contains("Recovery copy"));
    fourth->terminate();
}

} // namespace
