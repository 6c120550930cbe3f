// The preparation script writes the work directory's own paths into conf.ini; whatever
// characters the path holds, the program must read back exactly that path.

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PrepareWorkDirTest, PathsWithSpecialCharactersReachConfIniUnchanged) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char *name : {"plain", "with space", "a&b", "back\\slash", "quote\"d", "it's",
                             "dollar$HOME", "\\n&\\&"}) {
        SCOPED_TRACE(name);
        const QString target = root.path() + "/" + QString::fromUtf8(name) + "/work";
        QProcess script;
        script.start("bash",
                     {FOLVARA_SOURCE_DIR "/scripts/prepare-workdir.sh", target, FOLVARA_BUILD_DIR});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().constData();

        QSettings conf(target + "/conf.ini", QSettings::IniFormat);
        EXPECT_EQ(conf.value("folvadir").toString().toStdString(),
                  (target + "/data").toStdString());
        EXPECT_EQ(conf.value("trashdir").toString().toStdString(),
                  (target + "/trash").toStdString());
        EXPECT_TRUE(QDir(target + "/data/base").exists());
        EXPECT_TRUE(QDir(target + "/trash").exists());
    }
}

} // namespace
