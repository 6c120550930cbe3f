/*
 * Writes a branch as linked HTML pages with one shared style sheet and a contents page. page()
 * builds a single note's page from the document's own HTML, which split_document_html() cuts into
 * style sheet, body style and body, and puts a trail and the note's fields above the text.
 * finish() writes the style sheet and then the contents, whose nested lists come from
 * add_branch_list(). Titles and field values are escaped where they enter the HTML, while the body
 * taken from the document is already HTML and goes in as it is.
 */
#include "htmlsiteexporter.h"

#include <QDateTime>
#include <QLocale>
#include <QTextDocument>

#include "exportedtext.h"
#include "exportfolder.h"

namespace {

const char siteStyle[] = "body { margin: 2em auto; max-width: 50em; padding: 0 1em; "
                         "font-family: sans-serif; line-height: 1.4; }\n"
                         "nav.trail { font-size: 90%; color: #555; margin-bottom: 1em; }\n"
                         "h1 { font-size: 160%; margin: 0 0 0.4em 0; }\n"
                         "dl.fields { display: grid; grid-template-columns: max-content auto; "
                         "gap: 0.2em 1em; margin: 0 0 1.5em 0; color: #444; }\n"
                         "dl.fields dt { font-weight: bold; }\n"
                         "dl.fields dd { margin: 0; overflow-wrap: anywhere; }\n"
                         "main { border-top: 1px solid #ccc; padding-top: 1em; }\n"
                         "main img { max-width: 100%; height: auto; }\n"
                         "ul.tree, ul.tree ul { list-style: none; padding-left: 1.4em; }\n"
                         "ul.tree { padding-left: 0; }\n"
                         "ul.tree .branch { font-weight: bold; }\n";

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// A title of blanks alone would give a link or heading with nothing to see, so it is replaced; any
// other title keeps its own spaces.
QString shown_title(const QString &title) {
    return title.trimmed().isEmpty() ? HtmlSiteExporter::tr("Untitled") : title;
}

// The parts of the document's own HTML a page takes: its style sheet, the style of its body,
// and the body's content.
struct QtHtml {
    QString styleSheet;
    QString bodyStyle;
    QString body;
};

// Cuts by searching for fixed tags, not by parsing, so it relies on the form in which
// QTextDocument writes its HTML. A part that is not found stays empty, and without a complete body
// the style sheet found so far is still returned.
QtHtml split_document_html(const QString &html) {
    QtHtml parts;
    const qsizetype styleStart = html.indexOf("<style type=\"text/css\">");
    const qsizetype headEnd = html.indexOf("</head>");
    if (styleStart >= 0 && headEnd > styleStart) {
        // The size of the literal counts its closing zero byte, hence the minus one: the cut
        // begins right after the tag.
        const qsizetype from = styleStart + int(sizeof("<style type=\"text/css\">") - 1);
        const qsizetype to = html.indexOf("</style>", from);
        if (to > from && to < headEnd)
            parts.styleSheet = html.mid(from, to - from).trimmed() + "\n";
    }
    const qsizetype bodyStart = html.indexOf("<body");
    if (bodyStart < 0)
        return parts;
    const qsizetype tagEnd = html.indexOf('>', bodyStart);
    // The last closing tag is taken, so the body reaches as far as it can.
    const qsizetype bodyEnd = html.lastIndexOf("</body>");
    if (tagEnd < 0 || bodyEnd < tagEnd)
        return parts;
    const QString tag = html.mid(bodyStart, tagEnd - bodyStart);
    const qsizetype style = tag.indexOf("style=\"");
    if (style >= 0) {
        // The text style=" is 7 characters long, so this is the first character of the value,
        // which ends at the next double quote.
        const qsizetype from = style + 7;
        const qsizetype to = tag.indexOf('"', from);
        if (to > from)
            parts.bodyStyle = tag.mid(from, to - from);
    }
    parts.body = html.mid(tagEnd + 1, bodyEnd - tagEnd - 1);
    // Every picture carries a text for those who cannot see it: none here, as the editor has
    // none; the document writes the characters < and > of the text as entities, so this finds
    // tags only.
    parts.body.replace("<img src=", "<img alt=\"\" src=");
    return parts;
}

// The site's style sheet is one file for every page.
QString page_head(const QString &title, const QString &styleLink) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Folvara\">\n<title>" +
           escaped(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + escaped(styleLink) +
           "\">\n</head>\n<body>\n";
}

QString field(const QString &label, const QString &valueHtml) {
    return "<dt>" + escaped(label) + "</dt><dd>" + valueHtml + "</dd>\n";
}

} // namespace

QByteArray HtmlSiteExporter::page(int note, const QTextDocument *document) {
    const ExportTree::Note &n = tree().notes().at(note);
    const QtHtml parts = split_document_html(document->toHtml());
    const QString title = shown_title(n.name);

    QString html = page_head(title, link_from_note(note, style_file()));

    // Where the page stands: a link to the contents, then the branches down to the note's.
    QStringList trail;
    // Climbs from the note's branch to the root and prepends each name, so the outermost comes
    // first. With branch 5 under 2 and 2 under 0, the trail reads title, 2, 5. Branch 0 ends the
    // loop, because the tree's title, added below as the link to the contents, stands for it.
    for (int b = n.branch; b > 0; b = tree().branches().at(b).parent)
        trail.prepend(escaped(shown_title(tree().branches().at(b).name)));
    trail.prepend("<a href=\"" + escaped(link_from_note(note, index_file())) + "\">" +
                  escaped(tree().title()) + "</a>");
    html += "<nav class=\"trail\">" + trail.join(" &rsaquo; ") + "</nav>\n";

    html += "<header>\n<h1>" + escaped(title) + "</h1>\n";
    QString fields;
    if (!n.author.trimmed().isEmpty())
        fields += field(tr("Author"), escaped(n.author));
    if (!n.url.trimmed().isEmpty()) {
        // Only an address that counts as an outside link becomes clickable; one that starts with #
        // would point into this page, so it is shown as plain text.
        const QString url = n.url.trimmed();
        fields += field(tr("URL"), ExportedText::is_outside_link(url) && !url.startsWith('#')
                                       ? "<a href=\"" + escaped(url) + "\">" + escaped(url) + "</a>"
                                       : escaped(n.url));
    }
    if (!n.tags.trimmed().isEmpty())
        fields += field(tr("Tags"), escaped(n.tags));
    // The stored time is 14 digits, from the year down to the seconds. Text of another form gives
    // an invalid time and the row is left out. The datetime attribute gets a fixed form, the
    // visible text that of the locale.
    const QDateTime created = QDateTime::fromString(n.ctime, "yyyyMMddhhmmss");
    if (created.isValid())
        fields += field(tr("Created"),
                        "<time datetime=\"" + created.toString("yyyy-MM-ddTHH:mm:ss") + "\">" +
                            escaped(QLocale().toString(created, QLocale::ShortFormat)) + "</time>");
    if (!fields.isEmpty())
        html += "<dl class=\"fields\">\n" + fields + "</dl>\n";
    html += "</header>\n";

    // The body style moves to the main element, so it applies to the note's text and not to the
    // trail or header. It came out of an attribute of the document's HTML and is not escaped a
    // second time.
    html +=
        parts.bodyStyle.isEmpty() ? QString("<main>") : "<main style=\"" + parts.bodyStyle + "\">";
    html += parts.body + "\n</main>\n</body>\n</html>\n";
    return html.toUtf8();
}

// Appends one branch as a list, its notes before its sub-branches, and calls itself for each of
// those. The depth sets the indent, two spaces a level, and marks the outermost list with the
// class the style sheet looks for.
void HtmlSiteExporter::add_branch_list(int branch, QString &html, int depth) const {
    const ExportTree::Branch &b = tree().branches().at(branch);
    // A branch with nothing in it gets no list, so its name stands alone in the parent's item.
    if (b.notes.isEmpty() && b.children.isEmpty())
        return;
    const QString indent(depth * 2, ' ');
    html += indent + (depth == 0 ? "<ul class=\"tree\">\n" : "<ul>\n");
    for (const int note : b.notes)
        html += indent + "  <li><a href=\"" + escaped(relative_link(QString(), page_path(note))) +
                "\">" + escaped(shown_title(tree().notes().at(note).name)) + "</a></li>\n";
    for (const int child : b.children) {
        html += indent + "  <li><span class=\"branch\">" +
                escaped(shown_title(tree().branches().at(child).name)) + "</span>\n";
        // The nested list is written before the item is closed, because in HTML a sub-list belongs
        // inside its parent's item.
        add_branch_list(child, html, depth + 1);
        html += indent + "  </li>\n";
    }
    html += indent + "</ul>\n";
}

// Uses an empty document to get the rules that Qt writes for every text. A failed write of the
// style sheet ends here, before the contents are built; the result of the last write is returned
// as it is.
bool HtmlSiteExporter::finish(ExportFolder &folder) {
    // The document's own rules (how its lists and paragraphs are drawn) are the same for every
    // text.
    const QString style =
        QString::fromLatin1(siteStyle) + split_document_html(QTextDocument().toHtml()).styleSheet;
    if (!folder.write(style_file(), style.toUtf8()))
        return false;

    QString html = page_head(tree().title(), style_file());
    html += "<header>\n<h1>" + escaped(tree().title()) + "</h1>\n</header>\n<nav>\n";
    if (tree().notes().isEmpty())
        html += "<p>" + escaped(tr("This branch has no notes.")) + "</p>\n";
    add_branch_list(0, html, 0);
    html += "</nav>\n</body>\n</html>\n";
    return folder.write(index_file(), html.toUtf8());
}
