/*
 * Builds the XML descriptions that tell what a deletion or a save put into the trash, and reads
 * them back. A TrashArrival takes its story from the tree, write_description forms a trash name
 * for the entries of each note directory and stores the XML, and commit, keep_only or withdraw
 * settle what became of it. The story's descriptionName doubles as the state: while it is empty,
 * commit and withdraw do nothing and keep_only fails. Replaced texts bypass TrashArrival,
 * describe_earlier_text building, writing and counting their story in one call. The writing and
 * reading functions share element and attribute names, so they must change together.
 */
#include "trasharrival.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>

#include "appconfig.h"
#include "filehelpers.h"
#include "main.h"
#include "recordtabledata.h"
#include "trashmonitoring.h"
#include "treeitem.h"

const char *const trashDescriptionSuffix = "_arrival.xml";

namespace {

const char *const rootElement = "folvaratrash";

// These words are part of the file format: from_xml compares with the same three, so a changed
// word would make it refuse descriptions already in the trash.
QString kind_name(TrashStory::Kind kind) {
    switch (kind) {
    case TrashStory::Kind::Branch:
        return "branch";
    case TrashStory::Kind::EarlierText:
        return "text";
    case TrashStory::Kind::Note:
        break;
    }
    return "note";
}

// An attribute name of the base file is an XML name; anything else could not be written.
bool is_xml_name(const QString &name) {
    // The empty test comes first because at(0) needs a character. "tag2" passes, "2nd" fails for
    // its leading digit.
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == '_'))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

void write_note(QXmlStreamWriter &writer, const TrashNote &note) {
    writer.writeStartElement("note");
    writer.writeAttribute("row", QString::number(note.row));
    // The row was written above from its own member; a field of that name would give the element
    // the same attribute twice, which is not well-formed XML.
    for (auto it = note.fields.cbegin(); it != note.fields.cend(); ++it)
        if (it.key() != "row" && is_xml_name(it.key()))
            writer.writeAttribute(it.key(), it.value());
    // File names go into attribute values, where the writer escapes what XML reserves, so they
    // need no test like the field names.
    for (auto it = note.files.cbegin(); it != note.files.cend(); ++it) {
        writer.writeEmptyElement("file");
        writer.writeAttribute("name", it.key());
        writer.writeAttribute("trash", it.value());
    }
    writer.writeEndElement();
}

void write_branch(QXmlStreamWriter &writer, const TrashBranch &branch) {
    writer.writeStartElement("branch");
    writer.writeAttribute("row", QString::number(branch.row));
    for (auto it = branch.fields.cbegin(); it != branch.fields.cend(); ++it)
        if (it.key() != "row" && is_xml_name(it.key()))
            writer.writeAttribute(it.key(), it.value());
    for (const TrashNote &note : branch.notes)
        write_note(writer, note);
    // Sub-branches are written inside their parent's element; this nesting alone tells read_branch
    // how the tree was built.
    for (const TrashBranch &sub : branch.branches)
        write_branch(writer, sub);
    writer.writeEndElement();
}

// A missing row attribute leaves *row at the caller's value (-1 in a new note or branch), and one
// that is no number gives 0.
QMap<QString, QString> read_attributes(const QXmlStreamReader &reader, int *row) {
    QMap<QString, QString> fields;
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        if (attribute.name() == u"row")
            *row = attribute.value().toInt();
        else
            fields.insert(attribute.name().toString(), attribute.value().toString());
    }
    return fields;
}

bool read_note(QXmlStreamReader &reader, TrashNote *note) {
    note->fields = read_attributes(reader, &note->row);
    while (reader.readNextStartElement()) {
        if (reader.name() == u"file") {
            const QString name = reader.attributes().value("name").toString();
            const QString trash = reader.attributes().value("trash").toString();
            note->files.insert(name, trash);
        }
        // Moves past the end of the element, known or not. Without it the next
        // readNextStartElement would meet the end of this file element, return false and finish
        // the loop after one file.
        reader.skipCurrentElement();
    }
    // The loop ends the same way at the note's end and at broken XML; hasError tells the two
    // apart.
    return !reader.hasError();
}

bool read_branch(QXmlStreamReader &reader, TrashBranch *branch, int depth) {
    // A description nested deeper than any tree would be is no description of ours.
    if (depth > 1000)
        return false;
    branch->fields = read_attributes(reader, &branch->row);
    while (reader.readNextStartElement()) {
        if (reader.name() == u"note") {
            TrashNote note;
            if (!read_note(reader, &note))
                return false;
            branch->notes << note;
        } else if (reader.name() == u"branch") {
            TrashBranch sub;
            // from_xml starts at depth 0, so 1001 nested levels are read and the next one is
            // refused. The limit keeps the recursion from exhausting the stack.
            if (!read_branch(reader, &sub, depth + 1))
                return false;
            branch->branches << sub;
        } else {
            reader.skipCurrentElement();
        }
    }
    return !reader.hasError();
}

// The pointers lead into the branch that was passed in, so they hold only while it lives and its
// lists stay unchanged.
void collect_notes(const TrashBranch &branch, QList<const TrashNote *> &notes) {
    for (const TrashNote &note : branch.notes)
        notes << &note;
    for (const TrashBranch &sub : branch.branches)
        collect_notes(sub, notes);
}

// Walking up and prepending puts the root first, and an index means the same ancestor in both
// lists. A null branch leaves both empty.
void set_from(TrashStory &story, const TreeItem *branch) {
    // The root carries no name of its own; its id "0" still heads the path.
    for (const TreeItem *item = branch; item != nullptr; item = item->parent()) {
        story.fromIds.prepend(item->get_id());
        story.fromNames.prepend(item->data("name").toString());
    }
}

TrashNote note_of(const RecordTableData *table, int row) {
    TrashNote note;
    note.fields = table->get_all_fields(row);
    note.row = row;
    return note;
}

// Copies the subtree into plain values with no pointers to tree items, so the story can still be
// written after the branch has left the tree.
TrashBranch branch_of(const TreeItem *item) {
    TrashBranch branch;
    branch.fields = item->get_all_fields();
    branch.row = item->childNumber();
    const RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row)
        branch.notes << note_of(table, row);
    for (int i = 0; i < item->childCount(); ++i)
        branch.branches << branch_of(item->child(i));
    return branch;
}

// Gives the same order as collect_notes, but lets write_description fill in the files in place.
// Looping over the non-const lists detaches them first, so the pointers never lead into data
// shared with a copy of the branch.
void collect_mutable_notes(TrashBranch &branch, QList<TrashNote *> &notes) {
    for (TrashNote &note : branch.notes)
        notes << &note;
    for (TrashBranch &sub : branch.branches)
        collect_mutable_notes(sub, notes);
}

// Keeps the notes whose directory is in dirs; false when nothing of the branch is left.
bool prune_branch(TrashBranch &branch, const QSet<QString> &dirs) {
    branch.notes.removeIf(
        [&dirs](const TrashNote &note) { return !dirs.contains(note.fields.value("dir")); });
    // Goes backwards because removeAt shifts what follows: with three sub-branches and the middle
    // one empty, removing index 1 leaves index 0, the next to be looked at, where it was.
    for (qsizetype i = branch.branches.size() - 1; i >= 0; --i)
        if (!prune_branch(branch.branches[i], dirs))
            branch.branches.removeAt(i);
    // A branch without notes of its own stays as long as something below it does, since it is the
    // path to those notes.
    return !branch.notes.isEmpty() || !branch.branches.isEmpty();
}

bool write_story(TrashStory &story, QString *reason) {
    const QString trashDirectory = trashmonitoring.directory();
    // mid(1) drops the suffix's leading underscore, leaving "arrival.xml" as the file name to form
    // a trash name for.
    const QString name = form_trash_name(QString(trashDescriptionSuffix).mid(1));
    // The prefix counter reaches the disk before the names it gave are used: after a kill, the
    // next start must still know them as the trash's own.
    if (!folvaraconfig.sync())
        qWarning() << "The prefix counter could not be written before" << name;
    QString why;
    if (save_file_safely(trashDirectory + "/" + name, story.to_xml(), false, &why) !=
        SafeSaveResult::Saved) {
        qWarning().noquote() << "The description" << name << "could not be written:" << why;
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    // Set only after the file is saved, so that a failed write leaves the story marked as not
    // written.
    story.descriptionName = name;
    return true;
}

// The static is made at the first call, so the finder can be set or asked for at any time,
// whatever the order in which other globals are built. It is empty until set_trash_note_finder
// fills it.
TrashNoteFinder &note_finder() {
    static TrashNoteFinder finder;
    return finder;
}

} // namespace

// Lists the names as formed, whether or not each file has reached the trash.
QStringList TrashStory::trash_files() const {
    QStringList files;
    for (const TrashNote *note : all_notes())
        files << note->files.values();
    return files;
}

// The pointers lead into this story and must not outlive it. For a note or an earlier text the
// list has exactly one element.
QList<const TrashNote *> TrashStory::all_notes() const {
    QList<const TrashNote *> notes;
    if (kind == Kind::Branch)
        collect_notes(branch, notes);
    else
        notes << &note;
    return notes;
}

QByteArray TrashStory::to_xml() const {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(rootElement);
    writer.writeAttribute("version", "1");
    writer.writeAttribute("kind", kind_name(kind));
    // ISODate keeps whole seconds, so a time read back can lie up to a second before the one in
    // memory.
    writer.writeAttribute("time", time.toUTC().toString(Qt::ISODate));
    writer.writeStartElement("from");
    for (int i = 0; i < fromIds.size(); ++i) {
        writer.writeEmptyElement("branch");
        writer.writeAttribute("id", fromIds.at(i));
        // value() gives an empty name should there be fewer names than ids, where at() would go
        // out of range.
        writer.writeAttribute("name", fromNames.value(i));
    }
    writer.writeEndElement();
    if (kind == Kind::Branch)
        write_branch(writer, branch);
    else
        write_note(writer, note);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

bool TrashStory::from_xml(const QByteArray &xml, TrashStory *story, QString *reason) {
    const auto refuse = [reason](const QString &why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };

    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String(rootElement))
        return refuse(QObject::tr("The description is no trash description of this program."));

    // Everything is read into a local story and handed over at the end, so a refusal leaves *story
    // as it was. The description's own file name is not in the XML: descriptionName is empty after
    // a successful read, and the caller has to set it.
    TrashStory result;
    const QString kind = reader.attributes().value("kind").toString();
    if (kind == "note")
        result.kind = Kind::Note;
    else if (kind == "branch")
        result.kind = Kind::Branch;
    else if (kind == "text")
        result.kind = Kind::EarlierText;
    else
        return refuse(QObject::tr("The description names no known kind of entry."));
    // A time that cannot be parsed becomes an invalid QDateTime and does not make the description
    // fail.
    result.time = QDateTime::fromString(reader.attributes().value("time").toString(), Qt::ISODate);

    // The first body that fits the kind counts; later ones, and those of the other sort, are
    // skipped. A description of kind "note" that holds just a branch therefore ends without a body
    // and is refused below.
    bool haveBody = false;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"from") {
            while (reader.readNextStartElement()) {
                if (reader.name() == u"branch") {
                    result.fromIds << reader.attributes().value("id").toString();
                    result.fromNames << reader.attributes().value("name").toString();
                }
                reader.skipCurrentElement();
            }
        } else if (reader.name() == u"note" && result.kind != Kind::Branch && !haveBody) {
            // Leaving the loop is enough here: haveBody is still false, so the check after it
            // refuses.
            if (!read_note(reader, &result.note))
                break;
            haveBody = true;
        } else if (reader.name() == u"branch" && result.kind == Kind::Branch && !haveBody) {
            if (!read_branch(reader, &result.branch, 0))
                return refuse(QObject::tr("The description is broken."));
            haveBody = true;
        } else {
            reader.skipCurrentElement();
        }
    }
    // Also catches a file cut off after a complete note: the body was read, but the missing end
    // tags are a reader error.
    if (reader.hasError() || !haveBody)
        return refuse(QObject::tr("The description is broken."));

    *story = result;
    return true;
}

TrashArrival TrashArrival::for_note(const TreeItem *branch, const QMap<QString, QString> &fields,
                                    int row) {
    TrashArrival arrival;
    arrival.trashStory.kind = TrashStory::Kind::Note;
    arrival.trashStory.note.fields = fields;
    arrival.trashStory.note.row = row;
    set_from(arrival.trashStory, branch);
    return arrival;
}

TrashArrival TrashArrival::for_branch(const TreeItem *branch) {
    TrashArrival arrival;
    arrival.trashStory.kind = TrashStory::Kind::Branch;
    arrival.trashStory.branch = branch_of(branch);
    // The path ends at the parent, because the branch itself is told by its own element.
    set_from(arrival.trashStory, branch->parent());
    return arrival;
}

bool TrashArrival::write_description(const QString &baseDirectory, QString *reason) {
    trashStory.time = QDateTime::currentDateTimeUtc();

    QList<TrashNote *> notes;
    if (trashStory.kind == TrashStory::Kind::Branch)
        collect_mutable_notes(trashStory.branch, notes);
    else
        notes << &trashStory.note;

    // The names are formed now, so that the description can name them before the files move;
    // a directory that several deleted notes share is named once, by the first.
    QSet<QString> seen;
    for (TrashNote *note : std::as_const(notes)) {
        const QString dir = note->fields.value("dir");
        // A note passed over here stays in the description with its fields, but without files.
        // When two notes share a directory, the first has the files and the second an empty map.
        if (!is_plain_name(dir) || seen.contains(dir))
            continue;
        seen.insert(dir);
        const QString noteDirectory = baseDirectory + "/" + dir;
        // Listing a linked directory would name entries of whatever place the link points to.
        if (QFileInfo(noteDirectory).isSymLink())
            continue;
        const QStringList entries =
            QDir(noteDirectory)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        // Subdirectories are entries too, each getting one trash name for itself and none for its
        // contents.
        for (const QString &entry : entries)
            note->files.insert(entry, form_trash_name(entry));
    }

    return write_story(trashStory, reason);
}

QMap<QString, QString> TrashArrival::trash_names(const QString &dir) const {
    // Notes without files are passed over, so that a note sharing the directory cannot hide the
    // one that holds the names.
    for (const TrashNote *note : trashStory.all_notes())
        if (note->fields.value("dir") == dir && !note->files.isEmpty())
            return note->files;
    return {};
}

bool TrashArrival::keep_only(const QSet<QString> &movedDirs, QString *reason) {
    if (trashStory.descriptionName.isEmpty())
        return false;
    // The pruning is done on a copy that replaces the story after the save, so memory and disk
    // still agree when the save fails.
    TrashStory pruned = trashStory;
    if (pruned.kind == TrashStory::Kind::Branch)
        prune_branch(pruned.branch, movedDirs);
    QString why;
    // Writes over the same name, so commit needs no change; it must come after this call to count
    // the shortened list of files.
    if (save_file_safely(trashmonitoring.directory() + "/" + pruned.descriptionName,
                         pruned.to_xml(), false, &why) != SafeSaveResult::Saved) {
        qWarning().noquote() << "The description" << pruned.descriptionName
                             << "could not be written anew:" << why;
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    trashStory = pruned;
    return true;
}

void TrashArrival::commit() {
    if (!trashStory.descriptionName.isEmpty())
        trashmonitoring.add_arrival(trashStory.descriptionName, trashStory.trash_files());
}

void TrashArrival::withdraw() {
    if (trashStory.descriptionName.isEmpty())
        return;
    QFile::remove(trashmonitoring.directory() + "/" + trashStory.descriptionName);
    // With the name gone, a later commit or a second withdraw does nothing.
    trashStory.descriptionName.clear();
}

bool write_trash_descriptions(QList<TrashArrival> &arrivals, const QString &baseDirectory,
                              QString *reason) {
    for (int i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i].write_description(baseDirectory, reason))
            continue;
        // Arrival i has no description to take back, its own write having failed. If the third
        // fails (i = 2), arrivals 0 and 1 are withdrawn.
        for (int j = 0; j < i; ++j)
            arrivals[j].withdraw();
        return false;
    }
    return true;
}

// The first arrival with names for the directory decides. An empty map means that no arrival
// formed any, be the directory unknown or without entries.
QMap<QString, QString> trash_names_of(const QList<TrashArrival> &arrivals, const QString &dir) {
    for (const TrashArrival &arrival : arrivals) {
        const QMap<QString, QString> names = arrival.trash_names(dir);
        if (!names.isEmpty())
            return names;
    }
    return {};
}

void set_trash_note_finder(TrashNoteFinder finder) {
    note_finder() = std::move(finder);
}

bool describe_earlier_text(const QString &fileName, const QString &trashName) {
    const QFileInfo info(fileName);
    // Pictures a save no longer uses go alone; only a text tells of its note.
    if (!info.fileName().endsWith(".html", Qt::CaseInsensitive))
        return false;
    const QString noteDirectory = info.absolutePath();
    const QString base =
        QDir::cleanPath(QFileInfo(folvaraconfig.get_folvadir() + "/base").absoluteFilePath());
    // The file must lie exactly one level below base: base/ab/text.html passes, while
    // base/text.html and base/ab/sub/text.html do not.
    if (QDir::cleanPath(QFileInfo(noteDirectory).absolutePath()) != base)
        return false;

    TrashStory story;
    story.kind = TrashStory::Kind::EarlierText;
    story.time = QDateTime::currentDateTimeUtc();
    const QString dir = QFileInfo(noteDirectory).fileName();
    QString id;
    QString name;
    // The finder's result is not looked at: without a finder, or when it sets nothing, id and name
    // are written empty and dir still tells where the text belongs.
    if (note_finder())
        note_finder()(dir, id, name);
    story.note.fields.insert("id", id);
    story.note.fields.insert("dir", dir);
    story.note.fields.insert("name", name);
    story.note.fields.insert("file", info.fileName());
    story.note.files.insert(info.fileName(), trashName);

    if (!write_story(story, nullptr))
        return false;
    // The text is in the trash already, so it is counted at once, with no separate commit.
    trashmonitoring.add_arrival(story.descriptionName, {trashName});
    return true;
}
