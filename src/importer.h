#ifndef FOLVARA_IMPORTER_H
#define FOLVARA_IMPORTER_H

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class NoteHtmlWriter;
class QFileInfo;
class QTextDocument;

// One note of a source as an importer reads it before any text is built: its fields, and the
// key by which the other notes of the source link to it.
struct ImportNote {
    QString key;
    QString name;
    QString author;
    QString url;
    QString tags;
    // Invalid: the time of the import.
    QDateTime created;
    // The note's id in the base, given before any text is built so that links can name it.
    QString id;
};

// A branch of the source: its notes in order, then its sub-branches in order.
struct ImportBranch {
    QString name;
    QList<ImportNote> notes;
    std::vector<std::unique_ptr<ImportBranch>> children;

    ImportBranch *add_child(const QString &childName);
    int note_count() const;
    int branch_count() const;
};

// What an importer tells the import while it works: what it could not carry and why, links
// between the imported notes, the pictures of the note being built, and a failure that ends
// the import.
class ImportContext {
    Q_DECLARE_TR_FUNCTIONS(ImportContext)

public:
    // Branches below this depth are put beside their parent at the deepest level: a source
    // nested deeper than a person would nest notes is hostile or broken, and the tree must
    // stay shallow enough for every walk over it.
    static constexpr int maxDepth = 100;
    // A source file larger than a note can hold is not read.
    static qint64 max_file_size();

    // A part of the source the import leaves out, and why; the report lists each.
    void not_carried(const QString &what, const QString &why);
    const QStringList &not_carried_list() const { return notCarried; }

    // Ends the import: nothing of it is kept.
    void fail(const QString &reason);
    bool failed() const { return !failure.isEmpty(); }
    QString failure_reason() const { return failure; }

    // Told by read_structure of each note as it finds it, so that the import can make the
    // notes' directories while the rest of the source is read.
    void note_found() const {
        if (noteFound)
            noteFound();
    }
    void set_note_found(std::function<void()> tell) { noteFound = std::move(tell); }

    // The notes' keys, given once every note has its id.
    void set_note_ids(const QHash<QString, QString> &idsByKey);
    // The link stored for a link to the note with this key; empty when the source has no such
    // note.
    QString note_link(const QString &key) const;
    static QString note_link_for_id(const QString &id);

    // The note whose text is being built, named in what the report says of it.
    void begin_note(const QString &noteName);
    QString current_note() const { return currentNote; }

    // A picture of the note being built: its bytes as read from the source, in any format Qt
    // reads. The bare PNG file name that the note's text uses for it, or empty when it does not
    // decode (the report names it then).
    QString add_picture(const QByteArray &bytes, const QString &sourceName);
    // The pictures of the note being built, by file name, as PNG.
    QMap<QString, QByteArray> take_pictures();
    int picture_count() const { return pictureCount; }

    // Every picture of the document whose name is a path relative to directory is read from
    // there, when it lies inside root, and gets its file name in the note; pictures elsewhere,
    // and those on the network, are left out and reported.
    void carry_pictures(QTextDocument *document, const QString &directory, const QString &root);

    // Every link of the document: one the resolver names a note key for leads to that note,
    // a web or mail address stays, anything else becomes plain text and is reported. The
    // resolver gets the link as written.
    void settle_links(QTextDocument *document,
                      const std::function<QString(const QString &href)> &resolver);
    static bool is_web_address(const QString &href);

    // The order a person reads names in: numbers by their value, letters without regard to
    // case ("page9" before "page10").
    static bool natural_less(const QString &a, const QString &b);

    // Whether a file's name says it is a picture Qt can read.
    static bool is_picture_file(const QFileInfo &info);

    // Whether a path, taken apart by the file system, lies inside root (links followed).
    static bool lies_inside(const QString &path, const QString &root);

private:
    QStringList notCarried;
    QString failure;
    std::function<void()> noteFound;
    QHash<QString, QString> ids;
    QString currentNote;
    QMap<QString, QByteArray> pictures;
    QHash<QByteArray, QString> pictureNamesByContent;
    int pictureCount = 0;
};

// Reads one kind of source into a branch. The import asks for the shape first, gives every
// note its id, then asks for the notes' texts one by one.
class Importer {
    Q_DECLARE_TR_FUNCTIONS(Importer)

public:
    virtual ~Importer();

    // The source's branches and notes into top, whose name is already the source's. False
    // when the source cannot be read (the context has the reason).
    virtual bool read_structure(ImportBranch &top, ImportContext &context) = 0;

    // The text of one note into an empty document: the words, their formats, links through the
    // context and pictures added to the context. Fields that only the text tells (a title in
    // the text, its front matter) may be set on the note here. Called from worker threads, for
    // several notes at once, each with a context of its own: it reads what read_structure
    // left and changes nothing but the note.
    virtual void build_text(ImportNote &note, QTextDocument &document, ImportContext &context) = 0;

    // The stored text of one note written straight, without a document, for the notes an
    // importer can write so; false, with nothing taken, leaves the note to build_text. The same
    // threads and rules as build_text. None by default.
    virtual bool write_html(ImportNote &note, NoteHtmlWriter &writer, ImportContext &context);
};

#endif // FOLVARA_IMPORTER_H
