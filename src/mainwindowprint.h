#ifndef FOLVARA_MAINWINDOWPRINT_H
#define FOLVARA_MAINWINDOWPRINT_H

#include <QString>

#include "noteprintout.h"

class QTextDocument;
class QWidget;

// The name a PDF export writes to: the chosen name, with ".pdf" when it has no suffix.
QString pdf_export_file_name(const QString &chosenName);

// Writes the note as a PDF, with its heading above the text and its title as the PDF's title.
// The file is written under a temporary name beside it and takes the name only once complete,
// so a failure leaves any previous file of that name as it was; a failure is told in a box over
// parent. True when the file stands complete.
bool export_document_pdf(const QTextDocument *document, const QString &fileName, QWidget *parent,
                         const NoteHeading &heading = NoteHeading());

#endif // FOLVARA_MAINWINDOWPRINT_H
