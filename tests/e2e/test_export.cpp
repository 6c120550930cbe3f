// The real program exports a branch as an HTML site through File > Export, and a browser shows
// the site from the disk: the index with the branch tree, and a note's page with its picture.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

class ExportEndToEndTest : public AcceptanceTest {
protected:
    // A page of the site as headless Chromium shows it, kept beside the other screenshots.
    QString browser_screenshot(const QString &page, const QString &name) {
        const QString shot = QString(FOLVARA_BUILD_DIR) + "/e2e-artifacts/" + name + ".png";
        QDir().mkpath(QFileInfo(shot).absolutePath());
        QFile::remove(shot);
        QProcess browser;
        QProcessEnvironment browserEnvironment = environment;
        browserEnvironment.insert("HOME", root.path());
        browser.setProcessEnvironment(browserEnvironment);
        browser.start("chromium",
                      {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                       "--no-first-run", "--user-data-dir=" + root.path() + "/chromium",
                       "--window-size=900,700", "--screenshot=" + shot,
                       QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded)});
        if (!browser.waitForFinished(120000) || QImage(shot).isNull()) {
            ADD_FAILURE() << "chromium made no screenshot of " << qPrintable(page) << ": "
                          << browser.readAllStandardError().right(2000).constData();
            return QString();
        }
        return shot;
    }

    // How many pixels of the picture are of a colour far from white and grey: text is dark,
    // links blue, a picture coloured.
    static int coloured_pixels(const QImage &image, QRgb near) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAbs(qRed(p) - qRed(near)) + qAbs(qGreen(p) - qGreen(near)) +
                        qAbs(qBlue(p) - qBlue(near)) <
                    60)
                    ++count;
            }
        return count;
    }
};

TEST_F(ExportEndToEndTest, BranchExportedAsHtmlSiteOpensInABrowser) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString out = root.path() + "/export";
    ASSERT_TRUE(QDir().mkpath(out));

    // Where the keyboard goes once the dialogs are gone is the window manager's to decide.
    ASSERT_TRUE(startWindowManager()) << "openbox did not take the display";
    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // The branch "Folvara" with "Getting started" and "Tips".
    const QByteArray shown = "In recordtablescreen set new model stop";
    const int tables = int(run->standardError().count(shown));
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", "Folvara"));
    ASSERT_TRUE(waitForCount(*run, shown, tables + 1)) << run->standardError().constData();

    // File > Export > Branch as HTML site...
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "File"));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Export"));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Branch as HTML site..."));
    ASSERT_TRUE(answerDialog(*run, "Export branch as HTML site", {"Return"}, out));
    const QString site = out + "/Folvara";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(site + "/index.html"); }))
        << run->standardError().right(3000).constData();
    const QString closing = desktop->window(*run, "Export branch as HTML site");
    ASSERT_FALSE(closing.isEmpty());
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(closing, "export-html-done").isEmpty());
    ASSERT_TRUE(pressDialogButton(*run, "Export branch as HTML site", "OK"));
    quit(*run);

    EXPECT_TRUE(QFileInfo(site + "/Getting started/A note with a picture.html").isFile());
    EXPECT_TRUE(QFileInfo(site + "/Getting started/picture.png").isFile());
    EXPECT_TRUE(QFileInfo(site + "/Tips/Search, trash and safety.html").isFile());
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Folvara"});

    const QString index = browser_screenshot(site + "/index.html", "export-html-index");
    ASSERT_FALSE(index.isEmpty());
    // The tree's links are drawn in the browser's link blue.
    EXPECT_GT(coloured_pixels(QImage(index), qRgb(0, 0, 238)), 200);

    const QString page = browser_screenshot(site + "/Getting started/A note with a picture.html",
                                            "export-html-page");
    ASSERT_FALSE(page.isEmpty());
    const QImage picture(site + "/Getting started/picture.png");
    ASSERT_FALSE(picture.isNull());
    // The note's picture is shown: many pixels of its middle colour.
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(coloured_pixels(QImage(page), middle), 400);
}

} // namespace
