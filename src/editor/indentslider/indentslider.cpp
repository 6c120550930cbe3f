#include "indentslider.h"

IndentSlider::IndentSlider(int width, int height, QWidget *parent)
    : QWidget(parent) {
    set_widget_geometry(width, height);
}

IndentSlider::~IndentSlider() = default;

void IndentSlider::set_widget_geometry(int width, int height) {
    set_widget_width(width);
    set_widget_height(height);
}

void IndentSlider::set_widget_width(int width) {
    widget_width = width;
}

void IndentSlider::set_widget_height(int height) {
    widget_height = height;
    setMinimumHeight(height + 1);
    setMaximumHeight(height + 1);
}

void IndentSlider::set_indentline_left_pos(int i) {
    indentline_left_pos = i;
}
void IndentSlider::set_indentline_right_pos(int i) {
    indentline_right_pos = i;
}
void IndentSlider::set_indentline_height(int i) {
    indentline_height = i;
}

int IndentSlider::get_geometry_textindent_pos() const {
    return indentline_left_pos + leftindent_pos + textindent_pos;
}
int IndentSlider::get_geometry_leftindent_pos() const {
    return indentline_left_pos + leftindent_pos;
}
int IndentSlider::get_geometry_rightindent_pos() const {
    return indentline_right_pos - rightindent_pos;
}
int IndentSlider::get_current_indentedge_pos() const {
    return 0;
}

void IndentSlider::set_textindent_pos(int i) {
    textindent_pos = i;
    update();
}
void IndentSlider::set_leftindent_pos(int i) {
    leftindent_pos = i;
    update();
}
void IndentSlider::set_rightindent_pos(int i) {
    rightindent_pos = i;
    update();
}

void IndentSlider::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
}
void IndentSlider::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
}
void IndentSlider::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
}
void IndentSlider::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
}
void IndentSlider::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
}
