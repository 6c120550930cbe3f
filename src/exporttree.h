#ifndef FOLVARA_EXPORTTREE_H
#define FOLVARA_EXPORTTREE_H

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>

class TreeItem;

// What an export takes out of the base: a branch and everything below it, copied at the start
// so that the export never reads a tree that changes under it. Notes are in tree order: a
// branch's own notes, then its sub-branches one after the other, each the same way.
class ExportTree {
    Q_DECLARE_TR_FUNCTIONS(ExportTree)

public:
    struct Note {
        QString id;
        QString name;
        QString author;
        QString url;
        QString tags;
        QString ctime;
        // The note's directory, absolute; empty when the base file names none that lies inside
        // the base.
        QString directory;
        QString file;
        int branch = 0;
    };
    struct Branch {
        QString name;
        int parent = -1;
        QList<int> children;
        QList<int> notes;
    };

    // The branch with its subtree; the root item stands for the whole base. baseDirectory is
    // the base's "base" folder that holds the note directories.
    ExportTree(const TreeItem *top, const QString &baseDirectory);

    // The branch's name; for the whole base a name of its own.
    QString title() const;
    bool whole_base() const { return wholeBase; }

    // The first is the exported branch itself.
    const QList<Branch> &branches() const { return branchList; }
    const QList<Note> &notes() const { return noteList; }

    // The note with that id in the export, -1 when it is not exported.
    int note_index(const QString &id) const { return byId.value(id, -1); }

    // The note's HTML text; false when it cannot be read.
    bool read_text(int note, QString *html) const;

private:
    void add_branch(const TreeItem *item, int parent, const QString &baseDirectory);

    QList<Branch> branchList;
    QList<Note> noteList;
    QHash<QString, int> byId;
    bool wholeBase = false;
};

#endif // FOLVARA_EXPORTTREE_H
