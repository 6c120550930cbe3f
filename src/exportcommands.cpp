/*
 * Runs the three export commands from the menu to the closing message. Each one saves the edited
 * note, takes the current branch, builds an exporter for it, asks where to write, runs the export
 * under a progress dialog and tells the outcome. HTML and Markdown share export_folder, while PDF
 * has its own path because it writes one file and counts pages. The commands share lastFolder, so
 * a place chosen for one is offered by the next.
 */
#include "exportcommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include "appconfig.h"
#include "branchpdfexporter.h"
#include "filehelpers.h"
#include "htmlsiteexporter.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindowprint.h"
#include "markdownexporter.h"
#include "metaeditor.h"
#include "noteprintout.h"
#include "treeitem.h"
#include "treescreen.h"

namespace {

// The progress of an export and its Cancel button. Until the modal dialog stands, the events of
// the program are processed without the user's input, which waits for the end of the export.
class ExportProgress {
public:
    // The dialog shows itself only when the export lasts longer than about half a second. It
    // neither closes nor resets when the value reaches the maximum; it goes away when this object
    // is destroyed.
    ExportProgress(QWidget *owner, const QString &title)
        : dialog(owner) {
        dialog.setObjectName("exportprogress");
        dialog.setWindowTitle(title);
        dialog.setLabelText(ExportCommands::tr("Exporting notes..."));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(500);
        dialog.setValue(0);
    }

    // The exporters call this through their progress callback, and the answer is false once the
    // user has pressed Cancel.
    bool advance(int done, int total) {
        dialog.setMaximum(total);
        dialog.setValue(done);
        // Once the dialog has been seen, shown stays true. Before that, clicks and keys must be
        // held back, because they would reach the main window and could change the notes or start
        // a second export.
        shown = shown || dialog.isVisible();
        QApplication::processEvents(shown ? QEventLoop::AllEvents
                                          : QEventLoop::ExcludeUserInputEvents);
        return !dialog.wasCanceled();
    }

private:
    QProgressDialog dialog;
    bool shown = false;
};

// Returns true only for a click on Replace; Escape or closing the box counts as a refusal.
bool ask_to_replace(QWidget *parent, const QString &title, const QString &folder,
                    const QStringList &replaced) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    const int shown = 10;
    QString text =
        ExportCommands::tr("These files of the export are already in %1 and would be replaced:")
            .arg(QDir::toNativeSeparators(QFileInfo(folder).absolutePath()));
    // With 13 files the box names the first 10, adds "and 3 more", and puts all 13 into the
    // details.
    text += "\n\n" + replaced.mid(0, shown).join("\n");
    if (replaced.size() > shown)
        text += "\n" + ExportCommands::tr("and %1 more").arg(replaced.size() - shown);
    box.setText(text);
    if (replaced.size() > shown)
        box.setDetailedText(replaced.join("\n"));
    QPushButton *replace = box.addButton(ExportCommands::tr("Replace"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(ExportCommands::tr("Cancel"), QMessageBox::RejectRole);
    // Enter pressed without reading must not replace files, so Cancel is the default.
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == replace;
}

} // namespace

ExportCommands::ExportCommands(TreeScreen *tree, MetaEditor *editor, QWidget *window)
    : QObject(window)
    , tree(tree)
    , editor(editor)
    , window(window)
    , exportMenu(nullptr) {
    setup_actions();
}

void ExportCommands::setup_actions() {
    exportMenu = new QMenu(tr("Export"), window);
    exportMenu->setObjectName("exportmenu");
    connect(exportMenu->addAction(tr("Branch as HTML site...")), &QAction::triggered, this,
            &ExportCommands::export_html_site);
    connect(exportMenu->addAction(tr("Branch as Markdown...")), &QAction::triggered, this,
            &ExportCommands::export_markdown);
    connect(exportMenu->addAction(tr("Branch as PDF...")), &QAction::triggered, this,
            &ExportCommands::export_pdf);
}

const TreeItem *ExportCommands::branch_to_export() {
    // The order matters: without a tree model the editor is not asked to save, and the branch is
    // looked up only after the save went through. The commands give up without a word on null.
    if (tree->knowTreeModel == nullptr || !editor->save_textarea_full())
        return nullptr;
    return tree->knowTreeModel->getItem(tree->get_current_item_index());
}

QString ExportCommands::offered_folder() const {
    // The remembered folder may have been removed or unmounted since, so it is checked each time;
    // the documents folder is checked the same way before the home folder is taken.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        return lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Takes the exporter by reference and finishes with it before returning, so the caller can keep it
// on the stack.
void ExportCommands::export_folder(FolderExporter &exporter, const QString &title) {
    if (exporter.tree().notes().isEmpty()) {
        QMessageBox::information(window, title, tr("This branch has no notes to export."));
        return;
    }
    const QString chosen = QFileDialog::getExistingDirectory(window, title, offered_folder(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    // Remembered before the export runs, so that a cancelled or failed one offers the same folder
    // at the next try.
    lastFolder = chosen;

    FolderExporter::Result result;
    {
        // The inner block ends the progress dialog before any message box opens; otherwise the
        // application-modal dialog would still stand beside the box.
        ExportProgress progress(window, title);
        result = exporter.export_to(
            chosen,
            [this, &title](const QString &folder, const QStringList &replaced) {
                return ask_to_replace(window, title, folder, replaced);
            },
            [&progress](int done, int total) { return progress.advance(done, total); });
    }

    const QString folder = QDir::toNativeSeparators(result.folder);
    switch (result.outcome) {
    case FolderExporter::Outcome::Canceled:
        return;
    case FolderExporter::Outcome::Failed:
        QMessageBox::warning(
            window, title,
            tr("The export could not be written: %1\n\nNothing of it was left "
               "in %2.")
                .arg(result.reason, QDir::toNativeSeparators(QFileInfo(result.folder).path())));
        return;
    case FolderExporter::Outcome::Written:
        break;
    }
    const QString done = tr("The export is written to %1.\nNotes: %2, pictures: %3.")
                             .arg(folder)
                             .arg(result.notes)
                             .arg(result.pictures);
    // Problems do not undo an export: it is written all the same, and they are listed below the
    // counts.
    if (result.problems.isEmpty())
        QMessageBox::information(window, title, done);
    else
        show_list_box(window, title, done + "\n" + tr("Not everything could be carried:"),
                      result.problems);
}

void ExportCommands::export_html_site() {
    const TreeItem *branch = branch_to_export();
    if (branch == nullptr)
        return;
    HtmlSiteExporter exporter(branch, folvaraconfig.get_folvadir() + "/base");
    export_folder(exporter, tr("Export branch as HTML site"));
}

void ExportCommands::export_markdown() {
    const TreeItem *branch = branch_to_export();
    if (branch == nullptr)
        return;
    MarkdownExporter exporter(branch, folvaraconfig.get_folvadir() + "/base");
    export_folder(exporter, tr("Export branch as Markdown"));
}

void ExportCommands::export_pdf() {
    const TreeItem *branch = branch_to_export();
    if (branch == nullptr)
        return;
    const QString title = tr("Export branch as PDF");
    BranchPdfExporter exporter(branch, folvaraconfig.get_folvadir() + "/base");
    // Asked before the file dialog, so that nobody picks a file name for a branch that gives no
    // pages.
    if (exporter.tree().notes().isEmpty()) {
        QMessageBox::information(window, title, tr("This branch has no notes to export."));
        return;
    }

    // The branch title goes through safe_stem before it becomes part of a path.
    const QString offered =
        offered_folder() + "/" + ExportNames::safe_stem(exporter.tree().title(), "notes") + ".pdf";
    const QString chosen = QFileDialog::getSaveFileName(window, title, offered, "*.pdf");
    if (chosen.isEmpty())
        return;
    // From here on this name is used and not the chosen one, so that the written file, the
    // remembered folder and the message agree.
    const QString fileName = pdf_export_file_name(chosen);
    lastFolder = QFileInfo(fileName).absolutePath();

    BranchPdfExporter::Result result;
    {
        // As in export_folder, the progress dialog has to be gone before the outcome is told.
        ExportProgress progress(window, title);
        result = exporter.export_to(fileName, window, [&progress](int done, int total) {
            return progress.advance(done, total);
        });
    }
    switch (result.outcome) {
    case BranchPdfExporter::Outcome::Canceled:
        return;
    case BranchPdfExporter::Outcome::Failed:
        // The reason is shown as the exporter gives it, without the frame that export_folder puts
        // around its own.
        QMessageBox::warning(window, title, result.reason);
        return;
    case BranchPdfExporter::Outcome::Written:
        break;
    }
    // Reached only for a written file, so a cancelled or failed export leaves the remembered PDF
    // file as it was.
    NotePrintout::remember_pdf_file(fileName);
    const QString done = tr("The PDF file %1 is written.\nNotes: %2, pages: %3.")
                             .arg(QDir::toNativeSeparators(fileName))
                             .arg(result.notes)
                             .arg(result.pages);
    if (result.problems.isEmpty())
        QMessageBox::information(window, title, done);
    else
        show_list_box(window, title, done + "\n" + tr("Not everything could be carried:"),
                      result.problems);
}
