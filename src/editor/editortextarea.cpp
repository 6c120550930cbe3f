#include "editortextarea.h"

#include <QScrollBar>

EditorTextArea::EditorTextArea(QWidget *parent)
    : QTextEdit(parent) {
    verticalScrollBar()->installEventFilter(this);
}

EditorTextArea::~EditorTextArea() = default;

bool EditorTextArea::get_showformatting() const {
    return flagShowFormatting;
}
void EditorTextArea::set_showformatting(bool i) {
    flagShowFormatting = i;
    viewport()->update();
}

int EditorTextArea::get_indent_started_left() const {
    return 0;
}
int EditorTextArea::get_indent_started_right() const {
    return 0;
}

void EditorTextArea::seed_random_generator(quint32) {}
int EditorTextArea::random_number() {
    return 0;
}

int EditorTextArea::special_chars_start_position() const {
    return 0;
}
QList<EditorTextArea::SpecialCharMark> EditorTextArea::special_char_marks() const {
    return {};
}

void EditorTextArea::show_indetedge(bool i) {
    flagShowIndentEdge = i;
    viewport()->update();
}
void EditorTextArea::set_indentedge_pos(int i) {
    posIndentEdge = i;
    viewport()->update();
}

void EditorTextArea::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
}
void EditorTextArea::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    emit indentline_geometry_changed();
}
bool EditorTextArea::canInsertFromMimeData(const QMimeData *source) const {
    return QTextEdit::canInsertFromMimeData(source);
}
void EditorTextArea::insertFromMimeData(const QMimeData *source) {
    QTextEdit::insertFromMimeData(source);
}
bool EditorTextArea::eventFilter(QObject *watched, QEvent *event) {
    return QTextEdit::eventFilter(watched, event);
}
