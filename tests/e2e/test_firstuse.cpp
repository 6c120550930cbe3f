// A new user's first edits in the real program, by real keys and clicks: a family typed into the
// font box reaches only the selected word, and Tab in the new-note dialog walks from the last
// line into the note's text.

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

class FirstUseTest : public EndToEndTest {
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

    // The first mapped window that matches; with wait, until there is one.
    QString firstWindow(const QStringList &search, bool wait = true) {
        QByteArray ids;
        const QStringList how = wait ? QStringList{"search", "--sync", "--onlyvisible"}
                                     : QStringList{"search", "--onlyvisible"};
        if (!xdotool(how + search, &ids))
            return QString();
        const QList<QByteArray> lines = ids.trimmed().split('\n');
        return ids.trimmed().isEmpty() ? QString() : QString::fromLatin1(lines.first().trimmed());
    }

    // A click at a point given relative to the window's top left corner.
    bool clickAt(const QString &windowId, int x, int y) {
        return xdotool(
                   {"mousemove", "--window", windowId, QString::number(x), QString::number(y)}) &&
               xdotool({"click", "1"});
    }

    QSize windowSize(const QString &windowId) {
        QByteArray out;
        xdotool({"getwindowgeometry", "--shell", windowId}, &out);
        const QRegularExpression width("WIDTH=(\\d+)"), height("HEIGHT=(\\d+)");
        const QString text = QString::fromLatin1(out);
        return QSize(width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt());
    }

    void quit(ProgramRun &run, const QString &window) {
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
        ASSERT_TRUE(run.waitForExit(30000));
        EXPECT_EQ(run.exitCode(), 0) << run.standardError().constData();
    }
};

TEST_F(FirstUseTest, FamilyTypedIntoTheBoxGoesToTheSelectedWordOnEnter) {
    const QString work = prepareWorkDirectory();
    auto run = start(work);
    const QString window = firstWindow({"--pid", QString::number(run->pid())});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // The starter opens "Welcome to Folvara"; a new last line with one word, selected.
    ASSERT_TRUE(clickAt(window, 600, 600));
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "Return"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Alpha"}));
    ASSERT_TRUE(xdotool({"key", "shift+ctrl+Left"}));

    // Into the family box (the starter's first tool line, right of the alignment buttons), the
    // whole name typed over the shown one, then Enter.
    ASSERT_TRUE(clickAt(window, 580, 212));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "DejaVu Serif"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    // The keys go on into the text.
    ASSERT_TRUE(xdotool({"key", "End"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", " Beta"}));
    screenshot("", "font-box");
    quit(*run, window);

    const QString saved =
        QString::fromUtf8(read_whole_file(work + "/data/base/0000001001/text.html"));
    const QRegularExpression styled("font-family:'DejaVu Serif';[^>]*>Alpha Beta</span>");
    EXPECT_TRUE(styled.match(saved).hasMatch()) << qPrintable(saved);
    // Nothing of the typed name landed in the text, and the rest kept its family.
    EXPECT_FALSE(saved.contains("ejaVu Serif<")) << qPrintable(saved);
    EXPECT_EQ(saved.count("DejaVu Serif"), 1) << qPrintable(saved);
    EXPECT_TRUE(saved.contains("Welcome to Folvara"));
}

TEST_F(FirstUseTest, TabFromTheTagsLineGoesIntoTheNewNotesText) {
    const QString work = prepareWorkDirectory();
    auto run = start(work);
    const QString window = firstWindow({"--pid", QString::number(run->pid())});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // "Add note", the first button of the note list's tool line.
    ASSERT_TRUE(clickAt(window, 264, 36));
    const QString dialog = firstWindow({"--name", "Enter a new note"});
    ASSERT_FALSE(dialog.isEmpty());

    // The starter shows all four lines: title, author, URL (left empty), tags, then the text.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Tabbed"}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Auth"}));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "Tab", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "tagone"}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Body typed after Tab"}));
    screenshot("", "new-note-dialog");

    // OK sits left of Cancel in the dialog's bottom right corner.
    const QSize size = windowSize(dialog);
    ASSERT_TRUE(size.isValid());
    ASSERT_TRUE(clickAt(dialog, size.width() - 135, size.height() - 21));
    for (int i = 0; i < 100 && !firstWindow({"--name", "Enter a new note"}, false).isEmpty(); ++i)
        QThread::msleep(50);
    quit(*run, window);

    const QString base = QString::fromUtf8(read_whole_file(work + "/data/folvara.xml"));
    const QRegularExpression record("<record name=\"Tabbed\" author=\"Auth\" url=\"\" "
                                    "tags=\"tagone\"[^>]* dir=\"(\\d+)\"");
    const QRegularExpressionMatch match = record.match(base);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(base);
    const QString text =
        QString::fromUtf8(read_whole_file(work + "/data/base/" + match.captured(1) + "/text.html"));
    EXPECT_TRUE(text.contains("Body typed after Tab")) << qPrintable(text);

    // No space went to the fold button: the fields stay shown.
    const QSettings conf(work + "/conf.ini", QSettings::IniFormat);
    EXPECT_EQ(conf.value("addnewrecord_expand_info").toString(), "1");
}

} // namespace
