/*
 * Finds, makes and removes links, which exist only as character format properties: the anchor
 * flag, its href, a colour and an underline. A link therefore has no object or stored extent;
 * select_link() works out its range by comparing the hrefs of neighbouring characters, and the
 * selection it leaves is what apply_link() and remove_link() work on. The export to plain text
 * reads the same properties fragment by fragment and changes nothing.
 */
#include "linkediting.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "linkopener.h"

namespace {

// A cursor reports the format of the character before it, so the probe stands one position further
// on. The caller keeps position + 1 inside the block, as select_link() does with its bounds.
QString href_of_char_after(const QTextDocument *document, int position) {
    QTextCursor probe(const_cast<QTextDocument *>(document));
    probe.setPosition(position + 1);
    const QTextCharFormat format = probe.charFormat();
    return format.isAnchor() ? format.anchorHref() : QString();
}

} // namespace

void LinkEditing::apply_link(QTextCursor &cursor, const QString &href) {
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setForeground(QGuiApplication::palette().link());
    format.setFontUnderline(true);
    // Merging sets just these four properties, so bold, size or font of the selected text survive.
    cursor.mergeCharFormat(format);
}

void LinkEditing::remove_link(QTextCursor &cursor) {
    QTextCharFormat format;
    format.setAnchor(false);
    format.setAnchorHref(QString());
    format.setFontUnderline(false);
    format.clearForeground();
    cursor.beginEditBlock();
    // Merging cannot take properties away: the clearing is done fragment by fragment.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor part(cursor.document());
    // Going character by character keeps formatting that varies within the link, such as one bold
    // word. A selection from 5 to 8 takes three passes: 5, 6 and 7.
    for (int position = start; position < end; ++position) {
        part.setPosition(position);
        part.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat plain = part.charFormat();
        plain.clearProperty(QTextFormat::AnchorHref);
        plain.clearProperty(QTextFormat::IsAnchor);
        plain.clearProperty(QTextFormat::AnchorName);
        plain.clearProperty(QTextFormat::TextUnderlineStyle);
        plain.clearProperty(QTextFormat::FontUnderline);
        plain.clearForeground();
        // Sets the whole format instead of merging it, which is what makes the cleared properties
        // disappear.
        part.setCharFormat(plain);
    }
    cursor.endEditBlock();
}

void LinkEditing::insert_link(QTextEdit *area, const QString &href, const QString &text) {
    QTextCursor cursor = area->textCursor();
    cursor.beginEditBlock();
    // With a selection the text argument is not used, and the area's cursor needs no update
    // because no characters move.
    if (cursor.hasSelection()) {
        apply_link(cursor, href);
        cursor.endEditBlock();
        return;
    }
    QTextCharFormat plain = area->currentCharFormat();
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(QTextFormat::IsAnchor);
    QTextCharFormat link = plain;
    link.setAnchor(true);
    link.setAnchorHref(href);
    link.setForeground(QGuiApplication::palette().link());
    link.setFontUnderline(true);
    cursor.insertText(text, link);
    cursor.endEditBlock();
    // Has to precede setCurrentCharFormat(): replacing the area's cursor also replaces the format
    // for the next typed character.
    area->setTextCursor(cursor);
    // What is typed next is plain text again.
    area->setCurrentCharFormat(plain);
}

bool LinkEditing::select_link(QTextCursor &cursor, QString *href) {
    const QString target = LinkOpener::href_at(cursor);
    if (target.isEmpty())
        return false;
    const QTextDocument *document = cursor.document();
    const QTextBlock block = cursor.block();
    const int blockStart = block.position();
    // The block's length includes its separator: a paragraph of 5 characters at position 20 has
    // length 6, so blockEnd is 25.
    const int blockEnd = block.position() + block.length() - 1;
    int start = cursor.position();
    // Grows the range both ways while the href stays the same. In "see docs now" with "docs"
    // linked (4 to 8) and the cursor at 6, start goes to 4 and end to 8. Adjacent links with
    // different targets stay apart.
    while (start > blockStart && href_of_char_after(document, start - 1) == target)
        --start;
    int end = cursor.position();
    while (end < blockEnd && href_of_char_after(document, end) == target)
        ++end;
    if (start == end)
        return false;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (href != nullptr)
        *href = target;
    return true;
}

bool LinkEditing::plain_text_with_targets(const QTextDocument *document, int from, int to,
                                          QString *text) {
    QString result;
    bool anyLink = false;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        // The line feed goes before each later block, so the result does not end with an extra
        // one.
        if (block.position() > from)
            result += '\n';
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: one at 10 with length 8, asked for 12 to 15, gives
            // mid(2, 3).
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const QString part = fragment.text().mid(start - fragment.position(), end - start);
            result += part;
            const QTextCharFormat format = fragment.charFormat();
            // Text that already equals its target is not followed by it again, and such a link
            // alone does not make the method return true.
            if (format.isAnchor() && !format.anchorHref().isEmpty() &&
                part != format.anchorHref()) {
                result += " (" + format.anchorHref() + ")";
                anyLink = true;
            }
        }
    }
    if (!anyLink)
        return false;
    result.replace(QChar::Nbsp, ' ');
    *text = result;
    return true;
}
