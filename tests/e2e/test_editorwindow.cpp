#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include "e2esupport.h"

namespace {

// The editor program window, driven through its standard input.
class EditorWindow {
public:
    EditorWindow(const QString &workDirectory, const QString &noteDirectory,
                 const QProcessEnvironment &environment) {
        process.setProgram(FOLVARA_EDITOR_WINDOW);
        process.setArguments({noteDirectory});
        process.setWorkingDirectory(workDirectory);
        process.setProcessEnvironment(environment);
        process.start();
        process.waitForStarted(10000);
    }

    ~EditorWindow() {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Waits for a line of output that starts with prefix and returns the rest of it.
    bool wait_for_line(const QString &prefix, QString *rest = nullptr, int timeoutMs = 30000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).chopped(1);
                if (line.startsWith(prefix)) {
                    if (rest != nullptr)
                        *rest = line.mid(prefix.size());
                    return true;
                }
            }
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
        }
    }

    QString ask(const QString &command, const QString &answer) {
        process.write((command + "\n").toUtf8());
        QString rest;
        wait_for_line(answer, &rest);
        return rest;
    }

    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }

private:
    QProcess process;
};

class EditorWindowTest : public EndToEndTest {
protected:
    bool xdotool(const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }
};

TEST_F(EditorWindowTest, TypedTextWithCtrlBIsSavedBold) {
    const QString work = prepareWorkDirectory();
    const QString note = work + "/data/base/e2e-note";
    ASSERT_TRUE(QDir().mkpath(note));
    write_whole_file(note + "/text.html", "<html><body><p></p></body></html>");

    EditorWindow window(work, note, environment);
    QString windowId;
    ASSERT_TRUE(window.wait_for_line("WINDOW ", &windowId)) << qPrintable(window.errors());
    ASSERT_TRUE(window.wait_for_line("READY"));

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", windowId}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "plain strong end"}));
    // Into the word "strong": without a selection the command formats the word at the cursor.
    ASSERT_TRUE(xdotool({"key", "--delay", "20", "Left", "Left", "Left", "Left", "Left", "Left"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+b"}));

    // The keystrokes reach the program on their own way; it reports until they all took effect.
    const QRegularExpression boldSpan("<span style=\"[^\"]*font-weight:700;[^\"]*\">strong</span>");
    QString html;
    const QDeadlineTimer deadline(15000);
    while (!boldSpan.match(html).hasMatch() && !deadline.hasExpired())
        html = window.ask("html", "HTML ");
    EXPECT_TRUE(boldSpan.match(html).hasMatch()) << qPrintable(html);

    ASSERT_EQ(window.ask("save", "SAVED"), "");
    const QString saved = QString::fromUtf8(read_whole_file(note + "/text.html"));
    EXPECT_TRUE(saved.contains("plain <span style=\" font-weight:700;\">strong</span> end"))
        << qPrintable(saved);
    // The screenshot stays in the build tree for whoever looks at the run.
    const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
    QDir().mkpath(shots);
    const QString shot = shots + "/editor-ctrl-b.png";
    QFile::remove(shot);
    EXPECT_EQ(window.ask("shot " + shot, "SHOT"), "");
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 600);

    // A second Ctrl+B in the same word makes it plain again.
    ASSERT_TRUE(xdotool({"key", "ctrl+b"}));
    const QDeadlineTimer again(15000);
    while (boldSpan.match(html).hasMatch() && !again.hasExpired())
        html = window.ask("html", "HTML ");
    EXPECT_FALSE(html.contains("font-weight:700")) << qPrintable(html);
    EXPECT_TRUE(html.contains("plain strong end"));
}

} // namespace
