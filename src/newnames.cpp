/*
 * Turns 64-bit numbers into 19-digit decimal names: the numbers come from the replaceable
 * source(), from the system's generator or from the hash of a seed, and from_number brings each
 * into the range that is_new_form tests.
 */
#include "newnames.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <limits>

namespace {

constexpr quint64 lowest = 1000000000000000000ULL;
constexpr quint64 highest = quint64(std::numeric_limits<qint64>::max());

NewNames::Source &source() {
    static NewNames::Source own;
    return own;
}

quint64 next_number() {
    if (source())
        return source()();
    return QRandomGenerator::system()->generate64();
}

} // namespace

// The remainder folds any 64-bit number into the range: 0 gives 1000000000000000000, and
// 8223372036854775808, the size of the range, gives the same again.
QString NewNames::from_number(quint64 number) {
    // Kept within a signed 64-bit number: a reader that takes an id for a number still can.
    return QString::number(lowest + number % (highest - lowest + 1));
}

QString NewNames::take_id() {
    return from_number(next_number());
}

QString NewNames::take_note_directory(const QString &baseDirectory) {
    for (;;) {
        const QString dir = from_number(next_number());
        const QFileInfo taken(baseDirectory + "/" + dir);
        // exists() follows links and is false for a dangling one, so the link itself is asked
        // about too.
        if (!taken.exists() && !taken.isSymLink())
            return dir;
        qDebug().noquote() << "Note directory" << taken.filePath() << "is taken, another name";
    }
}

QString NewNames::take_unchecked_note_directory() {
    return from_number(next_number());
}

QString NewNames::derived(const QByteArray &seed) {
    // Only the first 8 of the 32 hash bytes go into the name.
    const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    // In one byte order on every machine.
    return from_number(qFromBigEndian<quint64>(hash.constData()));
}

bool NewNames::is_new_form(const QString &name) {
    if (name.size() != digits || name.at(0) == u'0')
        return false;
    for (const QChar c : name)
        if (c < u'0' || c > u'9')
            return false;
    // Nineteen digits can still be too large: 9999999999999999999 fits an unsigned 64-bit number
    // but lies above highest.
    bool ok = false;
    const quint64 value = name.toULongLong(&ok);
    return ok && value >= lowest && value <= highest;
}

void NewNames::set_source(Source newSource) {
    source() = std::move(newSource);
}
