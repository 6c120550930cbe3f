#ifndef FOLVARA_KNOWTREEFILE_H
#define FOLVARA_KNOWTREEFILE_H

// Loading and saving the base file folvara.xml of a data directory: what the tree pane does
// when it starts and after every change of the tree or of a note table.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <memory>

#include "diskstamp.h"
#include "keptbasefile.h"

class BaseReadProgress;
class KnowTreeModel;
class TreeItem;

// What the base file was when this program last read or wrote it: its stamp, to see a change
// made elsewhere before writing over it, and the version both sides came from when the two have
// to be merged.
struct KnowTreeDiskState {
    DiskStamp stamp;
    // The version, when it is no file on disk, or when the file could not be kept open.
    QByteArray text;
    // A merge was written that the shown tree does not hold yet: the file is to be taken in
    // although the stamp knows it, and text is the shown tree both came from.
    bool takeInPending = false;
    // The file read or written, kept open instead of its text.
    std::shared_ptr<const KeptBaseFile> keptFile;

    // What was just written as text to fileName, its file kept open as readHandle (from
    // save_file_safely(), taken over here) when that is not -1.
    static KnowTreeDiskState of_written(const QString &fileName, const QByteArray &text,
                                        int readHandle);

    // The text of the version both sides came from: text, or else the file kept while it
    // still holds that version; empty when neither is known.
    QByteArray ancestor_text() const;

    bool changed_elsewhere(const QString &fileName) const {
        return takeInPending || stamp.changed_elsewhere(fileName);
    }
};

QString knowtree_file_name(const QString &dataDirectory);

// Reads the base file of the data directory into a new model. A file that cannot be read or
// parsed is reported in a box and then ends the program with exit status 1: starting with an
// empty tree would replace the user's base file at the next save. Progress, when given, is told
// how far the reading has come, also while the reading ahead is waited for, and is finished
// before any box.
// The state, when given, gets what was read; its text is not kept.
std::unique_ptr<KnowTreeModel> load_knowtree_file(const QString &dataDirectory,
                                                  BaseReadProgress *progress = nullptr,
                                                  KnowTreeDiskState *state = nullptr);

// Starts reading the base file of the data directory in a thread of its own, while the
// application and its window are set up; load_knowtree_file() for the same directory then takes
// the tree from there. Whatever that read could not settle quietly (a file that cannot be
// opened, an error, a text for the complete reader) is read again by load_knowtree_file() as
// always, with its messages.
void preload_knowtree_file(const QString &dataDirectory);

// Writes the whole tree as the base file of the data directory. At every instant a complete
// base file stands there; the previous one is kept in the trash. When the file cannot be
// written, the previous one stays in place, false comes back and reason says why. The state,
// when given, gets what was written.
bool save_knowtree_file(const KnowTreeModel &model, const QString &dataDirectory,
                        QString *reason = nullptr, KnowTreeDiskState *state = nullptr);

// The base file as it is on disk now: its tree, with its state. Null, with reason, when it
// cannot be read or parsed; no box is shown.
std::unique_ptr<TreeItem> read_knowtree_from_disk(const QString &dataDirectory,
                                                  KnowTreeDiskState *state, QString *reason);

// The tree of a base file's text; null when the text is no base file.
std::unique_ptr<TreeItem> knowtree_from_text(const QByteArray &text, QString *reason = nullptr);

// The exact text of the base file for a tree.
QByteArray knowtree_to_xml(const KnowTreeModel &model);

// The same content as a document object model. A QDomDocument does not keep the order of
// attributes, so the file's text comes from knowtree_to_xml().
QDomDocument knowtree_to_dom(const KnowTreeModel &model);

#endif // FOLVARA_KNOWTREEFILE_H
