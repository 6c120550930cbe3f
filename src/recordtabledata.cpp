/*
 * Keeps the notes of a branch as an ordered list of compact records in memory, with each note's
 * text and pictures in a directory under base. Notes come in through init() or the append methods
 * and go out as a recordtable element, either as DOM or straight to XML. Adding and deleting both
 * deal with the disk first and the list last, so a failure on disk leaves the rows as they were.
 * The table itself signals no change: RecordTableModel announces the changes it makes, and its
 * update() and update_row() serve for those made directly here.
 */
#include "recordtabledata.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

#include "appconfig.h"
#include "durablebatch.h"
#include "filehelpers.h"
#include "main.h"
#include "newnames.h"
#include "recoverycopy.h"
#include "trashmonitoring.h"
#include "xmltextwriter.h"

RecordTableData::RecordTableData(QObject *pobj)
    : QObject(pobj) {}

RecordTableData::~RecordTableData() = default;

// get_fields() requires every one of these names in a note, and export_data_to_dom() writes them
// in this order. A change here has to be matched by attributeNames in export_records_to_xml().
const QStringList &RecordTableData::stored_field_names() {
    static const QStringList names{"name", "author", "url", "tags", "ctime", "dir", "file", "id"};
    return names;
}

void RecordTableData::init(QDomElement domModel) {
    setup_data_from_dom(&domModel);
}

void RecordTableData::setup_data_from_dom(QDomElement *domModel) {
    if (domModel->tagName() != "recordtable")
        return;

    for (QDomElement record = domModel->firstChildElement(); !record.isNull();
         record = record.nextSiblingElement()) {
        // Foreign elements between the notes are passed over without ending the loop.
        if (record.tagName() != "record")
            continue;

        QMap<QString, QString> fields;
        const QDomNamedNodeMap attributes = record.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            // By the name as written: local names alone could make two attributes one.
            fields.insert(attribute.nodeName(), attribute.value());
        }
        table.append(CompactRecord(fields));
    }
}

void RecordTableData::append_record(const QMap<QString, QString> &fields) {
    table.append(CompactRecord(fields));
}

void RecordTableData::append_record(CompactRecord record) {
    table.append(std::move(record));
}

void RecordTableData::append_records(QList<CompactRecord> records) {
    if (table.isEmpty())
        table = std::move(records);
    else
        table.append(std::move(records));
}

void RecordTableData::squeeze() {
    table.squeeze();
}

QDomDocument RecordTableData::export_data_to_dom() const {
    // An empty table gives a document without a root element, not an empty recordtable;
    // export_records_to_xml() writes nothing in that case, so the two agree.
    if (table.isEmpty())
        return QDomDocument();

    QDomDocument doc;
    QDomElement recordTable = doc.createElement("recordtable");
    doc.appendChild(recordTable);

    for (const CompactRecord &fields : table) {
        QDomElement record = doc.createElement("record");
        // Goes by the stored names, so attributes beyond them stay in memory and are not written.
        for (const QString &name : stored_field_names())
            record.setAttribute(name, fields.value(name));
        recordTable.appendChild(record);
    }

    return doc;
}

void RecordTableData::export_data_to_xml(XmlTextWriter &writer) const {
    export_records_to_xml(writer, table);
}

void RecordTableData::export_records_to_xml(XmlTextWriter &writer,
                                            const QList<CompactRecord> &records) {
    if (records.isEmpty())
        return;

    // Names and values are paired by position, so this order must be the one in which
    // all_stored_utf8() fills its array. The assert below catches a differing count, not a
    // differing order.
    static const QByteArrayView attributeNames[] = {"name",  "author", "url",  "tags",
                                                    "ctime", "dir",    "file", "id"};
    static_assert(std::size(attributeNames) == CompactRecord::storedCount);

    writer.start_element("recordtable");
    // One array of views serves all notes: each element is written before the next note refills
    // it.
    QByteArrayView values[CompactRecord::storedCount];
    for (const CompactRecord &fields : records) {
        fields.all_stored_utf8(values);
        writer.write_empty_element_utf8("record", attributeNames, values,
                                        CompactRecord::storedCount);
    }
    writer.end_element();
}

int RecordTableData::size() const {
    return table.size();
}

// Strict access: a row outside the table or a field the note lacks goes to critical_error().
// Callers that may hold a stale row check it first, as get_text() does.
QString RecordTableData::get_field(QString name, int pos) const {
    if (pos < 0 || pos >= table.size())
        critical_error("In recordtabledata unavailable record index " + QString::number(pos));

    QString value;
    if (!table.at(pos).find(name, &value))
        critical_error("In recordtabledata item not have field " + name);
    return value;
}

void RecordTableData::set_field(QString name, QString value, int pos) {
    if (pos < 0 || pos >= table.size())
        critical_error("Unavailable record index " + QString::number(pos) +
                       " in table while field " + name + " try set to " + value);
    // The non-const access detaches the list when a copy from records() still shares it, so that
    // copy keeps the old value.
    table[pos].insert(name, value);
}

// A row outside the table quietly gives an empty map, unlike in get_field(); a note in the table
// that lacks a stored field is still a critical error.
QMap<QString, QString> RecordTableData::get_fields(int pos) const {
    QMap<QString, QString> result;
    if (pos < 0 || pos >= table.size())
        return result;

    const CompactRecord &fields = table.at(pos);
    for (const QString &name : stored_field_names()) {
        QString value;
        if (!fields.find(name, &value))
            critical_error("In recordtabledata get_record() not found field " + name);
        result.insert(name, value);
    }
    return result;
}

QMap<QString, QString> RecordTableData::get_all_fields(int pos) const {
    if (pos < 0 || pos >= table.size())
        return QMap<QString, QString>();
    return table.at(pos).to_map();
}

QString RecordTableData::get_text(int pos) const {
    if (pos < 0 || pos >= table.size())
        return QString();

    // Names that are not plain would read a file outside the note's directory; a note whose
    // text is gone has none. Neither ends the program.
    const QString dir = get_field("dir", pos);
    const QString name = get_field("file", pos);
    if (!note_file_is_inside(folvaraconfig.get_folvadir() + "/base", dir, name))
        return QString();
    const QString fileName = folvaraconfig.get_folvadir() + "/base/" + dir + "/" + name;

    QFile file(fileName);
    // A directory standing under the file's name counts as unreadable too.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "File" << fileName << "can not be read";
        return QString();
    }

    QByteArray content = file.readAll();
    // The text ends at the first zero byte: of the five bytes 'a', 'b', 0, 'c', 'd' the zero is at
    // index 2, and "ab" remains.
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);

    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(content);
}

QByteArrayView RecordTableData::dir_utf8(int pos) const {
    if (pos < 0 || pos >= table.size())
        return QByteArrayView();
    // Looked up once, at the first call; later calls only index into the record.
    static const int dirIndex = CompactRecord::stored_index(QByteArrayView("dir"));
    return table.at(pos).stored_utf8(dirIndex);
}

QByteArrayView RecordTableData::id_utf8(int pos) const {
    if (pos < 0 || pos >= table.size())
        return QByteArrayView();
    static const int idIndex = CompactRecord::stored_index(QByteArrayView("id"));
    return table.at(pos).stored_utf8(idIndex);
}

QMap<QString, QString> RecordTableData::get_record_exemplar(int pos) const {
    if (pos < 0 || pos >= table.size())
        return QMap<QString, QString>();

    // The stored fields plus the text read from disk under the extra key "text", which is not one
    // of the stored names.
    QMap<QString, QString> result = get_fields(pos);
    result.insert("text", get_text(pos));
    return result;
}

int RecordTableData::insert_new_record(int mode, int pos, QString name, QString author, QString url,
                                       QString tags, QString text, QString imagesDirectory,
                                       QMap<QString, QByteArray> files) {
    qDebug() << "In recordtabledata method insert_new_record()";

    const QMap<QString, QString> fields =
        write_new_note(name, author, url, tags, text, imagesDirectory, files);
    // Empty fields are the sign of a failed write; returning here leaves the table untouched.
    if (fields.isEmpty())
        return -1;
    return insert_written_record(mode, pos, fields);
}

// Works on the disk alone and touches no table, hence static. Both ways of writing, with a batch
// or directly, keep their outcome in written and why, and meet in one failure path that removes
// the directory and reports the reason.
QMap<QString, QString> RecordTableData::write_new_note(QString name, QString author, QString url,
                                                       QString tags, QString text,
                                                       QString imagesDirectory,
                                                       QMap<QString, QByteArray> files,
                                                       QString *reason, DurableBatch *batch) {
    const QString baseDirectory = folvaraconfig.get_folvadir() + "/base";

    // A directory already standing under a name belongs to another note; writing into it would
    // overwrite that note's text, so such names are passed over.
    const QString dir = NewNames::take_note_directory(baseDirectory);

    const QString noteDirectory = baseDirectory + "/" + dir;
    const QString textFileName = noteDirectory + "/text.html";

    // A directory that cannot be made shows up as the files that cannot be written. Nothing of
    // a note that could not be written whole is kept: the caller still has its text and tells
    // the user.
    QString why;
    bool written = true;
    if (batch != nullptr)
        written = batch->make_directory(noteDirectory, &why);
    else
        QDir(baseDirectory).mkdir(dir);

    // Pictures first, the text last: the text names them. Pictures of the same name from the
    // set win over those of the scratch directory.
    if (written && batch != nullptr) {
        // The key becomes part of a path, so a name that is not plain stops the note before
        // anything is written under it.
        for (auto it = files.cbegin(); it != files.cend() && written; ++it)
            written = is_plain_name(it.key()) &&
                      batch->write_file(noteDirectory + "/" + it.key(), it.value(), &why);
        if (written && !imagesDirectory.isEmpty())
            written = copy_directory(imagesDirectory, noteDirectory);
        if (written)
            written = batch->write_file(textFileName, text.toUtf8(), &why);
    } else if (written) {
        written = files.isEmpty() || save_files_to_directory(noteDirectory, files);
        if (written && !imagesDirectory.isEmpty())
            written = copy_directory(imagesDirectory, noteDirectory);
        if (!written)
            why = tr("its pictures could not be written");
        else if (save_file_safely(textFileName, text.toUtf8(), false, &why) !=
                 SafeSaveResult::Saved)
            written = false;
    }
    // A refused picture name or a failed copy_directory() sets no reason of its own; the caller
    // gets this general one instead of an empty string.
    if (!written && why.isEmpty())
        why = tr("its pictures could not be written");
    if (!written) {
        qWarning().noquote() << "Cant write the new note into" << noteDirectory << ":" << why;
        remove_directory(noteDirectory);
        if (reason != nullptr)
            *reason = why;
        return QMap<QString, QString>();
    }
    // The scratch directory is given up only past the failure return, so after a failed write its
    // pictures are still there for another try.
    if (!imagesDirectory.isEmpty())
        remove_directory(imagesDirectory);

    // Taken only now, so a note that failed above uses up no id.
    const QString id = NewNames::take_id();

    QMap<QString, QString> fields;
    fields.insert("name", name);
    fields.insert("author", author);
    fields.insert("url", url);
    fields.insert("tags", tags);
    // Local time as fourteen digits without separators, each part padded with zeros: a time of
    // 07:08:09 ends the string with 070809.
    fields.insert("ctime", QDateTime::currentDateTime().toString("yyyyMMddhhmmss"));
    fields.insert("dir", dir);
    fields.insert("file", "text.html");
    fields.insert("id", id);
    return fields;
}

int RecordTableData::insert_written_record(int mode, int pos,
                                           const QMap<QString, QString> &fields) {
    // A row outside the table (adding after the selection of an empty list) would corrupt the
    // list; the note goes to the nearest end instead.
    int row = table.size();
    // Mode 1 puts the note at pos, mode 2 just below it, any other value at the end. In a table of
    // three, mode 2 with pos 0 gives row 1, with pos 2 row 3, which appends; mode 1 with pos -1 is
    // clamped to 0 and with pos 7 to 3.
    if (mode == 1)
        row = pos;
    else if (mode == 2)
        row = pos + 1;
    row = std::clamp(row, 0, static_cast<int>(table.size()));

    table.insert(row, CompactRecord(fields));
    return row;
}

void RecordTableData::edit_record(int pos, QString name, QString author, QString url,
                                  QString tags) {
    qDebug() << "In recordtabledata method edit_record()";

    if (pos < 0 || pos >= table.size())
        critical_error("In recordtabledata unavailable record index " + QString::number(pos));

    // Refers into the list, so everything needed from the old record is read before the row is
    // replaced at the end.
    const CompactRecord &old = table.at(pos);

    QMap<QString, QString> fields;
    fields.insert("name", name);
    fields.insert("author", author);
    fields.insert("url", url);
    fields.insert("tags", tags);
    // These four are carried over: dir and file tie the note to its text on disk, and id is what
    // it is found by.
    fields.insert("ctime", old.value("ctime"));
    fields.insert("dir", old.value("dir"));
    fields.insert("file", old.value("file"));
    fields.insert("id", old.value("id"));

    table[pos] = CompactRecord(fields);
}

bool RecordTableData::delete_record(int i) {
    qDebug() << "Try delete record num" << i << "table count" << table.size();

    // A row past the end counts as already deleted. A negative one is not caught here and ends in
    // get_field()'s critical error.
    if (i >= table.size())
        return true;

    const QString dir = get_field("dir", i);
    // The name decides which directory goes to the trash: with "..", the path would mean the data
    // directory itself instead of a note's.
    if (is_plain_name(dir)) {
        const QString noteDirectory = folvaraconfig.get_folvadir() + "/base/" + dir;
        qDebug().noquote() << "Remove dir" << noteDirectory;
        if (!remove_directory_to_trash(noteDirectory))
            return false;
        // A copy of unsaved typing would otherwise bring the deleted note back at the next start.
        RecoveryCopy::remove(RecoveryCopy::default_directory(), dir);
    } else {
        qDebug().noquote() << "Record" << i << "has no directory of its own (dir" << dir
                           << "), nothing removed from disk";
    }

    // Last on purpose: had the row gone first, a refusal by the trash would leave a directory that
    // no note names.
    detach_record(i);
    qDebug() << "Delete record succesfull";
    return true;
}

void RecordTableData::detach_record(int i) {
    if (i >= 0 && i < table.size())
        table.removeAt(i);
}

CompactRecord RecordTableData::take_record(int i) {
    if (i < 0 || i >= table.size())
        return CompactRecord();
    return table.takeAt(i);
}

bool RecordTableData::clear() {
    // Row 0 each time, since every deletion moves the rest up by one. If the second of three notes
    // is refused, the first is gone, the other two stay and the result is false.
    while (!table.isEmpty())
        if (!delete_record(0))
            return false;
    return true;
}

// The top row has no upper neighbour, so row 0 is left alone. RecordTableModel::moveup() tests the
// same bounds before it announces the move; the two must stay in step, or views would be told of a
// move that did not happen.
void RecordTableData::moveup(int pos) {
    if (pos > 0 && pos < table.size())
        table.swapItemsAt(pos, pos - 1);
}

void RecordTableData::movedn(int pos) {
    // The lower neighbour must exist: in a table of three, pos 1 swaps rows 1 and 2, while pos 2
    // fails the test and changes nothing.
    if (pos >= 0 && pos + 1 < table.size())
        table.swapItemsAt(pos, pos + 1);
}
