#ifndef FOLVARA_MAINWINDOWPRINT_H
#define FOLVARA_MAINWINDOWPRINT_H

#include <QString>

#include "noteprintout.h"

class QFile;
class QTextDocument;
class QWidget;

// Whether a PDF file stands complete on the disk. The PDF writer reports no write errors of its
// own; a file that was cut short (a full disk) lacks the end-of-file marker that the writer puts
// last.
bool pdf_file_complete(const QString &fileName);

// The new file gets the rights a plainly created file would get, or those of the file it
// replaces, not the private rights of the temporary file.
void give_permissions(QFile &file, const QString &replaced);

// The name a PDF export writes to: the chosen name, with ".pdf" when it has no suffix.
QString pdf_export_file_name(const QString &chosenName);

// Writes the note as a PDF, with its heading above the text and its title as the PDF's title.
// The file is written under a temporary name beside it and takes the name only once complete,
// so a failure leaves any previous file of that name as it was; a failure is told in a box over
// parent. True when the file stands complete.
bool export_document_pdf(const QTextDocument *document, const QString &fileName, QWidget *parent,
                         const NoteHeading &heading = NoteHeading());

#endif // FOLVARA_MAINWINDOWPRINT_H
