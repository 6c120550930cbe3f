#ifndef FOLVARA_ACCEPTANCE_H
#define FOLVARA_ACCEPTANCE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "desktopdriver.h"
#include "e2esupport.h"

// One note as the base file lists it.
struct BaseNote {
    QString name, author, url, tags, ctime, dir, file, id;
};

// One branch of the base file, with the index of its parent in the list (-1 at the top).
struct BaseBranch {
    QString id, name;
    int parent = -1;
    QList<BaseNote> notes;
};

// The branches of a base file in the order of the file (each before its sub-branches).
QList<BaseBranch> read_base(const QString &baseFile);
// The index of the first branch with that name, -1 when there is none.
int find_branch(const QList<BaseBranch> &branches, const QString &name);
// The names of a branch's sub-branches in their order.
QStringList sub_branch_names(const QList<BaseBranch> &branches, int parent);

// A day's work with the real program: a prepared work directory, a session bus for the
// accessibility interface, and a driver for keys and mouse. The starter layout is fixed by the
// starter conf.ini, so places in the main window are given by their position in it.
class AcceptanceTest : public EndToEndTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program in the work directory and waits until its window shows the restored
    // session; the main window then has the keyboard focus.
    std::unique_ptr<ProgramRun> startProgram(const QString &work);
    // Quits with Ctrl+Q from the main window and checks the program ended well.
    void quit(ProgramRun &run);

    // Into the tree below its branches, which leaves the current branch as it is.
    bool clickTree();
    // Into the note list below its notes, likewise.
    bool clickNoteList();
    // Into the text of the note shown in the editor.
    bool clickText();

    // Opens the tree's context menu below the branches and takes an entry counted from the top
    // ("Down") or the bottom ("Up") of its enabled entries.
    bool treeMenuEntry(ProgramRun &run, const QString &direction, int steps);
    // Answers the dialog with this exact title with keys and gives the main window the focus
    // back.
    bool answerDialog(ProgramRun &run, const QString &title, const QStringList &keys,
                      const QString &typed = QString());
    // Clicks a push button of a dialog or message box by its text, and gives the main window
    // the focus back once the dialog has gone.
    bool pressDialogButton(ProgramRun &run, const QString &dialogTitle, const QString &button);

    // Waits until the program's standard error holds the text at least `times` times.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);
    static bool waitForCount(ProgramRun &run, const QByteArray &text, int times,
                             int timeoutMs = 30000);

    QString trashDir(const QString &work) const { return work + "/trash"; }
    QStringList trashFiles(const QString &work) const;
    // The trash files (names) whose content is exactly this.
    QStringList trashFilesWith(const QString &work, const QByteArray &content) const;

    AccessibilityBus bus;
    std::unique_ptr<DesktopDriver> desktop;
    QString window; // the main window of the program last started
};

// The program prints this once its window shows the restored session.
inline const QByteArray sessionRestoredLine = "[DBG] Restore session succesfull";

#endif // FOLVARA_ACCEPTANCE_H
