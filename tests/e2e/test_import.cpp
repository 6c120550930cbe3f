// A Zim notebook and a CherryTree document come into the real program through File -> Import:
// the menu's keys, a typed path in the file dialog, the report at the end. Each becomes a new
// branch of the base file with its notes, their texts and pictures in directories of the base.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class ImportEndToEndTest : public AcceptanceTest {
protected:
    // Answers the file dialog with a typed path.
    bool choose(ProgramRun &run, const QString &title, const QString &path) {
        const QString dialog = desktop->window(run, title);
        if (dialog.isEmpty())
            return false;
        desktop->focus(dialog);
        // The name field has the focus once the dialog has settled.
        QThread::msleep(1000);
        return desktop->type(path) && desktop->keys({"Return"});
    }
};

QByteArray red_png() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(ImportEndToEndTest, AZimNotebookAndACherryTreeDocumentComeInThroughTheMenu) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");

    const QString notebook = root.path() + "/Travel notes";
    QDir().mkpath(notebook + "/Trips/Lisbon");
    write_whole_file(notebook + "/notebook.zim", "[Notebook]\nversion=0.4\nname=Travel\n");
    const QByteArray header = "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n"
                              "Creation-Date: 2021-05-06T07:08:09+00:00\n\n";
    write_whole_file(notebook + "/Trips.txt", header + "====== Trips ======\nAll **trips** "
                                                       "listed, see [[Trips:Lisbon]].\n");
    write_whole_file(notebook + "/Trips/Lisbon.txt",
                     header + "====== Lisbon ======\nTrams and //tiles// {{./tram.png}}\n");
    write_whole_file(notebook + "/Trips/Lisbon/tram.png", red_png());

    const QString document = root.path() + "/Garden.ctd";
    write_whole_file(document,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cherrytree>"
                     "<node name=\"Roses\" unique_id=\"1\" prog_lang=\"custom-colors\" "
                     "tags=\"flowers\" ts_creation=\"1600000000\"><rich_text weight=\"heavy\">"
                     "Prune in March</rich_text><rich_text> then </rich_text><rich_text "
                     "link=\"node 2\">water</rich_text><node name=\"Watering\" unique_id=\"2\" "
                     "prog_lang=\"custom-colors\"><rich_text>Every evening</rich_text></node>"
                     "</node></cherrytree>\n");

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
    ASSERT_TRUE(pressDialogButton(*run, "Import done", "OK"));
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
    EXPECT_EQ(QImage(base + lisbon.dir + "/image1.png").size(), QSize(8, 6));
    const QByteArray tripsText =
        read_whole_file(base + branches.at(travel).notes.at(0).dir + "/text.html");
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
    const BaseNote watering = branches.at(roseBranch).notes.at(0);
    const QByteArray rosesText = read_whole_file(base + roses.dir + "/text.html");
    EXPECT_TRUE(rosesText.contains("Prune in March"));
    EXPECT_TRUE(rosesText.contains(("folvara://note/" + watering.id).toUtf8()));
}

} // namespace
