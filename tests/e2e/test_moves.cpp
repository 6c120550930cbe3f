// The real program with the starter base: a note dragged with the mouse from the note list onto
// another branch of the tree moves there, and a branch dragged onto another goes below it; after
// quitting the base file names the note in its new branch with its id and directory, its text is
// untouched, and the branch is below the other with its note.

#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

// The notes of a base file as "branch name: note id/dir", in the file's order.
QStringList saved_notes(const QByteArray &file) {
    QStringList notes;
    QStringList open;
    QXmlStreamReader xml(file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"node")
            open << xml.attributes().value("name").toString();
        else if (xml.isEndElement() && xml.name() == u"node")
            open.removeLast();
        else if (xml.isStartElement() && xml.name() == u"record" && !open.isEmpty())
            notes << open.last() + ": " + xml.attributes().value("id").toString() + "/" +
                         xml.attributes().value("dir").toString();
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return notes;
}

class MoveByDragTest : public AcceptanceTest {
protected:
    // Pressed at one point, moved in steps (a drag starts after some distance), released over
    // the other.
    bool drag(QPoint from, QPoint to) {
        const auto at = [](QPoint p) {
            return QStringList{QString::number(p.x()), QString::number(p.y())};
        };
        if (!desktop->xdotool(QStringList{"mousemove"} + at(from)) ||
            !desktop->xdotool({"mousedown", "1"}))
            return false;
        for (int i = 1; i <= 10; ++i) {
            QThread::msleep(60);
            if (!desktop->xdotool(QStringList{"mousemove"} + at(from + (to - from) * i / 10)))
                return false;
        }
        QThread::msleep(300);
        if (!desktop->xdotool(QStringList{"mousemove"} + at(to + QPoint(1, 0))))
            return false;
        QThread::msleep(300);
        return desktop->xdotool({"mouseup", "1"});
    }
};

TEST_F(MoveByDragTest, ANoteDraggedOntoABranchMovesThereWithItsIdAndDirectory) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString note = work + "/data/base/0000001001/text.html";
    const QByteArray text = read_whole_file(note);
    ASSERT_FALSE(text.isEmpty());

    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    const QPoint from = desktop->widgetCentre(*run, "list item", "Welcome to Folvara");
    // The rows of a tree view are table cells to the accessibility interface.
    const QPoint to = desktop->widgetCentre(*run, "table cell", "Reading list [1]");
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());

    ASSERT_TRUE(drag(from, to));

    ASSERT_TRUE(waitUntil([&] {
        return saved_notes(read_whole_file(work + "/data/folvara.xml"))
            .contains("Reading list: 1001/0000001001");
    })) << run->standardError().constData();

    // A branch dragged onto another goes below it with its notes; the view keeps it.
    const QPoint tips = desktop->widgetCentre(*run, "table cell", "Tips [1]");
    const QPoint projects = desktop->widgetCentre(*run, "table cell", "Projects");
    ASSERT_FALSE(tips.isNull());
    ASSERT_FALSE(projects.isNull());
    ASSERT_TRUE(drag(tips, projects));
    const QStringList afterBoth = {
        "Getting started: 1002/0000001002", "Getting started: 1003/0000001003",
        "Garden: 1005/0000001005",          "Tips: 1004/0000001004",
        "Reading list: 1006/0000001006",    "Reading list: 1001/0000001001"};
    ASSERT_TRUE(waitUntil([&] {
        return saved_notes(read_whole_file(work + "/data/folvara.xml")) == afterBoth;
    })) << run->standardError().constData();
    QThread::msleep(1000);
    desktop->screenshot(window, "move-by-drag");
    quit(*run);

    // Tips is below Projects, after Garden, once.
    const QByteArray base = read_whole_file(work + "/data/folvara.xml");
    EXPECT_EQ(saved_notes(base), afterBoth);
    EXPECT_EQ(base.count("<node name=\"Tips\""), 1);
    EXPECT_GT(base.indexOf("<node name=\"Tips\""), base.indexOf("<node name=\"Garden\""));
    // At Garden's depth: its sibling.
    const auto depth = [&base](const char *name) {
        const qsizetype at = base.indexOf(QByteArray("<node name=\"") + name + "\"");
        return at - base.lastIndexOf('\n', at);
    };
    EXPECT_EQ(depth("Tips"), depth("Garden")) << base.constData();
    EXPECT_EQ(read_whole_file(note), text);
}

} // namespace
