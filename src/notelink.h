#ifndef FOLVARA_NOTELINK_H
#define FOLVARA_NOTELINK_H

#include <QString>
#include <QStringList>
#include <QStringView>

// What a link in a note's text points at. A link to another note is stored as
// "folvara://note/<id>" with the note's id, which moves keep, so that the link survives the note
// being moved anywhere in the tree. Anything that is not exactly that form, a web address or a
// mail address is never followed: an href comes from a file and may have been written by
// anyone.
class NoteLink {
public:
    enum class Kind { Note, Web, Mail, Refused };

    static QString href_for(const QString &noteId);

    // The id of a note link, or "" when the href is not one; ids are decimal numbers as the base
    // gives them, of at most 18 digits, so that they fit the base's counter.
    static QString note_id(const QString &href);

    static Kind kind_of(const QString &href);

    // The ids of the note links of a stored note text, in text order, each once.
    static QStringList linked_ids(QStringView html);
    // Why a refused href is not opened, for the status bar.
    static QString refusal_reason(const QString &href);
};

#endif // FOLVARA_NOTELINK_H
