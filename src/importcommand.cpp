/*
 * Runs an import from the choice of files to the final message. ask_and_import() collects the
 * paths, make_importer() picks the reader and the branch name, and import_source() drives a
 * BranchImport under a progress dialog. The finished branch enters the tree only after the whole
 * run has succeeded, and the tree is then saved once. A refusal, a cancel, a failed run or a
 * failed save each return false, the last after taking the branch out again.
 */
#include "importcommand.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QTextEdit>

#include "appconfig.h"
#include "branchimport.h"
#include "cherrytreeimporter.h"
#include "filehelpers.h"
#include "htmlimporter.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "markdownimporter.h"
#include "metaeditor.h"
#include "plaintext.h"
#include "treeitem.h"
#include "treescreen.h"
#include "zimimporter.h"

ImportCommand::ImportCommand(QWidget *window)
    : QObject(window)
    , window(window) {}

// A dialog that is dismissed gives an empty path or list; paths then stays empty and nothing is
// imported.
void ImportCommand::ask_and_import(Source source) {
    QStringList paths;
    switch (source) {
    case Source::CherryTree: {
        const QString file = QFileDialog::getOpenFileName(
            window, tr("Import CherryTree document"), QDir::homePath(),
            tr("CherryTree documents (*.ctd *.ctb *.ctz *.ctx);;All files (*)"));
        if (!file.isEmpty())
            paths << file;
        break;
    }
    case Source::Zim: {
        const QString folder = QFileDialog::getExistingDirectory(
            window, tr("Import Zim notebook (its folder)"), QDir::homePath());
        if (!folder.isEmpty())
            paths << folder;
        break;
    }
    case Source::Markdown: {
        const QString folder = QFileDialog::getExistingDirectory(
            window, tr("Import Markdown folder"), QDir::homePath());
        if (!folder.isEmpty())
            paths << folder;
        break;
    }
    case Source::Html:
        paths = QFileDialog::getOpenFileNames(window, tr("Import HTML files"), QDir::homePath(),
                                              tr("HTML files (*.html *.htm);;All files (*)"));
        break;
    }
    if (!paths.isEmpty())
        import_source(source, paths);
}

// Writes the branch name through branchName, and fills refusal only for the protected CherryTree
// document. The name can come out empty, for which import_source() puts in its own default.
std::unique_ptr<Importer> ImportCommand::make_importer(Source source, const QStringList &paths,
                                                       QString *branchName, QString *refusal) {
    // For an empty list value() gives an empty string, where indexing would be out of range.
    const QString first = paths.value(0);
    switch (source) {
    case Source::CherryTree:
        *branchName = QFileInfo(first).completeBaseName();
        if (CherryTreeImporter::is_protected(first)) {
            *refusal = tr("%1 is protected by a password, and a protected document cannot be "
                          "imported. Open it in CherryTree, save a copy without a password "
                          "(File, Save As, as a .ctd or .ctb document) and import that copy.")
                           .arg(QDir::toNativeSeparators(first));
            return nullptr;
        }
        return std::make_unique<CherryTreeImporter>(first);
    case Source::Zim:
        *branchName = ZimImporter::notebook_name(first);
        return std::make_unique<ZimImporter>(first);
    // A trailing slash would leave fileName() empty. Cleaned first, docs/recipes/ becomes
    // docs/recipes and the branch is called recipes.
    case Source::Markdown:
        *branchName = QFileInfo(QDir::cleanPath(first)).fileName();
        return std::make_unique<MarkdownImporter>(first);
    // One file report.html gives the branch name report; several files take the name of the folder
    // that holds the first of them.
    case Source::Html:
        *branchName = paths.size() == 1 ? QFileInfo(first).completeBaseName()
                                        : QFileInfo(first).absoluteDir().dirName();
        return std::make_unique<HtmlImporter>(paths);
    }
    return nullptr;
}

// Called back during the run, after which BranchImport goes on or stops by the result: false means
// the user pressed Cancel. The maximum is set before the value so that the value falls within the
// range.
bool ImportCommand::report_progress(QProgressDialog *dialog, int done, int total) {
    dialog->setMaximum(total);
    dialog->setValue(done);
    dialog->setLabelText(tr("Imported %1 of %2 notes").arg(done).arg(total));
    // The import runs in the same thread as the window, so without this the dialog would neither
    // be drawn nor receive the click on Cancel.
    QApplication::processEvents();
    return !dialog->wasCanceled();
}

bool ImportCommand::import_source(Source source, const QStringList &paths) {
    QString branchName;
    QString refusal;
    std::unique_ptr<Importer> importer = make_importer(source, paths, &branchName, &refusal);
    // A refused source ends here, before the open note is saved or anything in the tree is
    // touched.
    if (importer == nullptr) {
        plain_message_box(window, QMessageBox::Warning, tr("Not imported"), refusal);
        return false;
    }
    if (branchName.isEmpty())
        branchName = tr("Imported");

    auto *tree = find_object<TreeScreen>("treeview");
    // The note being edited is written first: the tree changes under it.
    if (!find_object<MetaEditor>("editorview")->save_textarea_full())
        return false;

    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base";
    BranchImport import(*importer, branchName, baseDirectory);
    // The editor's font is handed to the import when the text field can be found; without the
    // field the import runs with no font set here.
    if (auto *text = find_object<MetaEditor>("editorview")->findChild<QTextEdit *>("textarea"))
        import.set_text_font(text->font());

    // Deleted at the end rather than hidden: a progress dialog shows itself once its minimum
    // duration is over, also after the work it counted.
    auto progress = std::make_unique<QProgressDialog>(window);
    progress->setObjectName("importprogress");
    progress->setWindowTitle(tr("Import"));
    // Events are processed while the import runs, so the other windows have to be blocked, or the
    // user could change the tree in the middle of it.
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(progressDelay);
    // By default the dialog resets and hides itself when the value reaches the maximum; here it
    // stays until it is deleted below.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setLabelText(tr("Reading %1").arg(QDir::toNativeSeparators(paths.value(0))));

    // The callback gets a plain pointer, which is valid because the dialog is deleted only after
    // run() has returned.
    QProgressDialog *shown = progress.get();
    const BranchImport::Outcome outcome = import.run(
        [this, shown](int done, int total) { return report_progress(shown, done, total); });
    progress.reset();

    // Neither a canceled nor a failed run has reached the tree model in this method, so there is
    // no branch to take out here.
    if (outcome == BranchImport::Outcome::Canceled) {
        plain_message_box(window, QMessageBox::Information, tr("Import canceled"),
                          tr("The import was canceled. Nothing of it was kept; the base is as "
                             "it was."));
        return false;
    }
    if (outcome == BranchImport::Outcome::Failed) {
        plain_message_box(window, QMessageBox::Warning, tr("Not imported"),
                          tr("%1\n\nNothing of the import was kept; the base is as it was.")
                              .arg(import.failure_reason()));
        return false;
    }

    // Into the tree, as the last sub-branch of the current branch, and saved once.
    KnowTreeModel *model = tree->knowTreeModel;
    const QModelIndex parent = tree->get_current_item_index();
    // The branch is handed over to the model, and the index that comes back serves both to select
    // it and to remove it if saving fails.
    const QModelIndex added = model->add_built_branch(parent, import.take_branch());
    if (!tree->save_knowtree()) {
        // The base file stays as it was, so the branch and its notes go again.
        model->take_branch(added);
        import.discard();
        return false;
    }
    folvaraconfig.sync();

    // Selecting waits until the save has succeeded, so the window is never moved to a branch that
    // is taken out again.
    const TreeItem *item = model->getItem(added);
    find_object<MainWindow>("mainwindow")->set_tree_position(item->get_path());

    const BranchImport::Report report = import.report();
    // Each arg() fills the lowest marker still left, so the order of the calls follows the numbers
    // and not the text. The branch name goes in last: a name containing %2, if put in earlier,
    // would be taken for the place of a later number.
    const QString summary = tr("Imported into \"%4\": notes: %1, branches: %2, pictures: %3.")
                                .arg(report.notes)
                                .arg(report.branches)
                                .arg(report.pictures)
                                .arg(branchName);
    // Anything left out is listed with its reason, but the import still counts as done and returns
    // true.
    if (report.notCarried.isEmpty())
        plain_message_box(window, QMessageBox::Information, tr("Import done"), summary);
    else
        show_list_box(window, tr("Import done"), summary + "\n\n" + tr("Not carried, and why:"),
                      report.notCarried);
    return true;
}
