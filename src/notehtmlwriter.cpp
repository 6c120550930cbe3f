/*
 * Turns stretches of formatted text into a note's HTML by joining cached markup. add_text collects
 * pieces into paragraphs; html() then writes the prefix, the tags of each paragraph and the tags
 * around each piece. Styles makes that markup on first use from a small document: where text
 * belongs, the document holds the marker, and its HTML is cut there into a before and an after
 * part. The cuts rely on how Qt lays out its HTML, with a line feed before the first paragraph of
 * the body.
 */
#include "notehtmlwriter.h"

#include <QMutexLocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "editor.h"

namespace {

// Stands for the text in the documents the markup is taken from; a private use character,
// which the writer passes as it is.
const QChar marker(0xE000);

// Where the first paragraph of a document's markup begins.
qsizetype first_paragraph(const QString &html) {
    // The search starts at the body tag because a line feed followed by a tag can also stand in
    // the head, as before the closing style tag.
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    return html.indexOf(QLatin1String("\n<"), body);
}

} // namespace

QTextCharFormat NoteHtmlWriter::Format::to_char_format() const {
    QTextCharFormat format;
    if (bold)
        format.setFontWeight(QFont::Bold);
    if (italic)
        format.setFontItalic(true);
    if (underline)
        format.setFontUnderline(true);
    if (strikeOut)
        format.setFontStrikeOut(true);
    if (foreground.isValid())
        format.setForeground(foreground);
    if (background.isValid())
        format.setBackground(background);
    if (monospace) {
        format.setFontFamilies({QStringLiteral("monospace")});
        format.setFontFixedPitch(true);
    }
    if (sizeAdjustment)
        format.setProperty(QTextFormat::FontSizeAdjustment, *sizeAdjustment);
    if (heading > 0)
        format.setProperty(headingProperty, heading);
    if (verticalAlignment != QTextCharFormat::AlignNormal)
        format.setVerticalAlignment(verticalAlignment);
    if (!href.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(href);
    }
    return format;
}

// Bold text of heading level 2 gives "1||||2|0": the flags as one character, then both colours,
// size, heading and vertical alignment, with nothing between the bars for what is unset. The bars
// keep a foreground from passing for a background. A new field that changes the markup must be
// added here, in to_char_format and in operator==, or span() would hand one format the markup of
// another.
QString NoteHtmlWriter::Format::style_key() const {
    QString key;
    key.reserve(48);
    // Each flag has a bit of its own, so bold with underline gives 1 + 4 = 5.
    key += QChar(u'0' + (bold ? 1 : 0) + (italic ? 2 : 0) + (underline ? 4 : 0) +
                 (strikeOut ? 8 : 0) + (monospace ? 16 : 0));
    key += QLatin1Char('|');
    if (foreground.isValid())
        key += QString::number(foreground.rgba64(), 16);
    key += QLatin1Char('|');
    if (background.isValid())
        key += QString::number(background.rgba64(), 16);
    key += QLatin1Char('|');
    if (sizeAdjustment)
        key += QString::number(*sizeAdjustment);
    key += QLatin1Char('|');
    key += QString::number(heading);
    key += QLatin1Char('|');
    key += QString::number(int(verticalAlignment));
    return key;
}

bool NoteHtmlWriter::Format::operator==(const Format &other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline &&
           strikeOut == other.strikeOut && monospace == other.monospace &&
           foreground == other.foreground && background == other.background &&
           sizeAdjustment == other.sizeAdjustment && heading == other.heading &&
           verticalAlignment == other.verticalAlignment && href == other.href;
}

NoteHtmlWriter::Styles::Styles(const std::optional<QFont> &font)
    : font(font) {}

QString NoteHtmlWriter::Styles::stored_html(QTextDocument &document) const {
    // No lock is taken here: the callers already hold the mutex, and one thread can not lock it
    // twice.
    return Editor::storage_html(document.toHtml());
}

QString NoteHtmlWriter::Styles::prefix() {
    const QMutexLocker locker(&mutex);
    if (head.isEmpty()) {
        QTextDocument document;
        if (font)
            document.setDefaultFont(*font);
        const QString html = stored_html(document);
        // The cut falls before the line feed, which html() writes itself ahead of each paragraph.
        head = html.left(first_paragraph(html));
    }
    return head;
}

std::pair<QString, QString> NoteHtmlWriter::Styles::span(const Format &format) {
    const QString key = format.style_key();
    // Held while the markup is made, so that two threads asking for the same new format do not
    // both build it.
    const QMutexLocker locker(&mutex);
    const auto known = spans.constFind(key);
    if (known != spans.cend())
        return known.value();

    // The link itself is written apart: its target does not change the style.
    Format plain = format;
    plain.href.clear();
    QTextDocument document;
    if (font)
        document.setDefaultFont(*font);
    QTextCursor(&document).insertText(QString(marker), plain.to_char_format());
    const QString html = stored_html(document);
    // Starts after the paragraph's own opening tag, which paragraph() supplies. What stands
    // between there and the marker belongs to the format, and is empty when the text needs no
    // span.
    const qsizetype start = html.indexOf(QLatin1Char('>'), first_paragraph(html)) + 1;
    const qsizetype at = html.indexOf(marker, start);
    const qsizetype end = html.indexOf(QLatin1String("</p>"), at);
    const std::pair<QString, QString> markup{html.mid(start, at - start),
                                             html.mid(at + 1, end - at - 1)};
    spans.insert(key, markup);
    return markup;
}

std::pair<QString, QString>
NoteHtmlWriter::Styles::paragraph(int heading, std::optional<Qt::Alignment> alignment,
                                  const Format *emptyWith) {
    // For a paragraph with text the key ends at the second bar; for an empty one a style key
    // follows, which is never empty itself, so the two kinds can not share an entry.
    QString key = QString::number(heading) + QLatin1Char('|') +
                  (alignment ? QString::number(int(*alignment)) : QString()) + QLatin1Char('|');
    if (emptyWith != nullptr)
        key += emptyWith->style_key();
    const QMutexLocker locker(&mutex);
    const auto known = paragraphs.constFind(key);
    if (known != paragraphs.cend())
        return known.value();

    QTextDocument document;
    if (font)
        document.setDefaultFont(*font);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    if (heading > 0)
        block.setHeadingLevel(heading);
    if (alignment)
        block.setAlignment(*alignment);
    cursor.setBlockFormat(block);
    // An empty paragraph has no text to carry a format, so the block's character format does. With
    // no marker to cut at, its whole markup goes into first and second stays empty.
    if (emptyWith != nullptr)
        cursor.setBlockCharFormat(emptyWith->to_char_format());
    else
        cursor.insertText(QString(marker));
    const QString html = stored_html(document);
    const qsizetype start = first_paragraph(html) + 1;
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    std::pair<QString, QString> markup;
    if (emptyWith != nullptr) {
        markup.first = html.mid(start, end - start);
    } else {
        const qsizetype at = html.indexOf(marker, start);
        markup = {html.mid(start, at - start), html.mid(at + 1, end - at - 1)};
    }
    paragraphs.insert(key, markup);
    return markup;
}

// One paragraph stands from the start, so paragraphs.last() is valid in every call. The styles are
// held by reference and must outlive the writer.
NoteHtmlWriter::NoteHtmlWriter(Styles &styles)
    : styles(styles)
    , paragraphs{Paragraph()} {}

// To be asked before add_text, which does not check. A line feed and a line separator (U+2028)
// pass, since add_text and html() turn them into paragraphs and line breaks.
bool NoteHtmlWriter::can_write(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1 ||
            u == marker.unicode())
            return false;
    }
    return true;
}

void NoteHtmlWriter::append(const QString &text, const Format &format) {
    QList<Piece> &pieces = paragraphs.last().pieces;
    // Neighbours of one format are one stretch of text, as in a document.
    if (!pieces.isEmpty() && pieces.last().format == format)
        pieces.last().text += text;
    else
        pieces.append({format, text});
}

// "a\n\nb" makes three paragraphs, the middle one without pieces, whose chars later decide its
// markup. Text that ends in a line feed leaves such an empty paragraph last, ready for the next
// call.
void NoteHtmlWriter::add_text(const QString &text, const Format &format) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype end = feed < 0 ? text.size() : feed;
        if (end > from)
            append(text.mid(from, end - from), format);
        if (feed < 0)
            break;
        Paragraph next;
        next.alignment = paragraphs.last().alignment;
        next.chars = format;
        paragraphs.append(next);
        from = feed + 1;
    }
}

void NoteHtmlWriter::set_alignment(Qt::Alignment alignment) {
    paragraphs.last().alignment = alignment;
}

QString NoteHtmlWriter::html() const {
    QString html = styles.prefix();
    for (const Paragraph &paragraph : paragraphs) {
        html += QLatin1Char('\n');
        if (paragraph.pieces.isEmpty()) {
            html += styles.paragraph(0, paragraph.alignment, &paragraph.chars).first;
            continue;
        }
        // A heading when every visible stretch carries one heading level.
        int level = 0;
        // The first visible piece sets level and each later one must match it. Levels 2, blank, 2
        // make a heading of level 2; 2 then 0, or 0 at the start, clears same and makes a plain
        // paragraph; blanks alone leave level at 0.
        bool same = true;
        for (const Piece &piece : paragraph.pieces) {
            if (!same)
                break;
            if (piece.text.trimmed().isEmpty())
                continue;
            if (level == 0)
                level = piece.format.heading;
            same = piece.format.heading != 0 && piece.format.heading == level;
        }
        const auto [open, close] = styles.paragraph(same ? level : 0, paragraph.alignment, nullptr);
        html += open;
        for (const Piece &piece : paragraph.pieces) {
            if (!piece.format.href.isEmpty())
                html += QLatin1String("<a href=\"") + piece.format.href.toHtmlEscaped() +
                        QLatin1String("\">");
            const auto [before, after] = styles.span(piece.format);
            html += before;
            // Escaping comes first: the other way round, the tags put in for line separators would
            // be escaped as well.
            QString text = piece.text.toHtmlEscaped();
            text.replace(QChar::LineSeparator, QLatin1String("<br />"));
            html += text;
            html += after;
            if (!piece.format.href.isEmpty())
                html += QLatin1String("</a>");
        }
        html += close;
    }
    html += QLatin1String("</body></html>");
    return html;
}
