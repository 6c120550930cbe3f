/*
 * Rewrites the pictures and links of a text document for an export, with the new references
 * supplied by two callbacks. rewrite works in two passes: it walks the fragments and collects the
 * changes, then applies them through one cursor from the end to the start. A link is sorted by
 * note_link_id first and is_outside_link second; what neither accepts loses its reference.
 * picture_names only reads, so an exporter can learn the names before anything is changed.
 */
#include "exportedtext.h"

#include <QList>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>

QString ExportedText::note_link_id(const QString &href) {
    static const QRegularExpression link(QStringLiteral("^folvara://note/([0-9A-Za-z_-]{1,64})$"));
    const QRegularExpressionMatch match = link.match(href.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

bool ExportedText::is_outside_link(const QString &href) {
    const QString trimmed = href.trimmed();
    // A place in the same page has no scheme and would be refused by the checks below, so it is
    // let through first.
    if (trimmed.startsWith('#'))
        return true;
    const QUrl url(trimmed);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto")
        return !url.path().isEmpty();
    return (scheme == "http" || scheme == "https" || scheme == "ftp") && !url.host().isEmpty();
}

QStringList ExportedText::picture_names(const QTextDocument *document) {
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && !names.contains(format.toImageFormat().name()))
                names << format.toImageFormat().name();
        }
    return names;
}

void ExportedText::rewrite(QTextDocument *document, const PlacePicture &placePicture,
                           const PlaceNoteLink &placeNoteLink) {
    struct Change {
        int position;
        int length;
        bool remove;
        QTextCharFormat format;
    };
    // Collected first because changing the document during the walk would upset the block
    // iterators.
    QList<Change> changes;

    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            bool changed = false;

            if (format.isImageFormat()) {
                const QString placed = placePicture(format.toImageFormat().name());
                // A picture that is left out skips the link step, so placeNoteLink is not asked
                // about a link around it.
                if (placed.isEmpty()) {
                    changes << Change{fragment.position(), fragment.length(), true, {}};
                    continue;
                }
                QTextImageFormat image = format.toImageFormat();
                image.setName(placed);
                // The link step below goes on with this format, so a picture inside a link gets
                // its new name and its new reference in one change.
                format = image;
                changed = true;
            }

            if (format.isAnchor() && format.hasProperty(QTextFormat::AnchorHref)) {
                const QString href = format.anchorHref();
                const QString id = note_link_id(href);
                // Stays empty for a reference that is neither a note link nor an outside link, and
                // empty means plain text below.
                QString placed;
                if (!id.isEmpty())
                    placed = placeNoteLink(id);
                else if (is_outside_link(href))
                    placed = href.trimmed();
                if (placed != href) {
                    if (placed.isEmpty()) {
                        // Plain text, without the look of a link either.
                        format.clearProperty(QTextFormat::AnchorHref);
                        // A fragment that also carries anchor names stays an anchor, since links
                        // within the page may point at it.
                        if (format.anchorNames().isEmpty())
                            format.setAnchor(false);
                        format.clearProperty(QTextFormat::TextUnderlineStyle);
                        format.clearProperty(QTextFormat::FontUnderline);
                        format.clearForeground();
                    } else {
                        format.setAnchorHref(placed);
                    }
                    changed = true;
                }
            }

            if (changed)
                changes << Change{fragment.position(), fragment.length(), false, format};
        }
    }

    // From the end, so that removing a picture moves no position still to be changed.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.position > b.position; });
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Change &change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        // setCharFormat replaces the whole format. Merging would leave the old reference,
        // underline and colour in place, because a merge does not take away properties that are
        // merely absent.
        if (change.remove)
            cursor.removeSelectedText();
        else
            cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
}
