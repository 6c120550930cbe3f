#ifndef FOLVARA_CLIPBOARDRECORDS_H
#define FOLVARA_CLIPBOARDRECORDS_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

// One complete note: its fields with the key "text" for the HTML body, and its pictures.
struct CLIPB_ONE_RECORD_STRUCT {
    QMap<QString, QString> fields;
    QMap<QString, QByteArray> files;
};

struct CLIPB_RECORDS_STRUCT {
    QList<CLIPB_ONE_RECORD_STRUCT> table;
};

Q_DECLARE_METATYPE(CLIPB_RECORDS_STRUCT)

// Copied notes on the clipboard. The data behind the format is this object itself: it serves
// pasting inside the running program only.
class ClipboardRecords : public QMimeData {
    Q_OBJECT

public:
    ClipboardRecords();
    ~ClipboardRecords() override;

    void init();
    void add_record(QMap<QString, QString> fields, QMap<QString, QByteArray> files);

    int get_records_num() const;
    QMap<QString, QString> get_record_fields(int n) const;
    QMap<QString, QByteArray> get_record_files(int n) const;

    void print() const;

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override;

private:
    CLIPB_RECORDS_STRUCT records;
    QStringList clipbRecordsFormat;
};

#endif // FOLVARA_CLIPBOARDRECORDS_H
