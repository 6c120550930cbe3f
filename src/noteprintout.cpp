#include "noteprintout.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QWidget>

#include "previewview.h"

#include <memory>

namespace {

const qreal pageMarginMm = 20;
const int textPointSize = 10;
const int titlePointSize = 14;
// Between the heading and the note's text, in pixels of the screen.
const int headingSpace = 12;
// A name's length limit is counted in bytes; ".pdf" still has to fit behind it.
const int longestNameBytes = 200;

void set_page_margin(QTextDocument *copy, const QWidget *screen) {
    QTextFrameFormat fmt = copy->rootFrame()->frameFormat();
    fmt.setMargin(inchesToPixels(mmToInches(pageMarginMm), screen));
    copy->rootFrame()->setFrameFormat(fmt);
}

// The heading goes into blocks of its own before the note's first block, which keeps its own
// format (its indent, its alignment) and its place in a table or list.
void insert_heading(QTextDocument *copy, const NoteHeading &heading) {
    struct Line {
        QString label;
        QString text;
        QTextCharFormat format;
    };
    QList<Line> lines;

    if (!heading.title.isEmpty()) {
        QTextCharFormat title;
        title.setFontWeight(QFont::Bold);
        title.setFontPointSize(titlePointSize);
        lines << Line{QString(), heading.title, title};
    }
    if (!heading.author.isEmpty()) {
        QTextCharFormat author;
        author.setFontItalic(true);
        lines << Line{QString(), heading.author, author};
    }
    if (!heading.tags.isEmpty())
        lines << Line{NotePrintout::tr("Tags: "), heading.tags, QTextCharFormat()};
    if (!heading.url.isEmpty())
        lines << Line{NotePrintout::tr("URL: "), heading.url, QTextCharFormat()};
    if (!heading.created.isEmpty())
        lines << Line{NotePrintout::tr("Created: "), heading.created, QTextCharFormat()};
    if (lines.isEmpty())
        return;

    QTextCursor cursor(copy);
    cursor.beginEditBlock();
    // Splitting the first block at its start moves its text into a new block; that block is
    // given the first block's formats (with its list), and the emptied first one, ahead of
    // everything, is the heading's.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertBlock(cursor.blockFormat(), cursor.blockCharFormat());
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextBlockFormat block;
        if (i == lines.size() - 1)
            block.setBottomMargin(headingSpace);
        if (i > 0)
            cursor.insertBlock(block, QTextCharFormat());
        else
            cursor.setBlockFormat(block);
        if (!lines[i].label.isEmpty()) {
            QTextCharFormat label;
            label.setFontWeight(QFont::Bold);
            cursor.insertText(lines[i].label, label);
        }
        // Inserted as text: a title is never read as markup.
        cursor.insertText(lines[i].text, lines[i].format);
    }
    cursor.endEditBlock();
}

} // namespace

QString NotePrintout::lastPdfFolder;
QPageSize NotePrintout::lastPageSize;
QPageLayout::Orientation NotePrintout::lastOrientation = QPageLayout::Portrait;

QString safe_file_name(const QString &title) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    for (const QChar c : title)
        name += (c.category() == QChar::Other_Control || refused.contains(c)) ? QChar(' ') : c;
    name = name.simplified();

    while (name.toUtf8().size() > longestNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }

    // A leading dot would hide the file; trailing dots and spaces are dropped by some systems.
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == '.' || name.at(start) == ' '))
        ++start;
    name = name.mid(start);
    while (name.endsWith('.') || name.endsWith(' '))
        name.chop(1);

    if (name.isEmpty())
        return NotePrintout::tr("note");
    return name;
}

QTextDocument *NotePrintout::make_copy(const QTextDocument *note, const NoteHeading &heading,
                                       QObject *parent) {
    // The copy takes over the pictures the note has loaded.
    QTextDocument *copy = note->clone(parent);
    copy->setUseDesignMetrics(true);

    QFont font(copy->defaultFont());
    font.setPointSize(textPointSize);
    copy->setDefaultFont(font);

    insert_heading(copy, heading);
    return copy;
}

void NotePrintout::paginate(QTextDocument *copy, const QPrinter &printer, QWidget *screen) {
    copy->documentLayout()->setPaintDevice(screen);

    QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    page.setWidth(page.width() * screen->logicalDpiX() / printer.logicalDpiX());
    page.setHeight(page.height() * screen->logicalDpiY() / printer.logicalDpiY());

    set_page_margin(copy, screen);
    copy->setPageSize(page);
}

bool NotePrintout::print(const QTextDocument *copy, QPrinter *printer) {
    // A paged document is drawn as it is laid out, scaled from its page to the printer's.
    copy->print(printer);
    return printer->printerState() != QPrinter::Error;
}

bool NotePrintout::print_note(const QTextDocument *note, const NoteHeading &heading,
                              QPrinter *printer, QWidget *screen) {
    printer->setFullPage(true);
    if (printer->docName().isEmpty())
        printer->setDocName(heading.title);

    const std::unique_ptr<QTextDocument> copy(make_copy(note, heading, nullptr));
    paginate(copy.get(), *printer, screen);
    return print(copy.get(), printer);
}

QString NotePrintout::offered_pdf_file(const QString &title) {
    QString folder = lastPdfFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + "/" + safe_file_name(title) + ".pdf";
}

void NotePrintout::remember_pdf_file(const QString &fileName) {
    lastPdfFolder = QFileInfo(fileName).absolutePath();
}

void NotePrintout::remember_pdf_file(const QPrinter &printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        remember_pdf_file(printer.outputFileName());
}

void NotePrintout::offer_pdf_file(QPrintDialog *dialog, const QString &title) {
    // A file chosen before, in this dialog's printer, stays.
    if (dialog->printer() != nullptr && !dialog->printer()->outputFileName().isEmpty())
        return;
    // The dialog's own field; on a platform whose dialog has none, nothing changes.
    if (auto *file = dialog->findChild<QLineEdit *>("filename"))
        file->setText(offered_pdf_file(title));
}

QPageSize NotePrintout::page_size() {
    if (lastPageSize.isValid())
        return lastPageSize;
    return QPrinter(QPrinter::HighResolution).pageLayout().pageSize();
}

QPageLayout::Orientation NotePrintout::page_orientation() {
    if (lastPageSize.isValid())
        return lastOrientation;
    return QPrinter(QPrinter::HighResolution).pageLayout().orientation();
}

void NotePrintout::remember_paper(const QPrinter &printer) {
    lastPageSize = printer.pageLayout().pageSize();
    lastOrientation = printer.pageLayout().orientation();
}
