/*
 * Builds the bytes of one note's Markdown file: a YAML block between "---" lines, a blank line,
 * then the document's text as UTF-8. The note's text values go through yaml_string, so a quote,
 * colon or line break in a title cannot upset the block.
 */
#include "markdownexporter.h"

#include <QDateTime>
#include <QStringList>
#include <QTextDocument>

QString MarkdownExporter::yaml_string(const QString &text) {
    QString out = "\"";
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // YAML allows no other control characters, and no line or paragraph separators, as
            // they are.
            if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
                c == 0xfeff)
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar('0'));
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out + "\"";
}

QByteArray MarkdownExporter::page(int note, const QTextDocument *document) {
    const ExportTree::Note &n = tree().notes().at(note);

    QStringList tags;
    // Empty pieces are dropped: "a,, b" gives ["a", "b"].
    for (const QString &tag : n.tags.split(',')) {
        if (!tag.trimmed().isEmpty())
            tags << yaml_string(tag.trimmed());
    }

    QString text = "---\n";
    text += "title: " + yaml_string(n.name) + "\n";
    text += "author: " + yaml_string(n.author) + "\n";
    text += "url: " + yaml_string(n.url) + "\n";
    text += "tags: [" + tags.join(", ") + "]\n";
    // "20240305143000" becomes 2024-03-05T14:30:00; a time that does not parse leaves the line
    // out.
    const QDateTime created = QDateTime::fromString(n.ctime, "yyyyMMddhhmmss");
    if (created.isValid())
        text += "created: " + created.toString("yyyy-MM-ddTHH:mm:ss") + "\n";
    text += "---\n\n";
    text += document->toMarkdown(QTextDocument::MarkdownDialectGitHub);
    if (!text.endsWith('\n'))
        text += '\n';
    return text.toUtf8();
}
