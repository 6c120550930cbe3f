// Printing the current note: the PDF export of the main window and the print preview.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "mainwindowprint.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "previewview.h"
#include "printpreview.h"
#include "recordtablescreen.h"

namespace {

// The output of a poppler tool, empty when it failed.
QByteArray run_tool(const QString &program, const QStringList &arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return QByteArray();
    return tool.readAllStandardOutput();
}

QString pdf_text(const QString &pdf) {
    return QString::fromUtf8(run_tool("pdftotext", {pdf, "-"})).simplified();
}

// The first page of a PDF as a picture, 72 pixels per inch.
QImage pdf_first_page(const QString &pdf, const QString &directory) {
    const QString prefix = directory + "/page";
    run_tool("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    return QImage(prefix + ".png");
}

bool is_red(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

int count_pixels(const QImage &image, const QRect &area, bool (*wanted)(QRgb)) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += wanted(image.pixel(x, y)) ? 1 : 0;
    return count;
}

class PdfExportTest : public MainWindowTest {
protected:
    // The "Getting started" note with the picture, its picture made a red 240 x 120 block.
    void open_picture_note() {
        write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
        open_window();
        window->set_recordtable_position(2);
        ASSERT_TRUE(editor()->get_textarea().contains("picture.png"));
    }

    // Export PDF from the File menu, answering the file dialog with this name.
    void export_as(const QString &typedName, ModalScript::Step confirm = nullptr) {
        ModalScript script;
        script.then([this, typedName](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr) << qPrintable(modal->windowTitle());
            dialogTitle = dialog->windowTitle();
            dialogFilters = dialog->nameFilters();
            // As the user does: the whole name typed into the name field.
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(typedName);
            static_cast<QDialog *>(dialog)->accept();
        });
        if (confirm)
            script.then(confirm);
        menuAction("&File", "&Export PDF...")->trigger();
    }

    QString dialogTitle;
    QStringList dialogFilters;
};

TEST_F(PdfExportTest, NameWithoutSuffixGetsPdfAndTheFileHoldsTheWordsAndThePicture) {
    open_picture_note();
    const QString out = tempDir->path() + "/export";
    QDir().mkpath(out);

    export_as(out + "/note");

    // A new file gets the usual rights, not the private ones of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(QFileInfo(out + "/note.pdf").permissions() & QFileDevice::ReadOther,
              (mask & 0004) ? QFileDevice::Permissions() : QFileDevice::ReadOther);

    EXPECT_EQ(dialogTitle, "Export PDF");
    EXPECT_EQ(dialogFilters, QStringList{"*.pdf"});
    const QString pdf = out + "/note.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(out + "/note"));
    EXPECT_TRUE(read_file(pdf).startsWith("%PDF-"));
    // Nothing but the file itself is left behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"note.pdf"});

    EXPECT_TRUE(pdf_text(pdf).contains("Pictures live beside the note text"))
        << qPrintable(pdf_text(pdf));

    const QImage page = pdf_first_page(pdf, out);
    ASSERT_FALSE(page.isNull());
    // 240 x 120 pixels of the screen are 180 x 90 at 72 pixels per inch.
    const int red = count_pixels(page, page.rect(), is_red);
    EXPECT_GT(red, 180 * 90 * 3 / 4);
    EXPECT_LT(red, 180 * 90 * 4 / 3);
}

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
    const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(pdf, rights));

    EXPECT_TRUE(export_document_pdf(editor()->get_textarea_document(), pdf, window.get()));

    EXPECT_TRUE(pdf_text(pdf).contains("Welcome to Folvara"));
    // Owner, group and others; the user bits repeat the owner.
    EXPECT_EQ(QFileInfo(pdf).permissions() & 0x7077, rights);
}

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
    if (geteuid() == 0)
        return make_undeletable(directory);
    return make_undeletable(directory + "/any");
}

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
        EXPECT_FALSE(export_document_pdf(editor()->get_textarea_document(), out + "/note.pdf",
                                         window.get()));
    }
    const QStringList left =
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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
    document->setModified(false);
    return document;
}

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

    EXPECT_DOUBLE_EQ(view->get_scale(), 1.0);
    for (int i = 0; i < 10; ++i)
        button(&preview, "Zoom Out")->click();
    EXPECT_NEAR(view->get_scale(), 0.2, 1e-9);

    button(&preview, "Zoom In")->click();
    EXPECT_NEAR(view->get_scale(), 0.4, 1e-9);
    view->zoomIn();
    EXPECT_NEAR(view->get_scale(), 0.6, 1e-9);
}

TEST_F(PrintPreviewTest, OtherPaperChangesThePreviewPagesButNotTheNote) {
    auto document = long_document();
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
    const QPalette saved = QApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Text, Qt::white);
    light.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(light);

    QTextDocument document;
    document.setHtml("<p style='font-size:40pt'>MMMM MMMM MMMM</p>");
    QImage page;
    {
        PrintPreview preview(&document, nullptr);
        preview.show();
        auto *view = preview.findChild<PreviewView *>();
        ASSERT_NE(view, nullptr);
        page = view->viewport()->grab().toImage();
    }
    QApplication::setPalette(saved);

    // Inside the page, off its black outline: the first line of text below the 20 mm margin.
    const QRect text(30 + 40, 30 + 40, 500, 150);
    EXPECT_GT(count_pixels(page, text, is_dark), 500);
    // And the page around it is white.
    EXPECT_EQ(page.pixel(30 + 10, 30 + 10), qRgb(255, 255, 255));
}

} // namespace

namespace {

class PrintCommandsTest : public MainWindowTest {};

TEST_F(PrintCommandsTest, PrintDialogPrintsTheNoteWithItsPicture) {
    write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
    open_window();
    window->set_recordtable_position(2);
    const QString pdf = tempDir->path() + "/printed.pdf";

    QString title;
    {
        ModalScript script;
        script.then([&](QWidget *modal) {
            title = modal->windowTitle();
            auto *printers = modal->findChild<QComboBox *>("printers");
            ASSERT_NE(printers, nullptr);
            const int toFile = printers->findText("Print to File (PDF)");
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            auto *file = modal->findChild<QLineEdit *>("filename");
            ASSERT_NE(file, nullptr);
            file->setText(pdf);
            qobject_cast<QDialog *>(modal)->accept();
        });
        menuAction("&File", "&Print...")->trigger();
    }

    EXPECT_EQ(title, "Print Document");
    EXPECT_TRUE(pdf_text(pdf).contains("Pictures live beside the note text"));
    const QImage page = pdf_first_page(pdf, tempDir->path());
    EXPECT_GT(count_pixels(page, page.rect(), is_red), 180 * 90 * 3 / 4);
}

TEST_F(PrintCommandsTest, PreviewIsModalShowsTheNoteWithItsPictureAndIsGoneWhenClosed) {
    write_file(dataDir() + "/base/0000001003/picture.png", png_bytes(Qt::red, 240, 120));
    open_window();
    window->set_recordtable_position(2);
    menuAction("&File", "Print Preview...")->trigger();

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
    EXPECT_GT(count_pixels(shown, shown.rect(), is_red), 240 * 120 * 3 / 4);

    const QString noteText = editor()->get_textarea();
    button(preview, "&Close")->click();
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

    const auto expectRanges = [&] {
        const QSizeF page = copy->pageSize();
        const int pages = copy->pageCount();
        const qreal scale = view->get_scale();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(),
                  std::max(0, int(qRound(page.width() * scale + 60)) - view->viewport()->width()));
        EXPECT_EQ(view->verticalScrollBar()->maximum(),
                  qRound(pages * page.height() * scale + (pages + 1) * 30) -
                      view->viewport()->height());
        EXPECT_EQ(view->verticalScrollBar()->pageStep(), view->viewport()->height());
    };
    expectRanges();
    view->zoomIn();
    view->zoomIn();
    expectRanges();

    // Dragging up and to the left moves the pages with the mouse: the bars go down and right.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(view->viewport(), QPoint(150, 180));
    EXPECT_EQ(view->horizontalScrollBar()->value(), 50);
    EXPECT_EQ(view->verticalScrollBar()->value(), 120);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(150, 180));

    // Without a press a move pans nothing.
    QTest::mouseMove(view->viewport(), QPoint(10, 10));
    EXPECT_EQ(view->verticalScrollBar()->value(), 120);
}

} // namespace
