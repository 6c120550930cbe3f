#include "visibletext.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Word characters of the code points below this limit are taken from the very pattern that
// splits the query, so both can never disagree; above it only unassigned and private-use
// planes and a few marks remain.
constexpr char32_t tableLimit = 0x40000;

const std::vector<bool> &word_char_table() {
    static const std::vector<bool> table = [] {
        std::vector<bool> result(tableLimit, false);
        QString all;
        all.reserve(2 * tableLimit);
        std::vector<char32_t> codeOf;
        codeOf.reserve(2 * tableLimit);
        for (char32_t c = 0; c < tableLimit; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            const int before = all.size();
            all.append(QChar::fromUcs4(c));
            for (int i = before; i < all.size(); ++i)
                codeOf.push_back(c);
        }
        const QRegularExpression wordChar("[\\p{L}\\p{M}\\p{N}_]",
                                          QRegularExpression::UseUnicodePropertiesOption);
        QRegularExpressionMatchIterator it = wordChar.globalMatch(all);
        while (it.hasNext())
            result[codeOf[it.next().capturedStart()]] = true;
        return result;
    }();
    return table;
}

enum class TagKind {
    Inline,   // text runs on through it
    Block,    // starts and ends a block
    Cell,     // a block that stands directly in a table-like element: a cell, a list item
    Table,    // a table or a list: holds only rows, cells or items
    Row,      // a table-like element that stands directly in another one
    Break,    // a line break
    Rule,     // a horizontal rule, a block of its own
    Picture,  // the object character
    HeadOnly, // meta and link: nothing to show
    Hidden,   // title and style: their content is never shown
    Html,
    Head,
    Body,
};

struct TagInfo {
    const char *name;
    TagKind kind;
};

// The elements a rich-text document knows and that Qt itself writes, with how each one bears
// on the visible text. Others are left to the document.
constexpr std::array<TagInfo, 47> knownTags{{
    {"a", TagKind::Inline},         {"b", TagKind::Inline},     {"big", TagKind::Inline},
    {"blockquote", TagKind::Block}, {"body", TagKind::Body},    {"br", TagKind::Break},
    {"center", TagKind::Block},     {"cite", TagKind::Inline},  {"code", TagKind::Inline},
    {"dd", TagKind::Cell},          {"dfn", TagKind::Inline},   {"div", TagKind::Block},
    {"dl", TagKind::Table},         {"dt", TagKind::Cell},      {"em", TagKind::Inline},
    {"font", TagKind::Inline},      {"h1", TagKind::Block},     {"h2", TagKind::Block},
    {"h3", TagKind::Block},         {"h4", TagKind::Block},     {"h5", TagKind::Block},
    {"h6", TagKind::Block},         {"head", TagKind::Head},    {"hr", TagKind::Rule},
    {"html", TagKind::Html},        {"i", TagKind::Inline},     {"img", TagKind::Picture},
    {"kbd", TagKind::Inline},       {"li", TagKind::Cell},      {"meta", TagKind::HeadOnly},
    {"nobr", TagKind::Inline},      {"ol", TagKind::Table},     {"p", TagKind::Block},
    {"pre", TagKind::Block},        {"s", TagKind::Inline},     {"samp", TagKind::Inline},
    {"small", TagKind::Inline},     {"span", TagKind::Inline},  {"strong", TagKind::Inline},
    {"style", TagKind::Hidden},     {"sub", TagKind::Inline},   {"sup", TagKind::Inline},
    {"table", TagKind::Table},      {"tbody", TagKind::Row},    {"td", TagKind::Cell},
    {"th", TagKind::Cell},          {"title", TagKind::Hidden},
}};
// Kept apart from the list above only to keep its size readable.
constexpr std::array<TagInfo, 7> moreTags{{
    {"tfoot", TagKind::Row},
    {"thead", TagKind::Row},
    {"tr", TagKind::Row},
    {"tt", TagKind::Inline},
    {"u", TagKind::Inline},
    {"ul", TagKind::Table},
    {"var", TagKind::Inline},
}};

inline char16_t lower_ascii(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c;
}

inline bool is_ascii_alnum(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline bool is_html_space(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool name_equals(QStringView name, const char *known) {
    qsizetype i = 0;
    for (; known[i] != '\0'; ++i)
        if (i >= name.size() || lower_ascii(name[i].unicode()) != char16_t(known[i]))
            return false;
    return i == name.size();
}

// The index of a known tag, or -1.
int tag_index(QStringView name) {
    if (name.isEmpty())
        return -1;
    const char first = char(lower_ascii(name[0].unicode()));
    for (size_t i = 0; i < knownTags.size(); ++i)
        if (knownTags[i].name[0] == first && name_equals(name, knownTags[i].name))
            return int(i);
    for (size_t i = 0; i < moreTags.size(); ++i)
        if (moreTags[i].name[0] == first && name_equals(name, moreTags[i].name))
            return int(knownTags.size() + i);
    return -1;
}

TagKind tag_kind(int index) {
    return index < int(knownTags.size()) ? knownTags[size_t(index)].kind
                                         : moreTags[size_t(index) - knownTags.size()].kind;
}

inline bool is_table_like(TagKind kind) {
    return kind == TagKind::Table || kind == TagKind::Row;
}

bool starts_with_ci(QStringView text, qsizetype pos, const char *prefix) {
    for (qsizetype i = 0; prefix[i] != '\0'; ++i)
        if (pos + i >= text.size() || lower_ascii(text[pos + i].unicode()) != char16_t(prefix[i]))
            return false;
    return true;
}

// Characters an unquoted attribute value may hold here; anything else is left to the document.
inline bool is_plain_value_char(char16_t c) {
    return is_ascii_alnum(c) || c == '#' || c == '%' || c == '.' || c == '-' || c == '_' ||
           c == ':' || c == ',' || c == '+';
}

// Whether a style could change which text shows or where blocks begin: a display or an empty
// paragraph, also behind a reference. One plain loop, as every paragraph of a note carries a
// style.
bool style_may_change_text(QStringView style) {
    const qsizetype last = style.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        // The first two letters in one go: "px" and "-indent" are frequent.
        const char16_t c = style[i].unicode() | 0x20;
        const char16_t next = style[i + 1].unicode() | 0x20;
        if ((c == 'd' && next == 'i' && starts_with_ci(style, i, "display")) ||
            (c == 'p' && next == 'a' && starts_with_ci(style, i, "paragraph-type")) ||
            style[i] == '&')
            return true;
    }
    return !style.isEmpty() && style.back() == '&';
}

// Decodes the entity whose '&' is at pos; on success pos is past its ';'.
bool decode_entity(QStringView html, qsizetype &pos, QString &out) {
    const qsizetype start = pos + 1;
    qsizetype end = start;
    while (end < html.size() && end - start <= 8 && html[end] != ';')
        ++end;
    if (end >= html.size() || html[end] != ';' || end == start)
        return false;
    const QStringView entity = html.mid(start, end - start);

    char32_t code = 0;
    if (entity == u"amp")
        code = '&';
    else if (entity == u"lt")
        code = '<';
    else if (entity == u"gt")
        code = '>';
    else if (entity == u"quot")
        code = '"';
    else if (entity == u"nbsp")
        code = 0xA0;
    else if (entity[0] == '#' && entity.size() > 1) {
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        const QStringView digits = entity.mid(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 6)
            return false;
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            int value;
            if (u >= '0' && u <= '9')
                value = u - '0';
            else if (hex && u >= 'a' && u <= 'f')
                value = u - 'a' + 10;
            else if (hex && u >= 'A' && u <= 'F')
                value = u - 'A' + 10;
            else
                return false;
            code = code * (hex ? 16 : 10) + char32_t(value);
        }
        // Control characters, the windows-1252 range, surrogates and non-characters are
        // mapped or dropped by the document in ways not worth copying here.
        const bool plain = (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code < 0xD800) ||
                           (code >= 0xE000 && code < 0xFDD0) || (code > 0xFDEF && code < 0xFFFE) ||
                           (code >= 0x10000 && code <= 0x10FFFF && (code & 0xFFFE) != 0xFFFE);
        if (!plain)
            return false;
    } else {
        return false;
    }

    // Not through a UCS-4 string: that would take U+FEFF for a byte order mark and drop it.
    out.append(QChar::fromUcs4(code));
    pos = end + 1;
    return true;
}

// After a comment or a document type the document drops the white space that follows, except
// in a line that keeps its spaces or in a page the editor wrote; that decides whether the words
// around it join, so it is taken only where no word could join.
bool skip_space_after_declaration(QStringView html, qsizetype &pos, const QString &plainText) {
    const qsizetype start = pos;
    while (pos < html.size() && QChar::isSpace(html[pos].unicode()))
        ++pos;
    return pos == start || plainText.isEmpty() || QChar::isSpace(plainText.back().unicode());
}

// Whether the line ends in a piece of text keep words apart however the document takes them:
// it drops carriage returns in a line that keeps its spaces, and line feeds as well in a page
// the editor wrote (marked by a meta element, where a line break is written as such), and
// makes a space of them elsewhere. So such a line end between two word characters, with
// nothing else between them, leaves the words to the document. pending tells whether one is
// still open after a word at the start of the piece, and after it. The piece is the end of the
// text read so far.
bool line_ends_keep_words_apart(const QString &text, QStringView piece, bool lineFeedsMayGo,
                                bool &pending) {
    // The piece is the end of the text; what matters is the character before it.
    bool lastWord = pending;
    const qsizetype end = text.size() - piece.size();
    if (!pending && end > 0) {
        char32_t last = text[end - 1].unicode();
        if (QChar::isLowSurrogate(last) && end >= 2 && text[end - 2].isHighSurrogate())
            last = QChar::surrogateToUcs4(text[end - 2].unicode(), char16_t(last));
        lastWord = VisibleText::is_word_char(last);
    }
    const qsizetype size = piece.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = piece[i].unicode();
        if (c == '\r' || (c == '\n' && lineFeedsMayGo)) {
            pending = pending || lastWord;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && piece[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), piece[i + 1].unicode());
            ++i;
        }
        const bool word = VisibleText::is_word_char(c);
        if (word && pending)
            return false;
        pending = false;
        lastWord = word;
    }
    return true;
}

// Whether the element whose start tag ends at pos holds nothing or one line break, up to its
// closing tag, as the editor writes an empty line.
bool holds_only_a_break(QStringView html, qsizetype pos, int index) {
    for (const char *br : {"<br />", "<br/>", "<br>"})
        if (starts_with_ci(html, pos, br)) {
            pos += qsizetype(std::strlen(br));
            break;
        }
    if (!starts_with_ci(html, pos, "</"))
        return false;
    pos += 2;
    const qsizetype nameStart = pos;
    while (pos < html.size() && is_ascii_alnum(html[pos].unicode()))
        ++pos;
    return tag_index(html.mid(nameStart, pos - nameStart)) == index && pos < html.size() &&
           html[pos] == '>';
}

} // namespace

const QString &VisibleText::word_separator_pattern() {
    static const QString pattern("[^\\p{L}\\p{M}\\p{N}_]+");
    return pattern;
}

bool VisibleText::is_word_char(char32_t codePoint) {
    if (codePoint < tableLimit)
        return word_char_table()[codePoint];
    return codePoint <= 0x10FFFF &&
           (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint) || codePoint == '_');
}

QStringList VisibleText::text_decompose(const QString &text) {
    static const QRegularExpression separator(word_separator_pattern(),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // A regular expression does not match at all in a text with a lone surrogate (an entity
    // can make one), which would turn the whole text into one word; such a unit separates
    // words like any other character that is not a letter.
    QString repaired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            if (repaired.isEmpty())
                repaired = text;
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    if (!repaired.isEmpty())
        return repaired.split(separator, Qt::SkipEmptyParts);
    return text.split(separator, Qt::SkipEmptyParts);
}

QByteArray VisibleText::words_of_plain_text(QStringView text) {
    QByteArray result;
    words_of_plain_text(text, result);
    // Kept for many notes: no spare room.
    result.squeeze();
    return result;
}

void VisibleText::words_of_plain_text(QStringView text, QByteArray &result) {
    // Most characters of most notes are ASCII: their word class and folded form come from a
    // small table, and the UTF-8 form is written directly, without an intermediate string.
    static const std::array<signed char, 128> asciiFold = [] {
        std::array<signed char, 128> table{};
        for (char32_t c = 0; c < 128; ++c)
            table[c] = is_word_char(c) ? static_cast<signed char>(QChar::toCaseFolded(c)) : -1;
        return table;
    }();

    // A UTF-16 unit gives at most three bytes, a surrogate pair four.
    result.resize(text.size() * 3 + 1);
    char *const start = result.data();
    char *out = start;
    bool inWord = false;
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (c < 128) {
            const signed char folded = asciiFold[c];
            if (folded >= 0) {
                *out++ = char(folded);
                inWord = true;
            } else if (inWord) {
                *out++ = '\n';
                inWord = false;
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), units[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        if (!is_word_char(c)) {
            if (inWord) {
                *out++ = '\n';
                inWord = false;
            }
            continue;
        }
        const char32_t f = QChar::toCaseFolded(c);
        if (f < 0x80) {
            *out++ = char(f);
        } else if (f < 0x800) {
            *out++ = char(0xC0 | (f >> 6));
            *out++ = char(0x80 | (f & 0x3F));
        } else if (f < 0x10000) {
            *out++ = char(0xE0 | (f >> 12));
            *out++ = char(0x80 | ((f >> 6) & 0x3F));
            *out++ = char(0x80 | (f & 0x3F));
        } else {
            *out++ = char(0xF0 | (f >> 18));
            *out++ = char(0x80 | ((f >> 12) & 0x3F));
            *out++ = char(0x80 | ((f >> 6) & 0x3F));
            *out++ = char(0x80 | (f & 0x3F));
        }
        inWord = true;
    }
    if (out > start && out[-1] == '\n')
        --out;
    result.truncate(out - start);
}

void VisibleText::words_of_utf8(QByteArrayView utf8, QByteArray &result) {
    static const std::array<signed char, 128> asciiFold = [] {
        std::array<signed char, 128> table{};
        for (char32_t c = 0; c < 128; ++c)
            table[c] = is_word_char(c) ? static_cast<signed char>(QChar::toCaseFolded(c)) : -1;
        return table;
    }();

    // An ASCII byte gives at most one byte, a separator too; only a folded character may take
    // more bytes than it had, and room is made for it when it comes.
    result.resize(utf8.size() + 1);
    qsizetype out = 0;
    bool inWord = false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            const signed char folded = asciiFold[b];
            if (folded >= 0) {
                result.data()[out++] = char(folded);
                inWord = true;
            } else if (inWord) {
                result.data()[out++] = '\n';
                inWord = false;
            }
            ++i;
            continue;
        }
        // A well-formed sequence is one code point, as Qt's decoder reads it; anything else (an
        // overlong form, a surrogate, a cut sequence) goes the way of a string, whose decoder
        // decides how many replacement characters it stands for.
        char32_t c = 0;
        int length = 0;
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 2;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 3;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 4;
            least = 0x10000;
        }
        bool wellFormed = length > 0 && i + length <= size;
        for (int k = 1; wellFormed && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!wellFormed || c < least || c > 0x10FFFF || QChar::isSurrogate(c)) {
            // Read as CompactRecord::text reads a field: a leading U+FEFF stays a character.
            if (utf8.startsWith("\xEF\xBB\xBF")) {
                QStringDecoder decoder(QStringDecoder::Utf8,
                                       QStringDecoder::Flag::ConvertInitialBom);
                words_of_plain_text(QString(decoder.decode(utf8)), result);
            } else {
                words_of_plain_text(QString::fromUtf8(utf8), result);
            }
            return;
        }
        i += length;
        if (!is_word_char(c)) {
            if (inWord) {
                result.data()[out++] = '\n';
                inWord = false;
            }
            continue;
        }
        if (out + 4 > result.size())
            result.resize(result.size() * 2 + 8);
        char *const p = result.data();
        const char32_t f = QChar::toCaseFolded(c);
        if (f < 0x80) {
            p[out++] = char(f);
        } else if (f < 0x800) {
            p[out++] = char(0xC0 | (f >> 6));
            p[out++] = char(0x80 | (f & 0x3F));
        } else if (f < 0x10000) {
            p[out++] = char(0xE0 | (f >> 12));
            p[out++] = char(0x80 | ((f >> 6) & 0x3F));
            p[out++] = char(0x80 | (f & 0x3F));
        } else {
            p[out++] = char(0xF0 | (f >> 18));
            p[out++] = char(0x80 | ((f >> 12) & 0x3F));
            p[out++] = char(0x80 | ((f >> 6) & 0x3F));
            p[out++] = char(0x80 | (f & 0x3F));
        }
        inWord = true;
    }
    if (out > 0 && result.at(out - 1) == '\n')
        --out;
    result.truncate(out);
}

QByteArray VisibleText::words_of_list(const QStringList &words) {
    return words_of_plain_text(words.join(u'\n'));
}

QByteArray VisibleText::words_of_html(const QString &html) {
    QString plain;
    QByteArray words;
    words_of_html(html, plain, words);
    return QByteArray(words.constData(), words.size());
}

void VisibleText::words_of_html(const QString &html, QString &plainBuffer, QByteArray &into) {
    if (!fast_plain_text(html, plainBuffer))
        plainBuffer = document_plain_text(html);
    words_of_plain_text(plainBuffer, into);
}

QString VisibleText::document_plain_text(const QString &html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString VisibleText::decode_note_file(QByteArrayView content) {
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(content);
}

bool VisibleText::fast_plain_text(QStringView html, QString &plainText) {
    // Emptied without giving its room back: the caller may use one string for many notes.
    plainText.resize(0);
    if (plainText.capacity() < html.size() / 2)
        plainText.reserve(html.size() / 2);

    // The open elements, innermost last; a closing tag must close the innermost one.
    std::vector<int> open;
    open.reserve(32);
    bool inHead = false;
    bool headDone = false;
    bool htmlSeen = false;
    bool bodyOpen = false;
    bool bodyClosed = false;
    bool textSeen = false;
    // Right after a block closes, text that follows in the element around it may or may not
    // start a block of its own in a document; such HTML is left to the document.
    bool afterBlock = false;
    // A line end in the text stands after a word, with nothing since that keeps the words apart.
    bool lineEndPending = false;
    bool metaSeen = false;
    // The last styles that could change nothing.
    std::array<QStringView, 4> plainStyles;
    size_t nextPlainStyle = 0;

    // Where a document would drop or move text: in the head, outside the body of a whole
    // page or after a head, and directly inside a table, a table row or a list.
    const auto textRefused = [&] {
        return inHead || bodyClosed || afterBlock || ((htmlSeen || headDone) && !bodyOpen) ||
               (!open.empty() && is_table_like(tag_kind(open.back())));
    };

    const int preIndex = tag_index(u"pre");
    const auto inPre = [&] { return std::find(open.begin(), open.end(), preIndex) != open.end(); };

    const qsizetype size = html.size();
    qsizetype pos = 0;
    while (pos < size) {
        const char16_t c = html[pos].unicode();

        if (c == '&') {
            const qsizetype before = plainText.size();
            if (textRefused() || !decode_entity(html, pos, plainText))
                return false;
            if (lineEndPending &&
                !line_ends_keep_words_apart(plainText, QStringView(plainText).mid(before), metaSeen,
                                            lineEndPending))
                return false;
            textSeen = true;
            continue;
        }

        if (c != '<') {
            // A run of text up to the next tag or entity, taken at once.
            const qsizetype runStart = pos;
            bool blank = true;
            bool lineEnd = false;
            for (; pos < size; ++pos) {
                const char16_t u = html[pos].unicode();
                if (u == '<' || u == '&')
                    break;
                if (u <= ' ') {
                    if (u == '\n' || u == '\r')
                        lineEnd = true;
                    else if (blank && u != ' ' && u != '\t' && !QChar::isSpace(u))
                        blank = false;
                } else if (blank && !(u >= 128 && QChar::isSpace(u))) {
                    blank = false;
                }
            }
            if (!blank) {
                if (textRefused())
                    return false;
                textSeen = true;
            }
            if (!inHead) {
                const qsizetype before = plainText.size();
                plainText.append(html.mid(runStart, pos - runStart));
                // White space after a block's end, as between the blocks of every note, needs
                // no closer look.
                const bool betweenBlocks =
                    blank && !lineEndPending && before > 0 && plainText[before - 1] == u'\n';
                if ((lineEnd || lineEndPending) && !betweenBlocks &&
                    !line_ends_keep_words_apart(plainText, QStringView(plainText).mid(before),
                                                metaSeen, lineEndPending))
                    return false;
            }
            continue;
        }

        // A comment, a document type, or a tag.
        if (starts_with_ci(html, pos, "<!--")) {
            const qsizetype end = html.indexOf(u"-->", pos + 4);
            if (end < 0 || inPre())
                return false;
            pos = end + 3;
            if (!skip_space_after_declaration(html, pos, plainText))
                return false;
            continue;
        }
        if (starts_with_ci(html, pos, "<!doctype")) {
            const qsizetype end = html.indexOf(u'>', pos);
            if (end < 0 || html.mid(pos + 1, end - pos - 1).contains(u'<'))
                return false;
            pos = end + 1;
            if (!skip_space_after_declaration(html, pos, plainText))
                return false;
            continue;
        }

        qsizetype p = pos + 1;
        const bool closing = p < size && html[p] == '/';
        if (closing)
            ++p;
        const qsizetype nameStart = p;
        while (p < size && is_ascii_alnum(html[p].unicode()))
            ++p;
        const int index = tag_index(html.mid(nameStart, p - nameStart));
        // The document's name runs on to white space, '>' or '/': "p-" is no paragraph.
        if (index < 0 ||
            (p < size && !is_html_space(html[p].unicode()) && html[p] != '>' && html[p] != '/'))
            return false;
        const TagKind kind = tag_kind(index);

        // The attributes, only to find where the tag ends: their values are never shown.
        bool selfClosing = false;
        bool hasSource = false;
        bool emptyParagraph = false;
        for (;;) {
            while (p < size && is_html_space(html[p].unicode()))
                ++p;
            if (p >= size)
                return false;
            const char16_t a = html[p].unicode();
            if (a == '>') {
                ++p;
                break;
            }
            if (a == '/' && p + 1 < size && html[p + 1] == '>') {
                selfClosing = true;
                p += 2;
                break;
            }
            if (closing)
                return false;
            const qsizetype attrStart = p;
            while (p < size && (is_ascii_alnum(html[p].unicode()) || html[p] == '-' ||
                                html[p] == '_' || html[p] == ':'))
                ++p;
            if (p == attrStart)
                return false;
            const QStringView attrName = html.mid(attrStart, p - attrStart);
            if (name_equals(attrName, "src"))
                hasSource = true;
            while (p < size && is_html_space(html[p].unicode()))
                ++p;
            if (p >= size || html[p] != '=')
                continue;
            ++p;
            while (p < size && is_html_space(html[p].unicode()))
                ++p;
            if (p >= size)
                return false;
            QStringView value;
            const char16_t quote = html[p].unicode();
            if (quote == '"' || quote == '\'') {
                const qsizetype end = html.indexOf(QChar(quote), p + 1);
                if (end < 0)
                    return false;
                value = html.mid(p + 1, end - p - 1);
                p = end + 1;
            } else {
                const qsizetype valueStart = p;
                while (p < size && is_plain_value_char(html[p].unicode()))
                    ++p;
                if (p == valueStart)
                    return false;
                value = html.mid(valueStart, p - valueStart);
            }
            // The paragraphs and spans of a note mostly share a few styles, looked over once.
            if (name_equals(attrName, "style") &&
                std::find(plainStyles.begin(), plainStyles.end(), value) == plainStyles.end()) {
                // The paragraph the editor writes for an empty line; the document drops any
                // text inside it, so it is taken only when it holds none.
                static const char emptyMark[] = "-qt-paragraph-type:empty;";
                if (starts_with_ci(value, 0, emptyMark)) {
                    emptyParagraph = true;
                    value = value.mid(qsizetype(sizeof(emptyMark) - 1));
                }
                // A style could hide the element or change how it flows.
                if (style_may_change_text(value))
                    return false;
                if (!emptyParagraph)
                    plainStyles[nextPlainStyle++ % plainStyles.size()] = value;
            }
        }

        const bool isVoid = kind == TagKind::Break || kind == TagKind::Rule ||
                            kind == TagKind::Picture || kind == TagKind::HeadOnly;
        if (closing) {
            if (isVoid || kind == TagKind::Hidden || open.empty() || open.back() != index)
                return false;
            open.pop_back();
        } else if (selfClosing && !isVoid) {
            return false;
        }
        if (emptyParagraph && (closing || (kind != TagKind::Block && kind != TagKind::Cell) ||
                               !holds_only_a_break(html, p, index)))
            return false;

        switch (kind) {
        case TagKind::Inline:
        case TagKind::Break:
        case TagKind::Picture:
            if (textRefused() || (kind == TagKind::Picture && !hasSource))
                return false;
            if (kind == TagKind::Break)
                plainText.append(u'\n');
            else if (kind == TagKind::Picture)
                plainText.append(QChar(QChar::ObjectReplacementCharacter));
            if (kind != TagKind::Inline)
                lineEndPending = false;
            break;
        case TagKind::Block:
        case TagKind::Cell:
        case TagKind::Table:
        case TagKind::Row:
        case TagKind::Rule:
            if (inHead || bodyClosed || ((htmlSeen || headDone) && !bodyOpen))
                return false;
            // Cells, items and rows stand directly in a table or a list, and nothing else does.
            if (!closing) {
                const bool parentIsTable = !open.empty() && is_table_like(tag_kind(open.back()));
                if ((kind == TagKind::Cell || kind == TagKind::Row) != parentIsTable)
                    return false;
            }
            plainText.append(u'\n');
            lineEndPending = false;
            afterBlock = closing || kind == TagKind::Rule;
            break;
        case TagKind::HeadOnly:
            if (!inHead)
                return false;
            metaSeen = true;
            break;
        case TagKind::Hidden: {
            // Its content runs up to its own closing tag and holds no other markup.
            const qsizetype end = html.indexOf(u'<', p);
            if (end < 0 || end + 1 >= size || html[end + 1] != '/')
                return false;
            qsizetype q = end + 2;
            const qsizetype closeNameStart = q;
            while (q < size && is_ascii_alnum(html[q].unicode()))
                ++q;
            if (tag_index(html.mid(closeNameStart, q - closeNameStart)) != index)
                return false;
            // A style sheet could hide elements or make blocks of them.
            if (style_may_change_text(html.mid(p, end - p)))
                return false;
            while (q < size && is_html_space(html[q].unicode()))
                ++q;
            if (q >= size || html[q] != '>')
                return false;
            p = q + 1;
            break;
        }
        case TagKind::Html:
            if (!closing && (htmlSeen || textSeen))
                return false;
            htmlSeen = true;
            break;
        case TagKind::Head:
            if (!closing && (inHead || textSeen || headDone || bodyOpen || bodyClosed))
                return false;
            inHead = !closing;
            headDone = headDone || closing;
            break;
        case TagKind::Body:
            if (inHead || bodyClosed || (!closing && (bodyOpen || textSeen)))
                return false;
            bodyOpen = !closing;
            bodyClosed = closing;
            afterBlock = false;
            plainText.append(u'\n');
            lineEndPending = false;
            break;
        }

        if (!closing && !isVoid && kind != TagKind::Hidden)
            open.push_back(index);
        pos = p;
    }
    return true;
}
