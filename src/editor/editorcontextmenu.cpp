#include "editorcontextmenu.h"

#include <QAction>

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
    actionSelectAll = new QAction(tr("Select All"), this);
}

void EditorContextMenu::setup_signals() {
    connect(actionUndo, &QAction::triggered, this, &EditorContextMenu::undo);
    connect(actionRedo, &QAction::triggered, this, &EditorContextMenu::redo);
    connect(actionCut, &QAction::triggered, this, &EditorContextMenu::cut);
    connect(actionCopy, &QAction::triggered, this, &EditorContextMenu::copy);
    connect(actionPaste, &QAction::triggered, this, &EditorContextMenu::paste);
    connect(actionSelectAll, &QAction::triggered, this, &EditorContextMenu::selectAll);
}

void EditorContextMenu::assembly() {
    addAction(actionUndo);
    addAction(actionRedo);
    addSeparator();
    addAction(actionCut);
    addAction(actionCopy);
    addAction(actionPaste);
    addSeparator();
    addAction(actionSelectAll);
}
