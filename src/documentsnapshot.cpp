/*
 * Copies a rich text document into plain arrays and later builds an equal document from them
 * alone. take() first walks the frames to note what each separator character opens or closes, then
 * runs once through the blocks, filling the arrays; these name formats by the numbers the document
 * itself uses. Whatever it can not describe empties the snapshot. rebuild() replays the blocks in
 * order with a cursor, then has matches() take a snapshot of the result and compare the two, so a
 * document that came out differently is not handed on.
 */
#include "documentsnapshot.h"

#include <QBrush>
#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <functional>

namespace {

// The characters that open and close a frame or a table cell in a document's text.
constexpr char16_t beginningOfFrame = 0xfdd0;
constexpr char16_t endOfFrame = 0xfdd1;

// A copy that shares nothing with the document's own formats, which the editor's thread keeps
// changing (their caches included), and without the link to an object of that document.
QTextFormat detached_format(const QTextFormat &format) {
    // Clearing a property writes to the copy, which separates it from the data Qt shares between
    // copies of a format. It also lets equal formats of two documents compare equal, whatever
    // object numbers they had there.
    QTextFormat copy = format;
    copy.clearProperty(QTextFormat::ObjectIndex);
    return copy;
}

// A picture brush can only be read in the editor's thread.
bool readable_elsewhere(const QTextFormat &format) {
    const QMap<int, QVariant> properties = format.properties();
    for (const QVariant &value : properties) {
        switch (value.metaType().id()) {
        case QMetaType::QBrush: {
            // Colour, hatch and gradient brushes pass; only a brush painted with a picture is
            // refused.
            const Qt::BrushStyle style = value.value<QBrush>().style();
            if (style == Qt::TexturePattern)
                return false;
            break;
        }
        case QMetaType::QPixmap:
        case QMetaType::QImage:
        case QMetaType::QBitmap:
        case QMetaType::QIcon:
            return false;
        default:
            break;
        }
    }
    return true;
}

// A font that shares no caches with the one the editor's thread draws with.
QFont detached_font(const QFont &font) {
    QFont copy = font;
    // Setting a style name also marks it as explicitly chosen. The mask is saved first and put
    // back after, so that the copy claims no more settings of its own than the original font does.
    const uint resolved = copy.resolveMask();
    copy.setStyleName(copy.styleName());
    copy.setResolveMask(resolved);
    return copy;
}

} // namespace

// Returns false and leaves the snapshot empty when the arrays can not express the document;
// rebuild() then gives nullptr. Formats, frames and blocks are read in this order because each
// step checks its numbers against what the earlier ones collected.
bool DocumentSnapshot::take(const QTextDocument *document) {
    *this = DocumentSnapshot();
    // A document of another kind may make objects of its own.
    if (document->metaObject() != &QTextDocument::staticMetaObject)
        return false;

    // The root frame is made when first asked for, its format with it.
    QTextFrame *root = document->rootFrame();
    const QList<QTextFormat> original = document->allFormats();
    formats.reserve(original.size());
    QVector<bool> textFormat(original.size());
    // Looked up once per format rather than once per block and fragment.
    QVector<int> groupOf(original.size());
    QVector<bool> picture(original.size());
    for (int i = 0; i < original.size(); ++i) {
        const QTextFormat &format = original.at(i);
        if (!readable_elsewhere(format)) {
            *this = DocumentSnapshot();
            return false;
        }
        // Text carries plain and picture formats only; anything else is an object of its own.
        textFormat[i] =
            format.objectType() == QTextFormat::ImageObject ||
            (format.objectType() == QTextFormat::NoObject && format.objectIndex() == -1);
        // A picture may be anchored to a frame of its own, which the rebuild does not make: that
        // only shows in the export for a floating picture.
        if (format.objectType() == QTextFormat::ImageObject && format.objectIndex() != -1) {
            const QTextFrame *anchor =
                qobject_cast<QTextFrame *>(document->object(format.objectIndex()));
            if (anchor != nullptr && anchor->frameFormat().position() != QTextFrameFormat::InFlow) {
                *this = DocumentSnapshot();
                return false;
            }
        }
        // Read from the original format, since the copy made below has lost its object number. -1
        // stands for a block that belongs to no group.
        groupOf[i] = format.isBlockFormat() ? format.objectIndex() : -1;
        picture[i] = format.isImageFormat();
        // One copy is appended for each format in turn, so a format number of the document is also
        // the index of its copy here.
        formats.append(detached_format(format));
    }
    const auto known = [&](int index) { return index >= 0 && index < formats.size(); };

    // Frames and tables, and what each separator of theirs opens or closes.
    struct Mark {
        Separator separator;
        int object;
        int row, column;
    };
    // Keyed by the position of the separator character. A table of 2 by 2 cells without merged
    // ones gives five marks: TableStart, a TableCell each for (0, 1), (1, 0) and (1, 1), and
    // FrameEnd.
    QHash<int, Mark> marks;
    bool understood = true;
    const std::function<void(QTextFrame *)> walk = [&](QTextFrame *parent) {
        const QList<QTextFrame *> children = parent->childFrames();
        for (QTextFrame *frame : children) {
            // The frame of a picture, anchored at its character, holds no text.
            if (frame->firstPosition() > frame->lastPosition())
                continue;
            QTextTable *table = qobject_cast<QTextTable *>(frame);
            const QMetaObject *kind = frame->metaObject();
            // The exact classes are compared, so a derived frame or table is refused: the rebuild
            // can make only the plain ones.
            if ((kind != &QTextFrame::staticMetaObject && kind != &QTextTable::staticMetaObject) ||
                !known(frame->formatIndex())) {
                understood = false;
                return;
            }
            Object object{table != nullptr, frame->formatIndex(), 0, 0, {}};
            // The number the object will have once it is appended below. That must come before the
            // walk into its children, or a nested frame would take this number and the marks would
            // point at the wrong object.
            const int index = objects.size();
            marks.insert(frame->firstPosition() - 1,
                         {table ? Separator::TableStart : Separator::FrameStart, index, 0, 0});
            marks.insert(frame->lastPosition(), {Separator::FrameEnd, index, 0, 0});
            if (table) {
                object.rows = table->rows();
                object.columns = table->columns();
                for (int row = 0; row < object.rows; ++row) {
                    for (int column = 0; column < object.columns; ++column) {
                        const QTextTableCell cell = table->cellAt(row, column);
                        // A place covered by a merged cell answers with the cell covering it: when
                        // (0, 0) spans two columns, cellAt(0, 1) reports column 0 and is skipped.
                        // So a cell is recorded once, at its top left corner.
                        if (!cell.isValid() || cell.row() != row || cell.column() != column)
                            continue;
                        // The first cell begins at the table's own opening character. A mark for
                        // it would have the same position and replace TableStart.
                        if (row != 0 || column != 0)
                            marks.insert(cell.firstPosition() - 1,
                                         {Separator::TableCell, index, row, column});
                        if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                            object.cells.append({row, column, cell.rowSpan(), cell.columnSpan()});
                    }
                }
            }
            objects.append(object);
            walk(frame);
            if (!understood)
                return;
        }
    };
    walk(root);
    if (!understood || !known(root->formatIndex())) {
        *this = DocumentSnapshot();
        return false;
    }
    rootFrameFormat = formats.at(root->formatIndex()).toFrameFormat();

    // The raw text keeps the frame and paragraph separators, so an index into it is a position in
    // the document.
    text = document->toRawText();
    blocks.reserve(document->blockCount());
    fragments.reserve(document->blockCount() * 4);
    QHash<const QTextList *, int> listIndex;
    QSet<QString> images;
    // Blocks follow each other without a gap, and so do the fragments of a block: positions are
    // counted here rather than looked up in the document's trees.
    int position = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        Block entry{};
        entry.position = position;
        entry.length = block.length();
        entry.blockFormat = block.blockFormatIndex();
        entry.charFormat = block.charFormatIndex();
        entry.list = -1;
        entry.object = -1;
        // The fragments of a block lie side by side in the array, so a start and a count describe
        // them; a block without text has a count of 0.
        entry.firstFragment = fragments.size();
        if (!known(entry.blockFormat) || !known(entry.charFormat)) {
            understood = false;
            break;
        }
        // Lists are the only groups of blocks rebuilt.
        const int group = groupOf.at(entry.blockFormat);
        // A block in a group that is not a plain list ends the copying, as its grouping would be
        // lost.
        if (group != -1) {
            const QTextList *list = block.textList();
            if (list == nullptr || list->objectIndex() != group ||
                list->metaObject() != &QTextList::staticMetaObject || !known(list->formatIndex())) {
                understood = false;
                break;
            }
            // Lists are numbered by their first block in the text. The rebuilt document meets them
            // in the same order, so matches() can compare the numbers themselves.
            auto found = listIndex.constFind(list);
            if (found == listIndex.constEnd()) {
                found = listIndex.insert(list, lists.size());
                lists.append(list->formatIndex());
            }
            entry.list = found.value();
        }

        position += entry.length;
        int fragmentPosition = entry.position;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int format = fragment.charFormatIndex();
            if (!known(format) || !textFormat.at(format)) {
                understood = false;
                break;
            }
            fragments.append({fragmentPosition, fragment.length(), format});
            fragmentPosition += fragment.length();
            if (picture.at(format))
                images.insert(original.at(format).toImageFormat().name());
        }
        // The break above leaves only the loop over the fragments; this one leaves the loop over
        // the blocks.
        if (!understood)
            break;
        entry.fragmentCount = fragments.size() - entry.firstFragment;

        // The length counts the separator that ends the block. With "ab", a paragraph separator
        // and "cd", the first block has position 0 and length 3, so its separator is at 2 and the
        // next block starts at 3.
        const int end = entry.position + entry.length - 1;
        // Settled before the text is looked at, because no block follows the last one and its end
        // is not looked up.
        if (!block.next().isValid()) {
            entry.separator = Separator::DocumentEnd;
        } else if (end >= text.size()) {
            understood = false;
        } else if (text.at(end) == QChar::ParagraphSeparator) {
            entry.separator = Separator::Paragraph;
        } else {
            const auto mark = marks.constFind(end);
            // The mark and the character must agree: an end character for FrameEnd, an opening one
            // for the other marks. A separator without a mark is given up on as well.
            const QChar expected =
                mark == marks.constEnd() || mark->separator == Separator::FrameEnd
                    ? QChar(endOfFrame)
                    : QChar(beginningOfFrame);
            if (mark == marks.constEnd() || text.at(end) != expected) {
                understood = false;
            } else {
                // The separator is stored with the block it ends but says where the next block
                // begins, which is why rebuild() looks at the previous block.
                entry.separator = mark->separator;
                entry.object = mark->object;
                entry.row = mark->row;
                entry.column = mark->column;
            }
        }
        if (!understood)
            break;
        blocks.append(entry);
    }
    if (!understood || blocks.isEmpty()) {
        *this = DocumentSnapshot();
        return false;
    }
    // The set has no fixed order; sorting gives the same list for the same pictures, each name
    // once.
    imageNames = QStringList(images.cbegin(), images.cend());
    imageNames.sort();

    // Everything of the document itself that its export or its structure depends on.
    defaultFont = detached_font(document->defaultFont());
    defaultTextOption = document->defaultTextOption();
    documentMargin = document->documentMargin();
    indentWidth = document->indentWidth();
    pageSize = document->pageSize();
    useDesignMetrics = document->useDesignMetrics();
    defaultStyleSheet = document->defaultStyleSheet();
    title = document->metaInformation(QTextDocument::DocumentTitle);
    url = document->metaInformation(QTextDocument::DocumentUrl);
    baseUrl = document->baseUrl();
    return true;
}

// Works from the arrays only and returns nullptr for an empty snapshot, for a structure that can
// not be replayed or for a result that differs from the snapshot.
std::unique_ptr<QTextDocument> DocumentSnapshot::rebuild() const {
    if (blocks.isEmpty())
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(defaultFont);
    document->setDefaultTextOption(defaultTextOption);
    document->setDocumentMargin(documentMargin);
    document->setIndentWidth(indentWidth);
    document->setPageSize(pageSize);
    document->setUseDesignMetrics(useDesignMetrics);
    document->setDefaultStyleSheet(defaultStyleSheet);
    document->setMetaInformation(QTextDocument::DocumentTitle, title);
    document->setMetaInformation(QTextDocument::DocumentUrl, url);
    document->setBaseUrl(baseUrl);
    document->rootFrame()->setFrameFormat(rootFrameFormat);

    QVector<QTextFrame *> built(objects.size(), nullptr);
    QVector<QTextList *> builtLists(lists.size(), nullptr);
    // One edit for the whole rebuild: the document settles once, at its end.
    QTextCursor edit(document.get());
    // Opened on a cursor of its own, because the working cursor is replaced at every further cell
    // and frame end.
    edit.beginEditBlock();
    QTextCursor cursor(document.get());
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks.at(i);
        const QTextBlockFormat blockFormat = formats.at(block.blockFormat).toBlockFormat();
        const QTextCharFormat charFormat = formats.at(block.charFormat).toCharFormat();
        // Only a paragraph separator needs a new block. The first block exists in a new document,
        // and inserting a frame or table creates the blocks inside and after it, so there the
        // cursor goes to a block that is already present and gives it its formats.
        if (i == 0 || blocks.at(i - 1).separator != Separator::Paragraph) {
            if (i > 0) {
                const Block &previous = blocks.at(i - 1);
                // Paragraph and DocumentEnd blocks carry -1 here, so this also keeps the lookup
                // below within the array.
                if (previous.object < 0 || previous.object >= objects.size())
                    return nullptr;
                const Object &object = objects.at(previous.object);
                switch (previous.separator) {
                case Separator::TableStart: {
                    QTextTable *table = cursor.insertTable(
                        object.rows, object.columns, formats.at(object.format).toTableFormat());
                    if (table == nullptr)
                        return nullptr;
                    // Merged while the cells are still empty, so no text is moved. The cursor
                    // already stands in the first cell, where the current block belongs.
                    for (const Cell &cell : object.cells)
                        table->mergeCells(cell.row, cell.column, cell.rowSpan, cell.columnSpan);
                    built[previous.object] = table;
                    break;
                }
                case Separator::TableCell: {
                    QTextTable *table = qobject_cast<QTextTable *>(built.at(previous.object));
                    if (table == nullptr)
                        return nullptr;
                    cursor = table->cellAt(previous.row, previous.column).firstCursorPosition();
                    break;
                }
                case Separator::FrameStart:
                    built[previous.object] =
                        cursor.insertFrame(formats.at(object.format).toFrameFormat());
                    break;
                case Separator::FrameEnd: {
                    QTextFrame *frame = built.at(previous.object);
                    if (frame == nullptr)
                        return nullptr;
                    // The last position in the frame is just before its end character; one step
                    // further is the block that follows the frame.
                    cursor = frame->lastCursorPosition();
                    cursor.movePosition(QTextCursor::NextCharacter);
                    break;
                }
                case Separator::Paragraph:
                case Separator::DocumentEnd:
                    return nullptr;
                }
            }
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(charFormat);
        } else {
            cursor.insertBlock(blockFormat, charFormat);
        }

        if (block.list != -1) {
            // A reference, so that the list created for its first block is found again by the
            // later ones. Membership is part of a block's format, so the block joins only after
            // its format was set above.
            QTextList *&list = builtLists[block.list];
            if (list == nullptr)
                list = cursor.createList(formats.at(lists.at(block.list)).toListFormat());
            else
                list->add(cursor.block());
        }
        for (int f = block.firstFragment; f < block.firstFragment + block.fragmentCount; ++f) {
            const Fragment &fragment = fragments.at(f);
            // A picture needs no case of its own: it is a placeholder character in the text whose
            // format names the picture.
            cursor.insertText(text.mid(fragment.position, fragment.length),
                              formats.at(fragment.format).toCharFormat());
        }
    }

    edit.endEditBlock();

    if (!matches(document.get()))
        return nullptr;
    return document;
}

// Compares the text, the structure and the formats. Document settings such as the default font and
// the margin are not compared.
bool DocumentSnapshot::matches(const QTextDocument *rebuilt) const {
    DocumentSnapshot other;
    if (!other.take(rebuilt) || other.text != text || other.blocks.size() != blocks.size() ||
        other.fragments.size() != fragments.size() || other.lists.size() != lists.size() ||
        other.objects.size() != objects.size() || other.rootFrameFormat != rootFrameFormat)
        return false;
    // Two documents may number equal formats differently, say 7 here and 3 there, so the formats
    // themselves are compared and not their numbers.
    const auto same = [&](int mine, int theirs) {
        return formats.at(mine) == other.formats.at(theirs);
    };
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &a = blocks.at(i);
        const Block &b = other.blocks.at(i);
        if (a.position != b.position || a.length != b.length || a.list != b.list ||
            a.separator != b.separator || a.object != b.object || a.row != b.row ||
            a.column != b.column || a.firstFragment != b.firstFragment ||
            a.fragmentCount != b.fragmentCount || !same(a.blockFormat, b.blockFormat) ||
            !same(a.charFormat, b.charFormat))
            return false;
    }
    // Text cut into different fragments counts as a difference, even when the characters are the
    // same.
    for (int i = 0; i < fragments.size(); ++i) {
        const Fragment &a = fragments.at(i);
        const Fragment &b = other.fragments.at(i);
        if (a.position != b.position || a.length != b.length || !same(a.format, b.format))
            return false;
    }
    for (int i = 0; i < lists.size(); ++i)
        if (!same(lists.at(i), other.lists.at(i)))
            return false;
    for (int i = 0; i < objects.size(); ++i) {
        const Object &a = objects.at(i);
        const Object &b = other.objects.at(i);
        if (a.table != b.table || a.rows != b.rows || a.columns != b.columns ||
            a.cells.size() != b.cells.size() || !same(a.format, b.format))
            return false;
        // Both sides stored their merged cells row by row, so equal tables have them at equal
        // indexes.
        for (int c = 0; c < a.cells.size(); ++c) {
            const Cell &x = a.cells.at(c);
            const Cell &y = b.cells.at(c);
            if (x.row != y.row || x.column != y.column || x.rowSpan != y.rowSpan ||
                x.columnSpan != y.columnSpan)
                return false;
        }
    }
    return true;
}
