#ifndef FOLVARA_COMBOBOXACCESSIBLE_H
#define FOLVARA_COMBOBOXACCESSIBLE_H

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader is told of a combo box: its name says what the box is for (its
// accessible name, or else the label that names it) and its value is the current entry. Qt's own
// interface on this desktop gives the current entry as the name as well, so that a box of font
// sizes is heard as "14" with nothing to say what 14 is.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox *box);

    // Makes the accessibility interface hand out this one for every combo box; once per process.
    static void install();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QComboBox *box() const;
};

#endif // FOLVARA_COMBOBOXACCESSIBLE_H
