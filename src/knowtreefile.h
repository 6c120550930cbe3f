#ifndef FOLVARA_KNOWTREEFILE_H
#define FOLVARA_KNOWTREEFILE_H

// Loading and saving the base file folvara.xml of a data directory: what the tree pane does
// when it starts and after every change of the tree or of a note table.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <memory>

class BaseReadProgress;
class KnowTreeModel;

QString knowtree_file_name(const QString &dataDirectory);

// Reads the base file of the data directory into a new model. A file that cannot be read or
// parsed is reported in a box and then ends the program with exit status 1: starting with an
// empty tree would replace the user's base file at the next save. Progress, when given, is told
// how far the reading has come, also while the reading ahead is waited for, and is finished
// before any box.
std::unique_ptr<KnowTreeModel> load_knowtree_file(const QString &dataDirectory,
                                                  BaseReadProgress *progress = nullptr);

// Starts reading the base file of the data directory in a thread of its own, while the
// application and its window are set up; load_knowtree_file() for the same directory then takes
// the tree from there. Whatever that read could not settle quietly (a file that cannot be
// opened, an error, a text for the complete reader) is read again by load_knowtree_file() as
// always, with its messages.
void preload_knowtree_file(const QString &dataDirectory);

// Writes the whole tree as the base file of the data directory. At every instant a complete
// base file stands there; the previous one is kept in the trash. When the file cannot be
// written, the previous one stays in place, false comes back and reason says why.
bool save_knowtree_file(const KnowTreeModel &model, const QString &dataDirectory,
                        QString *reason = nullptr);

// The exact text of the base file for a tree.
QByteArray knowtree_to_xml(const KnowTreeModel &model);

// The same content as a document object model. A QDomDocument does not keep the order of
// attributes, so the file's text comes from knowtree_to_xml().
QDomDocument knowtree_to_dom(const KnowTreeModel &model);

#endif // FOLVARA_KNOWTREEFILE_H
