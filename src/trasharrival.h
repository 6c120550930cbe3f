#ifndef FOLVARA_TRASHARRIVAL_H
#define FOLVARA_TRASHARRIVAL_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TreeItem;

// What one arrival in the trash holds, as its description file tells: a deleted or cut note, a
// deleted or cut branch with its whole subtree, or a note text that a save replaced. Every file
// that went into the trash with it is named, so that the arrival can be restored, and trimmed,
// as a whole.
//
// The description is a small XML file in the trash, named like every trash file
// ("NNNNNNNNNN_arrival.xml"):
//
//   <folvaratrash version="1" kind="note|branch|text" time="2026-12-21T14:00:00Z">
//     <from><branch id="0" name=""/><branch id="12" name="Work"/></from>
//     <note row="3" name=".." author=".." url=".." tags=".." ctime=".." id=".." dir=".."
//           file="text.html">
//       <file name="text.html" trash="0000001234_text.html"/>
//       <file name="image1.png" trash="0000001235_image1.png"/>
//     </note>
//     <branch row="1" id=".." name="..">  <!-- kind "branch": notes in order, then sub-branches -->
//       <note .../> <branch ...>...</branch>
//     </branch>
//   </folvaratrash>
//
// "from" is the branch the note or branch came from, root first. A note element carries every
// field the note had in the base file.
struct TrashNote {
    QMap<QString, QString> fields;
    int row = -1;
    // The note's own file name (as in its directory) -> the name it has in the trash.
    QMap<QString, QString> files;
};

struct TrashBranch {
    QMap<QString, QString> fields; // id, name
    int row = -1;
    QList<TrashNote> notes;
    QList<TrashBranch> branches;
};

struct TrashStory {
    enum class Kind { Note, Branch, EarlierText };

    Kind kind = Kind::Note;
    QDateTime time;
    QStringList fromIds;
    QStringList fromNames;
    TrashNote note;     // Note, EarlierText
    TrashBranch branch; // Branch

    // The bare name of the description file in the trash; empty until it is written.
    QString descriptionName;

    // Every trash file the description names (the description itself not included).
    QStringList trash_files() const;
    // Every note of the story, depth first in the order they were in the base.
    QList<const TrashNote *> all_notes() const;

    QByteArray to_xml() const;
    // False with the reason for a file that is no description of this program.
    static bool from_xml(const QByteArray &xml, TrashStory *story, QString *reason = nullptr);
};

// The suffix of every description file's trash name.
extern const char *const trashDescriptionSuffix;

// Builds the description of one deletion and brings it into the trash before the deletion
// changes anything: should the program be killed half-way, the next start finds the note either
// in the base or named by its description in the trash, whose restore takes each file from the
// trash or, where it did not get there, from the note's old directory.
//
// The order of a deletion: write_description (trash names of every file formed, description
// written), then the base file saved without the notes, then each note directory moved into the
// trash under the names formed (remove_directory_to_trash with trash_names), then commit, which
// lets the keeper count and trim the arrival as one.
class TrashArrival {
public:
    // One note at row of the table of branch (null for a note without a branch).
    static TrashArrival for_note(const TreeItem *branch, const QMap<QString, QString> &fields,
                                 int row);
    // A branch with its whole subtree and every note.
    static TrashArrival for_branch(const TreeItem *branch);

    // Forms the trash names of the files in each note's directory under baseDirectory and writes
    // the description into the trash. False with the reason when it could not be written;
    // nothing is changed then.
    bool write_description(const QString &baseDirectory, QString *reason = nullptr);

    // The trash names formed for the entries of one note directory (by its dir), for
    // remove_directory_to_trash.
    QMap<QString, QString> trash_names(const QString &dir) const;

    // After a deletion that the trash took only in part: the description is written anew with
    // only the notes whose directories (bare names) went into the trash, and the sub-branches
    // that lead to them, so that a restore brings back none of the notes that stayed in the
    // base. False with the reason when it could not be written; the old one stays then.
    bool keep_only(const QSet<QString> &movedDirs, QString *reason = nullptr);

    // Lets the keeper count the arrival: the description and those of its files that are in.
    void commit();
    // Removes the description again: the deletion did not happen.
    void withdraw();

    const TrashStory &story() const { return trashStory; }

private:
    TrashStory trashStory;
};

// Writes the descriptions of several arrivals; all or none: when one cannot be written, those
// written before are removed again and the reason is given.
bool write_trash_descriptions(QList<TrashArrival> &arrivals, const QString &baseDirectory,
                              QString *reason = nullptr);
// The trash names the arrival of this note directory formed for its entries.
QMap<QString, QString> trash_names_of(const QList<TrashArrival> &arrivals, const QString &dir);

// Looks up a note by its directory name: its id and title; false when no note has it.
using TrashNoteFinder = std::function<bool(const QString &dir, QString &id, QString &name)>;

// The program's note finder; the previous text of a note saved over is described with it.
void set_trash_note_finder(TrashNoteFinder finder);

// Writes the description of an earlier text that has just been put into the trash under
// trashName: the note it belongs to (found by its directory) and the time. A file outside a note
// directory of the base (the base file itself) gets none, and so does a text whose description
// could not be written: false then, and the caller counts the file alone.
bool describe_earlier_text(const QString &fileName, const QString &trashName);

#endif // FOLVARA_TRASHARRIVAL_H
