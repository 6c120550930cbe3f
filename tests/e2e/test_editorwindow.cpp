/*
 * Drives the editor window as a program of its own with real X key presses and checks what it
 * stores in a note's folder. Commands go to its standard input as lines, and each answer is a line
 * of output known by its first word, while xdotool delivers the keys separately. Because the two
 * ways are not synchronised, a test repeats the "html" question until the keys show their effect,
 * and only then saves and reads the files. The window must have reported its id and readiness
 * before any key is sent.
 */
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
        // A failed start is not reported here: the process is then not running, so the first
        // wait_for_line returns false.
        process.setProgram(FOLVARA_EDITOR_WINDOW);
        process.setArguments({noteDirectory});
        process.setWorkingDirectory(workDirectory);
        process.setProcessEnvironment(environment);
        process.start();
        process.waitForStarted(10000);
    }

    // Asks the program to quit and kills it only if it is still running after five seconds, so no
    // editor window outlives its test.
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
        // Lines that don't match are read and dropped, so answers must be awaited in the order the
        // program prints them. Everything already buffered is looked at before the deadline and
        // the process state, so the last words of a program that has ended are still found.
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
            // Short waits let the loop notice the end of the process or the deadline within about
            // 100 ms.
            process.waitForReadyRead(100);
        }
    }

    QString ask(const QString &command, const QString &answer) {
        process.write((command + "\n").toUtf8());
        QString rest;
        wait_for_line(answer, &rest);
        return rest;
    }

    // Reading empties the buffer, so a second call returns only what came in since.
    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }

private:
    QProcess process;
};

class EditorWindowTest : public EndToEndTest {
protected:
    // False when xdotool can't be started, takes over 30 seconds or exits with an error.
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
    // The id comes first: waiting for READY before it would swallow the WINDOW line.
    ASSERT_TRUE(window.wait_for_line("WINDOW ", &windowId)) << qPrintable(window.errors());
    ASSERT_TRUE(window.wait_for_line("READY"));

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", windowId}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "plain strong end"}));
    // Into the word "strong": without a selection the command formats the word at the cursor.
    ASSERT_TRUE(xdotool({"key", "--delay", "20", "Left", "Left", "Left", "Left", "Left", "Left"}));
    // The text has 16 characters, so six steps left from its end put the cursor at offset 10,
    // between the "o" and the "n" of "strong".
    ASSERT_TRUE(xdotool({"key", "ctrl+b"}));

    // The keystrokes reach the program on their own way; it reports until they all took effect.
    // Bold is stored as the earlier program wrote it.
    const QRegularExpression boldSpan("<span style=\"[^\"]*font-weight:600;[^\"]*\">strong</span>");
    QString html;
    const QDeadlineTimer deadline(15000);
    while (!boldSpan.match(html).hasMatch() && !deadline.hasExpired())
        html = window.ask("html", "HTML ");
    EXPECT_TRUE(boldSpan.match(html).hasMatch()) << qPrintable(html);

    ASSERT_EQ(window.ask("save", "SAVED"), "");
    const QString saved = QString::fromUtf8(read_whole_file(note + "/text.html"));
    EXPECT_TRUE(saved.contains("plain <span style=\" font-weight:600;\">strong</span> end"))
        << qPrintable(saved);
    // The screenshot stays in the build tree for whoever looks at the run.
    const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
    QDir().mkpath(shots);
    const QString shot = shots + "/editor-ctrl-b.png";
    // The build tree outlives a run, and an old picture would satisfy the checks below.
    QFile::remove(shot);
    EXPECT_EQ(window.ask("shot " + shot, "SHOT"), "");
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 600);

    // A second Ctrl+B in the same word makes it plain again.
    ASSERT_TRUE(xdotool({"key", "ctrl+b"}));
    const QDeadlineTimer again(15000);
    // html still holds the bold answer from above, so the loop asks at least once more.
    while (boldSpan.match(html).hasMatch() && !again.hasExpired())
        html = window.ask("html", "HTML ");
    EXPECT_FALSE(boldSpan.match(html).hasMatch()) << qPrintable(html);
    EXPECT_TRUE(html.contains("plain strong end"));
}

// A picture cut in one note and pasted into another through the desktop clipboard arrives
// with its pixels, and the first note's picture file waits in the trash.
TEST_F(EditorWindowTest, PictureCutInOneNoteIsPastedIntoAnotherWithItsPixels) {
    const QString work = prepareWorkDirectory();
    const QString first = work + "/data/base/e2e-first";
    const QString second = work + "/data/base/e2e-second";
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    // One plain colour in a lossless format, so a single pixel can be compared exactly after the
    // paste.
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(first + "/image1.png", "PNG"));
    write_whole_file(first + "/text.html",
                     "<html><body><p>cut <img src=\"image1.png\" /> me</p></body></html>");
    write_whole_file(second + "/text.html", "<html><body><p>here:</p></body></html>");

    EditorWindow source(work, first, environment);
    QString sourceId;
    ASSERT_TRUE(source.wait_for_line("WINDOW ", &sourceId)) << qPrintable(source.errors());
    ASSERT_TRUE(source.wait_for_line("READY"));
    // Both editors run at once, because an X clipboard is served by the program that owns it: the
    // source must still be there when the target pastes.
    EditorWindow target(work, second, environment);
    QString targetId;
    ASSERT_TRUE(target.wait_for_line("WINDOW ", &targetId)) << qPrintable(target.errors());
    ASSERT_TRUE(target.wait_for_line("READY"));

    // Asks at least once and also returns the last answer on timeout, so callers check the
    // condition again.
    const auto wait_for_html = [](EditorWindow &window, const std::function<bool(QString)> &ok) {
        QString html;
        const QDeadlineTimer deadline(15000);
        do
            html = window.ask("html", "HTML ");
        while (!ok(html) && !deadline.hasExpired());
        return html;
    };

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", sourceId}));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "ctrl+a", "ctrl+x"}));
    // The cut must have taken effect before the focus moves, or the paste could come too early.
    QString html = wait_for_html(source, [](const QString &h) { return !h.contains("<img"); });
    ASSERT_FALSE(html.contains("<img")) << qPrintable(html);
    ASSERT_EQ(source.ask("save", "SAVED"), "");

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", targetId}));
    ASSERT_TRUE(xdotool({"key", "--delay", "50", "ctrl+End", "ctrl+v"}));
    html = wait_for_html(target, [](const QString &h) { return h.contains("<img"); });
    ASSERT_TRUE(html.contains("<img")) << qPrintable(html);
    ASSERT_EQ(target.ask("save", "SAVED"), "");

    const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
    QDir().mkpath(shots);
    EXPECT_EQ(target.ask("shot " + shots + "/editor-pasted-picture.png", "SHOT"), "");

    const QStringList pasted = QDir(second).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(pasted.size(), 1);
    // The pasted picture gets a file name of its own, which the saved text must refer to.
    EXPECT_NE(pasted.first(), "image1.png");
    EXPECT_EQ(QImage(second + "/" + pasted.first()).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(read_whole_file(second + "/text.html").contains(pasted.first().toUtf8()));

    EXPECT_TRUE(QDir(first).entryList({"*.png"}, QDir::Files).isEmpty());
    const QString trash = work + "/trash";
    // The trashed file keeps its old name behind a prefix that ends in an underscore.
    EXPECT_EQ(QDir(trash).entryList({"*_image1.png"}, QDir::Files).size(), 1)
        << qPrintable(QDir(trash).entryList().join(", "));
}

} // namespace
