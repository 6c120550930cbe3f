#ifndef FOLVARA_INDENTSLIDER_H
#define FOLVARA_INDENTSLIDER_H

#include <QWidget>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

// The indent ruler above the text area: a bar as wide as the text column with three markers,
// first-line indent (top), left indent (bottom left) and right indent (bottom right). One ruler
// pixel is one unit of paragraph margin, so the marker values are the paragraph format values.
//
// The editor feeds the bar ends (set_indentline_left_pos / set_indentline_right_pos, taken from
// the text area) and the indents of the paragraph at the cursor (the three slots, which emit
// nothing); a drag reports the new value through the change_* signals and ends with
// mouse_release().
//
// From the keyboard the ruler is one stop of the Tab chain with three inside: Tab and Shift+Tab
// go from marker to marker before they leave it, and Left and Right move the focused marker by
// the key step, each press a step of its own (changed, then released).
class IndentSlider : public QWidget {
    Q_OBJECT

public:
    IndentSlider(int width, int height, QWidget *parent = nullptr);
    ~IndentSlider() override;

    void set_widget_geometry(int width, int height);
    void set_widget_width(int width);
    // Also fixes the widget's height to height + 1.
    void set_widget_height(int height);

    void set_indentline_left_pos(int i);
    void set_indentline_right_pos(int i);
    void set_indentline_height(int i);

    // Marker positions in ruler coordinates.
    int get_geometry_textindent_pos() const;
    int get_geometry_leftindent_pos() const;
    int get_geometry_rightindent_pos() const;
    // Position of the marker being dragged, 0 when none is.
    int get_current_indentedge_pos() const;

    // How far Left and Right move the focused marker; 10 until set.
    void set_key_step(int step);
    // The marker the keys move: 1 first-line indent, 2 left indent, 3 right indent; 0 while
    // the ruler has no focus.
    int get_focused_marker() const;

public slots:
    void set_textindent_pos(int i);
    void set_leftindent_pos(int i);
    void set_rightindent_pos(int i);

signals:
    void change_textindent_pos(int i);
    void change_leftindent_pos(int i);
    void change_rightindent_pos(int i);
    void mouse_release();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum SelectedIndent { NoIndent = 0, TextIndent = 1, LeftIndent = 2, RightIndent = 3 };

    int widget_width = 0;
    int widget_height = 0;
    int indentline_left_pos = 0;
    int indentline_right_pos = 0;
    int indentline_height = 10;
    int indenttriangle_width = 8;
    int textindent_pos = 0;
    int leftindent_pos = 0;
    int rightindent_pos = 0;
    int current_sel_indent = NoIndent;
    int focused_marker = NoIndent;
    int key_step = 10;

    // The picked marker follows the pointer (or the key) to x, within the bar.
    void move_selected_marker(int x);
    int marker_pos(int marker) const;
};

#endif // FOLVARA_INDENTSLIDER_H
