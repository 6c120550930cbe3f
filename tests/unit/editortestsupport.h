#ifndef FOLVARA_EDITORTESTSUPPORT_H
#define FOLVARA_EDITORTESTSUPPORT_H

#include <QString>

#include <ostream>

// Readable failure output for texts.
static inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

#endif // FOLVARA_EDITORTESTSUPPORT_H
