#ifndef FOLVARA_FOCUSVISIBLESTYLE_H
#define FOLVARA_FOCUSVISIBLESTYLE_H

#include <QProxyStyle>

class QStyleOption;
class QStyleOptionViewItem;

// The desktop's style, or the one a theme chose, with the keyboard focus easy to see: a focused
// tool button gets a clear frame, and the selected row of a list or tree that does not have the
// focus is drawn in the quieter colours of an inactive selection, so that only the pane the keys
// go to shows the strong one.
class FocusVisibleStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes the style.
    explicit FocusVisibleStyle(QStyle *style);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // The selection colours of a view without the focus: the palette's inactive ones where they
    // differ from the active ones, else a mix of the selection with the base, with text that
    // stays readable on it.
    static void unfocused_selection(QPalette &palette);

private:
    // Whether the item is drawn for a view in the active window that is not the focused one.
    static bool unfocused_view(const QStyleOption *option, const QWidget *widget);
};

#endif // FOLVARA_FOCUSVISIBLESTYLE_H
