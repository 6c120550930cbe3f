// The program as cmake --install lays it out: the files in their usual places, a desktop entry
// that desktop-file-validate accepts, and a start through the entry's launcher with a fresh home
// directory that prepares $HOME/.folvara and runs the program there.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "e2esupport.h"

namespace {

// Installs the build tree with cmake into temporary places, compares the result with the source
// and build trees, and finally starts the program through the installed launcher. The tests share
// two steps: install() runs first, then either expect_installed_layout() checks the files or the
// desktop entry's Exec value is started. Paths are handled in two parts, the root where files are
// staged and the prefix they will have in use, because the desktop entry must name only the
// latter.
const QByteArray banner = "\n\rStart Folvara v.1.27\n\r";

// The exit code stays -1 for a tool that did not start, crashed or ran out of time, so a
// comparison with 0 fails in those cases too. The output holds standard output and standard error
// together.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

class InstallationTest : public EndToEndTest {
protected:
    ToolRun run_tool(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &env, int timeoutMs = 120000) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        ToolRun result;
        if (tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit)
            result.exitCode = tool.exitCode();
        // Read after a failure as well, so that a tool that timed out still leaves what it had
        // printed for the test's message.
        result.output = tool.readAll();
        return result;
    }

    // Installs the build tree; destDir stages the files below another root as packagers do.
    void install(const QString &prefix, const QString &destDir = QString()) {
        const QString cmake = QStandardPaths::findExecutable("cmake");
        ASSERT_FALSE(cmake.isEmpty());
        // A copy, so DESTDIR reaches this one cmake run and not the programs started later from
        // the fixture's environment.
        QProcessEnvironment env = environment;
        // With DESTDIR set to <root>/stage and the prefix /opt/folvara, the files land in
        // <root>/stage/opt/folvara while the prefix itself stays /opt/folvara.
        if (!destDir.isEmpty())
            env.insert("DESTDIR", destDir);
        const ToolRun result =
            run_tool(cmake, {"--install", FOLVARA_BUILD_DIR, "--prefix", prefix}, env);
        ASSERT_EQ(result.exitCode, 0) << result.output.constData();
    }

    // Returned as a set, so two directories compare equal whatever order they are listed in. Only
    // names are compared, and a missing directory gives an empty set.
    static QSet<QString> file_names(const QString &directory, const QString &mask) {
        const QStringList names = QDir(directory).entryList({mask}, QDir::Files);
        return QSet<QString>(names.begin(), names.end());
    }

    // Gives the value of the first line that starts with the key and an equals sign, or a null
    // string when there is none. Matching from the line's start keeps "Exec" from picking up
    // "TryExec=". Quotes around a value are kept, which the test of the prefix with a space relies
    // on.
    static QString desktop_value(const QString &entryFile, const QString &key) {
        const QString text = QString::fromUtf8(read_whole_file(entryFile));
        for (const QString &line : text.split('\n'))
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        return QString();
    }

    // The installed files of one prefix, checked against the source tree.
    void expect_installed_layout(const QString &root, const QString &prefix) {
        const QString top = root + prefix;
        for (const char *program :
             {"/bin/folvara", "/bin/folvara-launch", "/share/folvara/prepare-workdir.sh"}) {
            SCOPED_TRACE(program);
            EXPECT_TRUE(QFileInfo(top + QString(program)).isExecutable());
        }
        EXPECT_EQ(file_names(top + "/share/folvara/pic", "*.svg"),
                  file_names(QString(FOLVARA_SOURCE_DIR) + "/resource/pic", "*.svg"));
        EXPECT_EQ(file_names(top + "/share/folvara/translations", "*.qm"),
                  file_names(QString(FOLVARA_BUILD_DIR) + "/translations", "*.qm"));
        // Two empty sets are equal, so the comparison above would also pass if no translations had
        // been built at all.
        EXPECT_FALSE(file_names(top + "/share/folvara/translations", "*.qm").isEmpty());
        for (const char *starter : {"conf.ini", "editorconf.ini", "data/folvara.xml"}) {
            SCOPED_TRACE(starter);
            EXPECT_EQ(read_whole_file(top + "/share/folvara/starter/" + starter),
                      read_whole_file(QString(FOLVARA_SOURCE_DIR) + "/resource/starter/" +
                                      QString(starter)));
        }
        EXPECT_EQ(read_whole_file(top + "/share/icons/hicolor/scalable/apps/folvara.svg"),
                  read_whole_file(QString(FOLVARA_SOURCE_DIR) + "/resource/pic/logo.svg"));

        const QString entry = top + "/share/applications/folvara.desktop";
        ASSERT_TRUE(QFileInfo(entry).isFile());
        const ToolRun validation = run_tool("desktop-file-validate", {entry}, environment);
        EXPECT_EQ(validation.exitCode, 0) << validation.output.constData();
        // The validator can print warnings and still exit with 0. Its two channels are merged by
        // run_tool(), so an empty output means it had nothing to say on either.
        EXPECT_EQ(validation.output, QByteArray()) << validation.output.constData();
        // The entry names the launcher where it ends up, not where it was staged.
        EXPECT_EQ(desktop_value(entry, "TryExec"), prefix + "/bin/folvara-launch");
        // A theme name without a path or suffix, which the icon installed under hicolor as
        // folvara.svg answers to.
        EXPECT_EQ(desktop_value(entry, "Icon"), "folvara");
    }
};

TEST_F(InstallationTest, StagedInstallPutsEveryFileInItsPlace) {
    const QString stage = root.path() + "/stage";
    install("/opt/folvara", stage);
    expect_installed_layout(stage, "/opt/folvara");
    EXPECT_EQ(desktop_value(stage + "/opt/folvara/share/applications/folvara.desktop", "Exec"),
              "/opt/folvara/bin/folvara-launch");
}

TEST_F(InstallationTest, PrefixWithASpaceIsQuotedInTheDesktopEntry) {
    const QString prefix = root.path() + "/my programs";
    install(prefix);
    expect_installed_layout(QString(), prefix);
    // Exec is a command line, where a space would split the path, so it must be quoted. TryExec is
    // a plain path and is expected without quotes by the layout check above.
    EXPECT_EQ(desktop_value(prefix + "/share/applications/folvara.desktop", "Exec"),
              "\"" + prefix + "/bin/folvara-launch\"");
}

TEST_F(InstallationTest, DesktopEntryStartPreparesTheHomeWorkDirectoryAndRuns) {
    const QString prefix = root.path() + "/prefix";
    install(prefix);
    const QString entry = prefix + "/share/applications/folvara.desktop";
    const QString launcher = desktop_value(entry, "Exec");
    // The Exec value is used directly as a file name, so a value with quotes or arguments would
    // stop the test here.
    ASSERT_TRUE(QFileInfo(launcher).isExecutable()) << launcher.toStdString();

    // Started the way a desktop starts it: from somewhere else, with a home never used before.
    const QString home = environment.value("HOME");
    const QString work = home + "/.folvara";
    // The directory must not exist yet, or the files found in it later would not show that this
    // start made them.
    ASSERT_FALSE(QFileInfo::exists(work));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root.path());
    program.start(launcher, {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QByteArray out;
    QByteArray windowId;
    // Up to 600 rounds, each waiting at most 100 ms for output before it looks for the window; the
    // loop ends early once the window is found or the program has stopped.
    for (int attempt = 0; attempt < 600 && windowId.isEmpty(); ++attempt) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
        if (program.state() == QProcess::NotRunning)
            break;
        QProcess search;
        search.setProcessEnvironment(environment);
        // The search uses the id of the process started here, so the window is found only if the
        // program runs under the launcher's own process id.
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        search.waitForFinished(10000);
        // Splitting an empty result still gives one empty element, which the check below skips.
        for (const QByteArray &id : search.readAllStandardOutput().trimmed().split('\n')) {
            if (id.isEmpty())
                continue;
            QProcess name;
            name.setProcessEnvironment(environment);
            name.start("xdotool", {"getwindowname", QString::fromLatin1(id)});
            name.waitForFinished(10000);
            // The main window is the one titled exactly so; a "Critical error" box is not.
            if (name.readAllStandardOutput().trimmed() == "Folvara")
                windowId = id;
        }
    }
    // Collects what arrived after the last read in the loop, since the checks below need the whole
    // output.
    out += program.readAllStandardOutput();
    ASSERT_FALSE(windowId.isEmpty())
        << out.constData() << program.readAllStandardError().constData();

    EXPECT_TRUE(out.contains("Prepared work directory " + work.toUtf8())) << out.constData();
    EXPECT_TRUE(out.contains(banner)) << out.constData();
    for (const char *file : {"conf.ini", "editorconf.ini", "data/folvara.xml",
                             "resource/pic/edit_bold.svg", "resource/translations/folvara_ru.qm"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo(work + "/" + QString(file)).isFile());
    }
    EXPECT_TRUE(QFileInfo(work + "/trash").isDir());
    {
        // The block ends the QSettings object before the program is told to close.
        QSettings conf(work + "/conf.ini", QSettings::IniFormat);
        EXPECT_EQ(conf.value("folvadir").toString(), work + "/data");
        EXPECT_EQ(conf.value("trashdir").toString(), work + "/trash");
    }

    // Closed as a window manager's close button does: without a tray the program ends normally.
    const QString helper = QString(FOLVARA_SOURCE_DIR) + "/tests/e2e/xdesktop.py";
    const ToolRun close = run_tool("/usr/bin/python3", {helper, "close", windowId}, environment);
    EXPECT_EQ(close.exitCode, 0) << close.output.constData();
    // The exit status and code below mean something only once the process has finished.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
}

} // namespace
