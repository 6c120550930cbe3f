// The real program with the starter base: a branch is copied with the tree's context menu,
// pasted as a sub-branch elsewhere, renamed, and the original deleted, all by keys; after quitting
// the files on disk hold the copy and the trash holds the original.

#include <QDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class BranchCommandsTest : public EndToEndTest {
protected:
    // Opens the tree's context menu with a right click on the empty space below the branches,
    // which leaves the current branch as it is, and takes an entry counted from the top (Down)
    // or the bottom (Up) of the enabled ones.
    bool menu_entry(ProgramRun &run, const QString &window, const QString &direction, int steps) {
        const QByteArray opened = "In TreeScreen::on_customContextMenuRequested";
        const qsizetype before = run.standardError().count(opened);
        if (!run_xdotool({"mousemove", "--window", window, "120", "500"}) ||
            !run_xdotool({"click", "3"}))
            return false;
        bool shown = false;
        for (int wait = 0; wait < 50 && !shown; ++wait) {
            run.waitForExit(100);
            shown = run.standardError().count(opened) > before;
        }
        if (!shown)
            return false;
        QThread::msleep(300);
        QStringList presses;
        for (int i = 0; i < steps; ++i)
            presses << direction;
        return keys(presses + QStringList{"Return"});
    }
};

struct SavedNote {
    QString name;
    QString dir;
    QString id;
};

struct SavedBranch {
    QString id;
    QString parentName;
    QList<SavedNote> notes;
};

// The branches of a base file by name, each with its id, its parent's name and its notes.
QMap<QString, SavedBranch> saved_branches(const QByteArray &file) {
    QMap<QString, SavedBranch> branches;
    QStringList open; // names of the nodes around the reader
    QXmlStreamReader xml(file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"node") {
            const QString name = xml.attributes().value("name").toString();
            SavedBranch &branch = branches[name];
            branch.id = xml.attributes().value("id").toString();
            branch.parentName = open.isEmpty() ? QString() : open.last();
            open << name;
        } else if (xml.isEndElement() && xml.name() == u"node") {
            open.removeLast();
        } else if (xml.isStartElement() && xml.name() == u"record" && !open.isEmpty()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            branches[open.last()].notes
                << SavedNote{attributes.value("name").toString(),
                             attributes.value("dir").toString(), attributes.value("id").toString()};
        }
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return branches;
}

TEST_F(BranchCommandsTest, CopyPasteRenameAndDeleteTheOriginalByTheContextMenu) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString base = work + "/data/base/";
    const QStringList originalDirs = {"0000001001", "0000001002", "0000001003"};
    QList<QByteArray> originalTexts;
    for (const QString &dir : originalDirs)
        originalTexts << read_whole_file(base + dir + "/text.html");
    const QByteArray picture = read_whole_file(base + "0000001003/picture.png");
    ASSERT_FALSE(picture.isEmpty());

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    QByteArray ids;
    ASSERT_TRUE(run_xdotool(
        {"search", "--sync", "--onlyvisible", "--pid", QString::number(run->pid())}, &ids));
    const QString window = QString::fromLatin1(ids.trimmed().split('\n').first().trimmed());
    ASSERT_TRUE(run_xdotool({"windowfocus", "--sync", window}));

    // Into the tree, below its branches; then to Getting started with the keys.
    ASSERT_TRUE(run_xdotool({"mousemove", "--window", window, "120", "500"}));
    ASSERT_TRUE(run_xdotool({"click", "1"}));
    ASSERT_TRUE(keys({"Home", "Down"}));

    // Copy: the last enabled entry while the clipboard holds no branch.
    ASSERT_TRUE(menu_entry(*run, window, "Up", 1));
    ASSERT_TRUE(run->waitForStderr("Branch copy to buffer")) << run->standardError().constData();

    // To Projects, and paste as its sub item: now the last entry.
    ASSERT_TRUE(keys({"Down", "Down"}));
    ASSERT_TRUE(menu_entry(*run, window, "Up", 1));
    ASSERT_TRUE(run->waitForStderr("In paste_subbranch_recurse()"))
        << run->standardError().constData();
    ASSERT_TRUE(run->waitForStderr("Set tree position to Getting started"));

    // Rename the pasted branch, which is current: the third entry.
    ASSERT_TRUE(menu_entry(*run, window, "Down", 3));
    QThread::msleep(500);
    ASSERT_TRUE(keys({"ctrl+a"}));
    ASSERT_TRUE(run_xdotool({"type", "--delay", "30", "Copied start"}));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(run->waitForStderr("In edit_branch()"));

    // Up to the original (past Garden, Projects and Tips) and delete it: the fourth entry,
    // confirmed. Enter alone would cancel: Tab goes from Cancel to Delete, space presses it.
    QThread::msleep(300);
    ASSERT_TRUE(keys({"Up", "Up", "Up", "Up"}));
    ASSERT_TRUE(menu_entry(*run, window, "Down", 4));
    QThread::msleep(500);
    ASSERT_TRUE(keys({"Tab", "space"}));
    ASSERT_TRUE(run->waitForStderr("Save new tree finish")) << run->standardError().constData();
    // What was deleted is the original, with the copy left under Projects.
    const QByteArray log = run->standardError();
    EXPECT_TRUE(log.mid(log.lastIndexOf("Path for delete")).contains("\"1818\", \"1819\")"));

    // A picture of the window as the commands left it.
    QThread::msleep(1000);
    EXPECT_FALSE(screenshot(window, "branch-commands").isEmpty());

    // Without a window manager nobody gives the focus back to the window once a box is gone.
    ASSERT_TRUE(run_xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(keys({"ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();

    const QMap<QString, SavedBranch> branches =
        saved_branches(read_whole_file(work + "/data/folvara.xml"));
    EXPECT_FALSE(branches.contains("Getting started")) << "the original is still in the base";
    ASSERT_TRUE(branches.contains("Copied start"));
    const SavedBranch copy = branches.value("Copied start");
    EXPECT_EQ(copy.parentName, "Projects");
    EXPECT_FALSE(copy.id.isEmpty());
    EXPECT_NE(copy.id, "1819");
    const QList<SavedNote> &notes = copy.notes;
    ASSERT_EQ(notes.size(), originalDirs.size());
    for (int i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(originalDirs.contains(notes.at(i).dir));
        EXPECT_FALSE(QString("1001,1002,1003").split(',').contains(notes.at(i).id));
        EXPECT_EQ(read_whole_file(base + notes.at(i).dir + "/text.html"), originalTexts.at(i));
    }
    EXPECT_EQ(read_whole_file(base + notes.at(2).dir + "/picture.png"), picture);

    // The original's directories are gone from the base and their files are in the trash.
    const QStringList trash = QDir(work + "/trash").entryList(QDir::Files, QDir::Name);
    int textsInTrash = 0;
    bool pictureInTrash = false;
    for (const QString &name : trash) {
        const QByteArray content = read_whole_file(work + "/trash/" + name);
        textsInTrash += name.endsWith("_text.html") && originalTexts.contains(content);
        pictureInTrash |= name.endsWith("_picture.png") && content == picture;
    }
    for (const QString &dir : originalDirs)
        EXPECT_FALSE(QFileInfo::exists(base + dir)) << qPrintable(dir);
    EXPECT_EQ(textsInTrash, 3) << qPrintable(trash.join(", "));
    EXPECT_TRUE(pictureInTrash);
}

} // namespace
