/*
 * Builds a menu of fixed editing actions and forwards the triggered signal of each to a signal of
 * the menu itself. The constructor creates the actions, connects them and then adds them in
 * display order. set_word_actions() can later exchange a varying group at the top, using the Undo
 * action as the mark to insert before.
 */
#include "editorcontextmenu.h"

#include <QAction>
#include <QKeySequence>

EditorContextMenu::EditorContextMenu(QWidget *parent)
    : QMenu(parent) {
    setup_actions();
    setup_signals();
    assembly();
}

void EditorContextMenu::setup_actions() {
    actionUndo = new QAction(tr("Undo"), this);
    actionRedo = new QAction(tr("Redo"), this);
    actionCut = new QAction(tr("Cut"), this);
    actionCopy = new QAction(tr("Copy"), this);
    actionPaste = new QAction(tr("Paste"), this);
    actionPastePlainText = new QAction(tr("Paste as plain text"), this);
    // Shown as a reminder: the text area takes the key itself, the menu only while it is open.
    actionPastePlainText->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    actionPastePlainText->setShortcutContext(Qt::WidgetShortcut);
    actionSelectAll = new QAction(tr("Select All"), this);
}

void EditorContextMenu::setup_signals() {
    connect(actionUndo, &QAction::triggered, this, &EditorContextMenu::undo);
    connect(actionRedo, &QAction::triggered, this, &EditorContextMenu::redo);
    connect(actionCut, &QAction::triggered, this, &EditorContextMenu::cut);
    connect(actionCopy, &QAction::triggered, this, &EditorContextMenu::copy);
    connect(actionPaste, &QAction::triggered, this, &EditorContextMenu::paste);
    connect(actionPastePlainText, &QAction::triggered, this, &EditorContextMenu::pastePlainText);
    connect(actionSelectAll, &QAction::triggered, this, &EditorContextMenu::selectAll);
}

void EditorContextMenu::assembly() {
    addAction(actionUndo);
    addAction(actionRedo);
    addSeparator();
    addAction(actionCut);
    addAction(actionCopy);
    addAction(actionPaste);
    addAction(actionPastePlainText);
    addSeparator();
    addAction(actionSelectAll);
}

// Each call needs newly made actions: one passed in again from the previous call would be
// scheduled for deletion by the loop below while still shown in the menu.
void EditorContextMenu::set_word_actions(const QList<QAction *> &actions) {
    for (QAction *action : std::as_const(wordActions)) {
        removeAction(action);
        // Deletion waits for the event loop, so an action whose own signal led to this call is not
        // destroyed while it is still emitting.
        action->deleteLater();
    }
    // The list is kept so that the next call knows which entries to remove. An empty list simply
    // clears the group.
    wordActions = actions;
    insertActions(actionUndo, wordActions);
}
