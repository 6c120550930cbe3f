/*
 * Wraps another style and changes two things in its drawing: selected items of a view without the
 * focus get a quieter selection, and a focused tool button gets a frame. The item overrides copy
 * the style option, change the copy's palette and hand it to the wrapped style, so the caller's
 * option stays as it was. The button frame is painted over what the wrapped style drew.
 */
#include "focusvisiblestyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyleOption>
#include <QToolButton>

#include "themepalette.h"

FocusVisibleStyle::FocusVisibleStyle(QStyle *style)
    : QProxyStyle(style) {}

// Views in an inactive window are left alone, since Qt already draws them with the inactive
// colours. If no widget at all has the focus in the active window, the view counts as unfocused.
bool FocusVisibleStyle::unfocused_view(const QStyleOption *option, const QWidget *widget) {
    if (!(option->state & State_Selected))
        return false;
    // A view without the focus draws with the inactive colours, as a window in the background
    // does; many palettes have the same selection for both.
    const auto *view = qobject_cast<const QAbstractItemView *>(widget);
    // A view's editor open on a row holds the focus for the view.
    if (view == nullptr || !view->isActiveWindow())
        return false;
    const QWidget *focused = QApplication::focusWidget();
    return focused != view && !(focused != nullptr && view->isAncestorOf(focused));
}

// The result is written to both the active and the inactive group, so the item looks the same
// whichever of the two the wrapped style picks from the option's state.
void FocusVisibleStyle::unfocused_selection(QPalette &palette) {
    QColor background = palette.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = palette.color(QPalette::Inactive, QPalette::HighlightedText);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Equal colours would leave no difference to see, so the selection is mixed half and half with
    // the base: pure blue (0, 0, 255) on white becomes about (128, 128, 255). The plain text
    // colour then replaces the highlighted one, which was chosen for the strong background.
    if (background == palette.color(QPalette::Active, QPalette::Highlight)) {
        const QColor strong = palette.color(QPalette::Active, QPalette::Highlight);
        background = QColor::fromRgbF(strong.redF() * 0.5 + base.redF() * 0.5,
                                      strong.greenF() * 0.5 + base.greenF() * 0.5,
                                      strong.blueF() * 0.5 + base.blueF() * 0.5);
        text = palette.color(QPalette::Active, QPalette::Text);
    }
    text = ThemePalette::readable_on(text, background, ThemePalette::textContrast);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, background);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
}

void FocusVisibleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                      QPainter *painter, const QWidget *widget) const {
    if ((element == PE_PanelItemViewItem || element == PE_PanelItemViewRow) &&
        unfocused_view(option, widget)) {
        // The cast gives null when the option is of another type; drawing then falls through to
        // the unchanged call below.
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
            QStyleOptionViewItem quiet(*item);
            unfocused_selection(quiet.palette);
            QProxyStyle::drawPrimitive(element, &quiet, painter, widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusVisibleStyle::drawControl(ControlElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const {
    // This element covers the item's text as well as its background, so the quiet palette is
    // needed here too, not just for the panels in drawPrimitive.
    if (element == CE_ItemViewItem && unfocused_view(option, widget)) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
            QStyleOptionViewItem quiet(*item);
            unfocused_selection(quiet.palette);
            QProxyStyle::drawControl(element, &quiet, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FocusVisibleStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex *option, QPainter *painter,
                                           const QWidget *widget) const {
    // The button is drawn first, or its face would cover the frame.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ToolButton || !(option->state & State_HasFocus) ||
        qobject_cast<const QToolButton *>(widget) == nullptr)
        return;
    // Two pixels in the selection colour, made to stand out from the tool line and the plain
    // button face; a button may tint its own face to show a state.
    const QPalette plain = QApplication::palette(widget);
    QColor frame = plain.color(QPalette::Highlight);
    for (QPalette::ColorRole behind : {QPalette::Window, QPalette::Button})
        frame =
            ThemePalette::readable_on(frame, plain.color(behind), ThemePalette::graphicContrast);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(frame, 2));
    painter->setBrush(Qt::NoBrush);
    // A pen two pixels wide lies half on each side of its line, so the rectangle is moved in by
    // one. For a 24 by 24 button the lines run at 1 and 23 and cover 0 to 2 and 22 to 24, which
    // keeps the frame inside the button.
    painter->drawRect(option->rect.adjusted(1, 1, -1, -1));
    painter->restore();
}
