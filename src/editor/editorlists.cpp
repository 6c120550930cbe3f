/*
 * Tells what kind of list a paragraph is in and changes it. Membership is part of a paragraph's
 * block format, as the object index of its QTextList, and the checklist marker is another property
 * there, so toggle(), change_level() and toggle_checked() work by rewriting block formats. A
 * list's indent is the level of its items. Moving an item therefore means finding a list of the
 * wanted level above it or creating one.
 */
#include "editorlists.h"

#include <QDebug>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "editorparagraphs.h"

namespace {

bool is_numbered(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    default:
        return false;
    }
}

// Deeper levels take the next style, as word processors show them.
QTextListFormat::Style style_for_level(bool numbered, int level) {
    static const QTextListFormat::Style numbers[] = {QTextListFormat::ListDecimal,
                                                     QTextListFormat::ListLowerAlpha,
                                                     QTextListFormat::ListLowerRoman};
    static const QTextListFormat::Style bullets[] = {
        QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare};
    // Levels count from 1 and the styles repeat after three: level 2 gives index 1, level 4 gives
    // index 0 again.
    const int index = (level - 1) % 3;
    return numbered ? numbers[index] : bullets[index];
}

template <class Visit>
void for_each_touched_block(const QTextCursor &cursor, Visit visit) {
    QTextDocument *document = cursor.document();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        visit(block);
        if (block == last)
            break;
    }
}

// The list of that level an item moved to it joins: the nearest one above it among the items
// right before it, which is a sibling the item comes after.
QTextList *list_above(const QTextBlock &block, int level, bool numbered) {
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        QTextList *list = above.textList();
        if (list == nullptr)
            return nullptr;
        // Deeper items are passed over: for level 2, with items of levels 1, 2 and 3 above, the
        // level 3 item is skipped and the level 2 list is considered. Meeting a shallower item
        // first means there is no sibling yet.
        const int indent = list->format().indent();
        if (indent == level)
            return is_numbered(list->format().style()) == numbered ? list : nullptr;
        if (indent < level)
            return nullptr;
    }
    return nullptr;
}

void set_block_format(const QTextBlock &block, const QTextBlockFormat &format) {
    QTextCursor cursor(block);
    cursor.setBlockFormat(format);
}

} // namespace

EditorLists::Kind EditorLists::kind(const QTextBlock &block) {
    const QTextList *list = block.textList();
    if (list == nullptr)
        return Kind::None;
    // Tested before the style, since a checklist's list has a bullet style and would pass as
    // Bulleted.
    if (block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker)
        return Kind::Checklist;
    return is_numbered(list->format().style()) ? Kind::Numbered : Kind::Bulleted;
}

void EditorLists::toggle(const QTextCursor &selection, Kind wanted) {
    if (wanted == Kind::None)
        return;
    QTextCursor cursor = EditorParagraphs::touched_paragraphs(selection);
    cursor.beginEditBlock();
    // The paragraph at the cursor's position decides for all of them, so a mixed selection becomes
    // uniform.
    if (kind(selection.block()) == wanted) {
        qDebug() << "Remove list formatting";
        QTextBlockFormat margin;
        margin.setLeftMargin(selection.blockFormat().leftMargin());
        // A block format of its own replaces everything, list membership and marker included.
        cursor.setBlockFormat(margin);
    } else {
        qDebug() << "Formatting to list";
        QTextListFormat format;
        format.setStyle(wanted == Kind::Numbered ? QTextListFormat::ListDecimal
                                                 : QTextListFormat::ListDisc);
        // One new list takes in all the paragraphs. Its indent is the default 1, so items from
        // deeper lists come up to the first level.
        cursor.createList(format);
        // createList changes the membership and leaves old markers, which would make kind() still
        // answer Checklist. New checklist items start unticked.
        for_each_touched_block(cursor, [wanted](const QTextBlock &block) {
            QTextBlockFormat item = block.blockFormat();
            if (wanted == Kind::Checklist)
                item.setMarker(QTextBlockFormat::MarkerType::Unchecked);
            else
                item.clearProperty(QTextFormat::BlockMarker);
            set_block_format(block, item);
        });
    }
    cursor.endEditBlock();
}

bool EditorLists::change_level(const QTextCursor &selection, int step) {
    QList<QTextBlock> items;
    for_each_touched_block(selection, [&items](const QTextBlock &block) {
        if (block.textList() != nullptr)
            items << block;
    });
    if (items.isEmpty())
        return false;

    QTextCursor editBlock(selection.document());
    editBlock.beginEditBlock();
    // Document order matters: when two neighbours go from level 1 to 2, the first may create the
    // list, and list_above then finds it for the second.
    for (const QTextBlock &block : std::as_const(items)) {
        const QTextListFormat listFormat = block.textList()->format();
        const bool numbered = is_numbered(listFormat.style());
        const int level = listFormat.indent() + step;
        QTextBlockFormat format = block.blockFormat();
        if (level < 1) {
            // Index -1 means no list; margins and the other properties stay.
            format.setObjectIndex(-1);
            format.clearProperty(QTextFormat::BlockMarker);
            set_block_format(block, format);
            continue;
        }
        if (QTextList *list = list_above(block, level, numbered)) {
            format.setObjectIndex(list->objectIndex());
            set_block_format(block, format);
            continue;
        }
        QTextListFormat deeper = listFormat;
        deeper.setIndent(level);
        deeper.setStyle(style_for_level(numbered, level));
        // The paragraph keeps its marker through createList, so a ticked item stays ticked at its
        // new level.
        QTextCursor(block).createList(deeper);
    }
    editBlock.endEditBlock();
    return true;
}

bool EditorLists::toggle_checked(const QTextBlock &block) {
    if (kind(block) != Kind::Checklist)
        return false;
    QTextBlockFormat format = block.blockFormat();
    format.setMarker(format.marker() == QTextBlockFormat::MarkerType::Checked
                         ? QTextBlockFormat::MarkerType::Unchecked
                         : QTextBlockFormat::MarkerType::Checked);
    set_block_format(block, format);
    return true;
}
