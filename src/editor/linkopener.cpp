/*
 * Turns mouse and key events of a text area into opened links and status texts. One event filter
 * serves two objects, the viewport for the mouse and the area for the keys; both ways of opening
 * end in open(), which decides by the kind of href. hoveredHref and pressOpened carry state from
 * one event to the next. Events the filter does not consume go on to the area.
 */
#include "linkopener.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include "notelink.h"

LinkOpener::LinkOpener(QTextEdit *area)
    : QObject(area)
    , area(area)
    , viewport(area->viewport())
    , pressOpened(false) {
    area->installEventFilter(this);
    viewport->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    viewport->setMouseTracking(true);
}

QString LinkOpener::href_at(const QTextCursor &cursor) {
    QTextCursor after(cursor);
    after.clearSelection();
    // At the end of a paragraph the next character would lie in the following one, so this step is
    // skipped. Between two adjacent links the one after the cursor wins.
    if (!after.atBlockEnd()) {
        after.movePosition(QTextCursor::NextCharacter);
        if (after.charFormat().isAnchor() && !after.charFormat().anchorHref().isEmpty())
            return after.charFormat().anchorHref();
    }
    QTextCursor before(cursor);
    before.clearSelection();
    // At a block start charFormat() describes the character after the cursor, not one before it.
    if (!before.atBlockStart() && before.charFormat().isAnchor())
        return before.charFormat().anchorHref();
    return QString();
}

void LinkOpener::open(const QString &href) {
    switch (NoteLink::kind_of(href)) {
    case NoteLink::Kind::Note:
        emit note_link_activated(NoteLink::note_id(href));
        return;
    case NoteLink::Kind::Web:
    case NoteLink::Kind::Mail:
        // StrictMode makes a malformed address invalid instead of letting QUrl correct it.
        if (QDesktopServices::openUrl(QUrl(href, QUrl::StrictMode)))
            emit status_message(tr("Opening %1").arg(href));
        else
            emit status_message(tr("The desktop could not open %1").arg(href));
        return;
    case NoteLink::Kind::Refused:
        emit status_message(NoteLink::refusal_reason(href));
        return;
    }
}

void LinkOpener::hovered(const QString &href) {
    // Called for each mouse move, so the pointer shape and the status line change only when the
    // target does.
    if (href == hoveredHref)
        return;
    hoveredHref = href;
    viewport->setCursor(href.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    emit status_message(href.isEmpty() ? QString()
                                       : tr("%1 (Ctrl+click opens the link)").arg(href));
}

bool LinkOpener::eventFilter(QObject *watched, QEvent *event) {
    // The viewport is compared, never asked of the area: it still sends events while the area
    // is being destroyed.
    if (watched == viewport) {
        if (event->type() == QEvent::MouseMove) {
            hovered(area->anchorAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Cleared on each press, so a release that never arrived cannot make a later one
            // disappear.
            pressOpened = false;
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
                const QString href = area->anchorAt(mouse->position().toPoint());
                if (!href.isEmpty()) {
                    // Set before open(), so a release delivered while that runs is already
                    // swallowed. Consuming the press keeps the area from moving its cursor or
                    // starting a selection.
                    pressOpened = true;
                    open(href);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease ||
                   event->type() == QEvent::MouseButtonDblClick) {
            if (pressOpened) {
                if (event->type() == QEvent::MouseButtonRelease)
                    pressOpened = false;
                return true;
            }
        } else if (event->type() == QEvent::Leave) {
            // No more moves come once the pointer is outside, so the last link is dropped here.
            hovered(QString());
        }
    } else if (watched == area && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries KeypadModifier, which would otherwise fail the exact
        // comparison with Ctrl.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::ControlModifier) {
            const QString href = href_at(area->textCursor());
            if (!href.isEmpty()) {
                open(href);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
