#ifndef FOLVARA_NEWNAMES_H
#define FOLVARA_NEWNAMES_H

#include <QByteArray>
#include <QString>

#include <functional>

// Hands out the ids of new branches and notes and the names of new note directories.
//
// One base is often kept on two machines (a sync tool, a shared folder), and both add notes and
// branches while they are apart. Counters kept in each work directory's conf.ini would give both
// the same numbers, all the more when the second machine's work directory began as a copy of
// the first one's. So a new id, and a new directory name, is a random number of 19 decimal
// digits from 10^18 up to the largest 64-bit signed number (some 63 bits of chance): two
// machines that each add a hundred thousand notes while apart share one with a chance of about
// one in a billion, and within one base a directory that already stands is passed over.
//
// The form stays that of the older names, decimal digits: every reader of the base file that
// takes an id or a directory name as it is, this program's and the earlier ones', reads it.
// Older ids and ten-digit directory names stay valid and are never changed; the counters in
// conf.ini count no ids of notes or branches any more, only what stays on this machine
// (scratch directories and trash names). The counters' numbers stay far below 10^18, so an
// older name never equals a new one.
class NewNames {
public:
    // The number of digits of every new name.
    static constexpr int digits = 19;

    // A new id for a branch or a note.
    static QString take_id();
    // A new note directory name under baseDirectory: no entry of that name stands there, not
    // even a dangling link.
    static QString take_note_directory(const QString &baseDirectory);
    // A new note directory name without a look at the disk, for a caller whose own making of
    // the directory finds a name that stands already.
    static QString take_unchecked_note_directory();

    // The same name on every machine for the same seed, in the form of the new names: for a
    // note made alike on two machines from what both see alike, so that the two bases hold
    // one note, not two.
    static QString derived(const QByteArray &seed);

    // Whether a name has the form of the new names.
    static bool is_new_form(const QString &name);

    // Where the random numbers come from; tests put a sequence of their own in place, an empty
    // one brings back the system's generator.
    using Source = std::function<quint64()>;
    static void set_source(Source source);

private:
    static QString from_number(quint64 number);
};

#endif // FOLVARA_NEWNAMES_H
