#ifndef FOLVARA_ACCESSIBLEWALK_H
#define FOLVARA_ACCESSIBLEWALK_H

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

// What a screen reader hears of a window: its controls through the accessibility interface, as
// the desktop's bridge hands them on. A control is reported when it can be used but has no
// name, or only a name made of an icon's file or object name, which says nothing to a listener.
class AccessibleWalk {
public:
    // Every visible control under the window that a user can work with and that has no useful
    // name, each as "role (object name, class)".
    static QStringList unnamed_controls(QWidget *window) {
        QStringList found;
        walk(QAccessible::queryAccessibleInterface(window), found, 0);
        return found;
    }

    // The name of a widget as the accessibility interface gives it.
    static QString name_of(QWidget *widget) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face != nullptr ? face->text(QAccessible::Name) : QString();
    }

    static QString value_of(QWidget *widget) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face != nullptr ? face->text(QAccessible::Value) : QString();
    }

    static bool useless_name(const QString &name) {
        static const QRegularExpression fileOrObjectName(
            QStringLiteral(R"((\.(svg|png|xpm)$)|(^[a-z0-9]+(_[a-z0-9]+)+$)|(/))"));
        return name.trimmed().isEmpty() || fileOrObjectName.match(name.trimmed()).hasMatch();
    }

private:
    static bool interactive(QAccessible::Role role) {
        switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::Table:
        case QAccessible::PageTabList:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::MenuItem:
            return true;
        default:
            return false;
        }
    }

    // The rows of a view and the items of a menu are data and entries, not controls; a view
    // and a menu are checked, what they hold is not.
    static bool holds_data(QAccessible::Role role) {
        switch (role) {
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::Table:
        case QAccessible::PopupMenu:
        case QAccessible::ScrollBar:
            return true;
        default:
            return false;
        }
    }

    static void walk(QAccessibleInterface *face, QStringList &found, int depth) {
        if (face == nullptr || !face->isValid() || depth > 60)
            return;
        const QAccessible::State state = face->state();
        if (state.invisible || state.offscreen)
            return;
        const QAccessible::Role role = face->role();
        if (interactive(role) && useless_name(face->text(QAccessible::Name))) {
            QObject *object = face->object();
            found << QString("%1 (%2, %3)")
                         .arg(int(role), 0, 16)
                         .arg(object != nullptr ? object->objectName() : QString(),
                              object != nullptr ? object->metaObject()->className() : "");
        }
        if (holds_data(role))
            return;
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i), found, depth + 1);
    }
};

#endif // FOLVARA_ACCESSIBLEWALK_H
