/*
 * Sets an action's keys and their reach; a scope widget also receives the action, since Qt matches
 * widget-context shortcuts through it.
 */
#include "actionshortcut.h"

#include <QAction>
#include <QWidget>

void give_shortcut(QAction *action, const QKeySequence &keys, QWidget *scope) {
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    if (scope == nullptr) {
        action->setShortcutContext(Qt::WindowShortcut);
        return;
    }
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    scope->addAction(action);
}
