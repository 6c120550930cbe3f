#ifndef FOLVARA_BRANCHPDFEXPORTER_H
#define FOLVARA_BRANCHPDFEXPORTER_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

#include "exporttree.h"

class QWidget;
class TreeItem;

// A branch as one PDF file: every note in tree order, each from a new page under its title and
// fields, laid out as a printed note is (see NotePrintout), on the paper of the print settings,
// with the branch's name as the document's title. The file is written under a temporary name
// beside the chosen one and takes its name only once it stands complete on the disk, so a
// failure leaves any earlier file of that name as it was.
class BranchPdfExporter {
    Q_DECLARE_TR_FUNCTIONS(BranchPdfExporter)

public:
    enum class Outcome { Written, Canceled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString reason;
        int notes = 0;
        int pages = 0;
        // Notes whose text could not be read, pictures left out.
        QStringList problems;
    };
    // Told before each note; false cancels the export.
    using Progress = std::function<bool(int done, int total)>;

    // The branch with its subtree; the root item exports the whole base.
    BranchPdfExporter(const TreeItem *branch, const QString &baseDirectory);

    const ExportTree &tree() const { return exported; }

    // The pages are measured in pixels of the screen the widget is on (as the print preview
    // shows them); without one, of the primary screen.
    Result export_to(const QString &fileName, QWidget *screen, const Progress &progress = {});

private:
    ExportTree exported;
};

#endif // FOLVARA_BRANCHPDFEXPORTER_H
