// A Zim notebook and a CherryTree document come into the real program through File -> Import:
// the menu's keys, a typed path in the file dialog, the report at the end. Each becomes a new
// branch of the base file with its notes, their texts and pictures in directories of the base.

#include <QDir>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"
#include "importsources.h"

namespace {

// Drives one session of the running program through two imports in a row, then checks what they
// left on disk. Each import sends the menu keys, types a path into the dialog, closes the report
// and waits until the new branch's name is in the base file. The order matters, because the second
// import lands below the branch the first one left selected. The structure is checked only after
// the program has quit, by following the directories named in the base file to the texts and the
// picture.
class ImportEndToEndTest : public AcceptanceTest {
protected:
    bool choose(ProgramRun &run, const QString &title, const QString &path) {
        return choose_source(*desktop, run, title, path);
    }
};

TEST_F(ImportEndToEndTest, AZimNotebookAndACherryTreeDocumentComeInThroughTheMenu) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString notebook = write_zim_notebook(root.path());
    const QString document = write_cherrytree_document(root.path());

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // File -> Import -> Zim notebook...
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"alt+f", "i", "z"}));
    ASSERT_TRUE(choose(*run, "Import Zim notebook (its folder)", notebook))
        << run->standardError().right(3000).constData();
    const QString report = desktop->window(*run, "Import done");
    ASSERT_FALSE(report.isEmpty()) << run->standardError().right(3000).constData();
    EXPECT_FALSE(desktop->screenshot(report, "import-zim-report").isEmpty());
    // Both imports end in a window with this same title, so the first report has to be closed
    // before the second one is looked for.
    ASSERT_TRUE(pressDialogButton(*run, "Import done", "OK"));
    // The file itself is polled, as a closed report alone does not show that the new branch has
    // been saved.
    ASSERT_TRUE(waitUntil(
        [&] { return read_whole_file(work + "/data/folvara.xml").contains("name=\"Travel\""); }));

    // File -> Import -> CherryTree document...
    ASSERT_TRUE(desktop->focus(window));
    ASSERT_TRUE(desktop->keys({"alt+f", "i", "c"}));
    ASSERT_TRUE(choose(*run, "Import CherryTree document", document))
        << run->standardError().right(3000).constData();
    ASSERT_FALSE(desktop->window(*run, "Import done").isEmpty())
        << run->standardError().right(3000).constData();
    ASSERT_TRUE(pressDialogButton(*run, "Import done", "OK"));
    ASSERT_TRUE(waitUntil(
        [&] { return read_whole_file(work + "/data/folvara.xml").contains("name=\"Garden\""); }));
    QThread::msleep(500);
    EXPECT_FALSE(desktop->screenshot(window, "import-done").isEmpty());
    ASSERT_TRUE(desktop->focus(window));
    quit(*run);

    const QString base = work + "/data/base/";
    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int travel = find_branch(branches, "Travel");
    ASSERT_GE(travel, 0);
    ASSERT_EQ(branches.at(travel).notes.size(), 1);
    // A page with pages below it gives both a note and a branch of the same name: Travel holds the
    // note Trips, and the branch Trips beside it holds Lisbon.
    EXPECT_EQ(branches.at(travel).notes.at(0).name, "Trips");
    // The second import went below the branch the first one selected.
    EXPECT_EQ(sub_branch_names(branches, travel), QStringList({"Trips", "Garden"}));
    const int trips = find_branch(branches, "Trips");
    ASSERT_EQ(branches.at(trips).notes.size(), 1);
    const BaseNote lisbon = branches.at(trips).notes.at(0);
    EXPECT_EQ(lisbon.name, "Lisbon");
    const QByteArray lisbonText = read_whole_file(base + lisbon.dir + "/text.html");
    EXPECT_TRUE(lisbonText.contains("tiles"));
    EXPECT_TRUE(lisbonText.contains("<img src=\"image1.png\""));
    // A missing or undecodable picture loads as a null QImage of size 0x0, so this one comparison
    // covers presence, format and dimensions.
    EXPECT_EQ(QImage(base + lisbon.dir + "/image1.png").size(), QSize(64, 48));
    const QByteArray tripsText =
        read_whole_file(base + branches.at(travel).notes.at(0).dir + "/text.html");
    // The expected link is built from the id read out of the base file, so the test does not
    // depend on which ids the import hands out.
    EXPECT_TRUE(tripsText.contains(("folvara://note/" + lisbon.id).toUtf8()));

    const int garden = find_branch(branches, "Garden");
    ASSERT_GE(garden, 0);
    ASSERT_EQ(branches.at(garden).notes.size(), 1);
    const BaseNote roses = branches.at(garden).notes.at(0);
    EXPECT_EQ(roses.name, "Roses");
    EXPECT_EQ(roses.tags, "flowers");
    const int roseBranch = find_branch(branches, "Roses");
    ASSERT_GE(roseBranch, 0);
    ASSERT_EQ(branches.at(roseBranch).notes.size(), 1);
    // This note is fetched for its id alone, which the link in the parent's text must carry.
    const BaseNote watering = branches.at(roseBranch).notes.at(0);
    const QByteArray rosesText = read_whole_file(base + roses.dir + "/text.html");
    EXPECT_TRUE(rosesText.contains("Prune in March"));
    EXPECT_TRUE(rosesText.contains(("folvara://note/" + watering.id).toUtf8()));
}

} // namespace
