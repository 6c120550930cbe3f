#ifndef FOLVARA_EDITORCONTEXTMENU_H
#define FOLVARA_EDITORCONTEXTMENU_H

#include <QMenu>

class QAction;

// The right-click menu of the note text. It only announces the choice; the editor acts on it.
class EditorContextMenu : public QMenu {
    Q_OBJECT

public:
    explicit EditorContextMenu(QWidget *parent = nullptr);

    // Entries for the word under the mouse (the spelling ones) shown above the fixed ones until
    // the next call; the menu takes them.
    void set_word_actions(const QList<QAction *> &actions);

signals:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void pastePlainText();
    void selectAll();

private:
    void setup_actions();
    void setup_signals();
    void assembly();

    QAction *actionUndo;
    QAction *actionRedo;
    QAction *actionCut;
    QAction *actionCopy;
    QAction *actionPaste;
    QAction *actionPastePlainText;
    QAction *actionSelectAll;
    QList<QAction *> wordActions;
};

#endif // FOLVARA_EDITORCONTEXTMENU_H
