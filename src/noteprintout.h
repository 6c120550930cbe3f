#ifndef FOLVARA_NOTEPRINTOUT_H
#define FOLVARA_NOTEPRINTOUT_H

#include <QCoreApplication>
#include <QString>

class QObject;
class QPrinter;
class QTextDocument;
class QWidget;

// What the page shows above the note's text.
struct NoteHeading {
    QString title;
    QString author;
    QString tags;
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
};

#endif // FOLVARA_NOTEPRINTOUT_H
