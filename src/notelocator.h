#ifndef FOLVARA_NOTELOCATOR_H
#define FOLVARA_NOTELOCATOR_H

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class KnowTreeModel;
class TreeItem;

// Finds notes of the tree by their id, which moves keep. The base keeps no index by id: the
// tree changes in many places, and a walk over every note's id takes a few milliseconds even
// at a hundred thousand notes, which is quick enough for a click on a link.
class NoteLocator {
public:
    explicit NoteLocator(const KnowTreeModel *model);

    struct Place {
        TreeItem *branch = nullptr;
        int row = -1;
        bool found() const { return branch != nullptr; }
    };
    Place find(const QString &id) const;

    // Which of these ids notes of the tree have.
    QSet<QString> existing(const QSet<QString> &ids) const;
    // The titles of the notes of the tree with these ids, by id.
    QHash<QString, QString> titles_of(const QSet<QString> &ids) const;

    struct Note {
        QString id;
        QString title;
        // The names of the branches from the top down, joined by " / ".
        QString branchPath;
    };
    // Every note, branch by branch depth first, notes in table order.
    QList<Note> all_notes() const;

    // Every branch below the root, parents before their children; without recursion, since a
    // hand-made base file may nest branches deeper than the stack allows.
    static void for_each_branch(TreeItem *root, const std::function<void(TreeItem *)> &visit);

private:
    const KnowTreeModel *model;
};

#endif // FOLVARA_NOTELOCATOR_H
