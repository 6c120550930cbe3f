#include "xmltextwriter.h"

#include <QChar>

#include <algorithm>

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

void XmlTextWriter::close_start_tag() {
    if (!startTagOpen)
        return;
    out += ">\n";
    startTagOpen = false;
}

void XmlTextWriter::write_indent(int depth) {
    // Past some depth the indentation stops growing: a very deep tree would otherwise make a
    // file whose size grows with the square of its depth. Readers ignore it either way.
    constexpr int maxIndent = 256;
    out.append(depth < maxIndent ? depth : maxIndent, ' ');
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

} // namespace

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
    const char *p = value.data();
    const qsizetype n = value.size();

    const qsizetype start = output.size();
    const qsizetype needed = start + 6 * n;
    if (output.capacity() < needed)
        output.reserve(std::max(needed, 2 * output.capacity()));
    output.resize(needed);
    char *w = output.data() + start;

    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == 0xef && i + 2 < n && static_cast<unsigned char>(p[i + 1]) == 0xbf &&
            (static_cast<unsigned char>(p[i + 2]) & 0xfe) == 0xbe) {
            // U+FFFE and U+FFFF are no XML characters.
            i += 2;
            continue;
        }
        if (c < 0x80)
            w = put_ascii(w, p[i], i >= 2 && p[i - 1] == ']' && p[i - 2] == ']');
        else
            *w++ = p[i];
    }

    output.resize(w - output.constData());
}
