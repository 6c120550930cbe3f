#ifndef FOLVARA_FILEHELPERS_H
#define FOLVARA_FILEHELPERS_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class QAction;
class QToolBar;

// A fresh private scratch directory in the system's temporary directory.
QString create_temp_directory();

// Deletes a directory with everything in it; true when it is gone or never existed.
bool remove_directory(const QString &dirName);

// Copies the plain files of one directory into another existing one, never overwriting.
bool copy_directory(const QString &fromName, const QString &toName);

// The plain files of a directory whose names match a wildcard mask, keyed by bare name.
QMap<QString, QByteArray> get_files_from_directory(QString dirName, QString fileMask);

// Writes a file set into an existing directory.
bool save_files_to_directory(QString dirName, QMap<QString, QByteArray> fileList);

// Less-than for sorting lists by their length.
bool compare_QStringList_len(const QStringList &list1, const QStringList &list2);

// Adds an action to a tool bar as a button that keeps its frame.
void insert_action_as_button(QToolBar *tools_line, QAction *action);

int imin(int x1, int x2);

#endif // FOLVARA_FILEHELPERS_H
