/*
 * Turns a finished web or mail address into a link at the moment a space or Enter is typed behind
 * it. The event filter passes the text area's key presses to key_pressed, which asks
 * address_before for an address that ends at the cursor; without one, the key goes its usual way.
 * With one, key_pressed sends the key on itself and then formats the address. The typing flag,
 * shared by filter and handler, keeps the key sent on from being handled again.
 */
#include "urlautolinker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "linkediting.h"
#include "notelink.h"

UrlAutoLinker::UrlAutoLinker(QTextEdit *area)
    : QObject(area)
    , area(area)
    , typing(false) {
    area->installEventFilter(this);
}

bool UrlAutoLinker::address_before(const QTextEdit *area, int position, int *start, int *end) {
    const QTextBlock block = area->document()->findBlock(position);
    if (!block.isValid())
        return false;
    const QString text = block.text().left(position - block.position());
    qsizetype wordStart = text.size();
    while (wordStart > 0 && !text.at(wordStart - 1).isSpace() &&
           text.at(wordStart - 1) != QChar::ObjectReplacementCharacter)
        --wordStart;
    // Brackets and quotes around the address and the punctuation that ends a sentence are no
    // part of it.
    while (wordStart < text.size() && QStringLiteral("([{<'\"").contains(text.at(wordStart)))
        ++wordStart;
    QString word = text.mid(wordStart);
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]}>'\"]+$"));
    word.remove(trailing);
    static const QRegularExpression form(
        QStringLiteral("^(https?://[^\\s/?#]+[^\\s]*|mailto:[^\\s@]+@[^\\s@]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(word).hasMatch())
        return false;
    const NoteLink::Kind kind = NoteLink::kind_of(word);
    if (kind != NoteLink::Kind::Web && kind != NoteLink::Kind::Mail)
        return false;
    const int from = block.position() + int(wordStart);
    const int to = from + int(word.size());
    // Already a link, wholly or in part: it was made on purpose.
    QTextCursor probe(area->document());
    // A cursor's charFormat is that of the character before it, so from + 1 to to covers the
    // address from its first character to its last.
    for (int at = from + 1; at <= to; ++at) {
        probe.setPosition(at);
        if (probe.charFormat().isAnchor())
            return false;
    }
    *start = from;
    *end = to;
    return true;
}

bool UrlAutoLinker::eventFilter(QObject *watched, QEvent *event) {
    if (watched == area && event->type() == QEvent::KeyPress && !typing && !area->isReadOnly())
        return key_pressed(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool UrlAutoLinker::key_pressed(QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool ends =
        (key == Qt::Key_Space && (modifiers & ~Qt::ShiftModifier) == 0) ||
        ((key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & ~Qt::ShiftModifier) == 0);
    if (!ends || area->textCursor().hasSelection())
        return false;
    int start = 0;
    int end = 0;
    if (!address_before(area, area->textCursor().position(), &start, &end))
        return false;

    typing = true;
    // The key lands behind the address, so start and end still hold afterwards. The true returned
    // below stops the first event, which would otherwise type the key twice.
    QCoreApplication::sendEvent(area, event);
    typing = false;

    QTextCursor link(area->document());
    link.setPosition(start);
    link.setPosition(end, QTextCursor::KeepAnchor);
    const QString href = link.selectedText();
    link.beginEditBlock();
    LinkEditing::apply_link(link, href);
    link.endEditBlock();
    return true;
}
