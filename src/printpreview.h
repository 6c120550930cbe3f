#ifndef FOLVARA_PRINTPREVIEW_H
#define FOLVARA_PRINTPREVIEW_H

#include <QDialog>
#include <QPrinter>

#include "noteprintout.h"

class QTextDocument;
class QVBoxLayout;
class PreviewView;

// The pages of a note as the printer will print them, with its heading, on a copy of the note's
// document: Page Setup, zoom and printing here never change the note itself. It opens with the
// page as wide as the window.
class PrintPreview : public QDialog {
    Q_OBJECT

public:
    // The document is only read, once, to take the copy.
    PrintPreview(const QTextDocument *document, QWidget *parent,
                 const NoteHeading &heading = NoteHeading());

private slots:
    void print();
    void pageSetup();

private:
    // Lays the copy out on pages of the printer's paper, in pixels of the screen.
    void setup();

    QTextDocument *doc;
    PreviewView *view;
    QPrinter printer;
    QVBoxLayout *centralLayout;
};

#endif // FOLVARA_PRINTPREVIEW_H
