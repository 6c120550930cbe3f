#ifndef FOLVARA_EDITORFORMATRESET_H
#define FOLVARA_EDITORFORMATRESET_H

class QFont;
class QTextBlockFormat;
class QTextCursor;
class QTextEdit;

// Reset format: the selection gets the default font and loses its character formats; whole
// selected paragraphs, and a blank line or a heading at the cursor, lose their paragraph format
// too. A selection reaching into a table is reset cell by cell, so the table stays whole.
class EditorFormatReset {
public:
    explicit EditorFormatReset(QTextEdit *area);

    // One undo step; false, changing nothing, when there is nothing to reset (no selection, and
    // the cursor inside the words of an ordinary paragraph).
    bool reset(const QFont &defaultFont);

private:
    // The paragraphs from one position to another get exactly this format and leave any list.
    void replace_paragraph_format(int from, int to, const QTextBlockFormat &format);
    // Only a left margin of 0 and left alignment.
    void reset_paragraphs(int from, int to);
    // Inside tables: the character formats of the selected text only, cell by cell.
    void reset_character_formats(const QTextCursor &selection);
    void reset_character_formats(int start, int end);
    bool selection_touches_table(const QTextCursor &selection) const;

    bool is_block_select();
    bool is_cursor_on_empty_line();
    bool is_cursor_on_space_line();

    QTextEdit *area;
};

#endif // FOLVARA_EDITORFORMATRESET_H
