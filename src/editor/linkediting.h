#ifndef FOLVARA_LINKEDITING_H
#define FOLVARA_LINKEDITING_H

#include <QString>

class QTextCursor;
class QTextEdit;

// Puts links into a text and takes them out again, each change one undo step. A link looks like
// a link (the palette's link colour, underlined); the text typed after it is no part of it.
class LinkEditing {
public:
    // On a selection the selected text becomes the link; otherwise text is inserted as the link.
    static void insert_link(QTextEdit *area, const QString &href, const QString &text);

    // The whole link the cursor stands on: the cursor selects it and href gets its target.
    // False, with the cursor unchanged, when it stands on no link.
    static bool select_link(QTextCursor &cursor, QString *href);

    // The selected text stays, plain, without link.
    static void remove_link(QTextCursor &cursor);

    // The link's target and look merged into the selection.
    static void apply_link(QTextCursor &cursor, const QString &href);
};

#endif // FOLVARA_LINKEDITING_H
