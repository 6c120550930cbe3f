// Typing survives a killed program: the real program writes a recovery copy while the user
// types, and the next start offers it back.

#include <QDir>

#include <gtest/gtest.h>

#include "desktopdriver.h"
#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class RecoveryEndToEndTest : public EndToEndTest {
protected:
    // Types into the text of the note the starter base opens with, and waits for its copy.
    void typeAndWaitForTheCopy(ProgramRun &run, const QString &text) {
        DesktopDriver desktop(environment);
        const QString window = desktop.mainWindow(run);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(desktop.focus(window));
        ASSERT_TRUE(desktop.clickAt(window, 600, 600));
        ASSERT_TRUE(desktop.keys({"ctrl+End", "Return"}));
        ASSERT_TRUE(desktop.type(text));
        ASSERT_TRUE(run.waitForStderr("Recovery copy of 0000001001 written", 20000))
            << run.standardError().constData();
    }

    // Answers the recovery dialog of the start with one key.
    void answerTheDialog(ProgramRun &run, const QString &key) {
        DesktopDriver desktop(environment);
        const QString dialog = desktop.window(run, "Recovered notes");
        ASSERT_FALSE(dialog.isEmpty()) << run.standardError().constData();
        ASSERT_TRUE(desktop.focus(dialog));
        EXPECT_FALSE(desktop.screenshot(dialog, "recovery-offer-" + key).isEmpty());
        ASSERT_TRUE(desktop.keys({key}));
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
    answerTheDialog(*second, "Return");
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
    answerTheDialog(*third, "alt+d");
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
