/*
 * Applies a character format change to the first target that exists: the selection, the word
 * around the cursor, or the format for what is typed next. toggle() has a callback fill an empty
 * format and merges that, so properties the callback leaves alone stay as they are. set_brush()
 * sets or removes a single property, and removal in the text goes through remove_property(). Both
 * leave a read-only area untouched.
 */
#include "editorcharformat.h"

#include <QBrush>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// A property cannot be merged away: each fragment between the positions is given its own
// format without it.
void remove_property(QTextDocument *document, int from, int to, QTextFormat::Property property) {
    struct Part {
        int from;
        int to;
        QTextCharFormat format;
    };
    // The parts are collected first and formatted afterwards, because a format change can split or
    // join fragments while the block iterator still walks them.
    QList<Part> parts;
    const QTextBlock last = document->findBlock(to);
    for (QTextBlock block = document->findBlock(from); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range, whose end is exclusive. A fragment at 10 with
            // length 8 and a range of 12 to 30 give 12 to 18; a fragment outside the range gives
            // start >= end and is skipped.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (fragment.isValid() && start < end && fragment.charFormat().hasProperty(property)) {
                QTextCharFormat format = fragment.charFormat();
                format.clearProperty(property);
                parts << Part{start, end, format};
            }
        }
        if (block == last)
            break;
    }
    QTextCursor cursor(document);
    for (const Part &part : std::as_const(parts)) {
        cursor.setPosition(part.from);
        cursor.setPosition(part.to, QTextCursor::KeepAnchor);
        // Replaces the whole format, which is why each part carries a full copy of its own.
        // Formatting moves no text, so the positions of later parts still hold.
        cursor.setCharFormat(part.format);
    }
}

void set_brush_between(QTextDocument *document, int from, int to, QTextFormat::Property property,
                       const QColor &color) {
    if (!color.isValid()) {
        remove_property(document, from, to, property);
        return;
    }
    QTextCharFormat change;
    change.setProperty(property, QBrush(color));
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(change);
}

} // namespace

namespace {

// The word the cursor stands inside: at a word's start or end the cursor is between words, and
// a tool there changes only what is typed next, as one turns bold on or off while typing.
QTextCursor word_inside(const QTextCursor &cursor) {
    // Works on a copy, so the user's cursor does not move. For a word from 5 to 9, a cursor at 7
    // returns the word; at 5 or 9 the result is a null cursor, which callers recognise by its lack
    // of a selection.
    QTextCursor word = cursor;
    word.select(QTextCursor::WordUnderCursor);
    if (word.selectionStart() < cursor.position() && cursor.position() < word.selectionEnd())
        return word;
    return QTextCursor();
}

} // namespace

void EditorCharFormat::toggle(QTextEdit *area, const Toggle &toggle) {
    if (area->isReadOnly())
        return;
    QTextCursor cursor = area->textCursor();
    QTextCharFormat change;
    if (cursor.hasSelection()) {
        // One format decides for the whole selection, so a mixed selection ends up uniform instead
        // of each piece being flipped.
        toggle(change, area->currentCharFormat());
        cursor.mergeCharFormat(change);
        return;
    }

    QTextCursor word = word_inside(cursor);
    if (word.hasSelection()) {
        // Typing inside the word continues its new format by itself; undo gives back both.
        toggle(change, word.charFormat());
        word.mergeCharFormat(change);
        return;
    }
    toggle(change, area->currentCharFormat());
    area->mergeCurrentCharFormat(change);
}

void EditorCharFormat::set_brush(QTextEdit *area, QTextFormat::Property property,
                                 const QColor &color) {
    if (area->isReadOnly())
        return;
    QTextCursor cursor = area->textCursor();
    QTextDocument *document = area->document();
    // Joins the changes to the separate fragments into one undo step; both ways out below have to
    // close the block.
    cursor.beginEditBlock();
    if (cursor.hasSelection()) {
        set_brush_between(document, cursor.selectionStart(), cursor.selectionEnd(), property,
                          color);
        cursor.endEditBlock();
        return;
    }
    const QTextCursor word = word_inside(cursor);
    if (word.hasSelection())
        set_brush_between(document, word.selectionStart(), word.selectionEnd(), property, color);
    cursor.endEditBlock();
    if (word.hasSelection())
        return;

    // A merge could not take a property away, so the full typing format is copied, changed and set
    // as a whole.
    QTextCharFormat typing = area->currentCharFormat();
    if (color.isValid())
        typing.setProperty(property, QBrush(color));
    else
        typing.clearProperty(property);
    area->setCurrentCharFormat(typing);
}
