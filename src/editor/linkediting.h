#ifndef FOLVARA_LINKEDITING_H
#define FOLVARA_LINKEDITING_H

#include <QString>

class QTextCursor;
class QTextDocument;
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

    // The plain text between two positions with each link's target after its text, as
    // "text (target)", so that a link copied into another program still says where it leads.
    // Paragraphs end with a line feed. False, with nothing written, when no link is there.
    static bool plain_text_with_targets(const QTextDocument *document, int from, int to,
                                        QString *text);
};

#endif // FOLVARA_LINKEDITING_H
