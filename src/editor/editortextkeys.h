#ifndef FOLVARA_EDITORTEXTKEYS_H
#define FOLVARA_EDITORTEXTKEYS_H

#include <QObject>

class QKeyEvent;
class EditorTextArea;

// The keys that act on the structure at the cursor before the text area types them: Tab and
// Shift+Tab change the level of list items and go to the next and previous table cell (Tab in
// the last cell adds a row), Ctrl+Enter ticks a checklist item, Ctrl+Shift+V pastes the
// clipboard's text without its formatting. Elsewhere the keys do what the text area does.
class EditorTextKeys : public QObject {
    Q_OBJECT

public:
    // Watches the text area's keys; a child of the text area.
    explicit EditorTextKeys(EditorTextArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool key_pressed(QKeyEvent *event);
    bool tab_pressed(bool forward);
    // Into the next or previous cell of the table at the cursor; false outside tables.
    bool move_to_cell(bool forward);

    EditorTextArea *area;
};

#endif // FOLVARA_EDITORTEXTKEYS_H
