/*
 * Builds the preview dialog around a private copy of the note and one printer object that holds
 * the paper choice. Both dialogs opened from here change that printer; after either is accepted
 * the paper is remembered, the copy is paginated again by setup, and the view is told to refresh.
 * Printing then uses the same copy and printer, so the pages shown and the pages printed share one
 * layout source.
 */
#include "printpreview.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "previewview.h"

namespace {

QToolButton *make_button(QWidget *parent, const QString &text) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

PrintPreview::PrintPreview(const QTextDocument *document, QWidget *parent,
                           const NoteHeading &heading)
    : QDialog(parent)
    , doc(nullptr)
    , view(nullptr)
    , printer(QPrinter::HighResolution)
    , centralLayout(nullptr) {
    setWindowTitle(tr("Folvara - Print Preview"));

    // Page coordinates start at the corner of the paper, not of its printable area.
    printer.setFullPage(true);
    printer.setDocName(heading.title);

    // Owned by the dialog, and with it the pictures the copy has taken over.
    doc = NotePrintout::make_copy(document, heading, this);

    view = new PreviewView(doc, this);
    // Needs both the copy and the view, whose viewport it measures with, and must come before the
    // first show, when the view fits its scale to the page width.
    setup();

    auto *buttons = new QHBoxLayout;

    QToolButton *printButton = make_button(this, tr("&Print..."));
    printButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(printButton, &QToolButton::clicked, this, &PrintPreview::print);
    buttons->addWidget(printButton);

    QToolButton *setupButton = make_button(this, tr("Page Setup..."));
    connect(setupButton, &QToolButton::clicked, this, &PrintPreview::pageSetup);
    buttons->addWidget(setupButton);

    QToolButton *zoomInButton = make_button(this, tr("Zoom In"));
    connect(zoomInButton, &QToolButton::clicked, view, &PreviewView::zoomIn);
    buttons->addWidget(zoomInButton);

    QToolButton *zoomOutButton = make_button(this, tr("Zoom Out"));
    connect(zoomOutButton, &QToolButton::clicked, view, &PreviewView::zoomOut);
    buttons->addWidget(zoomOutButton);

    QToolButton *closeButton = make_button(this, tr("&Close"));
    connect(closeButton, &QToolButton::clicked, this, &PrintPreview::close);
    buttons->addWidget(closeButton);

    buttons->addStretch();

    centralLayout = new QVBoxLayout(this);
    centralLayout->addLayout(buttons);
    centralLayout->addWidget(view);
    centralLayout->setSpacing(1);
    centralLayout->setContentsMargins(1, 1, 1, 1);

    resize(800, 600);

    // The keys start on the first button, in the order the buttons are read; the pages after.
    QWidget::setTabOrder(closeButton, view);
    printButton->setFocus(Qt::OtherFocusReason);
}

void PrintPreview::setup() {
    NotePrintout::paginate(doc, printer, view->viewport());
}

void PrintPreview::print() {
    QPrintDialog dlg(&printer, this);
    NotePrintout::offer_pdf_file(&dlg, printer.docName());
    // Cancelling leaves the pages as they are and remembers nothing.
    if (dlg.exec() != QDialog::Accepted)
        return;
    NotePrintout::remember_paper(printer);
    // The dialog may have chosen other paper: the pages follow it, here as on paper.
    setup();
    // The view does not notice a new pagination by itself: without this its scroll ranges would
    // still be those of the old pages. The zoom stays.
    view->updateLayout();
    // The file name is remembered only once printing has reported success.
    if (NotePrintout::print(doc, &printer))
        NotePrintout::remember_pdf_file(printer);
}

void PrintPreview::pageSetup() {
    QPageSetupDialog dlg(&printer, this);
    // The same steps as in print, without printing: remember, paginate, then refresh.
    if (dlg.exec() == QDialog::Accepted) {
        NotePrintout::remember_paper(printer);
        setup();
        view->updateLayout();
    }
}
