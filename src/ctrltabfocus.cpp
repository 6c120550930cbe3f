#include "ctrltabfocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace {

bool inside_tab_pages(const QWidget *widget) {
    for (const QWidget *w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QTabWidget *>(w) != nullptr)
            return true;
    }
    return false;
}

// The plain Tab, sent so that the window's own order (and a dialog's own rules) decide where
// the focus goes; a widget that uses Tab itself passes it on for this one key.
void send_tab(QWidget *widget, bool forward) {
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        const bool was = text->tabChangesFocus();
        text->setTabChangesFocus(true);
        QApplication::sendEvent(widget, &tab);
        text->setTabChangesFocus(was);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        const bool was = plain->tabChangesFocus();
        plain->setTabChangesFocus(true);
        QApplication::sendEvent(widget, &tab);
        plain->setTabChangesFocus(was);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const bool was = view->tabKeyNavigation();
        view->setTabKeyNavigation(false);
        QApplication::sendEvent(widget, &tab);
        view->setTabKeyNavigation(was);
    } else {
        QApplication::sendEvent(widget, &tab);
    }
}

} // namespace

CtrlTabFocus::CtrlTabFocus(QObject *parent)
    : QObject(parent) {}

bool CtrlTabFocus::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return false;

    // Taken at the first stop of the key, the focus widget: it goes no further.
    auto *widget = static_cast<QWidget *>(watched);
    if (inside_tab_pages(widget))
        return false;

    send_tab(widget, key->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
    return true;
}
