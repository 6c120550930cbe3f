#ifndef FOLVARA_FILEHELPERS_H
#define FOLVARA_FILEHELPERS_H

#include <QByteArray>
#include <QMap>
#include <QString>

class QSaveFile;
#include <QStringList>

class QAction;
class QImage;
class QObject;
class QToolBar;
class QWidget;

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

enum class SafeSaveResult {
    Saved,       // the new content stands at the path
    WriteFailed, // the new content could not be written; the previous file is untouched
    TrashFailed  // the previous version could not be kept in the trash; it is untouched
};

// Writes a file so that at every instant a complete file stands at its path, the previous one or
// the new one. With previousToTrash an existing previous version is put into the trash first.
// A failure leaves the previous file as it was and, when reason is given, says why.
// readHandle, when given, gets a descriptor of the file written open for reading only (see
// reopen_for_reading()), taken before the file is put in place, for the caller to close; -1
// when nothing was written or it cannot be opened so.
SafeSaveResult save_file_safely(const QString &fileName, const QByteArray &content,
                                bool previousToTrash, QString *reason = nullptr,
                                int *readHandle = nullptr);

// The file open as handle opened once more, for reading only and not handed on to the programs
// this one starts: the same file, whatever is renamed over its path later. -1 when it cannot be
// opened so.
int reopen_for_reading(int handle);
// Puts a save file in place and the rename onto the disk with its directory. readHandle, when
// given, gets the file written open for reading (see reopen_for_reading()), or -1. False when
// the file could not be put in place; its errorString() says why.
bool commit_durably(QSaveFile &file, int *readHandle);

// Writes a picture as PNG the same safe way.
bool save_image_safely(const QImage &image, const QString &fileName, QString *reason = nullptr);

// Whether a name read from a file (a note's dir or file) names an entry inside one directory
// and nothing else: not empty, not "." or "..", no separator, not absolute.
bool is_plain_name(const QString &name);

// Whether a note's directory and text file, as the base file names them, stand inside
// baseDirectory: plain names, and neither of them a symbolic link.
bool note_file_is_inside(const QString &baseDirectory, const QString &dir, const QString &file);

// Less-than for sorting lists by their length.
bool compare_QStringList_len(const QStringList &list1, const QStringList &list2);

// An action owned by parent with its status tip and, when a file is named, its icon. A missing
// icon file gives an action without icon.
QAction *create_action(QObject *parent, const QString &text, const QString &statusTip,
                       const QString &iconFile);

// A warning box naming items the user has to know of, such as notes that could not be written:
// the first few after text, every one of them in the details.
void show_list_box(QWidget *parent, const QString &title, const QString &text,
                   const QStringList &items);

// Adds an action to a tool bar as a button that keeps its frame.
// Also names the line's button for the tools it has no room for.
void insert_action_as_button(QToolBar *tools_line, QAction *action);
void name_tool_line_extension(QToolBar *tools_line);

int imin(int x1, int x2);

#endif // FOLVARA_FILEHELPERS_H
