/*
 * Builds and recognises the links stored in note texts. kind_of sorts a single href into note,
 * web, mail or refused, and refusal_reason words the message for a refused one. linked_ids scans a
 * whole stored text instead, with a pattern of its own that has to be changed together with the
 * one in note_id.
 */
#include "notelink.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString notePrefix = QStringLiteral("folvara://note/");

} // namespace

QString NoteLink::href_for(const QString &noteId) {
    return notePrefix + noteId;
}

QString NoteLink::note_id(const QString &href) {
    static const QRegularExpression form(QStringLiteral("^folvara://note/([0-9]{1,18})$"));
    const QRegularExpressionMatch match = form.match(href);
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList NoteLink::linked_ids(QStringView html) {
    QStringList ids;
    // Most texts hold no note link: they cost one search for the prefix.
    if (!html.contains(notePrefix))
        return ids;
    // The part before href can not run past a closing bracket, so the match stays within one tag
    // whatever attributes come first.
    static const QRegularExpression href(
        QStringLiteral("<a\\s[^>]*href=\"folvara://note/([0-9]{1,18})\""));
    QRegularExpressionMatchIterator it = href.globalMatch(html);
    while (it.hasNext()) {
        const QString id = it.next().captured(1);
        // Links to 12, 7 and 12 again give 12, 7.
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

NoteLink::Kind NoteLink::kind_of(const QString &href) {
    if (!note_id(href).isEmpty())
        return Kind::Note;
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid())
        return Kind::Refused;
    const QString scheme = url.scheme().toLower();
    // The scheme alone is not enough: "http:page" has no host and "mailto:" no address, so both
    // are refused.
    if ((scheme == "http" || scheme == "https") && !url.host().isEmpty())
        return Kind::Web;
    if (scheme == "mailto" && !url.path().isEmpty())
        return Kind::Mail;
    return Kind::Refused;
}

QString NoteLink::refusal_reason(const QString &href) {
    // Parsed in QUrl's tolerant mode, so an href that the strict parse in kind_of turned down may
    // still show its scheme.
    const QString scheme = QUrl(href).scheme().toLower();
    if (scheme == "folvara")
        return QCoreApplication::translate("NoteLink", "This link names no note: %1").arg(href);
    if (scheme == "file")
        return QCoreApplication::translate("NoteLink",
                                           "Links to files are not opened from notes: %1")
            .arg(href);
    if (scheme == "javascript")
        return QCoreApplication::translate("NoteLink", "Script links are never opened: %1")
            .arg(href);
    return QCoreApplication::translate(
               "NoteLink", "Only web, mail and note links are opened; this one is not: %1")
        .arg(href);
}
