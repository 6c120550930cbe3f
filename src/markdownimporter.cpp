/*
 * Reads a folder of Markdown files into branches and notes, then fills each note from its file.
 * read_structure has to run first: it gives each note its path below the root as key and fills the
 * indexes by path and by file name that links are looked up in. build_text then splits off the
 * front matter, turns wiki links into ordinary Markdown links, has the document parse the result,
 * and resolves links to note keys. Titles are indexed only when a wiki link matches no path or
 * file name, because that means reading the files again.
 */
#include "markdownimporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// Marks links that began as wiki links, so that build_text can tell them from relative paths after
// the Markdown has been parsed.
const char wikiScheme[] = "folvara-wiki:";

bool is_markdown_file(const QFileInfo &info) {
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == "md" || suffix == "markdown");
}

// The last dot counts only behind the last slash: "a/note.md" becomes "a/note", while in
// "x.y/note" the dot belongs to the folder and the path stays whole.
QString without_markdown_suffix(const QString &path) {
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    return dot > slash ? path.left(dot) : path;
}

QString unquoted(QString value) {
    value = value.trimmed();
    // The length test keeps a lone quote mark from being taken as both ends of a pair. Between
    // single quotes a doubled quote stands for one: 'it''s' gives it's.
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                              (value.startsWith('\'') && value.endsWith('\'')))) {
        const QChar quote = value.front();
        value = value.mid(1, value.size() - 2);
        if (quote == '"')
            value.replace("\\\"", "\"").replace("\\\\", "\\");
        else
            value.replace("''", "'");
    }
    return value;
}

// A wiki link may name a file with its suffix or without; a dot elsewhere is part of the name.
QString without_link_suffix(const QString &name) {
    for (const QLatin1String suffix : {QLatin1String(".md"), QLatin1String(".markdown")})
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name.left(name.size() - suffix.size());
    return name;
}

// The title a note takes from its front matter, else from the first heading of its text.
QString title_of(const QHash<QString, QString> &fields, const QTextDocument &document) {
    const QString title = fields.value("title");
    if (!title.isEmpty())
        return title;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && !block.text().trimmed().isEmpty())
            return block.text().trimmed();
    return QString();
}

QString read_text_file(const QString &path, QString *error) {
    QFile file(path);
    // Callers tell failure by the error text, not by an empty result, since an empty file is a
    // valid note.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(file.readAll());
    // front_matter accepts "---" only as the very first characters, so a byte order mark left in
    // front would hide the block.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

} // namespace

MarkdownImporter::MarkdownImporter(const QString &folder)
    : root(QDir(folder).absolutePath()) {}

bool MarkdownImporter::read_structure(ImportBranch &top, ImportContext &context) {
    if (!QFileInfo(root).isDir()) {
        context.fail(tr("%1 is no folder.").arg(QDir::toNativeSeparators(root)));
        return false;
    }

    const auto ordered = [](const QFileInfo &a, const QFileInfo &b) {
        return ImportContext::natural_less(a.fileName(), b.fileName());
    };

    // An entry keeps a plain pointer to its branch while further children are added elsewhere, so
    // add_child must leave existing branches where they are in memory.
    struct Pending {
        QString directory;
        ImportBranch *branch;
        int depth;
    };
    std::vector<Pending> pending{{root, &top, 0}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();

        QFileInfoList entries = QDir(current.directory)
                                    .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden | QDir::System);
        // The order of the entries is also the order of the notes in the branch, and it decides
        // which file wins when names or titles are shared.
        std::sort(entries.begin(), entries.end(), ordered);
        std::vector<Pending> below;
        for (const QFileInfo &entry : std::as_const(entries)) {
            const QString relative = QDir(root).relativeFilePath(entry.absoluteFilePath());
            // Hidden entries are a program's own (.obsidian, .git, .trash).
            if (entry.fileName().startsWith('.'))
                continue;
            // Pictures are carried with the notes that show them, and checked there.
            if (!is_markdown_file(entry) && ImportContext::is_picture_file(entry))
                continue;
            // Tested before a folder is queued or a file noted, so nothing beyond such an entry is
            // walked or read.
            if (!ImportContext::lies_inside(entry.absoluteFilePath(), root)) {
                context.not_carried(relative, tr("it leads outside the folder being imported"));
                continue;
            }
            if (entry.isDir()) {
                // Deeper folders give their notes to the deepest branch.
                const bool tooDeep = current.depth >= ImportContext::maxDepth;
                ImportBranch *branch =
                    tooDeep ? current.branch : current.branch->add_child(entry.fileName());
                if (tooDeep)
                    context.not_carried(relative, tr("nested too deep; its notes are a level up"));
                // The depth stops at maxDepth, so folders below a too deep one are too deep as
                // well and share the same branch.
                below.push_back({entry.absoluteFilePath(), branch,
                                 std::min(current.depth + 1, ImportContext::maxDepth)});
                continue;
            }
            if (!is_markdown_file(entry)) {
                context.not_carried(relative, tr("only Markdown files and their pictures are "
                                                 "imported"));
                continue;
            }
            if (entry.size() > ImportContext::max_file_size()) {
                context.not_carried(relative, tr("the file is larger than a note can hold"));
                continue;
            }
            // The file name is a provisional title: "a.b.md" gives "a.b", which build_text
            // replaces if the text has a title of its own.
            ImportNote note;
            note.key = relative;
            note.name = entry.completeBaseName();
            current.branch->notes << note;
            keys << relative;
            // Keys carry neither suffix nor capitals, so "Sub/Plan.md" is found as "sub/plan"
            // however a link spells its case.
            byPath.insert(without_markdown_suffix(relative).toLower(), relative);
            const QString nameKey = without_markdown_suffix(entry.fileName()).toLower();
            // The first file met keeps a shared name. A folder's own files are met before those in
            // its subfolders.
            if (!byName.contains(nameKey))
                byName.insert(nameKey, relative);
        }
        // The list is worked from its back, so subfolders go on in reverse: with A and B, B is
        // pushed first and A is visited first.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
    return true;
}

// Until both fences are found, body stays the whole text, so a note that merely opens with a lone
// rule loses nothing.
QHash<QString, QString> MarkdownImporter::front_matter(const QString &text, QString *body) {
    QHash<QString, QString> fields;
    *body = text;
    static thread_local const QRegularExpression opening(QStringLiteral("\\A---[ \\t]*\\r?\\n"));
    const QRegularExpressionMatch open = opening.match(text);
    if (!open.hasMatch())
        return fields;
    static thread_local const QRegularExpression closing(
        QStringLiteral("^(---|\\.\\.\\.)[ \\t]*(\\r?\\n|\\z)"),
        QRegularExpression::MultilineOption);
    // The search begins right behind the opening line. "^" matches there too, because the newline
    // before it is still part of the searched text, so an empty block closes at once.
    const QRegularExpressionMatch close = closing.match(text, open.capturedEnd());
    if (!close.hasMatch())
        return fields;

    const QStringList lines =
        text.mid(open.capturedEnd(), close.capturedStart() - open.capturedEnd()).split('\n');
    static thread_local const QRegularExpression keyLine(
        QStringLiteral("^([A-Za-z_][\\w-]*)\\s*:(.*)$"));
    static thread_local const QRegularExpression itemLine(QStringLiteral("^\\s+-\\s*(.*)$"));
    QString listKey;
    QStringList listItems;
    // A key without a value opens a list, and the indented items after it gather until another
    // kind of line comes. "tags:", "  - a", "  - b" is stored as "a, b"; a key that gets no items
    // is not stored at all.
    const auto endList = [&] {
        if (!listKey.isEmpty() && !listItems.isEmpty())
            fields.insert(listKey, listItems.join(", "));
        listKey.clear();
        listItems.clear();
    };
    for (QString line : lines) {
        line.remove('\r');
        const QRegularExpressionMatch item = itemLine.match(line);
        if (!listKey.isEmpty() && item.hasMatch()) {
            listItems << unquoted(item.captured(1));
            continue;
        }
        endList();
        const QRegularExpressionMatch key = keyLine.match(line);
        if (!key.hasMatch())
            continue;
        const QString name = key.captured(1).toLower();
        const QString value = key.captured(2).trimmed();
        if (value.isEmpty()) {
            listKey = name;
            continue;
        }
        // An inline list ends up in the same form as an indented one: [a, "b"] is stored as "a,
        // b", without empty pieces.
        if (value.startsWith('[') && value.endsWith(']')) {
            QStringList items;
            for (const QString &piece : value.mid(1, value.size() - 2).split(','))
                if (!unquoted(piece).isEmpty())
                    items << unquoted(piece);
            fields.insert(name, items.join(", "));
            continue;
        }
        fields.insert(name, unquoted(value));
    }
    // A list may run up to the closing fence, with no later line to end it.
    endList();
    *body = text.mid(close.capturedEnd());
    return fields;
}

QDateTime MarkdownImporter::parse_time(const QString &text) {
    const QString value = text.trimmed();
    QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(value, Qt::ISODate);
    // The first format that fits wins; a text that fits none comes back as an invalid time.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                               "yyyyMMddHHmmss", "yyyy/MM/dd HH:mm", "yyyy/MM/dd"}) {
        if (time.isValid())
            break;
        time = QDateTime::fromString(value, QString::fromLatin1(format));
    }
    return time;
}

// Tries the path from the root, then from the linking note's folder, then the bare file name in
// any folder, and last the titles. An empty result means no note was found.
QString MarkdownImporter::wiki_target(const QString &target, const QString &fromKey) const {
    QString name = target;
    const qsizetype hash = name.indexOf('#');
    if (hash >= 0)
        name.truncate(hash);
    name = name.trimmed();
    // [[#Heading]] is a place in the same note.
    if (name.isEmpty())
        return hash >= 0 ? fromKey : QString();
    const QString path = without_link_suffix(name).toLower();
    // A leading slash ties the link to the root. Otherwise, from "work/a.md", the link "../plan"
    // fails as it stands, but its second candidate "work/../plan" is cleaned to "plan" and can
    // match. Candidates that climb out of the root are dropped.
    QStringList candidates{path.startsWith('/') ? path.mid(1) : path};
    const QString fromDirectory = QFileInfo(fromKey).path();
    if (!path.startsWith('/') && fromDirectory != QLatin1String(".")) {
        const QString relative = QDir::cleanPath(fromDirectory.toLower() + "/" + path);
        if (!relative.startsWith(QLatin1String("../")))
            candidates << relative;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        const auto found = byPath.constFind(candidate);
        if (found != byPath.cend())
            return found.value();
    }
    // Only the last part of the path counts here, so "old/plan" can still find a "plan.md" kept in
    // another folder.
    const auto file = byName.constFind(path.section('/', -1));
    if (file != byName.cend())
        return file.value();
    return title_target(name);
}

QString MarkdownImporter::title_target(const QString &title) const {
    // The files are read once, at the first link that needs a title; call_once makes other threads
    // wait until the index is filled.
    std::call_once(titlesRead, [this] { read_titles(); });
    return byTitle.value(title.toCaseFolded());
}

void MarkdownImporter::read_titles() const {
    for (const QString &key : keys) {
        QString error;
        const QString text = read_text_file(root + "/" + key, &error);
        if (!error.isEmpty())
            continue; // the note's own reading says why
        QString body;
        const QHash<QString, QString> fields = front_matter(text, &body);
        QTextDocument document;
        // Parsing is needed only to find a first heading. The links are rewritten as in
        // build_text, so a heading that holds one yields the same title in both places.
        if (fields.value("title").isEmpty())
            document.setMarkdown(rewrite_wiki_links(body), QTextDocument::MarkdownDialectGitHub);
        const QString title = title_of(fields, document).toCaseFolded();
        // Of several notes with one title, the first in reading order is the link's target.
        if (!title.isEmpty() && !byTitle.contains(title))
            byTitle.insert(title, key);
    }
}

QString MarkdownImporter::relative_target(const QString &fromDirectory, const QString &href) const {
    const QUrl url(href);
    if (!url.scheme().isEmpty() || href.startsWith('#'))
        return QString();
    // path() leaves out the fragment and decodes the rest: "My%20note.md#top" gives "My note.md".
    const QString path = url.path();
    if (!path.endsWith(".md", Qt::CaseInsensitive) &&
        !path.endsWith(".markdown", Qt::CaseInsensitive))
        return QString();
    // Cleaning resolves ".." first, so the test below sees where the link really ends up.
    const QString absolute = QDir::cleanPath(QDir(fromDirectory).absoluteFilePath(path));
    const QString relative = QDir(root).relativeFilePath(absolute);
    if (relative.startsWith("../"))
        return QString();
    const auto found = byPath.constFind(without_markdown_suffix(relative).toLower());
    return found == byPath.cend() ? QString() : found.value();
}

QString MarkdownImporter::rewrite_wiki_links(const QString &text) const {
    // [[target]], [[target|label]] and the embedded ![[picture]] become ordinary Markdown for
    // the reader; code blocks keep their brackets.
    static thread_local const QRegularExpression wikiLink(
        QStringLiteral("(!?)\\[\\[([^\\[\\]\\n|]+)(?:\\|([^\\[\\]\\n]*))?\\]\\]"));
    static thread_local const QRegularExpression fence(QStringLiteral("^\\s{0,3}(```|~~~)"));
    QStringList lines = text.split('\n');
    bool inFence = false;
    for (QString &line : lines) {
        // Each fence line flips the state and is itself left as it is; without a closing fence the
        // rest of the text stays untouched.
        if (fence.match(line).hasMatch()) {
            inFence = !inFence;
            continue;
        }
        if (inFence || !line.contains("[["))
            continue;
        QString rewritten;
        qsizetype copied = 0;
        QRegularExpressionMatchIterator it = wikiLink.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            rewritten += line.mid(copied, match.capturedStart() - copied);
            const QString target = match.captured(2).trimmed();
            QString label = match.captured(3).trimmed();
            if (label.isEmpty())
                label = target;
            label.replace('[', "\\[").replace(']', "\\]");
            // Spaces and parentheses would end or break a Markdown destination, so they are
            // encoded, while "/" and "#" keep their meaning. "[[My plan#Goals|the plan]]" becomes
            // "[the plan](folvara-wiki:My%20plan#Goals)". An embedded picture gets no scheme and
            // stays a relative path.
            const QString destination = QString::fromLatin1(QUrl::toPercentEncoding(target, "/#"));
            if (match.captured(1).isEmpty())
                rewritten += "[" + label + "](" + wikiScheme + destination + ")";
            else
                rewritten += "![" + label + "](" + destination + ")";
            copied = match.capturedEnd();
        }
        rewritten += line.mid(copied);
        line = rewritten;
    }
    return lines.join('\n');
}

void MarkdownImporter::build_text(ImportNote &note, QTextDocument &document,
                                  ImportContext &context) {
    const QString path = root + "/" + note.key;
    QString error;
    const QString text = read_text_file(path, &error);
    // A file that cannot be read is reported, and the document and the note's fields are left as
    // they were.
    if (!error.isEmpty()) {
        context.fail(tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), error));
        return;
    }

    QString body;
    const QHash<QString, QString> fields = front_matter(text, &body);
    document.setMarkdown(rewrite_wiki_links(body), QTextDocument::MarkdownDialectGitHub);

    const QString directory = QFileInfo(path).absolutePath();
    context.carry_pictures(&document, directory, root);

    // Wiki links and relative links to notes of the folder lead to the notes now.
    context.settle_links(&document, [this, &directory, &note](const QString &href) {
        // Undoes the encoding of rewrite_wiki_links, so wiki_target sees the target as written and
        // cuts off the heading itself.
        if (href.startsWith(QLatin1String(wikiScheme)))
            return wiki_target(
                QUrl::fromPercentEncoding(href.mid(int(strlen(wikiScheme))).toUtf8()), note.key);
        return relative_target(directory, href);
    });

    const QString title = title_of(fields, document);
    // Without a title in the fields or a heading in the text, the note keeps its file name.
    if (!title.isEmpty())
        note.name = title;
    note.author = fields.value("author");
    note.url = fields.value("url");
    note.tags = fields.value("tags");
    // "date" counts only when there is no "created" field. With neither, the note's time is not
    // touched.
    const QString created = fields.value("created", fields.value("date"));
    if (!created.isEmpty())
        note.created = parse_time(created);
}
