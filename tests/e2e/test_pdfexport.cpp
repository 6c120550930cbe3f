// The real program exports the note it shows as a PDF: Ctrl+D, a typed file name, Return.

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

const QByteArray sessionRestored = "[DBG] Restore session succesfull";

class PdfExportEndToEndTest : public EndToEndTest {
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

    // The first visible window of the process, with a title matching when one is given.
    QString windowId(const ProgramRun &run, const QString &title = QString()) {
        QStringList arguments{"search", "--sync", "--onlyvisible", "--pid",
                              QString::number(run.pid())};
        if (!title.isEmpty())
            arguments << "--name" << title;
        QByteArray ids;
        if (!xdotool(arguments, &ids))
            return QString();
        const QList<QByteArray> lines = ids.trimmed().split('\n');
        return lines.isEmpty() ? QString() : QString::fromLatin1(lines.first().trimmed());
    }

    static bool waitForFile(const QString &fileName, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!QFileInfo::exists(fileName)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }
};

TEST_F(PdfExportEndToEndTest, CtrlDWritesTheShownNoteAsPdf) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString out = root.path() + "/export";
    ASSERT_TRUE(QDir().mkpath(out));

    auto run = start(work);
    ASSERT_TRUE(run->waitForStderr(sessionRestored)) << run->standardError().constData();
    const QString window = windowId(*run);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(xdotool({"key", "ctrl+d"}));
    const QString dialog = windowId(*run, "Export PDF");
    ASSERT_FALSE(dialog.isEmpty()) << run->standardError().constData();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialog}));
    // The file name field has the focus once the dialog has settled; keys typed before that
    // are lost. The name has no suffix.
    QThread::msleep(1000);
    // On a loaded machine the very first key can still go astray; a doubled leading slash
    // names the same absolute path with or without it.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "/" + out + "/welcome"}));
    QThread::msleep(500);
    screenshot(dialog, "pdf-export-dialog");
    ASSERT_TRUE(xdotool({"key", "Return"}));

    const QString pdf = out + "/welcome.pdf";
    const bool written = waitForFile(pdf, 30000);
    screenshot(window, "pdf-export-after");
    ASSERT_TRUE(written) << run->standardError().constData();
    // The file takes its name only once it is complete.
    EXPECT_TRUE(read_whole_file(pdf).startsWith("%PDF-"));

    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_EQ(text.exitCode(), 0);
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains("Welcome to Folvara")) << qPrintable(words);
    EXPECT_TRUE(words.contains("Everything is saved at once in plain")) << qPrintable(words);

    const QString shots = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts";
    QDir().mkpath(shots);
    const QString prefix = shots + "/pdf-export-page1";
    QFile::remove(prefix + ".png");
    QProcess render;
    render.start("pdftoppm",
                 {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(page.width(), page.height());

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(run->waitForExit(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().constData();
}

} // namespace
