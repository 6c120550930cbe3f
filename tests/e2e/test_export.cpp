// The real program imports a Zim notebook and a CherryTree document through File > Import and
// exports the imported branch as an HTML site through File > Export; a browser shows the site
// from the disk: the index with the branch tree, and a note's page with its picture.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include "acceptance.h"
#include "importsources.h"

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

// Every page of the site, by its file name without the suffix; the index apart.
QHash<QString, QString> site_pages(const QString &site) {
    QHash<QString, QString> pages;
    QDirIterator it(site, {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString page = it.next();
        if (page != site + "/index.html")
            pages.insert(QFileInfo(page).completeBaseName(), page);
    }
    return pages;
}

// The files the links and pictures of a page lead to, as clean paths; web addresses apart.
// A link that leads to no file of the site is reported.
QStringList link_targets(const QString &page, const QString &site) {
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    QStringList targets;
    const QString html = QString::fromUtf8(read_whole_file(page));
    QRegularExpressionMatchIterator it = reference.globalMatch(html);
    while (it.hasNext()) {
        QString link = it.next().captured(1).replace("&amp;", "&");
        if (link.startsWith("http:") || link.startsWith("https:") || link.startsWith("mailto:") ||
            link.startsWith('#'))
            continue;
        link = QUrl::fromPercentEncoding(link.section('#', 0, 0).toUtf8());
        const QString target = QDir::cleanPath(QFileInfo(page).absolutePath() + "/" + link);
        EXPECT_TRUE(QFileInfo(target).isFile() && target.startsWith(site + "/"))
            << qPrintable(page) << " links to " << qPrintable(link);
        targets << target;
    }
    return targets;
}

TEST_F(ExportEndToEndTest, AnImportedBranchExportedAsHtmlSiteOpensInABrowser) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "printdebugmessages", "true");
    const QString notebook = write_zim_notebook(root.path());
    const QString document = write_cherrytree_document(root.path());
    const QString out = root.path() + "/export";
    ASSERT_TRUE(QDir().mkpath(out));

    // Where the keyboard goes once the dialogs are gone is the window manager's to decide.
    ASSERT_TRUE(startWindowManager()) << "openbox did not take the display";
    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());

    // The notebook comes in as the branch "Travel", the document as "Garden" below it, the
    // branch the first import selected.
    const auto import = [&](const QString &key, const QString &title, const QString &source,
                            const QString &branch) {
        ASSERT_TRUE(desktop->focus(window));
        ASSERT_TRUE(desktop->keys({"alt+f", "i", key}));
        ASSERT_TRUE(choose_source(*desktop, *run, title, source))
            << run->standardError().right(3000).constData();
        ASSERT_FALSE(desktop->window(*run, "Import done").isEmpty())
            << run->standardError().right(3000).constData();
        ASSERT_TRUE(pressDialogButton(*run, "Import done", "OK"));
        ASSERT_TRUE(waitUntil([&] {
            return read_whole_file(work + "/data/folvara.xml")
                .contains(("name=\"" + branch + "\"").toUtf8());
        }));
    };
    import("z", "Import Zim notebook (its folder)", notebook, "Travel");
    import("c", "Import CherryTree document", document, "Garden");

    // The imported branch "Travel", which holds both imports; the tree counts its one note.
    const QByteArray shown = "In recordtablescreen set new model stop";
    const int tables = int(run->standardError().count(shown));
    ASSERT_TRUE(desktop->clickWidget(*run, "table cell", "Travel [1]"));
    ASSERT_TRUE(waitForCount(*run, shown, tables + 1)) << run->standardError().constData();

    // File > Export > Branch as HTML site...
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "File"));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Export"));
    QThread::msleep(300);
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Branch as HTML site..."));
    ASSERT_TRUE(answerDialog(*run, "Export branch as HTML site", {"Return"}, out));
    const QString site = out + "/Travel";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(site + "/index.html"); }))
        << run->standardError().right(3000).constData();
    const QString closing = desktop->window(*run, "Export branch as HTML site");
    ASSERT_FALSE(closing.isEmpty());
    QThread::msleep(300);
    EXPECT_FALSE(desktop->screenshot(closing, "export-html-done").isEmpty());
    ASSERT_TRUE(pressDialogButton(*run, "Export branch as HTML site", "OK"));
    quit(*run);

    // Every note of the imported branch has its page, and nothing else was written.
    const QList<BaseBranch> branches = read_base(work + "/data/folvara.xml");
    const int travel = find_branch(branches, "Travel");
    ASSERT_GE(travel, 0);
    QStringList titles;
    for (int b = 0; b < branches.size(); ++b) {
        bool inside = false;
        for (int up = b; up >= 0 && !inside; up = branches.at(up).parent)
            inside = up == travel;
        for (const BaseNote &note : branches.at(b).notes)
            if (inside)
                titles << note.name;
    }
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Lisbon", "Roses", "Trips", "Watering"}));
    const QHash<QString, QString> pages = site_pages(site);
    QStringList paged = pages.keys();
    paged.sort();
    EXPECT_EQ(paged, titles);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Travel"});

    // Every link of every page leads to a file of the site; the index to every page, the
    // imported links between notes to the pages of their targets.
    const QStringList fromIndex = link_targets(site + "/index.html", site);
    for (const QString &page : pages)
        EXPECT_TRUE(fromIndex.contains(page)) << qPrintable(page);
    for (const QString &page : pages)
        link_targets(page, site);
    EXPECT_TRUE(link_targets(pages.value("Trips"), site).contains(pages.value("Lisbon")));
    EXPECT_TRUE(link_targets(pages.value("Roses"), site).contains(pages.value("Watering")));
    const QStringList pictures = link_targets(pages.value("Lisbon"), site).filter(".png");
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(QImage(pictures.first()).size(), QSize(64, 48));

    const QString index = browser_screenshot(site + "/index.html", "export-html-index");
    ASSERT_FALSE(index.isEmpty());
    // The tree's links are drawn in the browser's link blue.
    EXPECT_GT(coloured_pixels(QImage(index), qRgb(0, 0, 238)), 200);

    const QString page = browser_screenshot(pages.value("Lisbon"), "export-html-page");
    ASSERT_FALSE(page.isEmpty());
    // The imported picture is shown: most of its red pixels.
    EXPECT_GT(coloured_pixels(QImage(page), qRgb(255, 0, 0)), 64 * 48 / 2);
}

} // namespace
