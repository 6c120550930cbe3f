// Exporting a branch: as an HTML site, as Markdown files and as one PDF; where the files go, what
// they hold, and what happens when the folder is taken, the disk is full or the user cancels.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "branchpdfexporter.h"
#include "editortextarea.h"
#include "exportedtext.h"
#include "exportnames.h"
#include "htmlsiteexporter.h"
#include "importtestsupport.h"
#include "markdownexporter.h"
#include "markdownimporter.h"
#include "modalscript.h"
#include "noteprintout.h"
#include "notestestsupport.h"
#include "testsupport.h"
#include "tmpfsover.h"
#include "treeitem.h"

namespace {

// A note as a test describes it. The html is put between the body tags as it stands, so titles
// used in it must be escaped by the caller; files maps a name to the bytes stored beside the
// note's text.
struct ExportNote {
    QString name;
    QString html; // the body inside <body>
    QMap<QString, QByteArray> files;
    QString author = QString();
    QString url = QString();
    QString tags = QString();
};

// The bytes differ from run to run, so a test can rely on their amount but not on their values.
QByteArray random_bytes(int size) {
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Every file below a directory, as paths relative to it.
QStringList files_below(const QString &directory) {
    QStringList list;
    // Hidden and system entries are included so that leftover temporary files and links without a
    // target show up in the comparisons. Sorting makes the result independent of the order in
    // which the directory is read.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(directory).relativeFilePath(it.next());
    list.sort();
    return list;
}

// Lists one level, folders and hidden entries included. Tests use it on the chosen folder to prove
// that an export left nothing beside its result.
QStringList entries_of(const QString &directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}

QString run_tool(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                 QString *errors = nullptr) {
    QProcess tool;
    tool.start(program, arguments);
    // False also covers a program that could not be started, so a missing tool gives exit code -1
    // just like a crash or a run of more than 60 seconds. Callers that pass no exitCode merely see
    // empty or partial output.
    const bool finished = tool.waitForFinished(60000);
    if (exitCode != nullptr)
        *exitCode = finished && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    if (errors != nullptr)
        *errors = QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString html_unescaped(QString text) {
    // The ampersand must come last. The text &amp;lt; stands for the literal &lt;, and replacing
    // the ampersand first would turn it into a less-than sign.
    text.replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    return text;
}

// What is wrong with a site: references that lead nowhere or out of it, pages that are no valid
// HTML (HTML Tidy's errors; its warnings are matters of style).
QStringList site_faults(const QString &site) {
    QStringList faults;
    // The root is made canonical because the targets below are too; a link somewhere in the
    // temporary path would otherwise make every target look as if it lay outside.
    const QString root = QFileInfo(site).canonicalFilePath();
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    for (const QString &page : files_below(site)) {
        if (!page.endsWith(".html"))
            continue;
        const QString pagePath = site + "/" + page;
        const QString html = QString::fromUtf8(read_file(pagePath));
        auto matches = reference.globalMatch(html);
        while (matches.hasNext()) {
            const QString value = html_unescaped(matches.next().captured(1));
            const QUrl url(value);
            // References within the page and web addresses with a host are left alone. What
            // remains must be a relative path to a file of the site.
            if (value.startsWith('#') ||
                ((url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty()))
                continue;
            // A scheme such as file:, a path from the root and an empty reference all depend on
            // more than the site's own folder, so they are faults even if something exists there.
            if (!url.scheme().isEmpty() || value.startsWith('/') || value.isEmpty()) {
                faults << page + ": not a relative link: " + value;
                continue;
            }
            // The reference is decoded and resolved from the page's folder. In Days Nights/Día
            // 1.html the value ../Plan%20%282%29.html becomes Plan (2).html in the site's root.
            // canonicalFilePath() is empty when nothing exists there, and it resolves links, so a
            // link that leads out of the site is caught.
            const QString target = QFileInfo(QFileInfo(pagePath).absolutePath() + "/" +
                                             QUrl::fromPercentEncoding(value.toUtf8()))
                                       .canonicalFilePath();
            // The slash after the root matters: without it a file in a neighbouring folder Travel2
            // would pass as being inside Travel.
            if (target.isEmpty() || !target.startsWith(root + "/") || !QFileInfo(target).isFile())
                faults << page + ": leads to no file of the site: " + value;
        }

        int exitCode = -1;
        QString errors;
        run_tool("tidy", {"-q", "-e", "-utf8", pagePath}, &exitCode, &errors);
        // Tidy exits with 0 for a page without complaints, 1 for warnings and 2 for errors. A
        // negative code means that it did not run to its end, which counts as a fault so that a
        // machine without Tidy cannot pass unnoticed.
        if (exitCode < 0 || exitCode > 1)
            faults << page + ": not valid HTML (tidy " + QString::number(exitCode) + "): " + errors;
    }
    return faults;
}

// The page that a link of a page leads to.
QString linked_file(const QString &pagePath, const QString &href) {
    // The result is empty when the target does not exist, so a comparison with a real path fails
    // rather than matching a dead link.
    return QFileInfo(QFileInfo(pagePath).absolutePath() + "/" +
                     QUrl::fromPercentEncoding(href.toUtf8()))
        .canonicalFilePath();
}

QStringList hrefs_of(const QString &html, const QString &text) {
    QStringList list;
    // Finds links whose words begin with the given text, directly or after one opening span. The
    // text is escaped so that its characters are taken literally; the addresses come back in page
    // order with their entities decoded.
    const QRegularExpression link("<a href=\"([^\"]*)\"[^>]*>(?:<span[^>]*>)?" +
                                  QRegularExpression::escape(text));
    auto matches = link.globalMatch(html);
    while (matches.hasNext())
        list << html_unescaped(matches.next().captured(1));
    return list;
}

// Gives an empty string for a page that has no title or cannot be read.
QString title_of(const QString &pagePath) {
    static const QRegularExpression title("<title>([^<]*)</title>");
    return html_unescaped(title.match(QString::fromUtf8(read_file(pagePath))).captured(1));
}

// Builds a small note base: the branches and note fields live in a tree in memory, the texts and
// pictures as files under base(). An exporter gets a branch of that tree and the base folder, and
// writes below out, which starts empty.
class ExportTest : public FolvaraTest {
protected:
    void SetUp() override {
        // The base class must be set up first, since tempDir is used below.
        FolvaraTest::SetUp();
        root = std::make_unique<TreeItem>(QMap<QString, QString>{{"id", "0"}, {"name", ""}});
        out = tempDir->path() + "/out";
        ASSERT_TRUE(QDir().mkpath(out));
    }

    QString base() const { return dataDir() + "/base"; }

    TreeItem *add_branch(TreeItem *parent, const QString &name) {
        parent->addChildren();
        // addChildren() appends one child, so the new branch is the last one. The tree keeps
        // ownership, and the returned pointer is valid as long as root lives.
        TreeItem *branch = parent->child(parent->childCount() - 1);
        branch->setData("id", QString::number(++lastId));
        branch->setData("name", name);
        return branch;
    }

    // The note's id.
    QString add_note(TreeItem *branch, const ExportNote &note) {
        const QString id = QString::number(++lastId);
        // The folder name is the id padded to ten digits: note 104 lies in 0000000104. Branches
        // and notes share one counter, so no two notes get the same folder.
        const QString dir = QString("%1").arg(lastId, 10, 10, QChar('0'));
        write_file(base() + "/" + dir + "/text.html",
                   ("<html><body>" + note.html + "</body></html>").toUtf8());
        for (auto it = note.files.cbegin(); it != note.files.cend(); ++it)
            write_file(base() + "/" + dir + "/" + it.key(), it.value());
        // The text file and the pictures are on disk before the record is added. The creation time
        // is the same for every note, and tests compare it in its exported form.
        branch->recordtable_gettabledata()->append_record(
            QMap<QString, QString>{{"name", note.name},
                                   {"author", note.author},
                                   {"url", note.url},
                                   {"tags", note.tags},
                                   {"ctime", "20250314092653"},
                                   {"dir", dir},
                                   {"file", "text.html"},
                                   {"id", id}});
        return id;
    }

    static FolderExporter::MayReplace answer(bool replace, QStringList *asked = nullptr) {
        // The callback keeps the pointer, so the list must outlive the export. It is written just
        // when the exporter asks; a list that stays empty means that nothing was in the way.
        return [replace, asked](const QString &, const QStringList &replaced) {
            if (asked != nullptr)
                *asked = replaced;
            return replace;
        };
    }

    // A trip with pictures, links between its notes, a sub-branch with a name that is no file
    // name, and links that must not leave the export.
    TreeItem *travel_branch() {
        TreeItem *travel = add_branch(root.get(), "Travel");
        TreeItem *days = add_branch(travel, "Days / Nights");
        TreeItem *other = add_branch(root.get(), "Elsewhere");
        const QString outside = add_note(other, {"Outside note", "<p>not exported</p>", {}});

        // The plan links to a note that is added after it, so the ids are worked out in advance.
        // With lastId at 104 after the outside note, the two plans get 105 and 106 and the day
        // 107. Adding a branch or note between here and those calls would make the links point
        // elsewhere.
        planId = QString::number(lastId + 1);
        const QString plan2Id = QString::number(lastId + 2);
        const QString dayId = QString::number(lastId + 3);
        add_note(travel, {"Plan",
                          "<p>See <a href=\"folvara://note/" + dayId + "\">the first day</a>, " +
                              "<a href=\"https://example.org/a?b=1&amp;c=2\">the web</a>, " +
                              "<a href=\"javascript:alert(1)\">script words</a>, " +
                              "<a href=\"file:///etc/passwd\">file words</a>, " +
                              "<a href=\"folvara://note/../x\">odd words</a>, " +
                              "<a href=\"folvara://note/" + outside + "\">outside words</a>.</p>" +
                              "<p><img src=\"image1.png\" /></p>",
                          {{"image1.png", png_bytes(Qt::red)}},
                          "Anna <Reise>",
                          "https://example.org/trip",
                          "travel, plans"});
        add_note(travel, {"Plan",
                          "<p>Second plan, back to <a href=\"folvara://note/" + planId +
                              "\">the plan</a>.</p><p><img src=\"image1.png\" /></p>",
                          {{"image1.png", png_bytes(Qt::blue)}}});
        // From the folder base/0000000107 the path ../../secret.png leads to the data folder.
        // Neither picture belongs to the note, so neither may be exported.
        add_note(days, {"Día 1",
                        "<p>Day one, <a href=\"folvara://note/" + plan2Id +
                            "\">second plan</a>.</p><p><img src=\"../../secret.png\" />" +
                            "<img src=\"/etc/hostname\" /></p>",
                        {}});
        // The file really exists, so an exporter that followed the path would find and copy it.
        // Its absence from the result is then no accident of a missing file.
        write_file(dataDir() + "/secret.png", png_bytes(Qt::green));
        return travel;
    }

    std::unique_ptr<TreeItem> root;
    QString out;
    QString planId;
    // Counting starts above the root's id 0, and the first branch or note gets 101.
    int lastId = 100;
};

// ----- names ----------------------------------------------------------------------------------

TEST(ExportNamesTest, TitlesBecomeNamesEveryFileSystemTakes) {
    // An e followed by a combining accent, which looks the same as the single character expected
    // in its place.
    const QString nfd = QString("e") + QChar(0x301) + "te";
    // Characters that some file system refuses become one space, dots and spaces at the ends go,
    // and a device name gets an underscore before its extension. The long titles fit a limit of
    // 100 bytes in UTF-8: 50 two-byte letters fill it, and after 99 letters a four-byte emoji is
    // dropped whole instead of being cut in half.
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {"Plain title", "Plain title"},
        {"../../etc/passwd", "etc passwd"},
        {"/absolute", "absolute"},
        {"a\\b:c*d?e\"f<g>h|i", "a b c d e f g h i"},
        {"tab\there\nnew line\r", "tab here new line"},
        {QString(QChar(0x202e)) + "evil" + QChar(0x200b) + "name", "evil name"},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"LPT1", "LPT1_"},
        {"nul .md", "nul_ .md"},
        {"Console", "Console"},
        {".hidden", "hidden"},
        {"trailing dots. . ", "trailing dots"},
        {"...", "fallback"},
        {"   ", "fallback"},
        {"", "fallback"},
        {nfd, QString(QChar(0xe9)) + "te"},
        {QString::fromUtf8("Smile \xF0\x9F\x98\x80"), QString::fromUtf8("Smile \xF0\x9F\x98\x80")},
        {QString(300, QChar(0x44f)), QString(50, QChar(0x44f))},
        {QString(99, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80"), QString(99, 'a')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportNames::safe_stem(c.title, "fallback"), c.name) << qPrintable(c.title);
}

TEST(ExportNamesTest, NamesInAFolderDifferAsACaseInsensitiveFileSystemSees) {
    ExportNames names;
    // The name is taken before any note gets one, so a note titled Index cannot overwrite the
    // site's own index page.
    names.take("", "index.html");
    EXPECT_EQ(names.reserve("", "Index", ".html"), "Index (2).html");
    EXPECT_EQ(names.reserve("", "Note", ".html"), "Note.html");
    EXPECT_EQ(names.reserve("", "note", ".html"), "note (2).html");
    // Note, note and NOTE are one name here, and the number goes on counting: the second gets (2)
    // and the third (3), each keeping its own spelling.
    EXPECT_EQ(names.reserve("", "NOTE", ".html"), "NOTE (3).html");
    // The composed and the decomposed accent count as the same name, though reserve() returns the
    // stem as it was passed in. Turning it into the composed form is the work of safe_stem().
    EXPECT_EQ(names.reserve("", QString("e") + QChar(0x301), ".html"),
              QString("e") + QChar(0x301) + ".html");
    EXPECT_EQ(names.reserve("", QString(QChar(0xe9)), ".html"), QString(QChar(0xe9)) + " (2).html");
    // A folder and a page of the same stem do not meet; another folder has names of its own.
    EXPECT_EQ(names.reserve("", "Note", ""), "Note");
    EXPECT_EQ(names.reserve("Note", "Note", ".html"), "Note.html");
}

// ----- HTML site ------------------------------------------------------------------------------

TEST_F(ExportTest, HtmlSiteLinksEveryPageToFilesOfTheSiteOnly) {
    TreeItem *travel = travel_branch();
    HtmlSiteExporter exporter(travel, base());
    // A refusal ends an export as Canceled, so the outcome Written also proves that the exporter
    // had nothing to ask about.
    const FolderExporter::Result result = exporter.export_to(out, answer(false));
    ASSERT_EQ(result.outcome, FolderExporter::Outcome::Written) << qPrintable(result.reason);
    // The note from the other branch is not counted, and neither are the two pictures that lie
    // outside their note's folder.
    EXPECT_EQ(result.notes, 3);
    EXPECT_EQ(result.pictures, 2);

    const QString site = out + "/Travel";
    EXPECT_EQ(result.folder, site);
    // The site's folder stands alone, so no temporary folder of the export was left beside it.
    EXPECT_EQ(entries_of(out), QStringList{"Travel"});
    // The notes have equal titles and equal picture names, so the second of each is numbered. The
    // list is in sorted order, where a space comes before a dot and capitals before small letters.
    EXPECT_EQ(files_below(site),
              (QStringList{"Days Nights/Día 1.html", "Plan (2).html", "Plan.html", "image1 (2).png",
                           "image1.png", "index.html", "style.css"}));
    EXPECT_EQ(site_faults(site), QStringList());

    // The index lists the tree: the notes of the branch, then its sub-branch with its note.
    const QString index = QString::fromUtf8(read_file(site + "/index.html"));
    EXPECT_TRUE(index.contains("<title>Travel</title>"));
    const qsizetype plan = index.indexOf(">Plan</a>");
    const qsizetype days = index.indexOf("<span class=\"branch\">Days / Nights</span>");
    const qsizetype day = index.indexOf(">Día 1</a>");
    // indexOf() gives -1 for missing text. Testing plan for that is enough: a missing days or day
    // breaks one of the other two comparisons.
    EXPECT_TRUE(plan >= 0 && plan < days && days < day) << qPrintable(index);

    // Links between notes lead to the pages of those notes; each picture is its own note's.
    const QString planPage = QString::fromUtf8(read_file(site + "/Plan.html"));
    const QString dayPage = QString::fromUtf8(read_file(site + "/Days Nights/Día 1.html"));
    const QString plan2Page = QString::fromUtf8(read_file(site + "/Plan (2).html"));
    ASSERT_EQ(hrefs_of(planPage, "the first day").size(), 1);
    // The target is identified by its page title, so the check holds whatever file name the note
    // was given.
    EXPECT_EQ(title_of(linked_file(site + "/Plan.html", hrefs_of(planPage, "the first day")[0])),
              "Día 1");
    ASSERT_EQ(hrefs_of(dayPage, "second plan").size(), 1);
    EXPECT_EQ(linked_file(site + "/Days Nights/Día 1.html", hrefs_of(dayPage, "second plan")[0]),
              QFileInfo(site + "/Plan (2).html").canonicalFilePath());
    EXPECT_EQ(read_file(site + "/image1.png"), png_bytes(Qt::red));
    EXPECT_TRUE(planPage.contains("src=\"image1.png\""));
    EXPECT_EQ(read_file(site + "/image1 (2).png"), png_bytes(Qt::blue));
    // The space and the brackets of the second name are percent-encoded in the page, while the
    // file itself carries them plainly.
    EXPECT_TRUE(plan2Page.contains("src=\"image1%20%282%29.png\""));

    // The fields head the page, as text.
    EXPECT_TRUE(planPage.contains("<h1>Plan</h1>"));
    EXPECT_TRUE(planPage.contains("Anna &lt;Reise&gt;"));
    EXPECT_TRUE(planPage.contains("<a href=\"https://example.org/trip\">"));
    EXPECT_TRUE(planPage.contains("travel, plans"));
    EXPECT_TRUE(planPage.contains("<time datetime=\"2025-03-14T09:26:53\">"));

    // Web links stay; every other link is plain text now, and no picture of the day came from
    // outside its note.
    EXPECT_EQ(hrefs_of(planPage, "the web"), QStringList{"https://example.org/a?b=1&c=2"});
    // The words of a removed link must survive. Testing both conditions separates a link turned
    // into text from one that vanished together with its words.
    for (const char *words : {"script words", "file words", "odd words", "outside words"}) {
        EXPECT_TRUE(planPage.contains(words)) << words;
        EXPECT_TRUE(hrefs_of(planPage, words).isEmpty()) << words;
    }
    for (const QString &page : {planPage, dayPage, plan2Page, index}) {
        EXPECT_FALSE(page.contains("javascript:"));
        EXPECT_FALSE(page.contains("file:"));
        EXPECT_FALSE(page.contains("folvara:"));
        EXPECT_FALSE(page.contains("secret"));
        EXPECT_FALSE(page.contains("hostname"));
    }
    // These are the two pictures outside the day's note. The plan alone lost four links, so
    // removed links are not counted as problems.
    EXPECT_EQ(result.problems.size(), 2) << qPrintable(result.problems.join("\n"));
}

TEST_F(ExportTest, HostileTitlesGiveOnePageEachInsideTheSite) {
    // The branch title would climb out of the chosen folder if it were used as a path; as a folder
    // name it becomes Top.
    TreeItem *top = add_branch(root.get(), "../Top");
    const QStringList titles = {"Note",
                                "note",
                                "NOTE",
                                "index",
                                "CON",
                                "../../x",
                                "",
                                "   ",
                                ".hidden",
                                QString(300, 'w'),
                                QString("e") + QChar(0x301),
                                QString(QChar(0xe9)),
                                "a:b*c?d",
                                "tab\tand\nline"};
    for (const QString &title : titles)
        add_note(top, {title, "<p>words of " + title.toHtmlEscaped() + "</p>", {}});
    // A branch called .. has no usable characters left and gets the fallback name branch, and CON
    // becomes CON_. The note's title turns into etc passwd, which explains the path expected
    // below.
    TreeItem *deep = add_branch(add_branch(top, ".."), "CON");
    add_note(deep, {"/etc/passwd", "<p>deep</p>", {}});

    HtmlSiteExporter exporter(top, base());
    const FolderExporter::Result result = exporter.export_to(out, answer(false));
    ASSERT_EQ(result.outcome, FolderExporter::Outcome::Written) << qPrintable(result.reason);

    EXPECT_EQ(entries_of(out), QStringList{"Top"});
    const QString site = out + "/Top";
    const QStringList files = files_below(site);
    // Each of the 14 titles must have its own page, although several of them come down to the same
    // name. The other three files are the index, the style sheet and the page of the deep note.
    EXPECT_EQ(files.size(), titles.size() + 3) << qPrintable(files.join("\n"));
    EXPECT_TRUE(files.contains("index.html"));
    EXPECT_TRUE(files.contains("branch/CON_/etc passwd.html")) << qPrintable(files.join("\n"));
    EXPECT_TRUE(QString::fromUtf8(read_file(site + "/index.html")).contains("class=\"tree\""));

    // Control characters, both kinds of slash and the characters that Windows does not allow in a
    // name. The check runs on single path parts, so the slashes between folders do not count.
    static const QRegularExpression refused(QStringLiteral("[\\x00-\\x1f\\x7f/\\\\:*?\"<>|]"));
    QSet<QString> seen;
    for (const QString &file : files) {
        for (const QString &name : file.split('/')) {
            EXPECT_FALSE(refused.match(name).hasMatch()) << qPrintable(name);
            // 255 is the longest name common file systems take. It is measured in bytes of UTF-8,
            // since a title of few letters can need several times as many bytes.
            EXPECT_LE(name.toUtf8().size(), 255) << qPrintable(name);
            EXPECT_FALSE(name.startsWith('.') || name.endsWith('.') || name.endsWith(' '))
                << qPrintable(name);
            EXPECT_EQ(name, name.normalized(QString::NormalizationForm_C)) << qPrintable(name);
        }
        // The keys ignore differences that a case-insensitive file system does not see, so two
        // files with one key would overwrite each other there. The key covers the whole relative
        // path, hence equal names in different folders are allowed.
        EXPECT_FALSE(seen.contains(ExportNames::comparison_key(file))) << qPrintable(file);
        seen.insert(ExportNames::comparison_key(file));
    }
    EXPECT_EQ(site_faults(site), QStringList());
}

// ----- the chosen folder ----------------------------------------------------------------------

TEST_F(ExportTest, FilesInTheWayAreReplacedOnlyWhenTheUserSaysSo) {
    TreeItem *travel = travel_branch();
    HtmlSiteExporter first(travel, base());
    ASSERT_EQ(first.export_to(out, answer(false)).outcome, FolderExporter::Outcome::Written);

    const QString site = out + "/Travel";
    // Three situations are prepared in the earlier export: a page changed by the user, a file that
    // the export does not know, and a page replaced by a link to a file outside.
    write_file(site + "/index.html", "mine");
    write_file(site + "/my own.txt", "kept");
    write_file(tempDir->path() + "/outside.txt", "outside");
    ASSERT_TRUE(QFile::remove(site + "/Plan.html"));
    ASSERT_TRUE(QFile::link(tempDir->path() + "/outside.txt", site + "/Plan.html"));
    // Taken after the changes above, so that equality later means that the refused export touched
    // neither the user's files nor its own earlier pages.
    const QMap<QString, QByteArray> before = snapshot(out);

    QStringList asked;
    HtmlSiteExporter refused(travel, base());
    EXPECT_EQ(refused.export_to(out, answer(false, &asked)).outcome,
              FolderExporter::Outcome::Canceled);
    // The names are relative to the chosen folder and start with the site's folder. The user's own
    // file is not listed, because nothing in the export would replace it.
    EXPECT_TRUE(asked.contains("Travel/index.html")) << qPrintable(asked.join(", "));
    EXPECT_TRUE(asked.contains("Travel/Plan.html"));
    EXPECT_TRUE(asked.contains("Travel/Days Nights/Día 1.html"));
    EXPECT_FALSE(asked.contains("Travel/my own.txt"));
    EXPECT_EQ(snapshot(out), before);
    // The target's content could be the same with or without the link, so the link itself is
    // checked too.
    EXPECT_TRUE(QFileInfo(site + "/Plan.html").isSymLink());

    HtmlSiteExporter replacing(travel, base());
    EXPECT_EQ(replacing.export_to(out, answer(true)).outcome, FolderExporter::Outcome::Written);
    EXPECT_EQ(entries_of(out), QStringList{"Travel"});
    EXPECT_TRUE(QString::fromUtf8(read_file(site + "/index.html")).contains("class=\"tree\""));
    // The link must be replaced by a real page. Writing through it would have put the page into
    // outside.txt, which the check of that file's words would reveal.
    EXPECT_FALSE(QFileInfo(site + "/Plan.html").isSymLink());
    EXPECT_TRUE(QString::fromUtf8(read_file(site + "/Plan.html")).contains("<h1>Plan</h1>"));
    EXPECT_EQ(read_file(tempDir->path() + "/outside.txt"), "outside");
    // Agreeing to the replacement covers the listed files; a file of the user's in the same folder
    // stays.
    EXPECT_EQ(read_file(site + "/my own.txt"), "kept");
    EXPECT_EQ(site_faults(site), QStringList());
}

TEST_F(ExportTest, ALinkInPlaceOfTheFolderIsReplacedNeverFollowed) {
    TreeItem *travel = travel_branch();
    const QString elsewhere = tempDir->path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The export's own folder name is taken by a link to an existing, empty folder, so following
    // it would work without any error and put the files in the wrong place.
    ASSERT_TRUE(QFile::link(elsewhere, out + "/Travel"));

    QStringList asked;
    MarkdownExporter exporter(travel, base());
    EXPECT_EQ(exporter.export_to(out, answer(true, &asked)).outcome,
              FolderExporter::Outcome::Written);
    // The link is reported as one entry, with no files below it.
    EXPECT_EQ(asked, QStringList{"Travel"});
    EXPECT_FALSE(QFileInfo(out + "/Travel").isSymLink());
    EXPECT_TRUE(QFileInfo(out + "/Travel/Plan.md").isFile());
    // The folder behind the link is still there and still empty: neither written to nor emptied
    // along with the link.
    EXPECT_EQ(entries_of(elsewhere), QStringList());
}

TEST_F(ExportTest, CancelLeavesTheChosenFolderAsItWas) {
    TreeItem *many = add_branch(root.get(), "Many");
    // The number of notes has to be large enough for the second progress call to come before the
    // end; the checks below depend on that.
    for (int i = 0; i < 150; ++i)
        add_note(many, {QString("Note %1").arg(i), "<p>words</p>", {}});
    HtmlSiteExporter exporter(many, base());
    QList<int> told;
    const FolderExporter::Result result =
        exporter.export_to(out, answer(true), [&told](int done, int total) {
            told << done;
            EXPECT_EQ(total, 150);
            // Returning false cancels. The first call makes the size 1 and goes on, the second
            // makes it 2 and stops, so a third entry in the list would mean that the answer was
            // ignored.
            return told.size() < 2;
        });
    EXPECT_EQ(result.outcome, FolderExporter::Outcome::Canceled);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.first(), 0);
    // The second call comes after some notes and before the last one, so work had been done that
    // the cancelled export has to clear away.
    EXPECT_GT(told.last(), 0);
    EXPECT_LT(told.last(), 150);
    EXPECT_EQ(entries_of(out), QStringList());
}

TEST_F(ExportTest, AFullDiskIsToldAndLeavesThePreviousExportWhole) {
    QDir().mkpath(out);
    // The limit of 256 KB is what makes the disk full. Mounting needs rights that an ordinary run
    // lacks, and then the test is skipped instead of failing.
    TmpfsOver disk(out, false, "size=256k");
    if (!disk.is_mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(disk.why_not());

    TreeItem *travel = add_branch(root.get(), "Travel");
    add_note(travel, {"Small", "<p>small</p>", {}});
    HtmlSiteExporter small(travel, base());
    // The small export fits and gives the state that the failing ones have to preserve.
    ASSERT_EQ(small.export_to(out, answer(false)).outcome, FolderExporter::Outcome::Written);
    const QMap<QString, QByteArray> before = snapshot(out);

    // Four pictures of 100 KB are about 400 KB, more than the 256 KB of the disk, so the export
    // cannot finish whatever its pages take.
    for (int i = 0; i < 4; ++i)
        add_note(travel, {QString("Big %1").arg(i),
                          "<p><img src=\"big.png\" /></p>",
                          {{"big.png", random_bytes(100 * 1024)}}});
    // Both kinds of export run against the same full disk. The first failure must have freed what
    // it wrote, or the snapshot comparison would already fail in the first round.
    for (const bool html : {true, false}) {
        std::unique_ptr<FolderExporter> exporter;
        if (html)
            exporter = std::make_unique<HtmlSiteExporter>(travel, base());
        else
            exporter = std::make_unique<MarkdownExporter>(travel, base());
        // The earlier export is in the way, yet the question must not come: the room runs out
        // while the files are being prepared, before anything is to be replaced.
        bool asked = false;
        const FolderExporter::Result result =
            exporter->export_to(out, [&asked](const QString &, const QStringList &) {
                asked = true;
                return true;
            });
        EXPECT_EQ(result.outcome, FolderExporter::Outcome::Failed);
        // The reason must contain the system's own words for a full disk, so a general failure
        // message is not enough.
        EXPECT_TRUE(result.reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << qPrintable(result.reason);
        EXPECT_FALSE(asked);
        EXPECT_EQ(snapshot(out), before);
    }
}

// ----- Markdown -------------------------------------------------------------------------------

TEST_F(ExportTest, MarkdownFilesOpenWithFrontMatterAndLinkAsRelativeFiles) {
    TreeItem *travel = travel_branch();
    // Row 0 of the travel branch is the first of the two notes called Plan. Renaming it gives a
    // title full of characters that are special in YAML, and it leaves the name Plan.md free for
    // the second note, which therefore gets no number.
    TreeItem *plan = travel;
    plan->recordtable_gettabledata()->set_field("name", "Plan: \"the\n- first\" \\ one", 0);
    add_note(travel,
             {"Formatted", "<p><b>bold</b> and <i>italic</i></p><ul><li>one</li></ul>", {}});

    MarkdownExporter exporter(travel, base());
    const FolderExporter::Result result = exporter.export_to(out, answer(false));
    ASSERT_EQ(result.outcome, FolderExporter::Outcome::Written) << qPrintable(result.reason);
    const QString folder = out + "/Travel";
    EXPECT_EQ(files_below(folder),
              (QStringList{"Days Nights/Día 1.md", "Formatted.md", "Plan the - first one.md",
                           "Plan.md", "image1 (2).png", "image1.png"}));

    const QString planText = QString::fromUtf8(read_file(folder + "/Plan the - first one.md"));
    ASSERT_TRUE(planText.startsWith("---\n"));
    // Takes the text between the two marker lines: the first 4 characters are the opening dashes
    // and their newline, and the length is reduced by the same 4.
    const QString frontMatter = planText.mid(4, planText.indexOf("\n---\n", 4) - 4);
    // A YAML reader gives back every field as it was.
    QProcess yaml;
    // The YAML reader turns the creation time into a date object, which JSON cannot hold, so it is
    // made a string first. Sorted keys give one fixed line to compare with.
    yaml.start("/usr/bin/python3",
               {"-c", "import sys, yaml, json; d = yaml.safe_load(sys.stdin.read()); "
                      "d['created'] = str(d['created']); print(json.dumps(d, sort_keys=True))"});
    yaml.write(frontMatter.toUtf8());
    // The script reads its input to the end. Without closing the channel it would wait for more
    // until the time limit below runs out.
    yaml.closeWriteChannel();
    ASSERT_TRUE(yaml.waitForFinished(30000));
    EXPECT_EQ(yaml.exitCode(), 0) << yaml.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(yaml.readAllStandardOutput()).trimmed(),
              "{\"author\": \"Anna <Reise>\", \"created\": \"2025-03-14 09:26:53\", "
              "\"tags\": [\"travel\", \"plans\"], \"title\": \"Plan: \\\"the\\n- first\\\" \\\\ "
              "one\", \"url\": \"https://example.org/trip\"}");

    // The link is percent-encoded byte by byte in UTF-8, so the accented letter appears as two
    // codes, and the file on disk keeps its plain name.
    EXPECT_TRUE(planText.contains("[the first day](Days%20Nights/D%C3%ADa%201.md)"))
        << qPrintable(planText);
    EXPECT_TRUE(planText.contains("[the web](https://example.org/a?b=1&c=2)"));
    EXPECT_TRUE(planText.contains("](image1.png)")) << qPrintable(planText);
    // The words of the three links stand in the sentence with its commas, which shows that just
    // the link marks went.
    EXPECT_TRUE(planText.contains(", script words, file words, odd")) << qPrintable(planText);
    EXPECT_FALSE(planText.contains("javascript:"));
    EXPECT_FALSE(planText.contains("file:"));
    EXPECT_FALSE(planText.contains("folvara:"));
    const QString dayText = QString::fromUtf8(read_file(folder + "/Days Nights/Día 1.md"));
    // The day's file lies one folder deeper, so its link has to climb up one level first.
    EXPECT_TRUE(dayText.contains("[second plan](../Plan.md)")) << qPrintable(dayText);
    EXPECT_EQ(read_file(folder + "/image1 (2).png"), png_bytes(Qt::blue));
    const QString formatted = QString::fromUtf8(read_file(folder + "/Formatted.md"));
    EXPECT_TRUE(formatted.contains("**bold** and *italic*")) << qPrintable(formatted);
    EXPECT_TRUE(formatted.contains("- one"));
}

// What a branch holds, note by note under "branch path/title": the fields, the words, the
// pictures as pixels and where each link to a note leads.
QMap<QString, QStringList> branch_contents(const TreeItem *branch,
                                           const QString &path = QString()) {
    QMap<QString, QStringList> contents;
    // Ids change on import, so links are compared by the title path of their target. An id that
    // belongs to no note of the branch becomes nowhere.
    QHash<QString, QString> titleById;
    std::function<void(const TreeItem *, const QString &)> ids = [&](const TreeItem *item,
                                                                     const QString &at) {
        for (int row = 0; row < item->recordtable_getrowcount(); ++row)
            titleById.insert(note_field(item, row, "id"), at + "/" + note_field(item, row, "name"));
        for (int i = 0; i < item->childCount(); ++i)
            ids(item->child(i), at + "/" + item->child(i)->data("name").toString());
    };
    // The titles are collected in a complete pass of their own before the notes are read, because
    // a link may lead to a note that comes later in the tree.
    ids(branch, path);

    std::function<void(const TreeItem *, const QString &)> walk = [&](const TreeItem *item,
                                                                      const QString &at) {
        for (int row = 0; row < item->recordtable_getrowcount(); ++row) {
            QStringList note;
            for (const char *field : {"author", "url", "tags", "ctime"})
                note << QString(field) + "=" + note_field(item, row, field);
            note << "words=" + note_words(item, row).join(' ');
            for (const QString &picture : note_pictures(item, row)) {
                // One pixel format for all pictures makes their bytes comparable, whatever format
                // the file was decoded into. At four bytes a pixel the lines need no padding.
                const QImage image = QImage(note_directory(item, row) + "/" + picture)
                                         .convertToFormat(QImage::Format_ARGB32);
                QByteArray pixels(reinterpret_cast<const char *>(image.constBits()),
                                  image.sizeInBytes());
                // The size and the first 40 characters of base64 stand for the picture. That is 30
                // bytes, or seven and a half pixels, which is enough to tell apart pictures of one
                // plain colour.
                note << QString("picture %1x%2 %3")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(QString::fromLatin1(pixels.toBase64().left(40)));
            }
            for (const QString &link : note_links(item, row)) {
                const QString id = ExportedText::note_link_id(link);
                note << "link=" + (id.isEmpty() ? link : titleById.value(id, "nowhere"));
            }
            // The path and title are the key, so notes of one branch need different titles here; a
            // second one with the same title would replace the first in the map.
            contents.insert(at + "/" + note_field(item, row, "name"), note);
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), at + "/" + item->child(i)->data("name").toString());
        // A branch with neither notes nor sub-branches gets an entry ending in a slash. Without it
        // the loss of an empty branch on the way would go unnoticed.
        if (item->recordtable_getrowcount() == 0 && item->childCount() == 0)
            contents.insert(at + "/", {});
    };
    walk(branch, path);
    return contents;
}

TEST_F(ExportTest, MarkdownExportImportedBackGivesTheSameBranches) {
    TreeItem *journal = add_branch(root.get(), "Journal");
    TreeItem *trips = add_branch(journal, "Trips");
    TreeItem *year = add_branch(trips, "2024");
    add_branch(journal, "Empty for now");
    // The four branches took ids 101 to 104, so Morning gets 105, Quotes 106 and the trip plan
    // 107. The offsets 1 and 3 depend on the order of the add_note() calls below.
    const QString morning = QString::number(lastId + 1);
    const QString plan = QString::number(lastId + 3);
    add_note(journal, {"Morning",
                       "<p>Woke up <b>early</b> and read <i>two</i> chapters; see "
                       "<a href=\"folvara://note/" +
                           plan +
                           "\">the trip plan</a>.</p><ul><li>coffee</li><li>walk</li>"
                           "</ul><p><img src=\"image1.png\" /></p>",
                       {{"image1.png", png_bytes(Qt::red, 6, 5)}},
                       "Ann Lee",
                       "https://example.org/morning",
                       "daily, notes"});
    add_note(journal, {"Quotes: \"Привет\" \\ мир",
                       "<h2>Sayings</h2><p>Привет, мир! Что-то по-русски и <a "
                       "href=\"https://example.org/q\">a web link</a>.</p>",
                       {}});
    add_note(trips, {"Trip plan",
                     "<p>Back to <a href=\"folvara://note/" + morning +
                         "\">the morning</a>.</p><p><img src=\"image1.png\" /> and "
                         "<img src=\"other.png\" /></p>",
                     {{"image1.png", png_bytes(Qt::blue, 7, 3)},
                      {"other.png", png_bytes(Qt::green, 2, 9)}},
                     "",
                     "",
                     "travel"});
    add_note(year, {"Lisbon",
                    "<table border=\"1\"><tr><td>day</td><td>place</td></tr>"
                    "<tr><td>one</td><td>Alfama</td></tr></table><p>tiles</p>",
                    {}});

    MarkdownExporter exporter(journal, base());
    const FolderExporter::Result exported = exporter.export_to(out, answer(false));
    ASSERT_EQ(exported.outcome, FolderExporter::Outcome::Written) << qPrintable(exported.reason);
    // Nothing in this branch is meant to be lost, so a reported problem would make the comparison
    // afterwards pointless.
    EXPECT_TRUE(exported.problems.isEmpty()) << qPrintable(exported.problems.join("\n"));

    // The importer reads the very folder that the exporter reports, so the result depends on the
    // files alone and not on the original tree.
    MarkdownImporter importer(exported.folder);
    const ImportResult imported = run_import(importer, QFileInfo(exported.folder).fileName());
    ASSERT_EQ(imported.outcome, BranchImport::Outcome::Imported) << qPrintable(imported.failure);
    EXPECT_TRUE(imported.report.notCarried.isEmpty())
        << qPrintable(imported.report.notCarried.join("\n"));
    EXPECT_EQ(imported.branch->data("name").toString(), "Journal");

    const QMap<QString, QStringList> before = branch_contents(journal);
    // Four notes and the empty branch: Morning, Quotes, Trip plan, Lisbon and Empty for now.
    EXPECT_EQ(before.size(), 5);
    // Both sides are read by the same function, so a fault in it could make them equal and wrong.
    // This line checks one known link in the original first.
    EXPECT_EQ(before.value("/Morning").count("link=/Trips/Trip plan"), 1);
    const QMap<QString, QStringList> after = branch_contents(imported.branch.get());
    // Comparing the keys covers the titles, the nesting and the empty branch. The loop then looks
    // up the original's keys, and a missing one would show as an empty value.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).join("\n"), it.value().join("\n")) << qPrintable(it.key());
}

// ----- PDF ------------------------------------------------------------------------------------

TEST_F(ExportTest, PdfHasEveryNoteFromANewPageInTreeOrder) {
    TreeItem *book = add_branch(root.get(), "Book of notes");
    TreeItem *part = add_branch(book, "Part two");
    add_note(book, {"First note",
                    "<p>first words</p><p><img src=\"pic.png\" /></p>",
                    {{"pic.png", png_bytes(Qt::red, 40, 30)}},
                    "Ada",
                    "https://example.org/first",
                    "one, two"});
    QString longText;
    // 120 paragraphs do not fit on one page, so the long note has to continue on others.
    for (int i = 0; i < 120; ++i)
        longText += QString("<p>line %1 of the long note</p>").arg(i);
    add_note(book, {"Long note", longText, {}});
    add_note(part, {"Third note", "<p>third words <img src=\"../outside.png\" /></p>", {}});

    QPrinter letter;
    letter.setPageSize(QPageSize(QPageSize::Letter));
    // The exporter takes its paper from what was last remembered, not from an argument. Letter is
    // set here so that the page size found in the file can be told from a different default.
    NotePrintout::remember_paper(letter);

    const QString pdf = out + "/book.pdf";
    BranchPdfExporter exporter(book, base());
    const BranchPdfExporter::Result result = exporter.export_to(pdf, nullptr);
    // The remembered paper outlives the test, so it is set back to that of a new printer. This
    // comes before the first assertion, which could end the test and leave Letter behind for
    // others.
    NotePrintout::remember_paper(QPrinter(QPrinter::HighResolution));
    ASSERT_EQ(result.outcome, BranchPdfExporter::Outcome::Written) << qPrintable(result.reason);
    EXPECT_EQ(result.notes, 3);
    EXPECT_EQ(entries_of(out), QStringList{"book.pdf"});

    const QString info = run_tool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Book of notes\n"))) << qPrintable(info);
    // Letter is 8.5 by 11 inches, and at 72 points an inch that is 612 by 792.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts")))
        << qPrintable(info);
    // When the text does not match, toInt() gives 0, and the checks that follow fail.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    EXPECT_EQ(pages, result.pages);
    // One page for the first note, at least two for the long one and one for the third. The page
    // numbers used below rely on it.
    ASSERT_GE(pages, 4);

    // Extracts one page, joins its lines with single spaces and splits ligatures into letters, so
    // that plain words can be compared however the page was set.
    const auto page_text = [&pdf](int page) {
        return run_tool("pdftotext",
                        {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
            .simplified()
            .normalized(QString::NormalizationForm_KC); // no ligatures
    };
    const QString first = page_text(1);
    EXPECT_TRUE(first.startsWith("First note Ada Tags: one, two URL: https://example.org/first "
                                 "Created: "))
        << qPrintable(first);
    EXPECT_TRUE(first.contains("first words"));
    EXPECT_TRUE(page_text(2).startsWith("Long note")) << qPrintable(page_text(2));
    // Pages from the third up to the last but one continue the long note, so they start with one
    // of its lines and not with a repeated heading.
    for (int page = 3; page < pages; ++page)
        EXPECT_TRUE(page_text(page).startsWith("line")) << qPrintable(page_text(page));
    EXPECT_TRUE(page_text(pages).startsWith("Third note")) << qPrintable(page_text(pages));
    // The picture of the first note is on its page; the third note's, from outside, is not.
    EXPECT_EQ(run_tool("pdfimages", {"-list", "-f", "1", "-l", "1", pdf}).count("image"), 1);
    // The picture that the third note refers to outside its folder is left out and told; the other
    // one gives no complaint.
    EXPECT_EQ(result.problems.size(), 1);
}

TEST_F(ExportTest, PdfOnAFullDiskIsToldAndKeepsTheEarlierFile) {
    QDir().mkpath(out);
    TmpfsOver disk(out, false, "size=256k");
    if (!disk.is_mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << qPrintable(disk.why_not());
    TreeItem *book = add_branch(root.get(), "Book");
    for (int i = 0; i < 3; ++i)
        add_note(book, {QString("Note %1").arg(i), "<p>words</p>", {}});
    const QString pdf = out + "/book.pdf";
    // The earlier file has to be written before the disk is filled, since afterwards there would
    // be no room for it.
    write_file(pdf, "earlier");
    disk.fill();

    BranchPdfExporter exporter(book, base());
    const BranchPdfExporter::Result result = exporter.export_to(pdf, nullptr);
    EXPECT_EQ(result.outcome, BranchPdfExporter::Outcome::Failed);
    EXPECT_FALSE(result.reason.isEmpty());
    // The old content is still complete, so the failed export did not write into the existing
    // file.
    EXPECT_EQ(read_file(pdf), "earlier");
    // Besides the earlier file there is just the filler that used up the space: no half-written
    // PDF stays behind.
    EXPECT_EQ(entries_of(out), (QStringList{"book.pdf", "filler"}));
}

// ----- the menu -------------------------------------------------------------------------------

class ExportMenuTest : public NotesWindowTest {
protected:
    // Searches by the text the user sees and gives a null pointer when the menu or the entry is
    // missing. The test asserts the three entries before it triggers them.
    QAction *export_action(const QString &text) {
        auto *menu = window->findChild<QMenu *>("exportmenu");
        if (menu == nullptr)
            return nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Chooses the folder or file in the command's dialog, then takes the closing box's text.
    void export_into(const QString &folder, QString *closing,
                     const QString &command = "Branch as HTML site...",
                     const QString &title = "Export branch as HTML site") {
        // The script must be ready before the command is triggered, because the command opens its
        // dialogs from within trigger() and the steps have to answer them in turn: the file dialog
        // first, then the closing message.
        ModalScript script;
        script
            .then([folder, title](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                ASSERT_NE(dialog, nullptr) << qPrintable(modal->windowTitle());
                EXPECT_EQ(dialog->windowTitle(), title);
                // The field has this name in Qt's own file dialog, so the step depends on that
                // dialog being used and not the one of the platform.
                dialog->findChild<QLineEdit *>("fileNameEdit")->setText(folder);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept();
            })
            .then([closing](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                ASSERT_NE(box, nullptr);
                *closing = box->text();
                box->accept();
            });
        // Returns after both dialogs have been answered, so closing is filled in when the caller
        // reads it.
        export_action(command)->trigger();
    }
};

TEST_F(ExportMenuTest, FileMenuExportsTheCurrentBranchWithTheEditedTextOrTheWholeBase) {
    open_window({{"Recipes", {{"Soup", "hot soup", {}}, {"Bread", "fresh bread", {}}}},
                 {"Garden", {{"Roses", "red roses", {}}}}});
    ASSERT_NE(export_action("Branch as HTML site..."), nullptr);
    ASSERT_NE(export_action("Branch as Markdown..."), nullptr);
    ASSERT_NE(export_action("Branch as PDF..."), nullptr);
    EXPECT_EQ(window->findChild<QMenu *>("exportmenu")->title(), "Export");

    show_branch(0);
    select_rows({0});
    auto *area = editor->findChild<EditorTextArea *>("textarea");
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    // The words are typed into the open note and not saved by the test. The export itself must
    // bring the text to disk first, or it would write the old one.
    cursor.insertText(" with pepper");

    const QString out = tempDir->path() + "/out";
    ASSERT_TRUE(QDir().mkpath(out));
    QString closing;
    export_into(out, &closing);
    EXPECT_TRUE(closing.contains("Notes: 2, pictures: 0.")) << qPrintable(closing);
    EXPECT_EQ(files_below(out + "/Recipes"),
              (QStringList{"Bread.html", "Soup.html", "index.html", "style.css"}));
    EXPECT_TRUE(
        QString::fromUtf8(read_file(out + "/Recipes/Soup.html")).contains("hot soup with pepper"));
    // The stored note is checked too: the edited text has to reach the base and not just the
    // exported page.
    EXPECT_TRUE(QString::fromUtf8(
                    read_file(dataDir() + "/base/" + table(0)->get_field("dir", 0) + "/text.html"))
                    .contains("hot soup with pepper"));

    // An invalid index leaves no branch current. The same command then exports the whole base,
    // with the top branches as folders inside one site.
    window->treeView->set_cursor_to_index(QModelIndex());
    export_into(out, &closing);
    EXPECT_TRUE(closing.contains("Notes: 3, pictures: 0.")) << qPrintable(closing);
    EXPECT_EQ(files_below(out + "/Knowledge base"),
              (QStringList{"Garden/Roses.html", "Recipes/Bread.html", "Recipes/Soup.html",
                           "index.html", "style.css"}));

    show_branch(1);
    export_into(out, &closing, "Branch as Markdown...", "Export branch as Markdown");
    EXPECT_TRUE(closing.contains("Notes: 1, pictures: 0.")) << qPrintable(closing);
    // The Markdown export of the same base writes one file for the note and neither an index nor a
    // style sheet.
    EXPECT_EQ(files_below(out + "/Garden"), QStringList{"Roses.md"});

    // The name is given without an extension, and the closing message and the file show that .pdf
    // was added. The folder Garden from the step before does not stand in the way.
    export_into(out + "/garden", &closing, "Branch as PDF...", "Export branch as PDF");
    EXPECT_TRUE(closing.contains("garden.pdf is written")) << qPrintable(closing);
    // A PDF file begins with these characters, so this tells a real document from an empty or
    // differently written file.
    EXPECT_TRUE(read_file(out + "/garden.pdf").startsWith("%PDF-"));
}

} // namespace
