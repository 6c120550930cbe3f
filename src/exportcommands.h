#ifndef FOLVARA_EXPORTCOMMANDS_H
#define FOLVARA_EXPORTCOMMANDS_H

#include <QObject>
#include <QString>

class FolderExporter;
class MetaEditor;
class QMenu;
class QWidget;
class TreeItem;
class TreeScreen;

// The File menu's "Export" commands: the current branch with its sub-branches, or the whole base
// when no branch is current, written out as an HTML site, as Markdown files or as one PDF. The
// note being edited is saved first, so that the export has what the editor shows. A long export
// shows its progress and can be cancelled; the user is asked before files in the chosen folder
// are replaced, and a failure is told with nothing of the export left behind.
class ExportCommands : public QObject {
    Q_OBJECT

public:
    ExportCommands(TreeScreen *tree, MetaEditor *editor, QWidget *window);

    // The "Export" menu, owned by the window.
    QMenu *menu() const { return exportMenu; }

    void export_html_site();
    void export_markdown();
    void export_pdf();

private:
    void setup_actions();

    // The branch the commands export; the root item for the whole base. Null when the note being
    // edited could not be saved (a box told why).
    const TreeItem *branch_to_export();
    void export_folder(FolderExporter &exporter, const QString &title);
    // The folder or file last exported to this session, else the user's documents folder.
    QString offered_folder() const;

    TreeScreen *tree;
    MetaEditor *editor;
    QWidget *window;
    QMenu *exportMenu;
    QString lastFolder;
};

#endif // FOLVARA_EXPORTCOMMANDS_H
