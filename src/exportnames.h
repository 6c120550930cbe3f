#ifndef FOLVARA_EXPORTNAMES_H
#define FOLVARA_EXPORTNAMES_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The names of the files and folders an export writes, made of titles that may hold anything.
// Each is taken by every file system an export may travel to: no separators, no characters that
// FAT or NTFS refuse, no device names such as CON, no hidden or dot-ended names, composed
// Unicode, short enough for a suffix and a number. Within one folder no two names are equal as
// a case-insensitive, normalising file system compares them (a memory stick, a Mac).
class ExportNames {
public:
    // Longest stem in bytes of UTF-8: with a number and a suffix a name stays far below the 255
    // bytes or characters file systems take, and deep folders below the path limits.
    static constexpr int longestStemBytes = 100;

    // A safe stem made of a title; fallback when nothing of it is left.
    static QString safe_stem(const QString &title, const QString &fallback);

    // A name made of the stem and the suffix (".html", "" for a folder), free in the folder and
    // now taken; "Stem (2).html" and so on when the plain one is taken. The folder is a path
    // relative to the export's top folder, "" for the top folder itself.
    QString reserve(const QString &folder, const QString &stem, const QString &suffix);

    // Marks a name of the folder as taken, such as the site's "index.html".
    void take(const QString &folder, const QString &name);

    // How a file system that ignores case and composition sees a name.
    static QString comparison_key(const QString &name);

private:
    QHash<QString, QSet<QString>> taken;
};

#endif // FOLVARA_EXPORTNAMES_H
