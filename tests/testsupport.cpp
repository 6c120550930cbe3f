/*
 * Gives tests throwaway directories and files and turns the process-wide objects towards them. The
 * scope class and the fixture follow one pattern: note the old values, change the shared state,
 * put it back before the temporary directory goes. That state (current directory, HOME, settings,
 * trash keeper) belongs to the whole process, so scopes must end in the reverse order of their
 * start. The protection helpers rely on exit handlers, which run last registered first, so the
 * order in which a test calls them matters.
 */
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "appconfig.h"
#include "globalparameters.h"
#include "main.h"
#include "trashmonitoring.h"

// Stops the process on failure, because it also runs from a static constructor, before any test
// exists that could report it. The paths stand in single quotes for the shell, so they must not
// contain one.
void prepare_work_directory(const QString &target) {
    // The three places are filled in one pass, so a path that itself contains "%2" is not replaced
    // again.
    const QString command = QString("bash '%1/scripts/prepare-workdir.sh' '%2' '%3' > /dev/null")
                                .arg(FOLVARA_SOURCE_DIR, target, FOLVARA_BUILD_DIR);
    if (std::system(command.toLocal8Bit().constData()) != 0) {
        fprintf(stderr, "prepare-workdir.sh failed for %s\n", qPrintable(target));
        std::abort();
    }
}

QString process_work_directory() {
    return globalParameters.getWorkDirectory();
}

// Polls with a timer, since a modal box blocks its caller but keeps an event loop running in which
// the timer still fires. It needs the application object, and the timer lives as long as that
// does.
void answer_modal_boxes() {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        QString text;
        // Another kind of modal window is closed too; its line then has a title but no text.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text = box->text();
        // Written before the closing, since the code behind the box may end the process as soon as
        // it returns.
        fprintf(stderr, "[BOX] %s: %s\n", qPrintable(modal->windowTitle()), qPrintable(text));
        fflush(stderr);
        modal->close();
    });
    timer->start(5);
}

QByteArray png_bytes(Qt::GlobalColor color, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Appends at the end of the document. The pixels are registered under the same name that the image
// in the text refers to, which is how the document finds them.
void insert_picture(QTextDocument *document, const QString &name, Qt::GlobalColor color) {
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(color);
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(name);
}

// Keys are paths with the directory's own prefix cut off: for "/a/b", the file "/a/b/c.txt"
// becomes "/c.txt". Directories get a fixed mark instead of a hash, so that an empty one coming or
// going also shows.
QMap<QString, QByteArray> snapshot(const QString &directory) {
    QMap<QString, QByteArray> result;
    QDirIterator it(directory,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        result.insert(name.mid(directory.size()),
                      it.fileInfo().isDir()
                          ? QByteArray("dir")
                          : QCryptographicHash::hash(read_file(name), QCryptographicHash::Sha1));
    }
    return result;
}

// A missing or unreadable file gives an empty result, just as an empty file does.
QByteArray read_file(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Creates missing parent directories and replaces old content. A failed assertion leaves only this
// function; the calling test goes on, marked as failed.
void write_file(const QString &fileName, const QByteArray &content) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(fileName);
    file.write(content);
}

WorkDirectoryScope::WorkDirectoryScope(const QString &directory)
    : previousDirectory(QDir::currentPath())
    , previousHome(qgetenv("HOME")) {
    // HOME and the current directory must both be set before the detection below, which depends on
    // them.
    qputenv("HOME", emptyHome.path().toLocal8Bit());
    QDir::setCurrent(directory);
    globalParameters.initWorkDirectory();
}

WorkDirectoryScope::~WorkDirectoryScope() {
    // This body runs before the members are destroyed, so HOME has left the temporary directory by
    // the time that is deleted.
    QDir::setCurrent(previousDirectory);
    qputenv("HOME", previousHome);
    globalParameters.initWorkDirectory();
}

void FolvaraTest::SetUp() {
    tempDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tempDir->isValid());
    ASSERT_TRUE(QDir().mkpath(dataDir() + "/base"));
    ASSERT_TRUE(QDir().mkpath(trashDir()));

    // Noted before the setters overwrite them; TearDown puts these values back.
    savedDataDir = folvaraconfig.get_folvadir();
    savedTrashDir = folvaraconfig.get_trashdir();
    ASSERT_TRUE(folvaraconfig.set_folvadir(dataDir()));
    ASSERT_TRUE(folvaraconfig.set_trashdir(trashDir()));
    trashmonitoring.init(trashDir());
}

// The settings and the trash keeper leave the temporary directory first; the reset at the end
// deletes it with its content.
void FolvaraTest::TearDown() {
    folvaraconfig.set_folvadir(savedDataDir);
    folvaraconfig.set_trashdir(savedTrashDir);
    trashmonitoring.init(savedTrashDir);
    tempDir.reset();
}

QString FolvaraTest::dataDir() const {
    return tempDir->path() + "/data";
}

QString FolvaraTest::trashDir() const {
    return tempDir->path() + "/trash";
}

QStringList FolvaraTest::trashFiles() const {
    return QDir(trashDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Opens for reading, as an immutable file refuses to be opened for writing and could then never be
// released. The non-blocking flag keeps a named pipe from hanging the call.
static bool set_immutable(const QString &fileName, bool on) {
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes one bit of the flags just read and keeps the rest: 0x80000 becomes 0x80010 when
        // switched on, and 0x80000 again when switched off.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

namespace {

// Protected files that a death-test child leaves behind would outlive every clean-up; they are
// released when the process ends, however it ends.
std::vector<std::string> &protected_files() {
    static std::vector<std::string> files;
    return files;
}

void release_protected_files() {
    for (const std::string &file : protected_files())
        make_deletable(QString::fromStdString(file));
}

void restore_root() {
    if (seteuid(0) != 0 || setegid(0) != 0)
        fprintf(stderr, "could not return to root rights\n");
}

} // namespace

bool make_undeletable(const QString &fileName) {
    // Entries are never taken out, so the handler is registered once. Asking for the list first
    // also constructs it before the registration, so it is still alive when the handler runs.
    if (protected_files().empty())
        atexit(release_protected_files);
    protected_files().push_back(fileName.toStdString());

    // Root is not held back by permission bits and needs the flag. For others, deleting and
    // renaming depend on write rights to the parent, so the file's neighbours become protected as
    // well.
    if (geteuid() == 0)
        return set_immutable(fileName, true);
    const QString parent = QFileInfo(fileName).absolutePath();
    return QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

// May be called again for a file already released, as the exit handler does. Without root the
// parent gets full owner rights, not the rights it had before.
void make_deletable(const QString &fileName) {
    if (geteuid() == 0 || getuid() == 0) {
        set_immutable(fileName, false);
        return;
    }
    QFile::setPermissions(QFileInfo(fileName).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Call it after make_undeletable: restore_root is then registered later, runs earlier, and the
// flags are cleared with root rights.
void become_unprivileged() {
    if (geteuid() != 0)
        return;
    // The process's own clean-up at exit needs its rights back.
    atexit(restore_root);
    // The group goes first, because without root as effective user the change would be refused.
    // The real user id stays root, which is what lets restore_root return.
    if (setegid(65534) != 0 || seteuid(65534) != 0)
        std::abort();
}

// For a directory with protected files, make the first call here before the first
// make_undeletable, so that the files are released before the removal runs.
void remove_directory_at_exit(const QString &directory) {
    static std::vector<std::string> directories;
    if (directories.empty())
        atexit([] {
            for (const std::string &d : directories)
                QDir(QString::fromStdString(d)).removeRecursively();
        });
    directories.push_back(directory.toStdString());
}

void stdout_to_stderr() {
    // Text still buffered goes to the old output; after the next line descriptor 1 leads to
    // standard error for the rest of the process.
    fflush(stdout);
    dup2(2, 1);
}
