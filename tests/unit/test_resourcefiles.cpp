// Icons and the translation come from the work directory when it has them, and from the copies
// compiled into the program when it does not: no button goes blank, no interface falls back to
// English only because a file is missing.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include "resourcefiles.h"
#include "testsupport.h"

namespace {

const QString sourcePictures = QStringLiteral(FOLVARA_SOURCE_DIR "/resource/pic");

// A 16 by 16 drawing of one colour, distinct from every icon the program ships.
const QByteArray plainSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"#00ff00\"/></svg>";

QImage rendered(const QIcon &icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

int painted_pixels(const QImage &image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

// A current directory of the test's own, standing for a work directory or any other place the
// program may be started from.
class ResourceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        ASSERT_TRUE(QDir().mkpath("resource/pic"));
        ASSERT_TRUE(QDir().mkpath("resource/translations"));
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir dir;
    QString previous;
};

TEST_F(ResourceFilesTest, EveryIconOfTheSourceTreeIsCompiledInUnchanged) {
    const QStringList names = QDir(sourcePictures).entryList({"*.svg"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile compiled(":/resource/pic/" + name);
        ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
        EXPECT_EQ(compiled.readAll(), read_file(sourcePictures + "/" + name));
    }
}

TEST_F(ResourceFilesTest, IconComesFromTheCurrentDirectoryWhenItDrawsElseFromTheProgram) {
    const QImage builtIn = rendered(QIcon(":/resource/pic/edit_bold.svg"));
    ASSERT_GT(painted_pixels(builtIn), 0);

    struct Case {
        const char *what;
        QByteArray fileContent; // empty: no file
        bool fromWorkDirectory;
    };
    const Case cases[] = {
        {"file present", plainSquare, true},
        {"file missing", QByteArray(), false},
        {"file cut short", plainSquare.left(40), false},
        {"file not an SVG", "\x89PNG nonsense", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove("resource/pic/edit_bold.svg");
        if (!c.fileContent.isEmpty())
            write_file("resource/pic/edit_bold.svg", c.fileContent);

        for (const char *path : {"resource/pic/edit_bold.svg", "./resource/pic/edit_bold.svg"}) {
            SCOPED_TRACE(path);
            const QIcon icon = load_icon(path);
            ASSERT_FALSE(icon.isNull());
            const QImage image = rendered(icon);
            if (c.fromWorkDirectory) {
                EXPECT_EQ(painted_pixels(image), 16 * 16);
                EXPECT_EQ(image.pixel(8, 8), qRgb(0, 255, 0));
            } else {
                EXPECT_EQ(image, builtIn);
            }
        }
    }
}

TEST_F(ResourceFilesTest, StartedOutsideAnyWorkDirectoryEveryIconStillDraws) {
    ASSERT_TRUE(QDir("resource").removeRecursively());
    for (const QString &name : QDir(sourcePictures).entryList({"*.svg"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GT(painted_pixels(rendered(load_icon("resource/pic/" + name))), 0);
    }
}

TEST_F(ResourceFilesTest, AnIconThatExistsNowhereGivesNoIcon) {
    EXPECT_TRUE(load_icon("resource/pic/no_such_icon.svg").isNull());
}

// Every icon the code names must have a copy in the program, and must be loaded through
// load_icon: a QIcon made straight from the relative path goes blank where the file is missing.
TEST_F(ResourceFilesTest, CodeLoadsIconsOnlyThroughTheFallback) {
    const QRegularExpression named(R"re("(?:\./)?(resource/pic/[A-Za-z0-9_]+\.svg)")re");
    const QRegularExpression direct(R"re(QIcon\s*\(\s*"(?:\./)?resource/pic/)re");
    QDirIterator files(FOLVARA_SOURCE_DIR "/src", {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    int iconNames = 0;
    while (files.hasNext()) {
        const QString fileName = files.next();
        const QString text = QString::fromUtf8(read_file(fileName));
        SCOPED_TRACE(fileName.toStdString());
        EXPECT_FALSE(text.contains(direct));
        for (auto match = named.globalMatch(text); match.hasNext();) {
            const QString path = match.next().captured(1);
            ++iconNames;
            EXPECT_TRUE(QFileInfo(":/" + path).isFile()) << path.toStdString();
        }
    }
    EXPECT_GT(iconNames, 0);
}

TEST_F(ResourceFilesTest, TranslationComesFromTheWorkDirectoryWhenItLoadsElseFromTheProgram) {
    const QString workFile = dir.path() + "/resource/translations/folvara_ru.qm";
    const QString builtIn = ":/resource/translations/folvara_ru.qm";
    ASSERT_TRUE(QFileInfo(builtIn).isFile());

    struct Case {
        const char *what;
        QByteArray fileContent; // empty: no file
        QString expectedFile;
    };
    QFile compiled(builtIn);
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const Case cases[] = {
        {"file present", compiled.readAll(), workFile},
        {"file missing", QByteArray(), builtIn},
        {"file broken", "not a translation", builtIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(workFile);
        if (!c.fileContent.isEmpty())
            write_file(workFile, c.fileContent);

        QTranslator translator;
        EXPECT_EQ(load_translation(translator, dir.path(), "ru"), c.expectedFile);
        EXPECT_EQ(translator.translate("MainWindow", "&Quit"), QString::fromUtf8("В&ыход"));
    }
}

TEST_F(ResourceFilesTest, LanguageWithoutTranslationLoadsNothing) {
    QTranslator translator;
    EXPECT_EQ(load_translation(translator, dir.path(), "en"), QString());
    EXPECT_TRUE(translator.isEmpty());
}

} // namespace
