/*
 * Packs the eight common fields of a note into one byte array and keeps the rest in a map. Stored
 * fields are written by assign_utf8, which builds the block anew each time; readers find a text
 * between the end offset of the field before it and its own. A default-constructed record has an
 * empty block, which readers must test for before touching the offsets.
 */
#include "compactrecord.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "recordtabledata.h"

namespace {

// Eight offsets of four bytes: the texts begin at byte 32.
constexpr qsizetype offsetsSize = CompactRecord::storedCount * sizeof(quint32);

// The mark takes the top bit, which leaves 31 bits for an offset; the texts of one note together
// must stay below 2 GiB.
constexpr quint32 missing = 0x80000000u;

quint32 raw_offset(const QByteArray &block, int index) {
    quint32 end;
    // Copied out bytewise, since a byte array gives no promise that a quint32 may be read through
    // a cast pointer.
    std::memcpy(&end, block.constData() + index * sizeof(quint32), sizeof end);
    return end;
}

quint32 end_offset(const QByteArray &block, int index) {
    return raw_offset(block, index) & ~missing;
}

} // namespace

CompactRecord::CompactRecord(const QMap<QString, QString> &fields) {
    // Owns the bytes the views point at, so it has to live until assign_utf8 has copied them.
    QByteArray utf8[storedCount];
    QByteArrayView values[storedCount];
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const int index = stored_index(it.key());
        if (index < 0) {
            extra.insert(it.key(), it.value());
            continue;
        }
        utf8[index] = CompactRecord::utf8(it.value());
        // Not null even when empty: the field is there.
        values[index] = QByteArrayView(utf8[index].constData(), utf8[index].size());
        if (values[index].isNull())
            values[index] = QByteArrayView("", 0);
    }
    assign_utf8(values);
}

QString CompactRecord::text(QByteArrayView utf8) {
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QByteArray CompactRecord::utf8(const QString &text) {
    // Qt's encoder turns a lone surrogate into '?'; the base file has always held U+FFFD.
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    QString mended;
    for (qsizetype i = 0; i < n; ++i) {
        if (!p[i].isSurrogate())
            continue;
        if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // The copy is made only at the first lone surrogate. Writing to it detaches it, so p goes
        // on reading the unchanged text. A high surrogate between "a" and "b" gives "a", U+FFFD,
        // "b".
        if (mended.isNull())
            mended = text;
        mended[i] = QChar(QChar::ReplacementCharacter);
    }
    return mended.isNull() ? text.toUtf8() : mended.toUtf8();
}

int CompactRecord::stored_index(QStringView name) {
    const QStringList &names = RecordTableData::stored_field_names();
    for (int i = 0; i < storedCount; ++i)
        if (name == names.at(i))
            return i;
    return -1;
}

int CompactRecord::stored_index(QByteArrayView name) {
    // Called for every attribute of every note read: compared by hand, by length first (only
    // "name", "tags" and "file" share one).
    const char *n = name.data();
    const auto is = [n](const char *literal, qsizetype size) {
        return std::memcmp(n, literal, size_t(size)) == 0;
    };
    // The numbers returned must match the positions in RecordTableData::stored_field_names, which
    // the other overload searches. Switching on the size first also keeps memcmp within the name.
    switch (name.size()) {
    case 2:
        return is("id", 2) ? 7 : -1;
    case 3:
        return is("url", 3) ? 2 : is("dir", 3) ? 5 : -1;
    case 4:
        return is("name", 4) ? 0 : is("tags", 4) ? 3 : is("file", 4) ? 6 : -1;
    case 5:
        return is("ctime", 5) ? 4 : -1;
    case 6:
        return is("author", 6) ? 1 : -1;
    default:
        return -1;
    }
}

// A missing field repeats the previous end, so its neighbour still finds its start. With "ab" at
// 0, nothing at 1 and "c" at 2, the ends are 2, 2 with the top bit set, and 3; field 2 is then
// read from 2 to 3. The views must not point into this record's own block, which is replaced
// before they are copied.
void CompactRecord::assign_utf8(const QByteArrayView (&values)[storedCount]) {
    qsizetype total = offsetsSize;
    for (const QByteArrayView &value : values)
        total += value.size();

    // Exactly the size: resize() would keep room for growth in every note.
    block = QByteArray(total, Qt::Uninitialized);
    char *p = block.data();
    quint32 end = 0;
    for (int i = 0; i < storedCount; ++i) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!values[i].isEmpty())
            std::memcpy(p + offsetsSize + end, values[i].data(), values[i].size());
        end += static_cast<quint32>(values[i].size());
        const quint32 raw = values[i].isNull() ? (end | missing) : end;
        std::memcpy(p + i * sizeof(quint32), &raw, sizeof raw);
    }
}

bool CompactRecord::has_stored(int index) const {
    return !block.isEmpty() && (raw_offset(block, index) & missing) == 0;
}

// The view points into the block and is good only until the record is changed or destroyed. A
// missing field and an empty one both come out empty; has_stored tells them apart.
QByteArrayView CompactRecord::stored_utf8(int index) const {
    if (block.isEmpty())
        return QByteArrayView();
    const quint32 begin = index == 0 ? 0 : end_offset(block, index - 1);
    const quint32 end = end_offset(block, index);
    return QByteArrayView(block.constData() + offsetsSize + begin, end - begin);
}

void CompactRecord::all_stored_utf8(QByteArrayView (&values)[storedCount]) const {
    if (block.isEmpty()) {
        std::fill(std::begin(values), std::end(values), QByteArrayView());
        return;
    }
    quint32 ends[storedCount];
    // Takes all offsets in one copy and walks them once, where eight calls of stored_utf8 would
    // read most of them twice.
    std::memcpy(ends, block.constData(), sizeof ends);
    const char *texts = block.constData() + offsetsSize;
    quint32 begin = 0;
    for (int i = 0; i < storedCount; ++i) {
        const quint32 end = ends[i] & ~missing;
        values[i] = QByteArrayView(texts + begin, end - begin);
        begin = end;
    }
}

bool CompactRecord::contains(const QString &name) const {
    const int index = stored_index(name);
    return index >= 0 ? has_stored(index) : extra.contains(name);
}

// Leaves *value untouched when the field is absent; value() relies on this to return its null
// string. A stored name is never looked for in extra.
bool CompactRecord::find(const QString &name, QString *value) const {
    const int index = stored_index(name);
    if (index >= 0) {
        if (!has_stored(index))
            return false;
        *value = stored(index);
        return true;
    }
    const auto it = extra.constFind(name);
    if (it == extra.cend())
        return false;
    *value = it.value();
    return true;
}

QString CompactRecord::value(const QString &name) const {
    QString result;
    find(name, &result);
    return result;
}

void CompactRecord::insert(const QString &name, const QString &value) {
    const int index = stored_index(name);
    if (index < 0)
        extra.insert(name, value);
    else
        set_stored(index, value);
}

void CompactRecord::set_stored(int index, const QString &value) {
    // Copies of the other fields first: the block is built anew from them.
    QByteArray kept[storedCount];
    QByteArrayView values[storedCount];
    for (int i = 0; i < storedCount; ++i) {
        if (i == index)
            kept[i] = utf8(value);
        else if (has_stored(i))
            kept[i] = stored_utf8(i).toByteArray();
        else
            continue;
        // A null view would mark the field as missing, so an empty text gets a non-null view of
        // length zero. Setting a field to an empty string therefore keeps it present.
        values[i] = kept[i].isNull() ? QByteArrayView("", 0)
                                     : QByteArrayView(kept[i].constData(), kept[i].size());
    }
    assign_utf8(values);
}

// Stored fields go in last, so they win over an entry of the same name that set_extra may have put
// in extra.
QMap<QString, QString> CompactRecord::to_map() const {
    QMap<QString, QString> result = extra;
    const QStringList &names = RecordTableData::stored_field_names();
    for (int i = 0; i < storedCount; ++i)
        if (has_stored(i))
            result.insert(names.at(i), stored(i));
    return result;
}
