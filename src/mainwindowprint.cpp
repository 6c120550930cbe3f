// The File menu's printing commands of the main window, and the PDF export they share.

#include "mainwindowprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "mainwindow.h"
#include "metaeditor.h"
#include "noteprintout.h"
#include "printpreview.h"

bool pdf_file_complete(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The flush comes before the check, and before the caller renames the file over an earlier
    // one, so a write error the system has held back can still make the export fail.
    if (::fsync(file.handle()) != 0)
        return false;
    const qint64 size = file.size();
    const qint64 tail = 32;
    // A file under 32 bytes is turned down before the seek, whose offset would be negative. A
    // 1000-byte file is read from byte 968, and the marker may stand anywhere in that tail, so a
    // line end after it does no harm.
    if (size < tail || !file.seek(size - tail))
        return false;
    return file.read(tail).contains("%%EOF");
}

// The file must be open, since fchmod works on its handle.
void give_permissions(QFile &file, const QString &replaced) {
    if (QFileInfo::exists(replaced)) {
        file.setPermissions(QFileInfo(replaced).permissions());
        return;
    }
    // The mask can be read only by setting it, so it is set to 0 and put straight back. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.handle(), 0666 & ~mask);
}

namespace {

NoteHeading shown_heading(const MetaEditor *editor) {
    return NoteHeading{editor->shown_field("name"), editor->shown_field("author"),
                       editor->shown_field("tags")};
}

} // namespace

QString pdf_export_file_name(const QString &chosenName) {
    if (QFileInfo(chosenName).suffix().isEmpty())
        return chosenName + ".pdf";
    return chosenName;
}

bool export_document_pdf(const QTextDocument *document, const QString &fileName, QWidget *parent,
                         const NoteHeading &heading) {
    // The temporary file lies in the target's own folder because rename works only within one file
    // system.
    const QFileInfo target(fileName);
    // A short name of its own: a long chosen name must not make the temporary name too long.
    QTemporaryFile temporary(target.absolutePath() + "/.folvara-pdf-XXXXXX");

    bool written = temporary.open();
    if (written) {
        // The rights are set while the handle is open. Closing then leaves the file in place under
        // its name for the printer to write to.
        give_permissions(temporary, target.absoluteFilePath());
        temporary.close();

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        printer.setDocName(heading.title);
        printer.setPageSize(NotePrintout::page_size());
        printer.setPageOrientation(NotePrintout::page_orientation());
        // The pages are measured in pixels of the screen the window is on.
        std::unique_ptr<QWidget> screenless;
        QWidget *screen = parent;
        // Without a parent, a widget that is never shown stands in for the screen's measurements;
        // it has to live until print_note returns.
        if (screen == nullptr) {
            screenless = std::make_unique<QWidget>();
            screen = screenless.get();
        }

        // Each step runs only if the one before succeeded, so an incomplete file never reaches the
        // rename. std::rename replaces an existing target, which QFile::rename refuses to do.
        written = NotePrintout::print_note(document, heading, &printer, screen) &&
                  pdf_file_complete(temporary.fileName()) &&
                  std::rename(QFile::encodeName(temporary.fileName()).constData(),
                              QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
        // After the rename nothing is left under the temporary name to remove. On failure
        // automatic removal stays on, and the destructor deletes the partial file.
        if (written)
            temporary.setAutoRemove(false);
    }

    if (!written)
        QMessageBox::warning(
            parent, QCoreApplication::translate("MainWindow", "Export PDF"),
            QCoreApplication::translate("MainWindow", "The PDF file %1 could not be written.")
                .arg(QDir::toNativeSeparators(target.absoluteFilePath())));
    return written;
}

void MainWindow::filePrint() {
    const NoteHeading heading = shown_heading(editorView);

    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // The print job's name, and the title of a PDF printed to a file.
    printer.setDocName(heading.title);

    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(tr("Print Document"));
    NotePrintout::offer_pdf_file(&dlg, heading.title);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The paper is remembered once the dialog is accepted, even if printing then fails; the PDF
    // file only after a successful print.
    NotePrintout::remember_paper(printer);

    if (NotePrintout::print_note(editorView->get_textarea_document(), heading, &printer, this))
        NotePrintout::remember_pdf_file(printer);
}

void MainWindow::filePrintPreview() {
    // show() returns at once, so the preview must outlive this method: it lives on the heap and
    // deletes itself when closed.
    auto *preview =
        new PrintPreview(editorView->get_textarea_document(), this, shown_heading(editorView));
    preview->setModal(true);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

void MainWindow::filePrintPdf() {
    const NoteHeading heading = shown_heading(editorView);
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Export PDF"), NotePrintout::offered_pdf_file(heading.title), "*.pdf");
    if (chosen.isEmpty())
        return;

    const QString fileName = pdf_export_file_name(chosen);
    if (export_document_pdf(editorView->get_textarea_document(), fileName, this, heading))
        NotePrintout::remember_pdf_file(fileName);
}
