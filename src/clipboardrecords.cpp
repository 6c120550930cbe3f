/*
 * Keeps copied notes in the order they were added and offers the whole table under a single custom
 * format. Notes are read back by position, from 0 up to one less than get_records_num.
 */
#include "clipboardrecords.h"

#include <QDebug>

#include "main.h"

ClipboardRecords::ClipboardRecords() {
    qRegisterMetaType<CLIPB_RECORDS_STRUCT>("CLIPB_RECORDS_STRUCT");
    init();
}

ClipboardRecords::~ClipboardRecords() = default;

// Drops the notes held so far, so the object can be filled again from the start.
void ClipboardRecords::init() {
    records.table.clear();
    clipbRecordsFormat = QStringList{"folvara/records"};
}

void ClipboardRecords::add_record(QMap<QString, QString> fields, QMap<QString, QByteArray> files) {
    records.table.append(CLIPB_ONE_RECORD_STRUCT{fields, files});
}

int ClipboardRecords::get_records_num() const {
    return records.table.size();
}

// The range is checked before at() is reached: with three notes, 0 to 2 are served and 3 goes to
// critical_error.
QMap<QString, QString> ClipboardRecords::get_record_fields(int n) const {
    if (n < 0 || n >= records.table.size())
        critical_error("In clipboardrecords get_record_fields() unavailable number " +
                       QString::number(n));
    return records.table.at(n).fields;
}

QMap<QString, QByteArray> ClipboardRecords::get_record_files(int n) const {
    if (n < 0 || n >= records.table.size())
        critical_error("In clipboardrecords get_record_files() unavailable number " +
                       QString::number(n));
    return records.table.at(n).files;
}

void ClipboardRecords::print() const {
    for (const CLIPB_ONE_RECORD_STRUCT &record : records.table)
        for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it)
            qDebug().noquote() << it.key() + ": " + it.value();
}

QStringList ClipboardRecords::formats() const {
    return clipbRecordsFormat;
}

QVariant ClipboardRecords::retrieveData(const QString &format, QMetaType type) const {
    Q_UNUSED(type)
    if (format == clipbRecordsFormat.value(0))
        return QVariant::fromValue(records);
    // A valid QVariant with the integer 0, so testing isValid() does not reveal an unsupported
    // format.
    return QVariant(0);
}
