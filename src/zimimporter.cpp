/*
 * Turns a folder of Zim wiki pages into import branches, notes and rich-text documents.
 * read_structure walks the folders first and fills two shared tables, the pages by lower-case full
 * name and the set of known names. build_text then renders one note at a time and relies on both,
 * so it has to run after the walk. Within a page, lines are sorted into code, headings, rules,
 * tables, list items and paragraphs, and their text goes through render_inline, which hands links
 * and pictures to their own methods. Whatever cannot be taken over is reported to the
 * ImportContext.
 */
#include "zimimporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace {

// Lines longer than this are taken as they are: the inline patterns would take too long.
constexpr qsizetype longestFormattedLine = 20000;

// On failure the reason goes into error and the result is empty. On success error is left
// untouched, so a caller that tests it has to pass in an empty string.
QString read_file_text(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(file.readAll());
    // The file is opened in binary mode, so the carriage returns of CRLF files are taken out here.
    // With them left in, the empty line that ends a page header would not compare as empty.
    text.remove('\r');
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

// A page is told from an attached text file by the header on its first line, of which at most 200
// bytes are read. A file that cannot be opened counts as no page, and so ends up among the
// attachments.
bool is_page_file(const QFileInfo &info) {
    if (!info.isFile() || info.suffix() != QLatin1String("txt"))
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readLine(200).startsWith("Content-Type: text/x-zim-wiki");
}

QTextCharFormat monospace(QTextCharFormat format) {
    format.setFontFamilies({QStringLiteral("monospace")});
    format.setFontFixedPitch(true);
    return format;
}

// firstBlockFree says that the cursor stands in an empty block still waiting for use. The first
// line then takes over that block, since a new one would leave a blank line above the code.
void insert_code_lines(QTextCursor &cursor, const QStringList &lines, bool firstBlockFree) {
    QTextBlockFormat block;
    block.setNonBreakableLines(true);
    const QTextCharFormat chars = monospace(QTextCharFormat());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0 && firstBlockFree) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(block, chars);
        }
        // An empty line needs no text: its block alone keeps the line and its format.
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], chars);
    }
}

// Cuts a table line at its bars, where \| stands for a bar inside a cell. For "| a | b\|c |" the
// outer bars go first and the loop yields "a" and "b|c". The result has at least one cell, even
// for a line that is a single bar.
QStringList table_cells(const QString &line) {
    QString inner = line.trimmed();
    if (inner.startsWith('|'))
        inner.remove(0, 1);
    // A line ending in \| ends with a bar that belongs to the last cell, so it is kept for the
    // loop to unescape.
    if (inner.endsWith('|') && !inner.endsWith("\\|"))
        inner.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (inner[i] == '|') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += inner[i];
        }
    }
    cells << cell.trimmed();
    return cells;
}

// Matches the line between a table's header and its body, such as "|:---|---:|". Both outer bars
// and at least one dash per column are required, so a row with words in it does not match.
bool is_table_separator(const QString &line) {
    static const QRegularExpression separator(QStringLiteral("^\\s*\\|(\\s*:?-+:?\\s*\\|)+\\s*$"));
    return separator.match(line).hasMatch();
}

} // namespace

ZimImporter::ZimImporter(const QString &folder)
    : root(QDir(folder).absolutePath()) {}

// The first name= line with a value wins. A read error is not reported here: it gives an empty
// text, and the folder's own name is used instead.
QString ZimImporter::notebook_name(const QString &folder) {
    QString error;
    const QString text = read_file_text(folder + "/notebook.zim", &error);
    for (const QString &line : text.split('\n')) {
        if (line.startsWith(QLatin1String("name=")) && !line.mid(5).trimmed().isEmpty())
            return line.mid(5).trimmed();
    }
    // cleanPath drops a trailing slash, after which fileName() would be empty.
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

QString ZimImporter::page_name_of_file(const QString &baseName) {
    QString name = baseName;
    // Underscores are replaced before the percent codes are decoded, so an encoded underscore
    // survives: "My_Page%5F1" becomes "My Page_1".
    name.replace('_', ' ');
    return QUrl::fromPercentEncoding(name.toUtf8());
}

// Walks the notebook depth first with a work list instead of recursion. A folder is handled after
// the one that holds it, which is why its page is already in pages when its attachments are
// assigned.
bool ZimImporter::read_structure(ImportBranch &top, ImportContext &context) {
    if (!QFileInfo(root + "/notebook.zim").isFile()) {
        context.fail(tr("%1 is no Zim notebook: it has no notebook.zim.")
                         .arg(QDir::toNativeSeparators(root)));
        return false;
    }

    // A folder still to be read. The branch is a plain pointer, so it has to stay valid while
    // further children are added around it.
    struct Pending {
        QString folder;
        QString ns; // the full name of the folder's page, "" at the top
        ImportBranch *branch;
        int depth;
    };
    std::vector<Pending> pending{{root, QString(), &top, 0}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();

        const QFileInfoList entries = QDir(current.folder)
                                          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System);
        // Pages and sub-folders by page name; a page and its folder share one.
        QMap<QString, QString> pageFiles;  // page name -> file
        QMap<QString, QString> subFolders; // page name -> folder
        QStringList attachments;
        for (const QFileInfo &entry : entries) {
            if (entry.fileName().startsWith('.') ||
                (current.ns.isEmpty() && entry.fileName() == QLatin1String("notebook.zim")))
                continue;
            const QString relative = QDir(root).relativeFilePath(entry.absoluteFilePath());
            // Tested before the entry is sorted into a page, folder or attachment, so an entry
            // that leads out of the notebook is neither read nor entered.
            if (!ImportContext::lies_inside(entry.absoluteFilePath(), root)) {
                context.not_carried(relative, tr("it leads outside the notebook"));
                continue;
            }
            // completeBaseName() cuts only the last suffix and a folder's name is used whole, so
            // "v1.2.txt" and the folder "v1.2" meet under the same page name.
            if (entry.isDir())
                subFolders.insert(page_name_of_file(entry.fileName()), entry.absoluteFilePath());
            else if (is_page_file(entry))
                pageFiles.insert(page_name_of_file(entry.completeBaseName()),
                                 entry.absoluteFilePath());
            else
                attachments << entry.absoluteFilePath();
        }
        // The files in a folder belong to the page of the same name. If that page was not taken
        // over, because it has no file or is too large, there is no note to hang them on and they
        // are reported at once.
        if (!current.ns.isEmpty()) {
            auto page = pages.find(current.ns.toLower());
            if (page != pages.end())
                page->attachments = attachments;
            else
                for (const QString &file : std::as_const(attachments))
                    context.not_carried(QDir(root).relativeFilePath(file),
                                        tr("attachments are not carried"));
        } else {
            for (const QString &file : std::as_const(attachments))
                context.not_carried(QDir(root).relativeFilePath(file),
                                    tr("files beside the pages are not carried"));
        }

        // Folders without a page file are added to the names, so the pages below them are still
        // reached. Names that have both a file and a folder appear once.
        QStringList ordered = pageFiles.keys();
        for (const QString &folderPage : subFolders.keys())
            if (!pageFiles.contains(folderPage))
                ordered << folderPage;
        std::sort(ordered.begin(), ordered.end(), ImportContext::natural_less);

        std::vector<Pending> below;
        for (const QString &name : std::as_const(ordered)) {
            const QString full = current.ns.isEmpty() ? name : current.ns + ":" + name;
            // This set is wider than pages: it also holds folders without a page file and pages
            // that are too large. resolve_page looks here, so such names take part in finding
            // where a relative link points.
            names.insert(full.toLower());
            if (pageFiles.contains(name)) {
                const QString file = pageFiles.value(name);
                if (QFileInfo(file).size() > ImportContext::max_file_size()) {
                    context.not_carried(QDir(root).relativeFilePath(file),
                                        tr("the page is larger than a note can hold"));
                } else {
                    Page page;
                    page.name = full;
                    page.file = file;
                    // The page's path without its suffix, "/nb/Home" for "/nb/Home.txt". Relative
                    // picture paths start from this folder, whether or not it exists.
                    page.folder =
                        QFileInfo(file).absolutePath() + "/" + QFileInfo(file).completeBaseName();
                    pages.insert(full.toLower(), page);
                    ImportNote note;
                    // The key ties the parts together: build_text finds the page by it, and
                    // resolve_page returns links in the same lower-case form.
                    note.key = full.toLower();
                    note.name = name;
                    current.branch->notes << note;
                }
            }
            if (subFolders.contains(name)) {
                // At the depth limit no new branch is made and the pages of the folder join the
                // current one. The depth passed on is capped at the limit, so everything further
                // down lands in that branch too. The full name still grows by each part, so links
                // to these pages resolve as usual.
                const bool tooDeep = current.depth >= ImportContext::maxDepth;
                if (tooDeep)
                    context.not_carried(full, tr("nested too deep; its pages are a level up"));
                ImportBranch *branch = tooDeep ? current.branch : current.branch->add_child(name);
                below.push_back({subFolders.value(name), full, branch,
                                 std::min(current.depth + 1, ImportContext::maxDepth)});
            }
        }
        // The list is a stack, so pushing in reverse makes the first name come off first: A, B, C
        // are pushed as C, B, A. The order matters for the reports and for the notes of several
        // folders that share one branch at the depth limit.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
    return true;
}

// Gives the lower-case key of the page a link means, or an empty string when a relative link finds
// nothing. The forms with a leading colon or plus are turned into a key without a look at names,
// so a key is no proof that the page exists.
QString ZimImporter::resolve_page(const QString &fromPage, const QString &link) const {
    QString target = link.trimmed();
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    // Only a place within the page was given, as in "#part", so the link means the page itself.
    if (target.isEmpty())
        return fromPage.toLower();
    // Links may be written with underscores, while names come from page_name_of_file with spaces.
    target.replace('_', ' ');
    if (target.startsWith(':'))
        return target.mid(1).toLower();
    // A plus means below the current page: "+Sub" on the page "Home" gives "home:sub".
    if (target.startsWith('+'))
        return (fromPage + ":" + target.mid(1)).toLower();

    // Relative: the first part is looked for beside the page, then ever further up.
    const QString first = target.section(':', 0, 0).toLower();
    QString ns = fromPage.section(':', 0, -2).toLower();
    if (!fromPage.contains(':'))
        ns.clear();
    // For the link "D:E" on the page "A:B:C" the names "a:b:d", "a:d" and "d" are tried in turn.
    // If "a:d" is known the result is "a:d:e"; only the first part is looked up, not the whole
    // name. The namespace loses one part per round and the top level is tried last, so the loop
    // ends.
    for (;;) {
        const QString candidate = ns.isEmpty() ? first : ns + ":" + first;
        if (names.contains(candidate))
            return ns.isEmpty() ? target.toLower() : ns + ":" + target.toLower();
        if (ns.isEmpty())
            break;
        ns = ns.contains(':') ? ns.section(':', 0, -2) : QString();
    }
    return QString();
}

// Fills the document with the page's text and may also set the note's date and name. The note's
// key has to be one that read_structure gave out.
void ZimImporter::build_text(ImportNote &note, QTextDocument &document, ImportContext &context) {
    const Page page = pages.value(note.key);
    QString error;
    const QString text = read_file_text(page.file, &error);
    if (!error.isEmpty()) {
        context.fail(
            tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(page.file), error));
        return;
    }

    // The header ends at the first empty line.
    QStringList lines = text.split('\n');
    qsizetype bodyStart = 0;
    while (bodyStart < lines.size() && !lines[bodyStart].isEmpty()) {
        const QString &line = lines[bodyStart];
        if (line.startsWith(QLatin1String("Creation-Date:"))) {
            const QDateTime created = QDateTime::fromString(line.mid(14).trimmed(), Qt::ISODate);
            if (created.isValid())
                note.created = created;
        }
        ++bodyStart;
    }
    // Skips the empty line as well. A text with no empty line is all header, and the body is then
    // an empty list.
    lines = lines.mid(bodyStart + 1);

    // A heading that opens the page is its title.
    static const QRegularExpression heading(QStringLiteral("^(={2,6})\\s+(.*?)\\s+\\1\\s*$"));
    qsizetype firstText = 0;
    while (firstText < lines.size() && lines[firstText].trimmed().isEmpty())
        ++firstText;
    if (firstText < lines.size()) {
        const QRegularExpressionMatch title = heading.match(lines[firstText]);
        if (title.hasMatch()) {
            note.name = title.captured(2);
            // The title line and the blank lines above it are dropped, as the title is now the
            // note's name. A page that starts with other text keeps the name taken from its file.
            lines = lines.mid(firstText + 1);
        }
    }
    // Splitting a text that ends in a line feed leaves an empty last piece, which would become a
    // blank paragraph.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    QTextCursor cursor(&document);
    if (lines.size() > 15000) {
        // Too many lines to lay out as formatted text; the words stay.
        context.not_carried(tr("the formatting"), tr("the page is too long to format; it is "
                                                     "plain text"));
        cursor.insertText(lines.join('\n'));
        return;
    }

    // Canonical paths of the pictures placed so far. render_picture adds to it, and the loop at
    // the end reports the attachments that are missing from it.
    QSet<QString> used;
    // True while the cursor stands in an empty block that nothing has used yet, as in a new
    // document. Code that writes into that block has to clear the flag, or the next line would be
    // added to the same block.
    bool firstBlock = true;
    const auto next_block = [&](const QTextBlockFormat &format = QTextBlockFormat(),
                                const QTextCharFormat &chars = QTextCharFormat()) {
        if (firstBlock) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(chars);
            firstBlock = false;
        } else {
            cursor.insertBlock(format, chars);
        }
    };

    // The form with a box has to come before the plain bullet, or "* [*] " would match as a bullet
    // with the box left in the text. For a tab followed by "* [*] buy" the captures are one tab,
    // "* [*] " and "buy".
    static const QRegularExpression listItem(
        QStringLiteral("^(\\t*)(\\* \\[[ *x>]\\] |\\* |\\[[ *x>]\\] |\\d+\\. |[a-zA-Z]\\. )(.*)$"));
    static const QRegularExpression rule(QStringLiteral("^-{5,}\\s*$"));
    // The open lists by nesting level.
    QList<QTextList *> lists;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];

        // Any line that is no list item, a blank one included, closes all open lists, so a later
        // item starts a new list.
        const QRegularExpressionMatch item = listItem.match(line);
        if (!item.hasMatch())
            lists.clear();

        if (line.trimmed() == QLatin1String("'''") ||
            line.trimmed().startsWith(QLatin1String("{{{"))) {
            const bool verbatim = line.trimmed() == QLatin1String("'''");
            const QString end = verbatim ? QStringLiteral("'''") : QStringLiteral("}}}");
            QStringList code;
            qsizetype j = i + 1;
            // A block that is never closed runs to the end of the page. Afterwards i stands on the
            // closing line, and the loop's own step moves past it.
            while (j < lines.size() && lines[j].trimmed() != end)
                code << lines[j++];
            // An empty block is written as one empty line, so that the free block is really used
            // before the flag is cleared.
            insert_code_lines(cursor, code.isEmpty() ? QStringList{QString()} : code, firstBlock);
            firstBlock = false;
            i = j;
            continue;
        }

        const QRegularExpressionMatch head = heading.match(line);
        if (head.hasMatch()) {
            QTextBlockFormat format;
            // More equals signs mean a higher heading: six give level 1, two give level 5. The
            // size adjustment below is then 3, 2 and 1 for levels 1 to 3, and 0 for the smaller
            // ones.
            format.setHeadingLevel(7 - static_cast<int>(head.captured(1).size()));
            QTextCharFormat chars;
            chars.setFontWeight(QFont::Bold);
            chars.setProperty(QTextFormat::FontSizeAdjustment,
                              std::max(0, 4 - format.headingLevel()));
            next_block(format, chars);
            render_block_text(cursor, head.captured(2), chars, page, context, used);
            continue;
        }

        if (rule.match(line).hasMatch()) {
            QTextBlockFormat format;
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
            next_block(format);
            continue;
        }

        if (line.trimmed().startsWith('|')) {
            QList<QStringList> rows;
            qsizetype j = i;
            for (; j < lines.size() && lines[j].trimmed().startsWith('|'); ++j) {
                if (!is_table_separator(lines[j]))
                    rows << table_cells(lines[j]);
            }
            // j is the first line after the table, and the loop's own step leads there.
            i = j - 1;
            int columns = 0;
            // The widest row sets the number of columns; the cells a shorter row lacks stay empty.
            for (const QStringList &row : std::as_const(rows))
                columns = std::max(columns, static_cast<int>(row.size()));
            next_block();
            QTextTableFormat format;
            format.setHeaderRowCount(1);
            format.setBorder(1);
            format.setCellPadding(2);
            QTextTable *table = cursor.insertTable(static_cast<int>(rows.size()), columns, format);
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < rows[r].size(); ++c) {
                    // Each cell is written through a cursor of its own. Row 0 is set in bold
                    // whether or not a separator line followed it.
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    QTextCharFormat chars;
                    if (r == 0)
                        chars.setFontWeight(QFont::Bold);
                    render_block_text(cell, rows[r][c], chars, page, context, used);
                }
            }
            cursor = table->lastCursorPosition();
            // One step beyond the end of the last cell leaves the table for the block that Qt
            // keeps behind it.
            cursor.movePosition(QTextCursor::NextCharacter);
            // The block after the table is the next block to write in.
            firstBlock = true;
            continue;
        }

        if (item.hasMatch()) {
            // One tab is one level, and the level is also the index of the item's list in lists.
            const int level = static_cast<int>(item.captured(1).size());
            const QString marker = item.captured(2);
            QTextListFormat::Style style = QTextListFormat::ListDisc;
            // Only the kind of marker is kept, since the list numbers its own items. Bullets and
            // bare boxes both stay with the disc.
            if (marker.front().isDigit())
                style = QTextListFormat::ListDecimal;
            else if (marker.front().isLetter())
                style = marker.front().isUpper() ? QTextListFormat::ListUpperAlpha
                                                 : QTextListFormat::ListLowerAlpha;
            QTextBlockFormat format;
            if (marker.contains('['))
                format.setMarker(marker.contains("[*]") ? QTextBlockFormat::MarkerType::Checked
                                                        : QTextBlockFormat::MarkerType::Unchecked);
            next_block(format);
            // Lists deeper than this item are closed, while those above it stay open. After items
            // at levels 0, 1 and 2, an item at level 0 leaves one list, which it joins if the
            // style is the same. With another style that list is dropped too and a new one is
            // made.
            while (lists.size() > level + 1)
                lists.removeLast();
            if (lists.size() == level + 1 &&
                (lists.last() == nullptr || lists.last()->format().style() != style))
                lists.removeLast();
            if (lists.size() == level + 1) {
                lists.last()->add(cursor.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(style);
                listFormat.setIndent(level + 1);
                // An item may skip levels. Level 2 straight after level 0 gives the first list, a
                // null for level 1 and the new list. An item at level 1 that follows finds the
                // null, which is why it is tested before the style is read.
                while (lists.size() < level)
                    lists << nullptr;
                lists.resize(level);
                lists << cursor.createList(listFormat);
            }
            render_block_text(cursor, item.captured(3), QTextCharFormat(), page, context, used);
            continue;
        }

        // A paragraph line, indented by its leading tabs.
        qsizetype tabs = 0;
        // Only the leading tabs are counted and cut off. A blank line passes through here as well
        // and becomes an empty paragraph.
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        QTextBlockFormat format;
        if (tabs > 0)
            format.setIndent(static_cast<int>(tabs));
        next_block(format);
        render_block_text(cursor, line.mid(tabs), QTextCharFormat(), page, context, used);
    }

    for (const QString &attachment : std::as_const(page.attachments)) {
        // Compared by canonical path, the form render_picture stores, so a picture reached through
        // a link or a path with ".." still counts as shown.
        if (!used.contains(QFileInfo(attachment).canonicalFilePath()) &&
            !QFileInfo(attachment).isDir())
            context.not_carried(tr("attachment %1").arg(QDir(root).relativeFilePath(attachment)),
                                ImportContext::is_picture_file(QFileInfo(attachment))
                                    ? tr("the page does not show it")
                                    : tr("attachments are not carried"));
    }
}

// The way in for the text of headings, cells, list items and paragraphs. The length is checked
// only here, because render_inline calls itself with pieces that are shorter still.
void ZimImporter::render_block_text(QTextCursor &cursor, const QString &text,
                                    const QTextCharFormat &format, const Page &page,
                                    ImportContext &context, QSet<QString> &used) const {
    if (text.size() > longestFormattedLine)
        cursor.insertText(text, format);
    else
        render_inline(cursor, text, format, page, context, used);
}

void ZimImporter::render_inline(QTextCursor &cursor, const QString &text,
                                const QTextCharFormat &format, const Page &page,
                                ImportContext &context, QSet<QString> &used) const {
    // At one position the first alternative that fits wins, so marks inside code, links and
    // addresses are not read as styles. The address must not end in punctuation, which leaves the
    // full stop of a sentence outside the link. The italic slashes must not follow a colon, or the
    // "//" of an address could open or close italics.
    static const QRegularExpression inline_(
        QStringLiteral("''(?<verbatim>.+?)''"
                       "|\\[\\[(?<link>.+?)\\]\\]"
                       "|\\{\\{(?<picture>[^{].*?)\\}\\}"
                       "|(?<url>\\b(?:https?|ftp)://[^\\s<>\"\\]\\[]*[^\\s<>\"\\]\\[.,;:!?)'])"
                       "|\\*\\*(?<bold>.+?)\\*\\*"
                       "|(?<!:)//(?<italic>.+?)(?<!:)//"
                       "|__(?<mark>.+?)__"
                       "|~~(?<strike>.+?)~~"
                       "|\\^\\{(?<sup>.+?)\\}"
                       "|_\\{(?<sub>.+?)\\}"));
    // The end of the part already written. For "a **b** c" the match covers 2 to 7: "a " is
    // inserted first, then the b in bold, and " c" after the loop.
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = inline_.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > done)
            cursor.insertText(text.mid(done, match.capturedStart() - done), format);
        done = match.capturedEnd();

        QTextCharFormat inner = format;
        if (match.hasCaptured(QStringLiteral("verbatim"))) {
            cursor.insertText(match.captured(QStringLiteral("verbatim")), monospace(format));
        } else if (match.hasCaptured(QStringLiteral("link"))) {
            render_link(cursor, match.captured(QStringLiteral("link")), format, page, context);
        } else if (match.hasCaptured(QStringLiteral("picture"))) {
            render_picture(cursor, match.captured(QStringLiteral("picture")), page, context, used);
        } else if (match.hasCaptured(QStringLiteral("url"))) {
            inner.setAnchor(true);
            inner.setAnchorHref(match.captured(QStringLiteral("url")));
            inner.setFontUnderline(true);
            cursor.insertText(match.captured(QStringLiteral("url")), inner);
        } else {
            QString content;
            if (match.hasCaptured(QStringLiteral("bold"))) {
                inner.setFontWeight(QFont::Bold);
                content = match.captured(QStringLiteral("bold"));
            } else if (match.hasCaptured(QStringLiteral("italic"))) {
                inner.setFontItalic(true);
                content = match.captured(QStringLiteral("italic"));
            } else if (match.hasCaptured(QStringLiteral("mark"))) {
                inner.setBackground(QColor(Qt::yellow));
                content = match.captured(QStringLiteral("mark"));
            } else if (match.hasCaptured(QStringLiteral("strike"))) {
                inner.setFontStrikeOut(true);
                content = match.captured(QStringLiteral("strike"));
            } else if (match.hasCaptured(QStringLiteral("sup"))) {
                inner.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                content = match.captured(QStringLiteral("sup"));
            } else {
                inner.setVerticalAlignment(QTextCharFormat::AlignSubScript);
                content = match.captured(QStringLiteral("sub"));
            }
            render_inline(cursor, content, inner, page, context, used);
        }
    }
    if (done < text.size())
        cursor.insertText(text.mid(done), format);
}

void ZimImporter::render_link(QTextCursor &cursor, const QString &inside,
                              const QTextCharFormat &format, const Page &page,
                              ImportContext &context) const {
    const qsizetype bar = inside.indexOf('|');
    const QString target = (bar >= 0 ? inside.left(bar) : inside).trimmed();
    // The label is what follows the first bar; without a bar the target is shown.
    const QString label = bar >= 0 ? inside.mid(bar + 1) : target;

    QString href;
    // A page link such as "Projects:Plan" also parses as an address, with the scheme "projects".
    // Only the schemes listed here are therefore taken as web links, and an unknown one goes on to
    // the page lookup.
    const QString scheme = QUrl(target).scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto") {
        href = target;
    } else if (target.startsWith('.') || target.startsWith('/') || target.startsWith('~') ||
               scheme == "file") {
        context.not_carried(tr("link to %1").arg(target), tr("links to files stay plain text"));
    } else {
        const QString key = resolve_page(page.name, target);
        // An unresolved name and a key without a link are treated alike: href stays empty, the
        // link is reported and the label goes in as ordinary text.
        href = key.isEmpty() ? QString() : context.note_link(key);
        if (href.isEmpty())
            context.not_carried(tr("link to %1").arg(target),
                                tr("the notebook has no such page; its text stays"));
    }
    QTextCharFormat chars = format;
    if (!href.isEmpty()) {
        chars.setAnchor(true);
        chars.setAnchorHref(href);
        chars.setFontUnderline(true);
    }
    cursor.insertText(label, chars);
}

void ZimImporter::render_picture(QTextCursor &cursor, const QString &inside, const Page &page,
                                 ImportContext &context, QSet<QString> &used) const {
    QString target = inside.section('|', 0, 0).trimmed();
    // Cuts off options after a question mark, so "./cat.png?width=300" names the file "./cat.png"
    // and the width is not used.
    target = target.section('?', 0, 0);
    const QString scheme = QUrl(target).scheme().toLower();
    // A scheme of one letter is taken for a drive letter, so such a target goes on to the file
    // checks below. Longer ones, "file" among them, are turned away here.
    if (scheme.size() > 1) {
        context.not_carried(tr("picture %1").arg(target),
                            tr("it is not a local file, and nothing is fetched from the network"));
        return;
    }
    QString path;
    if (target.startsWith(QLatin1String("./")) || target.startsWith(QLatin1String("../")))
        path = QDir::cleanPath(page.folder + "/" + target);
    else if (target.startsWith('/'))
        path = QDir::cleanPath(root + target);
    else
        path = QDir::cleanPath(page.folder + "/" + target);
    if (!QFileInfo(path).isFile()) {
        context.not_carried(tr("picture %1").arg(target), tr("there is no such file"));
        return;
    }
    // A target with enough ".." climbs above the notebook, so the finished path is compared with
    // the root before the file is opened.
    if (!ImportContext::lies_inside(path, root)) {
        context.not_carried(tr("picture %1").arg(target), tr("it lies outside the notebook"));
        return;
    }
    QFile file(path);
    // The size is tested before anything is read, so a file above 64 MiB never gets into memory.
    if (QFileInfo(path).size() > 64 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
        context.not_carried(tr("picture %1").arg(target), tr("the file cannot be read"));
        return;
    }
    // Noted before add_picture is called, so a picture that gets no name is not listed a second
    // time as one the page does not show.
    used.insert(QFileInfo(path).canonicalFilePath());
    const QString name = context.add_picture(file.readAll(), target);
    if (name.isEmpty())
        return;
    QTextImageFormat image;
    image.setName(name);
    cursor.insertImage(image);
}
