/*
 * Supplies the accessibility interface for combo boxes through a factory registered with Qt. Once
 * install has run, Qt calls the factory with an object and a class name, and the interface it gets
 * back answers for the value, the children and the popup actions. Other requests go on to
 * QAccessibleWidget.
 */
#include "comboboxaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Qt tries the names of an object's base classes too, so subclasses of QComboBox also arrive here
// under this name. A null result lets Qt go on looking for another interface.
QAccessibleInterface *combo_box_factory(const QString &className, QObject *object) {
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box != nullptr ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(combo_box_factory);
}

// The static cast holds because the constructor accepts nothing but a QComboBox.
QComboBox *ComboBoxAccessible::box() const {
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return box()->isEditable() && box()->lineEdit() != nullptr ? box()->lineEdit()->text()
                                                                   : box()->currentText();
    return QAccessibleWidget::text(t);
}

// As Qt's own: the list that drops down first, then the field to type in, if any.
int ComboBoxAccessible::childCount() const {
    // Must agree with child and indexOfChild: index 0 is the list, index 1 the line edit.
    return box()->isEditable() && box()->lineEdit() != nullptr ? 2 : 1;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const {
    if (index == 0)
        return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable() && box()->lineEdit() != nullptr)
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const {
    if (child == nullptr)
        return -1;
    // Compares the objects behind the interfaces, not the interface pointers.
    if (child->object() == box()->view())
        return 0;
    if (box()->lineEdit() != nullptr && child->object() == box()->lineEdit())
        return 1;
    return -1;
}

QStringList ComboBoxAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString &actionName) {
    if (actionName == showMenuAction() || actionName == pressAction()) {
        // Both actions toggle: a visible list is closed, a hidden one opened.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString &) const {
    return QStringList();
}
