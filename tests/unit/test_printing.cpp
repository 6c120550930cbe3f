// Printing the current note: the PDF export of the main window and the print preview.

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "mainwindowprint.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "noteprintout.h"
#include "previewview.h"
#include "printpreview.h"
#include "recordtablescreen.h"

namespace {

// The output of a poppler tool, empty when it failed.
QByteArray run_tool(const QString &program, const QStringList &arguments) {
    // The three failures fold into one result: a tool that cannot be started or overruns the
    // minute, one that crashes, and one that exits with an error all give an empty array. The
    // callers need no error path of their own, because the text or title they look for is then
    // missing and their check fails.
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return QByteArray();
    return tool.readAllStandardOutput();
}

// The "-" sends the text to standard output, where run_tool() collects it. simplified() turns line
// breaks, page breaks and runs of blanks into single spaces, so an expected phrase matches
// wherever the lines were wrapped.
QString pdf_text(const QString &pdf) {
    return QString::fromUtf8(run_tool("pdftotext", {pdf, "-"})).simplified();
}

// The first page of a PDF as a picture, 72 pixels per inch.
QImage pdf_first_page(const QString &pdf, const QString &directory) {
    // With -singlefile pdftoppm appends just ".png" to the prefix, without a page number, which is
    // why the name read back is fixed. The picture stays in the directory given, so a check of
    // that directory's contents has to come before this call.
    const QString prefix = directory + "/page";
    run_tool("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    return QImage(prefix + ".png");
}

// The limits leave room for small colour shifts in rendering but reject blended edges: (255, 0, 0)
// counts, an edge pixel half mixed with white, about (255, 128, 128), does not.
bool is_red(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Clipping to the image keeps pixel() inside its valid range, so callers may pass an area larger
// than the picture. QRect's bottom() and right() are the last row and column inside it, hence the
// <= in both loops. An area wholly outside, or a null image, gives 0.
int count_pixels(const QImage &image, const QRect &area, bool (*wanted)(QRgb)) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += wanted(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Drives the export through the real menu and file dialog. export_as() notes what the dialog
// offered in the fields below, and the tests compare them once it has returned.
class PdfExportTest : public MainWindowTest {
protected:
    // The "Getting started" note with the picture, its picture made a red 240 x 120 block.
    void open_picture_note() {
        // Written before the window opens, so the note is first loaded with this picture. The
        // check on the note's text below confirms that row 2 really is the note that uses it.
        write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
        open_window();
        window->set_recordtable_position(2);
        ASSERT_TRUE(editor()->get_textarea().contains("picture.png"));
    }

    // Export PDF from the File menu, answering the file dialog with this name.
    void export_as(const QString &typedName, ModalScript::Step confirm = nullptr) {
        // The answer has to be registered before the action is triggered: the dialog runs its own
        // event loop, so nothing after trigger() executes until the dialog is closed. An ASSERT
        // that fails in the step leaves the lambda alone, not the test.
        ModalScript script;
        script.then([this, typedName](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr) << qPrintable(modal->windowTitle());
            dialogTitle = dialog->windowTitle();
            dialogFilters = dialog->nameFilters();
            // As the user does: the whole name typed into the name field.
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            offeredFolder = dialog->directory().absolutePath();
            offeredName = name->text();
            name->setText(typedName);
            // QFileDialog makes accept() protected while it is public in QDialog, so the call goes
            // through the base class. It is virtual, and the file dialog's own handling of the
            // typed name still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        // A second step, for a dialog that follows the file dialog. With the default null just the
        // file dialog is answered.
        if (confirm)
            script.then(confirm);
        menuAction("&File", "&Export PDF...")->trigger();
    }

    // These four are overwritten by each export, so after two exports in one test they describe
    // the second.
    QString dialogTitle;
    QStringList dialogFilters;
    QString offeredFolder;
    QString offeredName;
};

TEST_F(PdfExportTest, NameWithoutSuffixGetsPdfAndTheFileHoldsTheWordsAndThePicture) {
    open_picture_note();
    // A folder used by nothing else, so that the listing below shows exactly what the export
    // created.
    const QString out = tempDir->path() + "/export";
    QDir().mkpath(out);

    export_as(out + "/note");
    // Offered in the home folder (the test's home has no documents folder), named after the note.
    EXPECT_EQ(offeredFolder, QDir::homePath());
    EXPECT_EQ(offeredName, "A note with a picture.pdf");

    // A new file gets the usual rights, not the private ones of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can be read only by setting it, so it was set to 0 and put back at once. Bit 0004
    // withholds reading from others: with a mask of 022 it is clear and ReadOther must be present,
    // with 077 it is set and the right must be absent.
    EXPECT_EQ(QFileInfo(out + "/note.pdf").permissions() & QFileDevice::ReadOther,
              (mask & 0004) ? QFileDevice::Permissions() : QFileDevice::ReadOther);

    EXPECT_EQ(dialogTitle, "Export PDF");
    EXPECT_EQ(dialogFilters, QStringList{"*.pdf"});
    const QString pdf = out + "/note.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The name as typed must not appear as a file of its own beside the one with the suffix.
    EXPECT_FALSE(QFileInfo::exists(out + "/note"));
    EXPECT_TRUE(read_file(pdf).startsWith("%PDF-"));
    // Nothing but the file itself is left behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"note.pdf"});

    EXPECT_TRUE(pdf_text(pdf).contains("Pictures live beside the note text"))
        << qPrintable(pdf_text(pdf));
    // The heading above the text, and the title as the PDF's own.
    EXPECT_TRUE(pdf_text(pdf).startsWith("A note with a picture Folvara Tags: pictures"))
        << qPrintable(pdf_text(pdf));
    // The title in the document information is not part of the page text, so it needs pdfinfo
    // rather than pdf_text().
    EXPECT_TRUE(QString::fromUtf8(run_tool("pdfinfo", {pdf}))
                    .contains(QRegularExpression("Title: +A note with a picture\n")));

    // This puts page.png into the export folder, so it has to stay below the listing that expects
    // note.pdf alone.
    const QImage page = pdf_first_page(pdf, out);
    ASSERT_FALSE(page.isNull());
    // 240 x 120 pixels of the screen are 180 x 90 at 72 pixels per inch.
    const int red = count_pixels(page, page.rect(), is_red);
    // The expected area is 180 * 90 = 16200 pixels, and 12150 to 21600 is accepted to allow for
    // edges. A picture drawn without scaling, 240 * 120 = 28800 pixels, falls outside.
    EXPECT_GT(red, 180 * 90 * 3 / 4);
    EXPECT_LT(red, 180 * 90 * 4 / 3);
}

// The suffix decides the name and not the format: a .txt file still starts with the PDF signature,
// and no second file with .pdf is made.
TEST_F(PdfExportTest, NameWithASuffixIsUsedUnchanged) {
    open_window();
    const QString out = tempDir->path() + "/export";
    QDir().mkpath(out);

    export_as(out + "/note.txt");

    EXPECT_TRUE(read_file(out + "/note.txt").startsWith("%PDF-"));
    EXPECT_TRUE(pdf_text(out + "/note.txt").contains("Welcome to Folvara"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"note.txt"});
}

TEST_F(PdfExportTest, ExportReplacesAnEarlierFileKeepingItsRights) {
    open_window();
    const QString pdf = tempDir->path() + "/note.pdf";
    write_file(pdf, "earlier");
    // Reading for the group but not for others differs from the owner-only rights of a temporary
    // file and from the 0644 a new file gets under a mask of 022, so replacing the file with
    // either kind would show.
    const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(pdf, rights));

    // Called directly and not through the menu, so no file dialog comes up to ask about the
    // existing file.
    EXPECT_TRUE(export_document_pdf(editor()->get_textarea_document(), pdf, window.get()));

    EXPECT_TRUE(pdf_text(pdf).contains("Welcome to Folvara"));
    // Owner, group and others; the user bits repeat the owner.
    EXPECT_EQ(QFileInfo(pdf).permissions() & 0x7077, rights);
}

TEST_F(PdfExportTest, TheNextExportIsOfferedInTheFolderUsedLast) {
    open_window();
    const QString out = tempDir->path() + "/export";
    QDir().mkpath(out);
    export_as(out + "/first");
    ASSERT_TRUE(QFileInfo::exists(out + "/first.pdf"));

    // Another note is chosen between the exports, to show that the offered name follows the note
    // while the folder is carried over from the last export.
    window->set_recordtable_position(1);
    export_as(out + "/second");
    EXPECT_EQ(offeredFolder, out);
    EXPECT_EQ(offeredName, "Formatting in the editor.pdf");
}

// The cases fix several rules at once: forbidden characters and control characters count as
// blanks, runs of blanks shrink to one, dots at the start and dots or blanks at the end go, and a
// title with nothing left becomes "note".
TEST(PdfExportName, NoteTitlesGiveSafeFileNames) {
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {"Bread", "Bread"},
        {"Работа & <Work> \"quotes\"", "Работа & Work quotes"},
        {"a/b\\c:d*e?f|g", "a b c d e f g"},
        {"line\nbreak\ttab", "line break tab"},
        {"..hidden", "hidden"},
        {"ends with dots. . ", "ends with dots"},
        {"", "note"},
        {"/ ? *", "note"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safe_file_name(c.title).toStdString(), c.name.toStdString());

    // Long titles are cut to 200 bytes, which every file system takes, never inside a character
    // (here a bread, two UTF-16 units, crosses the limit).
    const QString ya(99, QChar(0x044F));
    // The 99 letters take two bytes each in UTF-8, 198 in all. The bread needs four more, which
    // makes 202, so it has to go whole and the result ends at 198 bytes. The "tail" after it shows
    // that the title is cut there and not merely stripped of the character that did not fit.
    EXPECT_EQ(safe_file_name(ya + QString::fromUtf8("\U0001F35E") + "tail"), ya);
}

// The last case has a dot in the folder's name. It must not be taken for a suffix of the file,
// which still gets its own.
TEST(PdfExportName, SuffixIsAddedOnlyWhenMissing) {
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {"/tmp/x/note", "/tmp/x/note.pdf"},
        {"/tmp/x/note.txt", "/tmp/x/note.txt"},
        {"/tmp/x/note.pdf", "/tmp/x/note.pdf"},
        {"/tmp/x.d/note", "/tmp/x.d/note.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdf_export_file_name(c.chosen), c.written) << qPrintable(c.chosen);
}

// A directory that refuses new files, for root (immutable) as for other users (no write right).
bool make_read_only_directory(const QString &directory) {
    // Root is not held back by missing write permission, so the directory itself is passed to be
    // made immutable. For other users a name inside it is passed, because the right to create or
    // delete an entry belongs to the directory that holds it.
    if (geteuid() == 0)
        return make_undeletable(directory);
    return make_undeletable(directory + "/any");
}

// Has to choose by the same test and pass the same path as make_read_only_directory(), or the
// restriction stays on the directory.
void undo_read_only_directory(const QString &directory) {
    if (geteuid() == 0)
        make_deletable(directory);
    else
        make_deletable(directory + "/any");
}

TEST_F(PdfExportTest, ReadOnlyDirectoryGivesABoxNamingTheFileAndNoFile) {
    open_window();
    const QString out = tempDir->path() + "/readonly";
    QDir().mkpath(out);
    if (!make_read_only_directory(out))
        GTEST_SKIP() << "the file system cannot make a directory read-only";

    QString boxTitle;
    QString boxText;
    {
        ModalScript script;
        script.then([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << qPrintable(modal->windowTitle());
            boxTitle = box->windowTitle();
            boxText = box->text();
            box->accept();
        });
        // A failed export must both show the box and return false. The call stays inside the
        // block, where the script that answers the box is alive.
        EXPECT_FALSE(export_document_pdf(editor()->get_textarea_document(), out + "/note.pdf",
                                         window.get()));
    }
    const QStringList left =
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Lifted before the checks, so the directory can be removed whatever they find. The listing
    // above was taken while the restriction still held.
    undo_read_only_directory(out);

    EXPECT_EQ(boxTitle, "Export PDF");
    EXPECT_TRUE(boxText.contains(out + "/note.pdf")) << qPrintable(boxText);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(", "));
}

// A document of many short paragraphs, long enough for several pages.
std::unique_ptr<QTextDocument> long_document() {
    auto document = std::make_unique<QTextDocument>();
    QString html;
    for (int i = 0; i < 300; ++i)
        html += QString("<p>Paragraph %1 of a long note.</p>").arg(i);
    document->setHtml(html);
    // Gives the document a known state, so that a later isModified() tells whether the preview
    // touched it.
    document->setModified(false);
    return document;
}

// Searches all levels below the dialog and compares the whole text, so the caller must include the
// ampersand of a shortcut, as in "&Close". Gives null when no button matches.
QToolButton *button(QWidget *dialog, const QString &text) {
    for (QToolButton *b : dialog->findChildren<QToolButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

class PrintPreviewTest : public FolvaraTest {};

TEST_F(PrintPreviewTest, ZoomingOutStopsAtTheSmallestStepAndZoomingInRecovers) {
    auto document = long_document();
    PrintPreview preview(document.get(), nullptr);
    auto *view = preview.findChild<PreviewView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(button(&preview, "Zoom Out"), nullptr);

    // The preview is not shown in this test and its scale is 1.0. The scale fitted to the window
    // is checked in OpensWithThePageAsWideAsTheWindow, after show().
    EXPECT_DOUBLE_EQ(view->get_scale(), 1.0);
    // More clicks than there are steps: 0.8, 0.6, 0.4 and 0.2 are reached with four, and the other
    // six must change nothing. A fifth step would bring the scale to 0.
    for (int i = 0; i < 10; ++i)
        button(&preview, "Zoom Out")->click();
    EXPECT_NEAR(view->get_scale(), 0.2, 1e-9);

    // One click has to be enough to get back to 0.4. If the clicks beyond the limit had been
    // counted, the scale would not move yet.
    button(&preview, "Zoom In")->click();
    EXPECT_NEAR(view->get_scale(), 0.4, 1e-9);
    view->zoomIn();
    EXPECT_NEAR(view->get_scale(), 0.6, 1e-9);
}

TEST_F(PrintPreviewTest, OtherPaperChangesThePreviewPagesButNotTheNote) {
    auto document = long_document();
    // Taken before the preview is built, so the comparison at the end covers its construction as
    // well as the change of paper.
    const QString html = document->toHtml();
    const QSizeF notePageSize = document->pageSize();
    const int notePages = document->pageCount();

    PrintPreview preview(document.get(), nullptr);
    QTextDocument *copy = preview.findChild<QTextDocument *>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, document.get());
    const QSizeF before = copy->pageSize();
    const int pagesBefore = copy->pageCount();
    ASSERT_GT(pagesBefore, 1);

    QString chosenPaper;
    {
        ModalScript script;
        script.then([&](QWidget *modal) {
            ASSERT_NE(qobject_cast<QPageSetupDialog *>(modal), nullptr);
            auto *paper = modal->findChild<QComboBox *>("pageSizeCombo");
            ASSERT_NE(paper, nullptr);
            // A paper of another shape than the A4 or Letter the printer starts with.
            const int index = paper->findText("A6", Qt::MatchStartsWith);
            ASSERT_GE(index, 0);
            paper->setCurrentIndex(index);
            chosenPaper = paper->currentText();
            qobject_cast<QDialog *>(modal)->accept();
        });
        button(&preview, "Page Setup...")->click();
    }
    ASSERT_FALSE(chosenPaper.isEmpty());

    const QSizeF after = copy->pageSize();
    // A6 is 105 mm wide against 210 for A4 and about 216 for Letter, so the width should fall to
    // about half. The limit of 0.75 holds for either starting paper.
    EXPECT_LT(after.width(), before.width() * 0.75);
    EXPECT_GT(copy->pageCount(), pagesBefore * 2);
    // A6 is 105 x 148 mm, on the screen as on paper.
    EXPECT_NEAR(after.width() / after.height(), 105.0 / 148.0, 0.01);

    EXPECT_EQ(document->toHtml(), html);
    EXPECT_EQ(document->pageSize(), notePageSize);
    EXPECT_EQ(document->pageCount(), notePages);
    EXPECT_FALSE(document->isModified());
}

bool is_dark(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

TEST_F(PrintPreviewTest, TextWithoutColourIsBlackUnderALightTextPalette) {
    // The palette belongs to the whole application, so it is put back below for the tests that
    // follow.
    const QPalette saved = QApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Text, Qt::white);
    light.setColor(QPalette::WindowText, Qt::white);
    // Set before the document and the preview exist, so both start out under it. Text drawn in the
    // palette's colour would be white on the white page and leave no dark pixels to count.
    QApplication::setPalette(light);

    QTextDocument document;
    document.setHtml("<p style='font-size:40pt'>MMMM MMMM MMMM</p>");
    QImage page;
    {
        // The inner block ends the preview while its document still exists and before the palette
        // is restored. The grabbed picture is kept outside it.
        PrintPreview preview(&document, nullptr);
        preview.show();
        auto *view = preview.findChild<PreviewView *>();
        ASSERT_NE(view, nullptr);
        page = view->viewport()->grab().toImage();
    }
    QApplication::setPalette(saved);

    // Inside the page, off its black outline: the first line of text below the 20 mm margin.
    const QRect text(30 + 40, 30 + 40, 500, 150);
    // The page starts 30 pixels from the viewport's corner, so the area examined begins 40 pixels
    // inside the page in both directions. Large capital letters fill it with far more dark pixels
    // than stray marks would.
    EXPECT_GT(count_pixels(page, text, is_dark), 500);
    // And the page around it is white.
    EXPECT_EQ(page.pixel(30 + 10, 30 + 10), qRgb(255, 255, 255));
}

} // namespace

namespace {

// Printing started from the File menu needs the whole main window, unlike PrintPreviewTest, which
// builds a preview on a bare document.
class PrintCommandsTest : public MainWindowTest {};

TEST_F(PrintCommandsTest, PrintDialogPrintsTheNoteWithItsPicture) {
    write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
    open_window();
    window->set_recordtable_position(2);
    const QString pdf = tempDir->path() + "/printed.pdf";

    QString title;
    QString offered;
    {
        ModalScript script;
        script.then([&](QWidget *modal) {
            title = modal->windowTitle();
            // The fields of Qt's print dialog are found by object name and the printer by its
            // English label. If either differs, the step stops here instead of printing to some
            // other printer.
            auto *printers = modal->findChild<QComboBox *>("printers");
            ASSERT_NE(printers, nullptr);
            const int toFile = printers->findText("Print to File (PDF)");
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            auto *file = modal->findChild<QLineEdit *>("filename");
            ASSERT_NE(file, nullptr);
            // Read before the next line replaces it with the test's own path.
            offered = file->text();
            file->setText(pdf);
            qobject_cast<QDialog *>(modal)->accept();
        });
        menuAction("&File", "&Print...")->trigger();
    }

    EXPECT_EQ(title, "Print Document");
    // Printing to a file offers the note's name in the home folder (the test's home has no
    // documents folder), not print.pdf in the program's directory.
    EXPECT_EQ(offered, QDir::homePath() + "/A note with a picture.pdf");
    EXPECT_TRUE(pdf_text(pdf).contains("Pictures live beside the note text"));
    EXPECT_TRUE(QString::fromUtf8(run_tool("pdfinfo", {pdf}))
                    .contains(QRegularExpression("Title: +A note with a picture\\n")));
    const QImage page = pdf_first_page(pdf, tempDir->path());
    EXPECT_GT(count_pixels(page, page.rect(), is_red), 180 * 90 * 3 / 4);
}

TEST_F(PrintCommandsTest, PreviewPrintsToAFileOfferedUnderTheNotesName) {
    open_window();
    window->set_recordtable_position(1);
    menuAction("&File", "Print Preview...")->trigger();
    PrintPreview *preview = window->findChild<PrintPreview *>();
    ASSERT_NE(preview, nullptr);
    // Only the print dialog is answered here.
    preview->hide();
    // Qt ignores a change of modality while a window is visible, which is why the preview is
    // hidden before this line and shown again after it.
    preview->setWindowModality(Qt::NonModal);
    preview->show();
    const QString pdf = tempDir->path() + "/from-preview.pdf";

    QString offered;
    {
        ModalScript script;
        script.then([&](QWidget *modal) {
            auto *printers = modal->findChild<QComboBox *>("printers");
            auto *file = modal->findChild<QLineEdit *>("filename");
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(file, nullptr);
            offered = file->text();
            printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
            file->setText(pdf);
            qobject_cast<QDialog *>(modal)->accept();
        });
        // click() returns once the print dialog has been closed, so the offered name is set and
        // the file printed before the checks below.
        button(preview, "&Print...")->click();
    }
    preview->close();

    EXPECT_EQ(offered, QDir::homePath() + "/Formatting in the editor.pdf");
    EXPECT_TRUE(pdf_text(pdf).startsWith("Formatting in the editor Folvara Tags: editor, help"))
        << qPrintable(pdf_text(pdf));
    EXPECT_TRUE(QString::fromUtf8(run_tool("pdfinfo", {pdf}))
                    .contains(QRegularExpression("Title: +Formatting in the editor\\n")));
}

TEST_F(PrintCommandsTest, PreviewIsModalShowsTheNoteWithItsPictureAndIsGoneWhenClosed) {
    write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
    open_window();
    window->set_recordtable_position(2);
    menuAction("&File", "Print Preview...")->trigger();

    // QPointer turns null by itself when the preview is destroyed, which lets the test see the
    // deletion. A plain pointer would be left dangling.
    QPointer<PrintPreview> preview = window->findChild<PrintPreview *>();
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->isModal());
    EXPECT_EQ(preview->windowTitle(), "Folvara - Print Preview");
    // The copy shows the note's text.
    auto *copy = preview->findChild<QTextDocument *>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->toPlainText().contains("Pictures live beside the note text"));
    auto *view = preview->findChild<PreviewView *>();
    ASSERT_NE(view, nullptr);
    const QImage shown = view->viewport()->grab().toImage();
    // At natural size the picture covers 240 * 120 = 28800 pixels, and at least 21600 must be red.
    // It therefore has to be visible almost whole and at close to its natural size or larger.
    EXPECT_GT(count_pixels(shown, shown.rect(), is_red), 240 * 120 * 3 / 4);

    const QString noteText = editor()->get_textarea();
    button(preview, "&Close")->click();
    // A deletion asked for with deleteLater() waits for the event loop, which does not run here.
    // Sending the posted events of this kind carries it out at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(editor()->get_textarea(), noteText);
}

TEST_F(PrintPreviewTest, ScrollRangesFollowTheZoomAndDraggingPansThePages) {
    auto document = long_document();
    PrintPreview preview(document.get(), nullptr);
    preview.show();
    auto *view = preview.findChild<PreviewView *>();
    QTextDocument *copy = preview.findChild<QTextDocument *>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(copy, nullptr);

    // Reads the page size, page count and scale anew at each call, so the same check serves before
    // and after zooming.
    const auto expectRanges = [&] {
        const QSizeF page = copy->pageSize();
        const int pages = copy->pageCount();
        const qreal scale = view->get_scale();
        // The 60 is a gap of 30 pixels on each side of the page. When page and gaps fit into the
        // viewport the difference is negative, and the maximum must be 0.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(),
                  std::max(0, int(qRound(page.width() * scale + 60)) - view->viewport()->width()));
        // The pages stand one below another with a gap above, between and below them, one more gap
        // than pages: three pages have four gaps, 120 pixels. The gaps do not grow with the scale.
        EXPECT_EQ(view->verticalScrollBar()->maximum(),
                  qRound(pages * page.height() * scale + (pages + 1) * 30) -
                      view->viewport()->height());
        EXPECT_EQ(view->verticalScrollBar()->pageStep(), view->viewport()->height());
    };
    expectRanges();
    // Two steps also give the horizontal bar room to move: the drag below needs a range of at
    // least 50.
    view->zoomIn();
    view->zoomIn();
    expectRanges();

    // Dragging up and to the left moves the pages with the mouse: the bars go down and right.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    // From (200, 300) to (150, 180) the mouse goes 50 to the left and 120 up. Both bars start at
    // 0, so they must end at exactly 50 and 120.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(view->viewport(), QPoint(150, 180));
    EXPECT_EQ(view->horizontalScrollBar()->value(), 50);
    EXPECT_EQ(view->verticalScrollBar()->value(), 120);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(150, 180));

    // Without a press a move pans nothing.
    QTest::mouseMove(view->viewport(), QPoint(10, 10));
    // Had the drag gone on after the release, the move from y = 180 to y = 10 would have added
    // 170.
    EXPECT_EQ(view->verticalScrollBar()->value(), 120);
}

// Where the first letter of a word stands, in points from the page's top left, and the page's
// size: from a PDF's first page (pdftotext), or from a laid-out copy in the preview.
struct WordPlaces {
    QSizeF page;
    QMap<QString, QPointF> words;
};

WordPlaces pdf_word_places(const QString &pdf) {
    WordPlaces places;
    const QString html =
        QString::fromUtf8(run_tool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}));
    const QRegularExpression page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    const QRegularExpressionMatch size = page.match(html);
    // Without a match the size keeps its invalid default, a width of -1, and the caller's check
    // for a positive width reports it.
    if (size.hasMatch())
        places.page = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)<");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The first occurrence is kept, since inserting again would replace it. layout_place()
        // also takes the first place found, so both sides speak of the same word. Punctuation
        // stays attached to a word here, as in "note.", so words to be looked up should have none
        // beside them.
        if (!places.words.contains(m.captured(3)))
            places.words.insert(m.captured(3),
                                QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return places;
}

// The left edge of the word's first letter and the top of its line, in the copy's pixels.
QPointF layout_place(const QTextDocument *copy, const QString &word) {
    const QTextCursor found = copy->find(word);
    // A place far off any page, so that a missing word fails the comparison instead of passing as
    // a word in the corner.
    if (found.isNull())
        return QPointF(-1000, -1000);
    const QTextBlock block = found.block();
    // Text layouts count positions from the start of their own block, while the cursor counts from
    // the start of the document.
    const int pos = found.selectionStart() - block.position();
    // Laid out only when asked.
    copy->documentLayout()->documentSize();
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(pos);
    // The block's place in the document, with the size of its lines' box.
    const QPointF origin = copy->documentLayout()->blockBoundingRect(block).topLeft();
    // The line's coordinates are relative to its block, so the block's origin is added to both to
    // get a place in the document.
    return QPointF(origin.x() + line.cursorToX(pos), origin.y() + line.y());
}

class PrintLayoutTest : public FolvaraTest {};

// A first-line indent dragged on the ruler, a paragraph's left margin, a centred table of a
// fixed width and the heading stand on paper where the preview shows them, at any resolution.
TEST_F(PrintLayoutTest, PaperShowsWhatThePreviewShowsAtEveryResolution) {
    QTextDocument note;
    note.setHtml("<p>Opening line of the note.</p>"
                 "<p style='text-indent:200px'>Indentedword after the ruler's indent.</p>"
                 "<p style='margin-left:150px'>Marginword stands off the edge.</p>"
                 "<table border='1' width='300' align='center'><tr><td>Cellword</td></tr></table>");
    const NoteHeading heading{"Bread", "Baker", "food"};
    const QStringList words{"Bread", "Baker", "Opening", "Indentedword", "Marginword", "Cellword"};

    PrintPreview preview(&note, nullptr, heading);
    const QTextDocument *copy = preview.findChild<QTextDocument *>();
    ASSERT_NE(copy, nullptr);
    const QSizeF pagePixels = copy->pageSize();

    // The route names the way the PDF was made and appears in the messages, as one check serves
    // every resolution and the export. A failed ASSERT ends just this call, and the next route is
    // still tried.
    const auto expectSamePlaces = [&](const QString &pdf, const QString &route) {
        const WordPlaces paper = pdf_word_places(pdf);
        ASSERT_GT(paper.page.width(), 0) << qPrintable(route);
        // Both are pages of the same paper.
        EXPECT_NEAR(paper.page.width() / paper.page.height(),
                    pagePixels.width() / pagePixels.height(), 0.002);
        // Turns the preview's pixels into points by the two page widths, so the screen's
        // resolution need not be known. On a 96 dpi screen A4 is about 794 pixels or 595 points
        // wide, a factor of 0.75, and the 200 pixel indent becomes 150 points.
        const qreal pointsPerPixel = paper.page.width() / pagePixels.width();
        for (const QString &w : words) {
            ASSERT_TRUE(paper.words.contains(w)) << qPrintable(route + ": " + w);
            const QPointF shown = layout_place(copy, w) * pointsPerPixel;
            EXPECT_NEAR(paper.words.value(w).x(), shown.x(), 1.5) << qPrintable(route + ": " + w);
            // The word's box starts a little below its line's top.
            EXPECT_NEAR(paper.words.value(w).y(), shown.y(), 4) << qPrintable(route + ": " + w);
        }
        // The indent is the dragged 200 pixels, not a few printer dots.
        EXPECT_NEAR(paper.words.value("Indentedword").x() - paper.words.value("Opening").x(),
                    200 * pointsPerPixel, 1.5)
            << qPrintable(route);
    };

    // Lengths taken for printer dots would differ between these: 200 dots are 200 points at 72
    // dpi, 48 at 300 and 12 at 1200. Only properly scaled lengths land in the same place each
    // time.
    for (const int dpi : {72, 300, 1200}) {
        const QString pdf = tempDir->path() + QString("/at%1.pdf").arg(dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(NotePrintout::print_note(&note, heading, &printer, &preview));
        expectSamePlaces(pdf, QString("%1 dpi").arg(dpi));
    }

    const QString exported = tempDir->path() + "/exported.pdf";
    // The export sets up its own output, so it is held to the same places as the three printers
    // above.
    ASSERT_TRUE(export_document_pdf(&note, exported, &preview, heading));
    expectSamePlaces(exported, "export");
}

TEST_F(PrintPreviewTest, OpensWithThePageAsWideAsTheWindow) {
    auto document = long_document();
    PrintPreview preview(document.get(), nullptr);
    preview.show();
    auto *view = preview.findChild<PreviewView *>();
    QTextDocument *copy = preview.findChild<QTextDocument *>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(copy, nullptr);

    QCoreApplication::processEvents();
    // The page at its present scale with the two side gaps of 30 pixels, the same sum from which
    // the horizontal range is checked in the scrolling test.
    const qreal shownWidth = copy->pageSize().width() * view->get_scale() + 60;
    // Together with the next check this pins the width to within a pixel or two of the viewport.
    // Too wide would need a horizontal bar, too narrow would waste space.
    EXPECT_LE(shownWidth, view->viewport()->width() + 1);
    EXPECT_GT(shownWidth, view->viewport()->width() - 2)
        << view->viewport()->width() << " " << view->verticalScrollBar()->isVisible() << " "
        << view->maximumViewportSize().width();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

} // namespace
