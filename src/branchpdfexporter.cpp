/*
 * Renders a branch of notes into one PDF by painting all of them with a single QPainter on a
 * single QPrinter. For each note the stored HTML becomes a QTextDocument, its pictures are loaded
 * into that document, and a paged copy made from it is drawn page by page. The printer writes to a
 * temporary file in the target's directory, which is renamed to the target after painting has
 * ended and the file has been checked. Until that rename every return leaves the target untouched,
 * and the destructor of the QTemporaryFile removes the partial file.
 */
#include "branchpdfexporter.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exportedtext.h"
#include "filehelpers.h"
#include "mainwindowprint.h"
#include "noteprintout.h"

namespace {

// One page of a paged copy onto the printer's whole sheet, as the copy's own printing draws it.
void draw_page(QPainter &painter, const QTextDocument *copy, int page, const QPrinter &printer) {
    const QSizeF pageSize = copy->pageSize();
    painter.save();
    // Scaling comes first, so the translation below is in the copy's own units. With a copy page
    // of 800 x 1100 on a sheet of 8000 x 11000 dots the factor is 10, and page 2 starts at y =
    // 2200, which is moved to the top of the sheet.
    painter.scale(printer.width() / pageSize.width(), printer.height() / pageSize.height());
    painter.translate(0, -page * pageSize.height());
    const QRectF view(0, page * pageSize.height(), pageSize.width(), pageSize.height());
    // The whole document is one tall column to the layout; without the clip, lines of the
    // neighbouring pages could show at the edges of this one.
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // On paper, text without a colour of its own is black whatever the desktop's colours are.
    context.palette.setColor(QPalette::Text, Qt::black);
    copy->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

BranchPdfExporter::BranchPdfExporter(const TreeItem *branch, const QString &baseDirectory)
    : exported(branch, baseDirectory) {}

BranchPdfExporter::Result BranchPdfExporter::export_to(const QString &fileName, QWidget *screen,
                                                       const Progress &progress) {
    Result result;
    const QFileInfo target(fileName);
    const QString shownName = QDir::toNativeSeparators(target.absoluteFilePath());
    // The temporary file has to be in the target's directory, because a rename works only within
    // one file system.
    QTemporaryFile temporary(target.absolutePath() + "/.folvara-pdf-XXXXXX");
    if (!temporary.open()) {
        result.reason =
            tr("The PDF file %1 could not be written: %2").arg(shownName, temporary.errorString());
        return result;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename would hand those
    // permissions on to the finished PDF.
    give_permissions(temporary, target.absoluteFilePath());
    // Closing keeps the file and its name; the printer opens it again by that name.
    temporary.close();

    std::unique_ptr<QWidget> screenless;
    if (screen == nullptr) {
        screenless = std::make_unique<QWidget>();
        screen = screenless.get();
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temporary.fileName());
    printer.setDocName(exported.title());
    printer.setPageSize(NotePrintout::page_size());
    printer.setPageOrientation(NotePrintout::page_orientation());
    // Makes width() and height() of the printer cover the whole sheet, which is what draw_page
    // scales to.
    printer.setFullPage(true);

    // Declared after the printer so that it is destroyed before it on every return.
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.reason = tr("The PDF file %1 could not be written.").arg(shownName);
        return result;
    }

    const QList<ExportTree::Note> &notes = exported.notes();
    const int total = int(notes.size());
    for (int i = 0; i < total; ++i) {
        // Gets the number of notes already finished, so the first call is 0 of total; the call
        // with total of total comes after the loop.
        if (progress && !progress(i, total)) {
            painter.end();
            result.outcome = Outcome::Canceled;
            return result;
        }
        const ExportTree::Note &note = notes.at(i);

        QString html;
        if (!exported.read_text(i, &html))
            result.problems << tr("The text of the note \"%1\" could not be read; its page has "
                                  "no text.")
                                   .arg(note.name);
        QTextDocument document;
        document.setHtml(html);
        // Pictures are read from the note's own directory only, and before any layout could
        // look for them anywhere else.
        const auto placePicture = [&](const QString &name) -> QString {
            const QString source = note.directory + "/" + name;
            const QFileInfo info(source);
            QImage image;
            // With an empty directory the path would become "/" + name, at the root of the file
            // system.
            if (!note.directory.isEmpty() && is_plain_name(name) && info.isFile() &&
                !info.isSymLink())
                image.load(source);
            if (image.isNull()) {
                result.problems << tr("The picture \"%1\" of the note \"%2\" is not there; it is "
                                      "left out.")
                                       .arg(name, note.name);
                return QString();
            }
            // Stored under the same name that is returned, so the layout finds the picture inside
            // the document.
            document.addResource(QTextDocument::ImageResource, QUrl(name), image);
            return name;
        };
        ExportedText::rewrite(&document, placePicture, [](const QString &) { return QString(); });

        const QDateTime created = QDateTime::fromString(note.ctime, "yyyyMMddhhmmss");
        NoteHeading heading{note.name, note.author, note.tags, note.url,
                            created.isValid() ? QLocale().toString(created, QLocale::ShortFormat)
                                              : QString()};
        const std::unique_ptr<QTextDocument> copy(
            NotePrintout::make_copy(&document, heading, nullptr));
        NotePrintout::paginate(copy.get(), printer, screen);
        for (int page = 0; page < copy->pageCount(); ++page) {
            // The printer starts with its first page open, so the very first page of the file
            // needs no newPage(). The count runs across notes, which is what puts each later note
            // on a page of its own: notes of 2 and 3 pages take four calls.
            if (result.pages > 0 && !printer.newPage())
                break;
            draw_page(painter, copy.get(), page, printer);
            ++result.pages;
        }
        ++result.notes;
    }
    // The last chance to cancel before the file takes its final name.
    if (progress && !progress(total, total)) {
        painter.end();
        result.outcome = Outcome::Canceled;
        return result;
    }

    // The end of the PDF is written here, so the check for completeness has to come afterwards.
    const bool ended = painter.end();
    errno = 0;
    if (!ended || printer.printerState() == QPrinter::Error ||
        !pdf_file_complete(temporary.fileName())) {
        result.reason =
            tr("The PDF file %1 could not be written completely; is the disk full?").arg(shownName);
        return result;
    }
    // Replaces an existing file of that name, which QFile::rename would refuse to do.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        result.reason = tr("The PDF file %1 could not be written: %2")
                            .arg(shownName, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    // The temporary name is gone after the rename, so the destructor has nothing left to remove.
    temporary.setAutoRemove(false);
    result.outcome = Outcome::Written;
    return result;
}
