#ifndef FOLVARA_EDITORCOLORBUTTON_H
#define FOLVARA_EDITORCOLORBUTTON_H

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>

class QAction;

// A colour tool: one click applies the last colour, which the button shows below its picture;
// its drop-down offers a dozen colours, "More colours..." (the colour dialog) and "None".
class EditorColorButton : public QToolButton {
    Q_OBJECT

public:
    struct Swatch {
        QString name;
        QColor color;
    };

    // The colours for text and for highlighting, with their names.
    static QList<Swatch> text_swatches();
    static QList<Swatch> highlight_swatches();

    // The button starts with the initial colour.
    EditorColorButton(const QIcon &picture, const QList<Swatch> &swatches, const QColor &initial,
                      QWidget *parent);

    QColor current_color() const;

signals:
    // An invalid colour stands for "None".
    void color_chosen(const QColor &color);

private:
    void setup_actions(const QList<Swatch> &swatches);
    void setup_signals();
    void assembly();

    void choose(const QColor &color);
    void choose_in_dialog();
    void update_icon();

    QIcon picture;
    QColor currentColor;
    QList<QAction *> swatchActions;
    QAction *moreColors;
    QAction *noColor;
};

#endif // FOLVARA_EDITORCOLORBUTTON_H
