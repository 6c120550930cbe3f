/*
 * Estimates in one pass, without building a document, whether a note's HTML would cost too much to
 * read and lay out. check() tests the size and then hands the text to a fresh ShapeScan, which
 * alternates between runs of text and tags and keeps running counts of lines, pictures, cells,
 * block length and nesting. The first count over its limit ends the scan, and its Problem travels
 * back up unchanged. reason() words that Problem for the user, and shown_plain_text() prepares a
 * shortened plain version with bounded line lengths.
 */
#include "noteshapecheck.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

enum TagFlag : unsigned {
    // Starts a block of its own: ends the block before it and is a line.
    Block = 1u << 0,
    // A table, list or quote: each level is one more level of layout recursion.
    TableOrList = 1u << 1,
    // Counted over the whole note, not per table.
    Cell = 1u << 2,
    // Counts towards the number of pictures and also adds a fixed length to the block it stands
    // in.
    Picture = 1u << 3,
    // A line break inside its block: a line, but the block goes on.
    LineBreak = 1u << 4,
    // Never holds anything, so never nests.
    Empty = 1u << 5,
    // Ended by the next of its kind or by its container, so it does not nest either.
    EndOptional = 1u << 6,
    // While such an element is open, each line feed in the text ends a block.
    Preformatted = 1u << 7,
};

// The id serves only to pair end tags with start tags; the flags decide what is counted.
struct Tag {
    std::uint32_t id;
    unsigned flags;
};

// Built once, on the first call. The keys are views of string literals, so they stay valid for the
// whole run. Ids follow the order of the list: p is 0, div 1, center 2.
const std::unordered_map<std::string_view, Tag> &known_tags() {
    static const std::unordered_map<std::string_view, Tag> tags = [] {
        const std::pair<std::string_view, unsigned> list[] = {
            {"p", Block | EndOptional},
            {"div", Block},
            {"center", Block},
            {"li", Block | EndOptional},
            {"td", Block | Cell | EndOptional},
            {"th", Block | Cell | EndOptional},
            {"tr", Block | EndOptional},
            {"h1", Block},
            {"h2", Block},
            {"h3", Block},
            {"h4", Block},
            {"h5", Block},
            {"h6", Block},
            {"pre", Block | Preformatted},
            {"hr", Block | Empty},
            {"dt", Block | EndOptional},
            {"dd", Block | EndOptional},
            {"table", Block | TableOrList},
            {"ul", Block | TableOrList},
            {"ol", Block | TableOrList},
            {"blockquote", Block | TableOrList},
            {"dl", Block | TableOrList},
            {"br", LineBreak | Empty},
            {"img", Picture | Empty},
            {"meta", Empty},
            {"link", Empty},
            {"input", Empty},
            {"col", Empty},
            {"area", Empty},
            {"base", Empty},
            {"basefont", Empty},
            {"param", Empty},
            {"source", Empty},
            {"track", Empty},
            {"wbr", Empty},
            {"embed", Empty},
            {"html", EndOptional},
            {"head", EndOptional},
            {"body", EndOptional},
            {"thead", EndOptional},
            {"tbody", EndOptional},
            {"tfoot", EndOptional},
            {"colgroup", EndOptional},
            {"caption", EndOptional},
            {"option", EndOptional},
            {"optgroup", EndOptional},
        };
        std::unordered_map<std::string_view, Tag> map;
        std::uint32_t id = 0;
        for (const auto &[name, flags] : list)
            map.emplace(name, Tag{id++, flags});
        return map;
    }();
    return tags;
}

// ASCII letters and digits only, digits being needed for h1 to h6. A name ends at the first other
// character, so "my-tag" is read as "my".
bool is_name_character(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What the HTML reader would make of the tags, as far as its and the layout's cost go.
class ShapeScan {
public:
    using Problem = NoteShapeCheck::Problem;

    // In "a<b>c" the text "a" is counted first, tag() starts at 2 and leaves i at 4, and "c" is
    // the last run. Each round moves i past at least the '<' it found, so the loop ends.
    Problem scan(QStringView html) {
        const qsizetype size = html.size();
        qsizetype i = 0;
        while (i < size) {
            qsizetype next = html.indexOf(u'<', i);
            if (next < 0)
                next = size;
            if (const Problem problem = text(html.sliced(i, next - i)); problem != Problem::None)
                return problem;
            if (next == size)
                break;
            i = next + 1;
            if (const Problem problem = tag(html, i); problem != Problem::None)
                return problem;
        }
        return Problem::None;
    }

private:
    // Characters are counted as written, so "&amp;" counts as five. Line feeds outside
    // preformatted text count as characters but not as lines.
    Problem text(QStringView run) {
        // Each line of preformatted text is a block of its own.
        if (preformatted > 0) {
            // With 3 characters already in the block, "ab\ncd" is tested at 3 + 2 = 5, then starts
            // a new block and adds a line; the remaining "cd" leaves blockLength at 2.
            for (qsizetype lineEnd; (lineEnd = run.indexOf(u'\n')) >= 0;
                 run = run.sliced(lineEnd + 1)) {
                if (blockLength + lineEnd > NoteShapeCheck::maxBlockCharacters)
                    return Problem::BlockTooLong;
                blockLength = 0;
                if (add_lines(1))
                    return Problem::TooManyLines;
            }
        }
        // The length adds up across inline tags: "ab<b>cd</b>" is one block of 4 characters.
        blockLength += run.size();
        if (blockLength > NoteShapeCheck::maxBlockCharacters)
            return Problem::BlockTooLong;
        return Problem::None;
    }

    // True once the limit is exceeded; exactly maxLines lines still pass. The count is never reset
    // during a scan.
    bool add_lines(qsizetype count) {
        lines += count;
        return lines > NoteShapeCheck::maxLines;
    }

    // `i` is just after the '<'; it is left just after the tag.
    Problem tag(QStringView html, qsizetype &i) {
        const qsizetype size = html.size();
        const bool closing = i < size && html[i] == u'/';
        const qsizetype nameStart = closing ? i + 1 : i;
        qsizetype j = nameStart;
        while (j < size && is_name_character(html[j].unicode()))
            ++j;
        // No name follows the '<' or "</". A comment or tag without its end sets i to size, which
        // finishes the scan.
        if (j == nameStart) {
            // A comment may hold tags that are no tags; anything else without a name is skipped.
            if (html.sliced(i).startsWith(u"!--")) {
                const qsizetype end = html.indexOf(u"-->", i + 3);
                i = end < 0 ? size : end + 3;
            } else {
                const qsizetype end = html.indexOf(u'>', i);
                i = end < 0 ? size : end + 1;
            }
            return Problem::None;
        }
        const qsizetype end = html.indexOf(u'>', j);
        // The test for end > 0 also covers -1, when no '>' was found and html[end - 1] would be
        // out of range.
        const bool selfClosing = end > 0 && html[end - 1] == u'/';
        i = end < 0 ? size : end + 1;

        char name[16];
        const qsizetype nameLength = j - nameStart;
        Tag tag{0, 0};
        // The buffer takes names of up to 15 characters, enough for the longest known one,
        // "blockquote". Longer names go straight to unknown_id().
        if (nameLength < qsizetype(sizeof name)) {
            for (qsizetype k = 0; k < nameLength; ++k) {
                // The narrowing loses nothing, as is_name_character() let only ASCII through. The
                // buffer has no terminating zero, so the view below is given its length.
                const char c = char(html[nameStart + k].unicode());
                name[k] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            const auto known = known_tags().find(std::string_view(name, size_t(nameLength)));
            if (known != known_tags().end())
                tag = known->second;
            else
                tag.id = unknown_id(html.sliced(nameStart, nameLength));
        } else {
            tag.id = unknown_id(html.sliced(nameStart, nameLength));
        }
        return closing ? close(tag) : open(tag, selfClosing);
    }

    // Ignores case as the table lookup does, so <Foo> and </foo> get the same id. The
    // multiplication wraps around, which is well defined for unsigned values.
    static std::uint32_t unknown_id(QStringView name) {
        std::uint32_t hash = 2166136261u;
        for (const QChar c : name)
            hash = (hash ^ c.toLower().unicode()) * 16777619u;
        // Apart from the known tags' small numbers.
        return hash | 0x80000000u;
    }

    // Counts what the start tag adds before deciding whether the element nests, so a td or br is
    // counted although it never reaches the stack.
    Problem open(const Tag &tag, bool selfClosing) {
        if (tag.flags & Block) {
            blockLength = 0;
            if (add_lines(1))
                return Problem::TooManyLines;
        }
        if ((tag.flags & LineBreak) && add_lines(1))
            return Problem::TooManyLines;
        if (tag.flags & Picture) {
            if (++pictures > NoteShapeCheck::maxPictures)
                return Problem::TooManyPictures;
            // A picture uses up part of the block's length, so a row of pictures in one paragraph
            // can reach the block limit without any text.
            blockLength += NoteShapeCheck::pictureCharacters;
            if (blockLength > NoteShapeCheck::maxBlockCharacters)
                return Problem::BlockTooLong;
        }
        if ((tag.flags & Cell) && ++cells > NoteShapeCheck::maxTableCells)
            return Problem::TooManyTableCells;
        if ((tag.flags & TableOrList) && ++tableOrListDepth > NoteShapeCheck::maxTableOrListNesting)
            return Problem::TablesOrListsTooDeep;
        if (tag.flags & Preformatted)
            ++preformatted;
        // In "<p>a<p>b" the second p ends the first, so stacking them would report a depth that
        // does not exist.
        if (selfClosing || (tag.flags & (Empty | EndOptional)))
            return Problem::None;
        // openElements and openCount change together: each id's count is the number of times it is
        // on the stack. close() relies on this.
        openElements.push_back(tag.id);
        ++openCount[tag.id];
        if (openElements.size() > size_t(NoteShapeCheck::maxElementNesting))
            return Problem::ElementsTooDeep;
        return Problem::None;
    }

    Problem close(const Tag &tag) {
        // Text after the end tag belongs to a new block, but no line is added, since open()
        // counted it at the start tag.
        if (tag.flags & Block)
            blockLength = 0;
        // An end tag without its start tag ends nothing.
        if (tag.flags & TableOrList)
            tableOrListDepth = std::max(0, tableOrListDepth - 1);
        if (tag.flags & Preformatted)
            preformatted = std::max(0, preformatted - 1);
        // An end tag also ends the elements left open inside it.
        const auto found = openCount.find(tag.id);
        // The count answers without searching the stack. End tags such as </p> also leave here,
        // because open() never stacks their elements.
        if (found == openCount.end() || found->second == 0)
            return Problem::None;
        // A count above zero guarantees that the id is on the stack, so back() never meets an
        // empty one. For "<b><i></b>" the loop pops i, then b; a later </i> finds a count of 0 and
        // changes nothing. Each element is popped at most once, which keeps the whole scan linear.
        for (;;) {
            const std::uint32_t id = openElements.back();
            openElements.pop_back();
            --openCount[id];
            if (id == tag.id)
                break;
        }
        return Problem::None;
    }

    // Characters in the current block so far, pictures included; back to 0 where a block starts or
    // ends.
    qsizetype blockLength = 0;
    qsizetype lines = 0;
    int pictures = 0;
    int cells = 0;
    int tableOrListDepth = 0;
    int preformatted = 0;
    // Ids of the elements still open, innermost last.
    std::vector<std::uint32_t> openElements;
    std::unordered_map<std::uint32_t, int> openCount;
};

} // namespace

NoteShapeCheck::Problem NoteShapeCheck::check_size(qint64 bytes) {
    return bytes > maxSize ? Problem::TooLarge : Problem::None;
}

NoteShapeCheck::Problem NoteShapeCheck::check(QStringView html) {
    // The size comes first, so it bounds the work of the scan. size() counts UTF-16 units, which
    // are never more than the bytes of the same text in UTF-8.
    if (check_size(html.size()) != Problem::None)
        return Problem::TooLarge;
    return ShapeScan().scan(html);
}

QString NoteShapeCheck::reason(Problem problem) {
    // None leaves the switch and gives an empty string.
    switch (problem) {
    case Problem::None:
        break;
    case Problem::TooLarge:
        return tr("This note is too large to be shown as formatted text.");
    case Problem::BlockTooLong:
        return tr("This note has a paragraph too long to be shown as formatted text.");
    case Problem::TablesOrListsTooDeep:
        return tr("This note nests tables or lists too deeply to be shown as formatted text.");
    case Problem::ElementsTooDeep:
        return tr("This note nests its formatting too deeply to be shown as formatted text.");
    case Problem::TooManyPictures:
        return tr("This note has too many pictures to be shown as formatted text.");
    case Problem::TooManyLines:
        return tr("This note has too many lines to be shown as formatted text.");
    case Problem::TooManyTableCells:
        return tr("This note has too many table cells to be shown as formatted text.");
    }
    return QString();
}

// Cuts the text to shownPlainCharacters and breaks long lines; each line of the result ends with a
// line feed, the last one too. With a line length of 4, "abcdefgh\nij" becomes "abcd", "efgh" and
// "ij".
QString NoteShapeCheck::shown_plain_text(QStringView text) {
    const QStringView head = text.left(shownPlainCharacters);
    QString shown;
    // Existing line feeds are already in head.size(); the rest allows for the forced breaks and
    // the final line feed, so the string need not grow.
    shown.reserve(head.size() + head.size() / shownPlainLineLength + 1);
    for (qsizetype start = 0; start < head.size();) {
        qsizetype end = head.indexOf(u'\n', start);
        if (end < 0)
            end = head.size();
        end = std::min(end, start + shownPlainLineLength);
        shown += head.sliced(start, end - start);
        shown += u'\n';
        // Skips a line feed that ended the piece, so a line of exactly the full length is not
        // followed by an empty one. After a forced break nothing is skipped.
        start = end < head.size() && head[end] == u'\n' ? end + 1 : end;
    }
    return shown;
}
