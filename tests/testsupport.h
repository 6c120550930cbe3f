#ifndef FOLVARA_TESTSUPPORT_H
#define FOLVARA_TESTSUPPORT_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QTextDocument;

#include <gtest/gtest.h>

#include <memory>

// The work directory that this test process was started in (prepared by the real preparation
// script, with printdebugmessages switched on so that fatal paths show their message).
QString process_work_directory();

// Runs scripts/prepare-workdir.sh for a target directory.
void prepare_work_directory(const QString &target);

// Answers every modal box that shows up from now on by closing it, first writing
// "[BOX] <title>: <text>" to standard error so that death tests can match what it said.
void answer_modal_boxes();

// A statement that must end the program through critical_error with a message matching regex.
#define EXPECT_FATAL(statement, regex)                                                             \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            answer_modal_boxes();                                                                  \
            statement;                                                                             \
        },                                                                                         \
        ::testing::ExitedWithCode(1), regex)

QByteArray read_file(const QString &fileName);

// Every entry below a directory (hidden ones too) with a hash of its content, to see that
// nothing there changed.
QMap<QString, QByteArray> snapshot(const QString &directory);

// A small PNG picture of one colour, as a note's picture file holds it.
QByteArray png_bytes(Qt::GlobalColor color, int width = 4, int height = 3);

// Inserts a picture as a paste does: pixels in the document's resources, an image in the text.
void insert_picture(QTextDocument *document, const QString &name, Qt::GlobalColor color);
void write_file(const QString &fileName, const QByteArray &content);

// Makes the program's work directory point somewhere else for the life of the object: the
// current directory changes and the work directory is detected anew. HOME is pointed at a
// directory without conf.ini, so only the new current directory can win.
class WorkDirectoryScope {
public:
    explicit WorkDirectoryScope(const QString &directory);
    ~WorkDirectoryScope();

private:
    QString previousDirectory;
    QByteArray previousHome;
    QTemporaryDir emptyHome;
};

// Each test gets fresh data and trash directories; the settings and the trash keeper point at
// them while the test runs.
class FolvaraTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dataDir() const;
    QString trashDir() const;
    QStringList trashFiles() const;

    std::unique_ptr<QTemporaryDir> tempDir;

private:
    QString savedDataDir;
    QString savedTrashDir;
};

// Sets the immutable flag (root) or removes write rights of the parent (other users), so that a
// file cannot be deleted or renamed. Returns false where the file system cannot do it.
bool make_undeletable(const QString &fileName);
void make_deletable(const QString &fileName);

// In a death-test child: gives up root rights, so that file permissions hold again.
void become_unprivileged();

// Removes a directory when the process ends, however it ends (for death-test children, whose
// local objects are never destroyed).
void remove_directory_at_exit(const QString &directory);

// Sends standard output to standard error, where death tests look for messages.
void stdout_to_stderr();

#endif // FOLVARA_TESTSUPPORT_H
