/*
 * Selects whole paragraphs, sets or removes heading levels and inserts horizontal rules. A heading
 * consists of the level and margins in the block format plus character properties in its
 * fragments; heading_format() gets both from Qt's HTML reader, and set_heading_level() applies
 * them paragraph by paragraph inside one edit block.
 */
#include "editorparagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>

namespace {

// The paragraph and character formats the HTML reader gives a heading of that level, taken
// from the reader itself.
struct HeadingFormat {
    QTextBlockFormat block;
    QTextCharFormat characters;
};

HeadingFormat heading_format(int level) {
    QTextDocument scratch;
    const QString tag = QStringLiteral("h") + QString::number(level);
    // The x gives the heading a character whose format can be read: a cursor reports the format of
    // the character before it, hence the step past it below.
    scratch.setHtml("<" + tag + ">x</" + tag + ">");
    const QTextBlock block = scratch.begin();
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::NextCharacter);
    return {block.blockFormat(), cursor.charFormat()};
}

// The character properties a heading brings; a point size of the text would hide its size.
const QTextFormat::Property headingCharProperties[] = {QTextFormat::FontSizeAdjustment,
                                                       QTextFormat::FontWeight};

void set_block_characters(QTextCursor &cursor, const QTextBlock &block, int level) {
    const HeadingFormat heading = level > 0 ? heading_format(level) : HeadingFormat();
    const auto change = [&](QTextCharFormat format) {
        // Level 0 changes nothing beyond this loop. Leaving a heading also takes off bold that was
        // set by hand, since both use FontWeight.
        for (QTextFormat::Property property : headingCharProperties)
            format.clearProperty(property);
        if (level > 0) {
            format.clearProperty(QTextFormat::FontPointSize);
            format.merge(heading.characters);
        }
        return format;
    };

    // Collected first, so that the paragraph is not changed while its iterator runs.
    QList<QPair<QTextFragment, QTextCharFormat>> fragments;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // A picture keeps its own format.
        if (fragment.isValid() && !fragment.charFormat().isImageFormat())
            fragments << qMakePair(fragment, change(fragment.charFormat()));
    }
    for (const auto &[fragment, format] : std::as_const(fragments)) {
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    // What is typed into an empty paragraph takes the paragraph's own character format.
    cursor.setPosition(block.position());
    cursor.setBlockCharFormat(change(block.charFormat()));
}

} // namespace

// With "abc" at 0 to 3 and "def" at 4 to 7, a selection from 2 to 5 becomes 0 to 7. The caller's
// cursor does not move.
QTextCursor EditorParagraphs::touched_paragraphs(const QTextCursor &cursor) {
    QTextCursor paragraphs(cursor.document());
    paragraphs.setPosition(cursor.selectionStart());
    paragraphs.movePosition(QTextCursor::StartOfBlock);
    paragraphs.setPosition(cursor.selectionEnd(), QTextCursor::KeepAnchor);
    paragraphs.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    return paragraphs;
}

int EditorParagraphs::heading_level(const QTextBlock &block) {
    return block.blockFormat().headingLevel();
}

void EditorParagraphs::set_heading_level(const QTextCursor &selection, int level) {
    QTextDocument *document = selection.document();
    const QTextCursor paragraphs = touched_paragraphs(selection);
    const QTextBlock last = document->findBlock(paragraphs.selectionEnd());
    const HeadingFormat heading = level > 0 ? heading_format(level) : HeadingFormat();

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->findBlock(paragraphs.selectionStart()); block.isValid();
         block = block.next()) {
        const bool isHeading = heading_level(block) > 0;
        // Level 0 passes over ordinary paragraphs, so their bold and margins survive.
        if (level > 0 || isHeading) {
            // Starts from the paragraph's own format, so alignment and list membership stay.
            QTextBlockFormat format = block.blockFormat();
            if (level > 0) {
                format.setHeadingLevel(level);
                format.setTopMargin(heading.block.topMargin());
                format.setBottomMargin(heading.block.bottomMargin());
            } else {
                // The margins a typed paragraph has.
                format.clearProperty(QTextFormat::HeadingLevel);
                format.setTopMargin(0);
                format.setBottomMargin(0);
            }
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            set_block_characters(cursor, block, level);
        }
        if (block == last)
            break;
    }
    cursor.endEditBlock();
}

// With the cursor between "ab" and "cd", the first insertBlock separates them and the second puts
// an empty paragraph between, which becomes the rule. At the start of a paragraph one insertBlock
// is enough. A selection is dropped without deleting its text, and the caller's cursor ends at the
// start of "cd".
void EditorParagraphs::insert_horizontal_rule(QTextCursor &cursor) {
    cursor.beginEditBlock();
    cursor.clearSelection();
    if (!cursor.atBlockStart())
        cursor.insertBlock();
    // The paragraph before the text that follows becomes the rule, and nothing else: no list,
    // no heading, no indent.
    cursor.insertBlock();
    QTextCursor rule = cursor;
    rule.movePosition(QTextCursor::PreviousBlock);
    QTextBlockFormat format;
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
    rule.setBlockFormat(format);
    rule.setBlockCharFormat(QTextCharFormat());
    cursor.endEditBlock();
}
