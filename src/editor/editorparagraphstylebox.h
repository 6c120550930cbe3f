#ifndef FOLVARA_EDITORPARAGRAPHSTYLEBOX_H
#define FOLVARA_EDITORPARAGRAPHSTYLEBOX_H

#include <QComboBox>

// The paragraph style tool: Normal or Heading 1 to 3. It shows the style of the paragraph at
// the cursor and announces only the user's choices.
class EditorParagraphStyleBox : public QComboBox {
    Q_OBJECT

public:
    explicit EditorParagraphStyleBox(QWidget *parent = nullptr);

    // 0 shows Normal, 1 to 3 a heading; a deeper heading (from a note written elsewhere) shows
    // no entry.
    void show_level(int level);
    int shown_level() const;

signals:
    void level_chosen(int level);
};

#endif // FOLVARA_EDITORPARAGRAPHSTYLEBOX_H
