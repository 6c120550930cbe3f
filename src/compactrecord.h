#ifndef FOLVARA_COMPACTRECORD_H
#define FOLVARA_COMPACTRECORD_H

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

// The fields of one note in a single block of memory. A base of a hundred thousand notes held
// as maps of strings costs some seventeen heap blocks and more than a kilobyte per note; here
// the eight fields every note has sit one after another in UTF-8 behind their end offsets, and
// only the rare attributes beyond them take a map of their own.
class CompactRecord {
public:
    // The eight stored fields, in the order they are written to the base file.
    static constexpr int storedCount = 8;

    CompactRecord() = default;
    explicit CompactRecord(const QMap<QString, QString> &fields);

    // The index of a stored field name, or -1.
    static int stored_index(QStringView name);
    static int stored_index(QByteArrayView name);

    bool contains(const QString &name) const;
    // False when the note has no such field.
    bool find(const QString &name, QString *value) const;
    // Empty when the note has no such field.
    QString value(const QString &name) const;
    void insert(const QString &name, const QString &value);

    bool has_stored(int index) const;
    // The text of a stored field in UTF-8; empty when missing.
    QByteArrayView stored_utf8(int index) const;
    QString stored(int index) const { return text(stored_utf8(index)); }
    // Every stored field at once, as the writer wants them.
    void all_stored_utf8(QByteArrayView (&values)[storedCount]) const;

    // UTF-8 as the base file's writer produces it: a lone surrogate becomes U+FFFD.
    static QByteArray utf8(const QString &text);
    // The text of UTF-8 as a reader found it, a leading U+FEFF kept as the character it is:
    // QString::fromUtf8 would drop it as a byte order mark.
    static QString text(QByteArrayView utf8);

    // Every field, the stored ones and the others, by name.
    QMap<QString, QString> to_map() const;

    // Builds the block from UTF-8 texts of the stored fields as a reader found them; a null
    // view stands for a missing field.
    void assign_utf8(const QByteArrayView (&values)[storedCount]);
    void set_extra(const QString &name, const QString &value) { extra.insert(name, value); }

private:
    void set_stored(int index, const QString &value);

    // storedCount end offsets (quint32, counted from the end of the offsets, the top bit set
    // for a field the note does not have), then the texts.
    QByteArray block;
    QMap<QString, QString> extra;
};

// Both members are handles to shared data: a table of a hundred thousand notes grows by moving
// its memory, not by copying each note.
Q_DECLARE_TYPEINFO(CompactRecord, Q_RELOCATABLE_TYPE);

#endif // FOLVARA_COMPACTRECORD_H
