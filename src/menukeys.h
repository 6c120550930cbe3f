#ifndef FOLVARA_MENUKEYS_H
#define FOLVARA_MENUKEYS_H

#include <QObject>

class QWidget;

// The menu keys of every desktop, for all of the program's windows: Shift+F10 opens the context
// menu of the focused control as the Menu key does, and F10 opens the first menu of a main
// window's menu bar. The context menu opens where the Menu key opens it: at the current row of a
// list or tree, at the text cursor.
class MenuKeys : public QObject {
    Q_OBJECT

public:
    explicit MenuKeys(QObject *parent = nullptr);

    // The context menu of the widget, asked for by keyboard.
    static void open_context_menu(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool open_menu_bar(QWidget *focus);
};

#endif // FOLVARA_MENUKEYS_H
