#ifndef FOLVARA_NOTEPRINTOUT_H
#define FOLVARA_NOTEPRINTOUT_H

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QObject;
class QPrintDialog;
class QPrinter;
class QTextDocument;
class QWidget;

// A file name made of a note's title: no directory separators, no characters that other file
// systems (a memory stick) refuse, no hidden name, at most 200 bytes so that any file system
// takes it with a suffix; a title that leaves nothing gives "note".
QString safe_file_name(const QString &title);

// What the page shows above the note's text.
struct NoteHeading {
    QString title;
    QString author;
    QString tags;
    QString url = QString();
    // The creation time as it is shown, "" for none.
    QString created = QString();
};

// The note as it goes on paper: a copy of its document with the title, author and tags above
// the text, laid out on pages of the printer's paper measured in pixels of the screen, with
// 20 mm margins. The print preview draws this layout, and printing draws the same layout
// scaled to the paper. A document laid out on the printer itself would read the indents,
// margins and widths the editor gives in screen pixels as printer dots (a 200 pixel indent
// becomes a sixth of a millimetre at 1200 dots per inch), so paper and preview would differ,
// and differ again with every printer resolution.
class NotePrintout {
    Q_DECLARE_TR_FUNCTIONS(NotePrintout)

public:
    // The copy, owned by parent; the note's document is only read. Not yet paged.
    static QTextDocument *make_copy(const QTextDocument *note, const NoteHeading &heading,
                                    QObject *parent);

    // Pages of the printer's paper (as it is set now) in pixels of the screen the widget is
    // on; the widget also measures the copy's fonts, and must outlive the copy's use.
    static void paginate(QTextDocument *copy, const QPrinter &printer, QWidget *screen);

    // Draws a paged copy on the printer, each page onto a whole sheet. False when the printer
    // reported an error.
    static bool print(const QTextDocument *copy, QPrinter *printer);

    // The three steps for a note printed at once (the print command, the PDF export).
    static bool print_note(const QTextDocument *note, const NoteHeading &heading, QPrinter *printer,
                           QWidget *screen);

    // The file a new PDF of a note is offered as: named after the note, in the folder a PDF of
    // this session went to last, else in the user's documents folder, else in the home folder.
    static QString offered_pdf_file(const QString &title);
    // A PDF was written: the next one is offered in its folder.
    static void remember_pdf_file(const QString &fileName);
    // After printing: remembered when the printer wrote a PDF file.
    static void remember_pdf_file(const QPrinter &printer);
    // Left alone, a print dialog's "Print to File" offers "print.pdf" in the program's directory.
    static void offer_pdf_file(QPrintDialog *dialog, const QString &title);

    // The paper last chosen in a print or page setup dialog of this session, which a branch's
    // PDF is laid out on; until one is chosen, the printer's default.
    static QPageSize page_size();
    static QPageLayout::Orientation page_orientation();
    static void remember_paper(const QPrinter &printer);

private:
    static QString lastPdfFolder;
    static QPageSize lastPageSize;
    static QPageLayout::Orientation lastOrientation;
};

#endif // FOLVARA_NOTEPRINTOUT_H
