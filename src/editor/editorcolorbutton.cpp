/*
 * Offers a colour through a split tool button and reports the choice with color_chosen. A swatch
 * or the colour dialog goes through choose(), which remembers the colour and redraws the icon
 * before it emits. A click on the button itself emits the remembered colour again, while "None"
 * emits an invalid colour and leaves the remembered one alone. The actions have to be created
 * before they are connected and put in the menu.
 */
#include "editorcolorbutton.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon swatch_icon(const QColor &color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    painter.setBrush(color);
    // The one-pixel outline adds to the size, so the square covers pixels 1 to 14 and leaves a
    // clear pixel on each side.
    painter.drawRect(1, 1, 13, 13);
    return QIcon(pixmap);
}

} // namespace

QList<EditorColorButton::Swatch> EditorColorButton::text_swatches() {
    return {
        {tr("Black"), QColor("#000000")},     {tr("Grey"), QColor("#6b6b6b")},
        {tr("Red"), QColor("#d32f2f")},       {tr("Dark red"), QColor("#8b1a1a")},
        {tr("Orange"), QColor("#e67700")},    {tr("Brown"), QColor("#8b5a2b")},
        {tr("Green"), QColor("#2e8b3a")},     {tr("Dark green"), QColor("#1b5e20")},
        {tr("Teal"), QColor("#00838f")},      {tr("Blue"), QColor("#1e63c4")},
        {tr("Dark blue"), QColor("#1a237e")}, {tr("Purple"), QColor("#7b1fa2")},
    };
}

QList<EditorColorButton::Swatch> EditorColorButton::highlight_swatches() {
    return {
        {tr("Yellow"), QColor("#fff176")},     {tr("Light green"), QColor("#ccff90")},
        {tr("Green"), QColor("#a5d6a7")},      {tr("Turquoise"), QColor("#80deea")},
        {tr("Light blue"), QColor("#bbdefb")}, {tr("Blue"), QColor("#90caf9")},
        {tr("Lavender"), QColor("#e1bee7")},   {tr("Pink"), QColor("#f8bbd0")},
        {tr("Red"), QColor("#ef9a9a")},        {tr("Orange"), QColor("#ffcc80")},
        {tr("Sand"), QColor("#ffe0b2")},       {tr("Grey"), QColor("#e0e0e0")},
    };
}

EditorColorButton::EditorColorButton(const QIcon &picture, const QList<Swatch> &swatches,
                                     const QColor &initial, QWidget *parent)
    : QToolButton(parent)
    , picture(picture)
    , currentColor(initial)
    , moreColors(nullptr)
    , noColor(nullptr) {
    setup_actions(swatches);
    setup_signals();
    assembly();
    update_icon();
}

QColor EditorColorButton::current_color() const {
    return currentColor;
}

void EditorColorButton::setup_actions(const QList<Swatch> &swatches) {
    for (const Swatch &swatch : swatches) {
        auto *action = new QAction(swatch_icon(swatch.color), swatch.name, this);
        // The action carries its colour as data, which the handler in setup_signals() reads back.
        action->setData(swatch.color);
        swatchActions << action;
    }
    moreColors = new QAction(tr("More colours..."), this);
    noColor = new QAction(tr("None"), this);
}

void EditorColorButton::setup_signals() {
    connect(this, &QToolButton::clicked, this, [this]() { emit color_chosen(currentColor); });
    for (QAction *action : std::as_const(swatchActions))
        connect(action, &QAction::triggered, this,
                [this, action]() { choose(action->data().value<QColor>()); });
    connect(moreColors, &QAction::triggered, this, &EditorColorButton::choose_in_dialog);
    // Does not go through choose(), so the icon keeps its colour and the next plain click applies
    // that colour again.
    connect(noColor, &QAction::triggered, this, [this]() { emit color_chosen(QColor()); });
}

void EditorColorButton::assembly() {
    // The button has to be the menu's parent, because setMenu() takes no ownership.
    auto *menu = new QMenu(this);
    menu->addActions(swatchActions);
    menu->addSeparator();
    menu->addAction(moreColors);
    menu->addAction(noColor);
    setMenu(menu);
    setPopupMode(QToolButton::MenuButtonPopup);
}

void EditorColorButton::choose(const QColor &color) {
    // Stored before the signal goes out, so a receiver that asks current_color() gets the new
    // colour.
    currentColor = color;
    update_icon();
    emit color_chosen(color);
}

void EditorColorButton::choose_in_dialog() {
    const QColor color = QColorDialog::getColor(currentColor, this, tr("Choose a colour"));
    // A cancelled dialog returns an invalid colour; passed on, it would be taken for "None".
    if (color.isValid())
        choose(color);
}

void EditorColorButton::update_icon() {
    // The picture above a bar of the colour, drawn sharp at the usual scales.
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // At side 16 the bar is 4: the picture fills rows 0 to 11, row 12 stays clear and the
        // colour fills rows 13 to 15. At side 32 the picture takes 24 rows, the gap 2 and the
        // colour 6.
        const int bar = side / 4;
        picture.paint(&painter, QRect(0, 0, side, side - bar));
        painter.fillRect(QRect(0, side - bar + side / 16, side, bar - side / 16), currentColor);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    setIcon(icon);
}
