#ifndef FOLVARA_BASEMERGE_H
#define FOLVARA_BASEMERGE_H

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TreeItem;

// Joins two versions of the base file's tree that grew apart from one version both came from:
// the tree held here ("ours") and the one another program or machine wrote ("theirs"). Branches
// and notes are the same when their ids are.
//
// Nothing either side made is lost. An addition on either side is kept; a deletion on one side
// is applied only where the other side did not change that branch or note; a branch that one
// side deleted while the other side put a note or branch into it stays. A field changed on both
// sides keeps ours; for a note, theirs comes along as a copy beside it, titled
// "<title> (changed elsewhere)". A move on one side is followed; where both moved it, ours wins.
// An id or note directory that both sides handed out for different things is given anew to ours.
//
// The merge is pure: it touches no file. Note directories that have to be copied (for a copy of
// theirs, or for ours that had to give up its directory) are listed for the caller, who copies
// them before the merged tree is written.
class BaseMerge {
public:
    // Where new ids and note directory names come from; program_names() uses the program's own.
    struct Names {
        std::function<QString()> newId;
        std::function<QString()> newDirectory;
    };
    static Names program_names();

    // A note directory whose files the merged note with noteId takes as a copy under a new name.
    struct DirectoryCopy {
        QString noteId;
        QString from;
        QString to;
    };

    struct Result {
        std::unique_ptr<TreeItem> root;
        // For the user, one line per thing merged that ours did not have as it is now.
        QStringList report;
        QList<DirectoryCopy> copies;
        // Whether the merged tree differs from theirs: it has to be written.
        bool differsFromTheirs = false;
    };

    // Without an ancestor nothing counts as deleted: whatever only one side has is kept, and a
    // field that differs is a change on both sides. keptHere names notes (by id) whose text was
    // changed here: they count as changed even where their fields are not.
    static Result merge(const TreeItem *ancestor, const TreeItem &ours, const TreeItem &theirs,
                        const Names &names = program_names(), const QSet<QString> &keptHere = {});

    // The title of theirs kept beside ours.
    static QString copy_title(const QString &title);
};

#endif // FOLVARA_BASEMERGE_H
