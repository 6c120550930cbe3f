/*
 * Turns F10 and Shift+F10 key presses into menus once the object is installed as an event filter.
 * eventFilter picks out the key and its modifiers, then hands the widget to open_context_menu or
 * open_menu_bar. Its result decides whether the key stops here or travels on to the widget.
 */
#include "menukeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>

MenuKeys::MenuKeys(QObject *parent)
    : QObject(parent) {}

void MenuKeys::open_context_menu(QWidget *widget) {
    if (widget == nullptr || !widget->isEnabled())
        return;
    // Where the Menu key opens it: at the text cursor or the current item, if the widget has one.
    QRect place = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // A widget without a cursor may answer with an empty rectangle, or one scrolled out of view;
    // the menu then opens at the widget's centre.
    if (!place.isValid() || !widget->rect().intersects(place))
        place = widget->rect();
    const QPoint pos = place.center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos),
                                Qt::NoModifier);
    QApplication::sendEvent(widget, &menuEvent);
}

bool MenuKeys::open_menu_bar(QWidget *focus) {
    auto *mainWindow = qobject_cast<QMainWindow *>(focus != nullptr ? focus->window() : nullptr);
    // menuWidget() is asked first because menuBar() would create an empty bar in a window that has
    // none.
    if (mainWindow == nullptr || mainWindow->menuWidget() == nullptr)
        return false;
    QMenuBar *bar = mainWindow->menuBar();
    for (QAction *menu : bar->actions()) {
        if (menu->isVisible() && menu->isEnabled()) {
            bar->setActiveAction(menu);
            return true;
        }
    }
    return false;
}

bool MenuKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || QApplication::activePopupWidget() != nullptr)
        return false;
    // Taken at the first stop of the key, the focus widget: it goes no further.
    auto *widget = static_cast<QWidget *>(watched);

    // The keypad flag is dropped so that it can't make the comparisons below fail; Ctrl+F10, for
    // one, still passes through.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier) {
        open_context_menu(widget);
        return true;
    }
    if (modifiers == Qt::NoModifier)
        return open_menu_bar(widget);
    return false;
}
