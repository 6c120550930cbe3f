#ifndef FOLVARA_EXPORTEDTEXT_H
#define FOLVARA_EXPORTEDTEXT_H

#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;

// A note's text as an export gives it out. Its links to other notes and its pictures are handed
// to the export to place; web and mail links stay; every other link (a local file, a script, a
// path of the base) becomes plain text, and a picture the export does not place is left out,
// so that nothing in an exported text reaches outside the export.
class ExportedText {
public:
    // The new reference of a picture named so in the note, "" to leave the picture out.
    using PlacePicture = std::function<QString(const QString &name)>;
    // The new reference of a link to the note with that id, "" to make it plain text.
    using PlaceNoteLink = std::function<QString(const QString &id)>;

    static void rewrite(QTextDocument *document, const PlacePicture &placePicture,
                        const PlaceNoteLink &placeNoteLink);

    // The names of the document's pictures, in the order of the text, each once.
    static QStringList picture_names(const QTextDocument *document);

    // The id a link to a note names, or "" when the reference is no link to a note.
    static QString note_link_id(const QString &href);
    // Whether a reference works the same from anywhere: a web or mail address, or a place in
    // the same page.
    static bool is_outside_link(const QString &href);
};

#endif // FOLVARA_EXPORTEDTEXT_H
