/*
 * Holds what the importers share: the tree of branches and notes they fill, and the context that
 * carries pictures, settles links and gathers reports. The context works on one note at a time:
 * begin_note() clears the picture store, carry_pictures() fills it through add_picture(), and
 * take_pictures() empties it. Links become note links only through the table given to
 * set_note_ids(), so that has to be set before settle_links() runs. Things left out go to a list
 * and do not stop the import, while fail() records a reason for failure.
 */
#include "importer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "noteshapecheck.h"

// The returned pointer stays valid when more children are added: the vector may move its smart
// pointers, but the branches they own stay where they are.
ImportBranch *ImportBranch::add_child(const QString &childName) {
    children.push_back(std::make_unique<ImportBranch>());
    children.back()->name = childName;
    return children.back().get();
}

// Walks the tree with a list of its own instead of recursion, so a very deep tree cannot exhaust
// the call stack. The notes of this branch count too.
int ImportBranch::note_count() const {
    int count = 0;
    std::vector<const ImportBranch *> pending{this};
    while (!pending.empty()) {
        const ImportBranch *branch = pending.back();
        pending.pop_back();
        count += branch->notes.size();
        for (const auto &child : branch->children)
            pending.push_back(child.get());
    }
    return count;
}

// Counts this branch as well: with two children that have none of their own the result is 3.
int ImportBranch::branch_count() const {
    int count = 0;
    std::vector<const ImportBranch *> pending{this};
    while (!pending.empty()) {
        const ImportBranch *branch = pending.back();
        pending.pop_back();
        ++count;
        for (const auto &child : branch->children)
            pending.push_back(child.get());
    }
    return count;
}

qint64 ImportContext::max_file_size() {
    return NoteShapeCheck::maxSize;
}

// The current note's name is put in front, so that the user can find the place; before the first
// begin_note() there is none and the entry starts with the thing itself.
void ImportContext::not_carried(const QString &what, const QString &why) {
    const QString where = currentNote.isEmpty() ? QString() : currentNote + ": ";
    notCarried << where + what + " — " + why;
}

// Keeps the first reason; later ones, often mere consequences, do not replace it.
void ImportContext::fail(const QString &reason) {
    if (failure.isEmpty())
        failure = reason;
}

void ImportContext::set_note_ids(const QHash<QString, QString> &idsByKey) {
    ids = idsByKey;
}

// An unknown key gives an empty string, which settle_links() takes to mean that there is no
// target.
QString ImportContext::note_link(const QString &key) const {
    const auto found = ids.constFind(key);
    return found == ids.cend() ? QString() : note_link_for_id(found.value());
}

QString ImportContext::note_link_for_id(const QString &id) {
    return QStringLiteral("folvara://note/") + id;
}

// Has to come before a note's pictures are added. Names start again at image1.png for each note,
// and a name left from the note before would point at a picture this note does not have.
void ImportContext::begin_note(const QString &noteName) {
    currentNote = noteName;
    pictures.clear();
    pictureNamesByContent.clear();
}

QString ImportContext::add_picture(const QByteArray &bytes, const QString &sourceName) {
    // Equal bytes give an equal hash, so a picture used twice in a note is stored once and both
    // places share its name.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const auto known = pictureNamesByContent.constFind(hash);
    if (known != pictureNamesByContent.cend())
        return known.value();

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Asked before read() moves on through the buffer, and taken from the content, not from the
    // file's name.
    const QByteArray format = reader.format();
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        not_carried(tr("picture %1").arg(sourceName), tr("it does not decode as a picture"));
        return QString();
    }

    // A PNG is kept as it was; anything else becomes one, the only kind a note holds.
    QByteArray png = bytes;
    if (format != "png") {
        png.clear();
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "PNG")) {
            not_carried(tr("picture %1").arg(sourceName), tr("it could not be made a PNG"));
            return QString();
        }
    }

    // With two pictures stored the next is image3.png. The number cannot repeat, since single
    // pictures are not removed from the store.
    const QString name = QStringLiteral("image%1.png").arg(pictures.size() + 1);
    pictures.insert(name, png);
    pictureNamesByContent.insert(hash, name);
    // Unlike the store, this count is not cleared by begin_note(), so it runs on from note to
    // note.
    ++pictureCount;
    return name;
}

// The swap leaves the store empty, and the hashes go with it: a hash kept here would give out the
// name of a picture that is no longer stored.
QMap<QString, QByteArray> ImportContext::take_pictures() {
    QMap<QString, QByteArray> taken;
    taken.swap(pictures);
    pictureNamesByContent.clear();
    return taken;
}

// Orders names as a person would: runs of digits compare as numbers, other characters without
// regard to case. For note2 and note10 the runs are 2 and 10, one digit against two, so note2
// comes first. Comparing lengths and then digits, without converting, means that no number is too
// long.
bool ImportContext::natural_less(const QString &a, const QString &b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros do not count; then the longer number is the larger.
            QStringView numberA = QStringView(a).mid(i, endA - i);
            QStringView numberB = QStringView(b).mid(j, endB - j);
            // One digit is kept, so 000 compares as 0 and not as an empty number.
            while (numberA.size() > 1 && numberA.front() == '0')
                numberA = numberA.mid(1);
            while (numberB.size() > 1 && numberB.front() == '0')
                numberB = numberB.mid(1);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            const int compared = numberA.compare(numberB);
            if (compared != 0)
                return compared < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar left = a[i].toCaseFolded();
        const QChar right = b[j].toCaseFolded();
        if (left != right)
            return left < right;
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with less left comes first: note before
    // note1.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Names that differ only in case or leading zeros end here: a01 and a1 fall back to the plain
    // comparison, which puts a01 first. Different names thus never count as equal, and a name is
    // not less than itself, as sorting requires.
    return a < b;
}

// Judges by the suffix alone, without opening the file. The list of formats is asked for once and
// kept.
bool ImportContext::is_picture_file(const QFileInfo &info) {
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return info.isFile() && formats.contains(info.suffix().toLower().toLatin1());
}

// Both paths are resolved through symbolic links and dots, so neither can lead out of the root
// unnoticed. A path that does not exist resolves to an empty one and counts as outside. The added
// slash keeps /notes-old from passing as part of /notes.
bool ImportContext::lies_inside(const QString &path, const QString &root) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty())
        return false;
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + "/");
}

// Replaces each picture's source by the name of a stored picture, or removes the picture when it
// cannot be carried. All places are gathered first, because changing the document while walking
// its fragments would upset the walk.
void ImportContext::carry_pictures(QTextDocument *document, const QString &directory,
                                   const QString &root) {
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Picture> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                found.append({fragment.position(), fragment.length(),
                              fragment.charFormat().toImageFormat()});
        }
    }

    // Remembers the result for each source, also the empty one of a failure, so a picture shown
    // five times is read once and reported at most once.
    QHash<QString, QString> names;
    QTextCursor cursor(document);
    // From the end: a picture that is left out takes its character with it.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const QString source = it->format.name();
        QString name;
        const auto known = names.constFind(source);
        if (known != names.cend()) {
            name = known.value();
        } else {
            const QUrl url(source);
            if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
                // The part before the comma describes the data: in data:image/png;base64,AAAA it
                // ends in ;base64 and AAAA is decoded. Without a comma the position is -1 and the
                // picture is reported.
                const qsizetype comma = source.indexOf(',');
                const QString head = source.left(comma);
                if (comma > 0 && head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
                    name = add_picture(QByteArray::fromBase64(source.mid(comma + 1).toLatin1()),
                                       tr("embedded in the text"));
                else
                    not_carried(tr("picture embedded in the text"), tr("its data is not base64"));
            } else if (!url.scheme().isEmpty() && url.scheme().size() > 1 &&
                       url.scheme() != QLatin1String("file")) {
                // A scheme of one letter does not come here: in C:/pictures/a.png the C is a
                // Windows drive, and the source is treated as a local path.
                not_carried(tr("picture %1").arg(source),
                            tr("it is not a local file, and nothing is fetched from the network"));
            } else {
                QString relative =
                    url.scheme() == QLatin1String("file") ? url.toLocalFile() : source;
                // The name is tried as written, then with percent signs decoded: my%20cat.png
                // finds my cat.png, yet a file that really has %20 in its name is found first. An
                // absolute path is left as it is, which is why the test against the root follows.
                QString path = QDir(directory).absoluteFilePath(relative);
                if (!QFileInfo::exists(path))
                    path = QDir(directory).absoluteFilePath(
                        QUrl::fromPercentEncoding(relative.toUtf8()));
                if (!QFileInfo(path).isFile()) {
                    not_carried(tr("picture %1").arg(source), tr("there is no such file"));
                } else if (!lies_inside(path, root)) {
                    not_carried(tr("picture %1").arg(source),
                                tr("it lies outside the folder being imported"));
                } else if (QFileInfo(path).size() > 64 * 1024 * 1024) {
                    // The bound is 64 MiB, checked before the file is read into memory; a file of
                    // exactly 67108864 bytes still passes.
                    not_carried(tr("picture %1").arg(source), tr("the file is too large"));
                } else {
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly))
                        not_carried(tr("picture %1").arg(source), file.errorString());
                    else
                        name = add_picture(file.readAll(), source);
                }
            }
            names.insert(source, name);
        }

        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        if (name.isEmpty()) {
            cursor.removeSelectedText();
        } else {
            // Starts from the picture's own format, so its width, height and other properties stay
            // and only the name changes.
            QTextImageFormat format = it->format;
            format.setName(name);
            cursor.setCharFormat(format);
        }
    }
}

bool ImportContext::is_web_address(const QString &href) {
    const QString scheme = QUrl(href).scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

// Gives each link one of three ends: a link to an imported note, the web address it had, or plain
// text. The resolver turns an address into a note's key, or an empty string when it knows none.
// The text itself is not changed, so the gathered positions hold from first to last.
void ImportContext::settle_links(QTextDocument *document,
                                 const std::function<QString(const QString &href)> &resolver) {
    struct Link {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Link> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() &&
                !it.fragment().charFormat().anchorHref().isEmpty())
                links.append(
                    {it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});

    QTextCursor cursor(document);
    QSet<QString> told;
    for (const Link &link : std::as_const(links)) {
        const QString href = link.format.anchorHref();
        // The resolver is asked before the web test, so a web address that it maps to an imported
        // note becomes a link to that note.
        const QString key = resolver(href);
        const QString target = key.isEmpty() ? QString() : note_link(key);
        if (target.isEmpty() && is_web_address(href))
            continue;
        QTextCharFormat format = link.format;
        if (target.isEmpty()) {
            // A link to nothing of the source would lead nowhere once imported.
            if (!href.startsWith('#') && !told.contains(href)) {
                // Each address is reported once for the document, however many links use it. Links
                // that start with # lose their anchor without a report.
                told.insert(href);
                QString shown = QUrl::fromPercentEncoding(href.toUtf8());
                // The prefix is 13 characters long, so folvara-wiki:Home is shown as [[Home]], the
                // way wiki links are written.
                if (shown.startsWith(QLatin1String("folvara-wiki:")))
                    shown = "[[" + shown.mid(13) + "]]";
                not_carried(tr("link to %1").arg(shown),
                            tr("it names nothing of what was imported; its text stays"));
            }
            // Taking the anchor away is not enough: the underline and colour are separate
            // properties and would leave the text looking like a link.
            format.setAnchor(false);
            format.setAnchorHref(QString());
            format.setFontUnderline(false);
            format.clearForeground();
        } else {
            format.setAnchorHref(target);
        }
        cursor.setPosition(link.position);
        cursor.setPosition(link.position + link.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

Importer::~Importer() = default;

// The answer of an importer that does not override this: false, with the note, the writer and the
// context untouched.
bool Importer::write_html(ImportNote &, NoteHtmlWriter &, ImportContext &) {
    return false;
}
