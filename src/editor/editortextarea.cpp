/*
 * A QTextEdit that draws marks for spaces, tabs and line ends, signals when its text column may
 * have changed, and carries pictures through the clipboard. Copying adds the selected pictures as
 * PNG data under picturesMimeType; pasting stores them as document resources under new names and
 * points the pasted text at those names. paintEvent() draws over the normal text, at places that
 * special_chars_start_position() and special_char_marks() work out from the scrolled layout.
 * loadResource() answers the document's requests for pictures and limits which files they may come
 * from.
 */
#include "editortextarea.h"

#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include "filehelpers.h"
#include "linkediting.h"

#include <algorithm>
#include <memory>

namespace {

// The earlier program wrote its bold (weight 75 of its scale) as CSS weight 600.
constexpr int legacyBoldWeight = 600;

// Calls the visitor with every fragment of the document that lies at least in part between the
// two positions, and the part of it that does.
template <class Visitor>
void for_each_fragment(QTextDocument *document, int from, int to, Visitor visit) {
    // Both ends are cut to the range: for 5 to 12, a fragment at 3 of length 4 is visited as 5 to
    // 7. The visitors used here just collect, and the document is changed after the walk, so the
    // iterator does not run over text that is being reformatted.
    const QTextBlock last = document->findBlock(to);
    for (QTextBlock block = document->findBlock(from); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (fragment.isValid() && start < end)
                visit(fragment, start, end);
        }
        if (block == last)
            break;
    }
}

QRandomGenerator &picture_name_generator() {
    // Each thread has its own generator, so a seed affects the calling thread's names alone. Until
    // it is seeded it runs from the default seed and gives the same sequence in each run.
    thread_local QRandomGenerator generator;
    return generator;
}

// Clipboards hand pictures over as an image or, from some sources, as a pixmap.
QImage image_from_mime_data(const QMimeData *source) {
    const QVariant data = source->imageData();
    if (data.metaType() == QMetaType::fromType<QPixmap>()) {
        return data.value<QPixmap>().toImage();
    }
    return data.value<QImage>();
}

void draw_special_char(QPainter &painter, const EditorTextArea::SpecialCharMark &mark) {
    const QRect &r = mark.rect;
    switch (mark.kind) {
    case EditorTextArea::SpecialChar::Space: {
        const int y = (r.top() + r.bottom()) / 2;
        painter.drawRect(r.left() + 2, y, 1, 1);
        break;
    }
    case EditorTextArea::SpecialChar::Tab: {
        const int y = (r.top() + r.bottom()) / 2;
        painter.drawLine(r.left() + 2, y, r.left() + 10, y);
        painter.drawLine(r.left() + 7, y - 3, r.left() + 10, y);
        painter.drawLine(r.left() + 10, y, r.left() + 7, y + 3);
        break;
    }
    case EditorTextArea::SpecialChar::ParagraphEnd: {
        const int t = r.top() + 3;
        const int u = r.bottom() - 3;
        const int h = u - t;
        // For a rectangle with top 0 and bottom 20, t is 3, u 17, h 14 and w 9: uprights at 4 and
        // 7 from the left, the bar from 1 to 9.
        const int w = h / 2 + 2;
        painter.drawLine(r.left() + w / 8 + 3, t, r.left() + w / 8 + 3, u);
        painter.drawLine(r.left() + w - w / 8 - 1, t, r.left() + w - w / 8 - 1, u);
        painter.drawLine(r.left() + 1, t, r.left() + w, t);
        painter.drawLine(r.left() + 1, t, r.left() + 1, t + h / 4);
        break;
    }
    case EditorTextArea::SpecialChar::LineBreak: {
        const int t = r.top();
        const int y = (r.top() + r.bottom()) / 2;
        const int h = y - t;
        // With top 0 and bottom 20, y and h are 10 and w is 6: a line from 0 to 6 at mid height,
        // an upright at 6 going to the top, and an arrowhead at the left end.
        const int w = h / 2 + 1;
        painter.drawLine(r.left(), y, r.left() + w, y);
        painter.drawLine(r.left() + w, y, r.left() + w, t);
        painter.drawLine(r.left(), y, r.left() + w / 2, y - h / 2);
        painter.drawLine(r.left(), y, r.left() + w / 2, y + h / 2);
        break;
    }
    }
}

} // namespace

EditorTextArea::EditorTextArea(QWidget *parent)
    : QTextEdit(parent) {
    // Showing or hiding the scroll bar narrows or widens the text column; the ruler must follow.
    verticalScrollBar()->installEventFilter(this);
}

EditorTextArea::~EditorTextArea() = default;

bool EditorTextArea::get_showformatting() const {
    return flagShowFormatting;
}

void EditorTextArea::set_showformatting(bool i) {
    flagShowFormatting = i;
    // The marks are painted on the viewport, so it is the viewport that needs the repaint.
    viewport()->update();
}

int EditorTextArea::get_indent_started_left() const {
    // Counted from the outer edge of the frame: with a frame of 1 and a margin of 4 the text
    // starts at 6, and with a viewport 500 wide get_indent_started_right() gives 498.
    return lineWidth() + static_cast<int>(document()->documentMargin()) + 1;
}

int EditorTextArea::get_indent_started_right() const {
    return lineWidth() + viewport()->width() + 1 - static_cast<int>(document()->documentMargin());
}

void EditorTextArea::seed_random_generator(quint32 seed) {
    picture_name_generator().seed(seed);
}

int EditorTextArea::random_number() {
    // Dropping one of the 32 bits keeps the result from 0 to 2147483647, so it brings no minus
    // sign into a file name.
    return static_cast<int>(picture_name_generator().generate() >> 1);
}

void EditorTextArea::show_indetedge(bool i) {
    flagShowIndentEdge = i;
    viewport()->update();
}

void EditorTextArea::set_indentedge_pos(int i) {
    posIndentEdge = i;
    viewport()->update();
}

// Binary search for the first position on a visible line. cursorRect() is relative to the
// viewport, so lines scrolled off have a negative top, and the search relies on tops growing with
// the position. With 100 characters and the first visible one at 30, mid runs through 50, 25, 37,
// 31, 28, 29 and 30, where the character before lies above the edge and 30 does not.
int EditorTextArea::special_chars_start_position() const {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    int lo = 0;
    int hi = cursor.position();

    while (true) {
        const int mid = (lo + hi) / 2;
        cursor.setPosition(mid);
        QTextCursor before = cursor;
        if (!before.movePosition(QTextCursor::PreviousCharacter)) {
            return mid;
        }
        const int a = cursorRect(before).top();
        const int b = cursorRect(cursor).top();
        if (a < 0 && 0 <= b) {
            return mid;
        }
        // A position whose line starts exactly at the top edge is visible: look further back.
        if (b >= 0) {
            hi = mid;
        } else {
            lo = mid;
        }
        // With hi one above lo, mid would be lo again and the loop would not end.
        if (lo + 1 == hi || lo == hi) {
            return lo;
        }
    }
}

// Walks from the first visible position and stops at the first mark that would lie below the
// viewport, so the text after it costs a repaint nothing. The height compared is the one
// draw_special_char() starts from for that kind: the middle for a space or tab, top + 3 for a
// paragraph end, the top for a line break.
QList<EditorTextArea::SpecialCharMark> EditorTextArea::special_char_marks() const {
    QList<SpecialCharMark> marks;

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const int textLength = cursor.position();
    const int viewportHeight = viewport()->height();
    const auto belowViewport = [viewportHeight](int y) { return y > viewportHeight; };

    cursor.setPosition(special_chars_start_position());
    while (true) {
        const int position = cursor.position();
        const QChar c = document()->characterAt(position);
        const QRect r = cursorRect(cursor);

        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (belowViewport((r.top() + r.bottom()) / 2)) {
                break;
            }
            marks.append(
                {c == QLatin1Char(' ') ? SpecialChar::Space : SpecialChar::Tab, position, r});
        } else if (c == QChar::ParagraphSeparator) {
            if (belowViewport(r.top() + 3)) {
                break;
            }
            marks.append({SpecialChar::ParagraphEnd, position, r});
        } else if (c == QChar::LineSeparator) {
            if (belowViewport(r.top())) {
                break;
            }
            marks.append({SpecialChar::LineBreak, position, r});
        }

        // Tested after the mark is added, so the end of the last paragraph, at textLength, is
        // marked too.
        if (position >= textLength || !cursor.movePosition(QTextCursor::NextCharacter)) {
            break;
        }
    }
    return marks;
}

void EditorTextArea::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
    if (!flagShowIndentEdge && !flagShowFormatting) {
        return;
    }

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::SolidLine));

    if (flagShowIndentEdge) {
        painter.drawLine(posIndentEdge, 1, posIndentEdge, height() - 1);
    }
    if (flagShowFormatting) {
        for (const SpecialCharMark &mark : special_char_marks()) {
            draw_special_char(painter, mark);
        }
    }
}

void EditorTextArea::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    emit indentline_geometry_changed();
}

const QString EditorTextArea::picturesMimeType = QStringLiteral("application/x-folvara-pictures");

QImage EditorTextArea::picture_image(const QTextDocument *document, const QString &name) {
    // A resource can be held as an image, a pixmap or undecoded file bytes. With none of these, or
    // with bytes that do not decode, the result is a null image, which callers have to test for.
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (resource.metaType() == QMetaType::fromType<QImage>())
        image = resource.value<QImage>();
    else if (resource.metaType() == QMetaType::fromType<QPixmap>())
        image = resource.value<QPixmap>().toImage();
    else if (resource.metaType() == QMetaType::fromType<QByteArray>())
        image.loadFromData(resource.toByteArray());
    return image;
}

// Changes the legacy weight to QFont::Bold in the range and leaves the other properties, since the
// format is merged. Ranges are collected first; their positions stay valid because formatting
// moves no text. The paragraph's own character format is changed as well, because it applies to
// text typed into an empty paragraph.
void EditorTextArea::legacy_bold_to_bold(QTextDocument *document, int from, int to) {
    struct Range {
        int from;
        int to;
    };
    QList<Range> ranges;
    QList<int> blockPositions;
    for_each_fragment(document, from, to, [&](const QTextFragment &fragment, int start, int end) {
        if (fragment.charFormat().fontWeight() == legacyBoldWeight)
            ranges << Range{start, end};
    });
    const QTextBlock last = document->findBlock(to);
    for (QTextBlock block = document->findBlock(from); block.isValid(); block = block.next()) {
        if (block.charFormat().fontWeight() == legacyBoldWeight)
            blockPositions << block.position();
        if (block == last)
            break;
    }

    QTextCharFormat boldFormat;
    boldFormat.setFontWeight(QFont::Bold);
    QTextCursor cursor(document);
    // One change for the layout, not one per bold word: a text area lays out again at every
    // change, so a note of many bold words would take minutes to open.
    cursor.beginEditBlock();
    for (const Range &range : std::as_const(ranges)) {
        cursor.setPosition(range.from);
        cursor.setPosition(range.to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(boldFormat);
    }
    for (int position : std::as_const(blockPositions)) {
        cursor.setPosition(position);
        cursor.mergeBlockCharFormat(boldFormat);
    }
    cursor.endEditBlock();
}

QMimeData *EditorTextArea::createMimeDataFromSelection() const {
    // The text area's own forms of the selection, in data that can take one more.
    std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto *data = new QMimeData();
    for (const QString &format : own->formats())
        data->setData(format, own->data(format));

    const QTextCursor selection = textCursor();
    QString linkedText;
    if (LinkEditing::plain_text_with_targets(document(), selection.selectionStart(),
                                             selection.selectionEnd(), &linkedText))
        data->setText(linkedText);
    QStringList names;
    // A picture used twice in the selection is listed once, so its data is sent once.
    for_each_fragment(document(), selection.selectionStart(), selection.selectionEnd(),
                      [&names](const QTextFragment &fragment, int, int) {
                          const QTextCharFormat format = fragment.charFormat();
                          if (format.isImageFormat() &&
                              !names.contains(format.toImageFormat().name()))
                              names << format.toImageFormat().name();
                      });

    // The count stands first but is known last, so the entries go to a buffer of their own and are
    // appended after it. Of three names, one without an image gives a count of 2.
    // adopt_pasted_pictures() reads the same layout: the count, then name and PNG data for each
    // picture.
    QByteArray pictures;
    QDataStream stream(&pictures, QIODevice::WriteOnly);
    quint32 count = 0;
    QByteArray entries;
    QDataStream entryStream(&entries, QIODevice::WriteOnly);
    for (const QString &name : std::as_const(names)) {
        const QImage image = picture_image(document(), name);
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            continue;
        entryStream << name << png;
        ++count;
    }
    if (count > 0) {
        stream << count;
        pictures += entries;
        data->setData(picturesMimeType, pictures);
    }
    return data;
}

bool EditorTextArea::canInsertFromMimeData(const QMimeData *source) const {
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void EditorTextArea::insertFromMimeData(const QMimeData *source) {
    // Pasting reaches here also in a read-only text area (the context menu, a paste call).
    if (source == nullptr || isReadOnly()) {
        return;
    }

    QTextCursor cursor = textCursor();
    // An image comes before HTML, and HTML before plain text. Data that claims an image but gives
    // a null one falls through to the next form.
    const QImage image = source->hasImage() ? image_from_mime_data(source) : QImage();
    if (!image.isNull()) {
        // The pixels live in the document until the note is saved; then they become the file.
        const QString name = new_picture_name();
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        cursor.insertImage(name);
    } else if (source->hasHtml()) {
        // One undo step: the text, its pictures and its bold.
        cursor.beginEditBlock();
        // The selection goes first, so that from is where the new text starts. The two calls after
        // the insertion change formats and no lengths, so from and to fit both.
        cursor.removeSelectedText();
        const int from = cursor.position();
        cursor.insertHtml(source->html());
        const int to = cursor.position();
        legacy_bold_to_bold(document(), from, to);
        adopt_pasted_pictures(source, from, to);
        cursor.endEditBlock();
    } else if (source->hasText()) {
        cursor.insertText(source->text());
    } else {
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void EditorTextArea::paste_plain_text() {
    if (isReadOnly() || !(textInteractionFlags() & Qt::TextEditable))
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // Without this return an empty clipboard would delete the selection, since insertText()
    // replaces it.
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Gives the pictures that came with pasted text names of their own in this document, because the
// names from the source may already stand for other pictures here.
void EditorTextArea::adopt_pasted_pictures(const QMimeData *source, int from, int to) {
    if (!source->hasFormat(picturesMimeType))
        return;

    QHash<QString, QImage> pictures;
    QDataStream stream(source->data(picturesMimeType));
    quint32 count = 0;
    stream >> count;
    // Stops at the first read that fails, so a count larger than the data ends the loop early, and
    // the pictures read until then are kept.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString name;
        QByteArray png;
        stream >> name >> png;
        QImage image;
        if (stream.status() == QDataStream::Ok && image.loadFromData(png, "PNG"))
            pictures.insert(name, image);
    }
    if (pictures.isEmpty())
        return;

    struct Picture {
        int from;
        int to;
        QTextImageFormat format;
    };
    QList<Picture> found;
    for_each_fragment(document(), from, to,
                      [&found, &pictures](const QTextFragment &fragment, int start, int end) {
                          const QTextCharFormat format = fragment.charFormat();
                          if (format.isImageFormat() &&
                              pictures.contains(format.toImageFormat().name()))
                              found << Picture{start, end, format.toImageFormat()};
                      });

    // A picture that came twice is one picture here too.
    QHash<QString, QString> newNames;
    QTextCursor cursor(document());
    for (Picture &picture : found) {
        const QString name = picture.format.name();
        if (!newNames.contains(name)) {
            const QString newName = new_picture_name();
            // Stored before the next name is drawn, so picture_name_taken() sees it, and before
            // the format that refers to it is set.
            document()->addResource(QTextDocument::ImageResource, QUrl(newName),
                                    pictures.value(name));
            newNames.insert(name, newName);
        }
        picture.format.setName(newNames.value(name));
        cursor.setPosition(picture.from);
        cursor.setPosition(picture.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
}

bool EditorTextArea::eventFilter(QObject *watched, QEvent *event) {
    if (watched == verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        emit indentline_geometry_changed();
    }
    return QTextEdit::eventFilter(watched, event);
}

QString EditorTextArea::new_picture_name() const {
    while (true) {
        const QString name =
            QStringLiteral("image") + QString::number(random_number()) + QStringLiteral(".png");
        if (!picture_name_taken(name)) {
            return name;
        }
    }
}

// A name the document already knows (a picture pasted earlier, or a picture file of the loaded
// note) would make two pictures share one file, and saving never overwrites a picture file: the
// new picture would be lost.
bool EditorTextArea::picture_name_taken(const QString &name) const {
    if (!document()->resource(QTextDocument::ImageResource, QUrl(name)).isNull()) {
        return true;
    }

    // The pictures of a loaded note lie beside its text file, whichever form names that file.
    const QString documentUrl = document()->metaInformation(QTextDocument::DocumentUrl);
    if (documentUrl.isEmpty()) {
        return false;
    }
    const QUrl url(documentUrl);
    // The stored name can be a file URL or a plain path; both end as a path, in whose directory
    // the new name is looked up.
    const QString textFile = url.isLocalFile() ? url.toLocalFile() : documentUrl;
    return QFileInfo::exists(QFileInfo(textFile).absolutePath() + QLatin1Char('/') + name);
}

QVariant EditorTextArea::loadResource(int type, const QUrl &name) {
    // A data URL carries the picture in itself, so no file is involved.
    if (type != QTextDocument::ImageResource || name.scheme() == QLatin1String("data"))
        return QTextEdit::loadResource(type, name);

    // A picture is read only when it stands directly in the directory of the text file: a name
    // such as "../x.png", an absolute path or a file URL elsewhere would read outside the note.
    bool inside = false;
    if (name.isRelative() && !name.path().startsWith('/')) {
        inside = is_plain_name(name.path());
    } else if (name.isLocalFile() || name.scheme().isEmpty()) {
        // A full path passes when its directory equals the text file's. Without a document URL
        // there is no directory to compare with, so the path is refused.
        const QString documentUrl = document()->metaInformation(QTextDocument::DocumentUrl);
        const QUrl url(documentUrl);
        const QString textFile = url.isLocalFile() ? url.toLocalFile() : documentUrl;
        const QFileInfo picture(name.isLocalFile() ? name.toLocalFile() : name.path());
        inside = !documentUrl.isEmpty() && is_plain_name(picture.fileName()) &&
                 picture.absolutePath() == QFileInfo(textFile).absolutePath();
    }
    if (inside)
        return QTextEdit::loadResource(type, name);

    // Built once, on the first refusal, and shared afterwards. A grey square of 16 by 16 serves if
    // Qt's own file icon cannot be loaded.
    static const QImage missing = [] {
        QImage image(":/qt-project.org/styles/commonstyle/images/file-16.png");
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::lightGray);
        }
        return image;
    }();
    return missing;
}
