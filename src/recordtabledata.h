#ifndef FOLVARA_RECORDTABLEDATA_H
#define FOLVARA_RECORDTABLEDATA_H

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "compactrecord.h"

class DurableBatch;
class XmlTextWriter;

// The ordered notes of one branch: their fields in memory, their directories on disk.
class RecordTableData : public QObject {
    Q_OBJECT

public:
    explicit RecordTableData(QObject *pobj = nullptr);
    ~RecordTableData() override;

    // The fields every note keeps in the base file, in the order they are written.
    static const QStringList &stored_field_names();

    // Appends the notes of a recordtable element; any other element is ignored.
    void init(QDomElement domModel);

    // Appends one note as read from the base file, with every attribute it had there.
    void append_record(const QMap<QString, QString> &fields);
    void append_record(CompactRecord record);
    // Appends notes read elsewhere, taking their list whole when the table is empty.
    void append_records(QList<CompactRecord> records);
    // Gives back the room a table keeps for growing, once it is read.
    void squeeze();

    QDomDocument export_data_to_dom() const;

    // Writes the recordtable element exactly as export_data_to_dom() describes it.
    void export_data_to_xml(XmlTextWriter &writer) const;
    // The same for notes held elsewhere, such as a copy of the table taken for a write in
    // another thread.
    static void export_records_to_xml(XmlTextWriter &writer, const QList<CompactRecord> &records);

    // The notes as they are now, in a copy that shares their memory until either side changes.
    QList<CompactRecord> records() const { return table; }

    int size() const;

    QString get_field(QString name, int pos) const;
    void set_field(QString name, QString value, int pos);
    QMap<QString, QString> get_fields(int pos) const;
    // Every field of a note, with the attributes beyond the stored eight that the base file
    // gave it; empty for a row outside the table.
    QMap<QString, QString> get_all_fields(int pos) const;
    // The note as held, for reading many of its fields without copies; row inside the table.
    const CompactRecord &record_at(int pos) const { return table.at(pos); }
    QString get_text(int pos) const;
    // The note's directory name as stored, without decoding; empty when it has none.
    QByteArrayView dir_utf8(int pos) const;
    // The same for the note's id, which finding notes by id compares many of.
    QByteArrayView id_utf8(int pos) const;
    QMap<QString, QString> get_record_exemplar(int pos) const;

    // The row of the new note, or -1 when its files could not be written (nothing is kept).
    int insert_new_record(int mode, int pos, QString name, QString author, QString url,
                          QString tags, QString text, QString imagesDirectory,
                          QMap<QString, QByteArray> files);
    // The two halves of insert_new_record, for commands that write several notes and keep
    // them only when all of them could be written. The first writes a new note's directory
    // under a fresh number and gives its stored fields; empty fields, nothing left on disk and
    // the reason when a file could not be written. The second puts such a note into the table
    // at the row mode and pos give, and returns that row.
    // With a batch, the files are written into it, and reach the disk only at its sync(); a
    // failed write leaves the batch to be dropped.
    static QMap<QString, QString>
    write_new_note(QString name, QString author, QString url, QString tags, QString text,
                   QString imagesDirectory, QMap<QString, QByteArray> files,
                   QString *reason = nullptr, DurableBatch *batch = nullptr);
    int insert_written_record(int mode, int pos, const QMap<QString, QString> &fields);
    void edit_record(int pos, QString name, QString author, QString url, QString tags);
    // Removes the note and moves its directory to the trash. False, with the note kept, when
    // the trash could not take its files.
    bool delete_record(int i);
    // Removes the note from the table only; its directory stays where it is.
    void detach_record(int i);
    // Takes the note out with every field it has, for a move into another table; its directory
    // stays where it is. An empty record for a row outside the table.
    CompactRecord take_record(int i);
    // Deletes every note, first to last; stops at a note the trash cannot take.
    bool clear();

    void moveup(int pos);
    void movedn(int pos);

private:
    void setup_data_from_dom(QDomElement *domModel);

    QList<CompactRecord> table;
};

#endif // FOLVARA_RECORDTABLEDATA_H
