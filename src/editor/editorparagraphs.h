#ifndef FOLVARA_EDITORPARAGRAPHS_H
#define FOLVARA_EDITORPARAGRAPHS_H

class QTextBlock;
class QTextCursor;

// Paragraph commands that act on the paragraph at the cursor or on every paragraph a selection
// touches, whole or in part: headings and the horizontal rule. Headings are the document's own
// heading levels with the character format its HTML reader gives <h1> to <h3>, so that a
// heading made here is stored as <hN> and reads back the same.
class EditorParagraphs {
public:
    // A cursor that selects the paragraphs the cursor's selection touches, from the start of the
    // first to the end of the last (the paragraph at the cursor when nothing is selected).
    static QTextCursor touched_paragraphs(const QTextCursor &cursor);

    // 0 for a paragraph, 1 to 6 for a heading.
    static int heading_level(const QTextBlock &block);
    // Level 0 turns headings back into paragraphs and leaves other paragraphs as they are.
    // One undo step.
    static void set_heading_level(const QTextCursor &cursor, int level);

    // A rule between the text before the cursor and the text after it, where the cursor then
    // stands. One undo step.
    static void insert_horizontal_rule(QTextCursor &cursor);
};

#endif // FOLVARA_EDITORPARAGRAPHS_H
