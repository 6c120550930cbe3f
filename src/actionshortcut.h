#ifndef FOLVARA_ACTIONSHORTCUT_H
#define FOLVARA_ACTIONSHORTCUT_H

#include <QKeySequence>

class QAction;
class QWidget;

// Gives the action its keys, shown beside it in every menu that holds it, the context menus
// included. With a scope the keys work only while the focus is in that widget: the same key
// then does the tree's job in the tree and the note list's in the list, and nothing while the
// user types a note. Without one they work anywhere in the action's window.
void give_shortcut(QAction *action, const QKeySequence &keys, QWidget *scope = nullptr);

#endif // FOLVARA_ACTIONSHORTCUT_H
