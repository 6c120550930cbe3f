#include "xmltextwriter.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Past some depth the indentation stops growing: a very deep tree would otherwise make a file
// whose size grows with the square of its depth. Readers ignore it either way.
qsizetype indent_width(qsizetype depth) {
    constexpr qsizetype maxIndent = 256;
    return std::min(depth, maxIndent);
}

} // namespace

XmlTextWriter::XmlTextWriter(QByteArray &output)
    : out(output) {}

void XmlTextWriter::write_processing_instruction(const QString &target, const QString &data) {
    close_start_tag();
    out += "<?";
    out += target.toUtf8();
    out += ' ';
    out += data.toUtf8();
    out += "?>\n";
}

void XmlTextWriter::write_doctype(const QString &name) {
    close_start_tag();
    out += "<!DOCTYPE ";
    out += name.toUtf8();
    out += ">\n";
}

void XmlTextWriter::start_element(QByteArrayView name) {
    close_start_tag();
    write_indent(openElements.size());
    out += '<';
    out += name;
    openElements.append(name);
    startTagOpen = true;
}

void XmlTextWriter::write_attribute(QByteArrayView name, const QString &value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_attribute_value(out, value);
    out += '"';
}

void XmlTextWriter::write_attribute_utf8(QByteArrayView name, QByteArrayView value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_attribute_value_utf8(out, value);
    out += '"';
}

void XmlTextWriter::end_element() {
    const QByteArrayView tag = openElements.takeLast();
    if (startTagOpen) {
        out += "/>\n";
        startTagOpen = false;
        return;
    }
    write_indent(openElements.size());
    out += "</";
    out += tag;
    out += ">\n";
}

void XmlTextWriter::reserve_more(qsizetype n) {
    const qsizetype needed = out.size() + n;
    if (out.capacity() < needed)
        out.reserve(std::max(needed, 2 * out.capacity()));
}

void XmlTextWriter::close_start_tag() {
    if (!startTagOpen)
        return;
    out += ">\n";
    startTagOpen = false;
}

void XmlTextWriter::write_indent(int depth) {
    out.append(indent_width(depth), ' ');
}

namespace {

char *put(char *p, const char *text) {
    while (*text != '\0')
        *p++ = *text++;
    return p;
}

// One ASCII character of an attribute value, escaped as QDomDocument writes it; control
// characters other than tab, line feed and carriage return cannot be carried and are left out.
// afterTwoBrackets: the two characters before it were "]]".
inline char *put_ascii(char *w, char c, bool afterTwoBrackets) {
    switch (c) {
    case '<':
        return put(w, "&lt;");
    case '"':
        return put(w, "&quot;");
    case '&':
        return put(w, "&amp;");
    case '>':
        // Only the end of a CDATA marker needs escaping, as QDomDocument does it.
        if (afterTwoBrackets)
            return put(w, "&gt;");
        *w++ = '>';
        return w;
    case '\r':
        return put(w, "&#xd;");
    case '\n':
        return put(w, "&#xa;");
    case '\t':
        return put(w, "&#x9;");
    default:
        if (static_cast<unsigned char>(c) >= 0x20)
            *w++ = c;
        return w;
    }
}

char *copy_bytes(char *w, QByteArrayView bytes) {
    std::memcpy(w, bytes.data(), size_t(bytes.size()));
    return w + bytes.size();
}

// The bytes at which a plain run of a UTF-8 value stops: those with an escape, the control
// characters and the lead byte of U+FFFE and U+FFFF.
const bool *value_stops() {
    static const auto table = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 0x20; ++c)
            t[c] = true;
        for (unsigned char c : {'<', '>', '&', '"'})
            t[c] = true;
        t[0xef] = true;
        return t;
    }();
    return table.data();
}

// Writes value (n bytes of valid UTF-8) escaped to w, which has room for 6 * n bytes. Runs
// without a special byte, most of every value, are copied in one go.
char *escape_utf8(char *w, const char *value, qsizetype n) {
    const bool *stops = value_stops();
    const char *p = value;
    const char *const end = value + n;
    while (p < end) {
        const char *run = p;
#ifdef __SSE2__
        const __m128i controls = _mm_set1_epi8(0x1f);
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i gt = _mm_set1_epi8('>');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i dq = _mm_set1_epi8('"');
        const __m128i ef = _mm_set1_epi8(static_cast<char>(0xef));
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // A byte at most 0x1f is its own minimum with 0x1f.
            const __m128i stop = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v), _mm_cmpeq_epi8(v, lt)),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, amp)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, ef))));
            const int mask = _mm_movemask_epi8(stop);
            if (mask != 0) {
                p += __builtin_ctz(static_cast<unsigned>(mask));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && !stops[static_cast<unsigned char>(*p)])
            ++p;
        std::memcpy(w, run, size_t(p - run));
        w += p - run;
        if (p == end)
            break;

        const auto c = static_cast<unsigned char>(*p);
        if (c == 0xef) {
            // U+FFFE and U+FFFF are no XML characters; any other character is copied.
            if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xbf &&
                (static_cast<unsigned char>(p[2]) & 0xfe) == 0xbe) {
                p += 3;
            } else {
                *w++ = *p++;
            }
            continue;
        }
        w = put_ascii(w, *p, p - value >= 2 && p[-1] == ']' && p[-2] == ']');
        ++p;
    }
    return w;
}

} // namespace

void XmlTextWriter::write_empty_element_utf8(QByteArrayView name,
                                             const QByteArrayView *attributeNames,
                                             const QByteArrayView *values, int count) {
    close_start_tag();
    const qsizetype indent = indent_width(openElements.size());
    // The longest form of one byte of a value is "&quot;"; the rest is cut back afterwards.
    qsizetype bound = indent + 1 + name.size() + 3;
    for (int i = 0; i < count; ++i)
        bound += attributeNames[i].size() + 4 + 6 * values[i].size();
    reserve_more(bound);

    const qsizetype start = out.size();
    out.resize(start + bound);
    char *w = out.data() + start;
    std::memset(w, ' ', size_t(indent));
    w += indent;
    *w++ = '<';
    w = copy_bytes(w, name);
    for (int i = 0; i < count; ++i) {
        *w++ = ' ';
        w = copy_bytes(w, attributeNames[i]);
        *w++ = '=';
        *w++ = '"';
        w = escape_utf8(w, values[i].data(), values[i].size());
        *w++ = '"';
    }
    *w++ = '/';
    *w++ = '>';
    *w++ = '\n';
    out.resize(w - out.constData());
}

void XmlTextWriter::append_attribute_value(QByteArray &output, const QString &value) {
    const auto *p = reinterpret_cast<const char16_t *>(value.utf16());
    const qsizetype n = value.size();

    // The longest form of one UTF-16 unit is "&quot;"; the buffer is cut back afterwards.
    const qsizetype start = output.size();
    const qsizetype needed = start + 6 * n;
    if (output.capacity() < needed)
        output.reserve(std::max(needed, 2 * output.capacity()));
    output.resize(needed);
    char *w = output.data() + start;

    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            w = put_ascii(w, static_cast<char>(c), i >= 2 && p[i - 1] == u']' && p[i - 2] == u']');
        } else if (c < 0x800) {
            *w++ = static_cast<char>(0xc0 | (c >> 6));
            *w++ = static_cast<char>(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
            *w++ = static_cast<char>(0xf0 | (u >> 18));
            *w++ = static_cast<char>(0x80 | ((u >> 12) & 0x3f));
            *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3f));
            *w++ = static_cast<char>(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate becomes the replacement character, as Qt's UTF-8 encoder does.
            w = put(w, "\xef\xbf\xbd");
        } else if (c == 0xfffe || c == 0xffff) {
            // Not XML characters.
        } else {
            *w++ = static_cast<char>(0xe0 | (c >> 12));
            *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            *w++ = static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    output.resize(w - output.constData());
}

void XmlTextWriter::append_attribute_value_utf8(QByteArray &output, QByteArrayView value) {
    const qsizetype start = output.size();
    const qsizetype needed = start + 6 * value.size();
    if (output.capacity() < needed)
        output.reserve(std::max(needed, 2 * output.capacity()));
    output.resize(needed);
    char *w = escape_utf8(output.data() + start, value.data(), value.size());
    output.resize(w - output.constData());
}
