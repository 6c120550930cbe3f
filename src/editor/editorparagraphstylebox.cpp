/*
 * A combo box whose entries carry heading levels as item data, so callers deal in levels and not
 * in indexes or translated names.
 */
#include "editorparagraphstylebox.h"

EditorParagraphStyleBox::EditorParagraphStyleBox(QWidget *parent)
    : QComboBox(parent) {
    addItem(tr("Normal"), 0);
    addItem(tr("Heading 1"), 1);
    addItem(tr("Heading 2"), 2);
    addItem(tr("Heading 3"), 3);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only a choice of the user's, never the box following the cursor.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit level_chosen(itemData(index).toInt()); });
}

void EditorParagraphStyleBox::show_level(int level) {
    // findData gives -1 for a level such as 5, which clears the choice; shown_level() then answers
    // -1.
    setCurrentIndex(findData(level));
}

int EditorParagraphStyleBox::shown_level() const {
    return currentIndex() < 0 ? -1 : itemData(currentIndex()).toInt();
}
