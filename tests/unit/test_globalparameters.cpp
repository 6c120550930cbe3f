/*
 * Checks where GlobalParameters finds its work directory: in the current directory or in .folvara
 * under HOME. Each row of detectionCases gives the conf.ini for both places and the expected
 * winner. SetUp() writes the files into a temporary tree and points the process there before the
 * test body constructs the object. The current directory and HOME belong to the whole process, so
 * TearDown() puts both back.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "globalparameters.h"
#include "testsupport.h"

namespace {

// What a conf.ini holds in one of the two places; None means there is no file.
enum class Conf {
    None,
    V4Folvara,
    V4OtherCase,
    V4OtherProgram,
    V4NoProgramm,
    V3WithDir,
    V3NoDir,
    NoVersion
};

QByteArray conf_text(Conf conf) {
    switch (conf) {
    case Conf::V4Folvara:
        return "[General]\nversion=4\nprogramm=folvara\n";
    case Conf::V4OtherCase:
        return "[General]\nversion=4\nprogramm=Folvara\n";
    case Conf::V4OtherProgram:
        // Neither a higher version nor a folvadir makes up for another program's name.
        return "[General]\nversion=7\nprogramm=someother\nfolvadir=/x\n";
    case Conf::V4NoProgramm:
        return "[General]\nversion=4\nfolvadir=/x\n";
    case Conf::V3WithDir:
        return "[General]\nversion=3\nfolvadir=/x\n";
    case Conf::V3NoDir:
        // The reverse case for an old version: the right program name does not help when folvadir
        // is absent.
        return "[General]\nversion=2\nprogramm=folvara\n";
    case Conf::NoVersion:
        return "[General]\nprogramm=folvara\nfolvadir=/x\n";
    case Conf::None:
        break;
    }
    // Reached for None only, for which SetUp() writes no file at all.
    return QByteArray();
}

enum class Winner { Current, Home, Nobody };

struct DetectionCase {
    const char *name;
    Conf current;
    Conf home;
    Winner winner;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// DetectionCase.
void PrintTo(const DetectionCase &c, std::ostream *os) {
    *os << c.name;
}

class WorkDirectoryDetection : public ::testing::TestWithParam<DetectionCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        currentDir = root.path() + "/current";
        homeDir = root.path() + "/home";
        QDir().mkpath(currentDir);
        // Created in every case, so an existing .folvara directory without an accepted conf.ini
        // must not win.
        QDir().mkpath(homeDir + "/.folvara");
        savedCurrent = QDir::currentPath();
        savedHome = qgetenv("HOME");

        const DetectionCase &c = GetParam();
        if (c.current != Conf::None)
            write_file(currentDir + "/conf.ini", conf_text(c.current));
        if (c.home != Conf::None)
            write_file(homeDir + "/.folvara/conf.ini", conf_text(c.home));

        qputenv("HOME", homeDir.toLocal8Bit());
        QDir::setCurrent(currentDir);
    }

    void TearDown() override {
        // Leaves the temporary tree before root is destroyed, which removes it.
        QDir::setCurrent(savedCurrent);
        qputenv("HOME", savedHome);
    }

    QTemporaryDir root;
    QString currentDir;
    QString homeDir;
    QString savedCurrent;
    QByteArray savedHome;
};

TEST_P(WorkDirectoryDetection, ChoosesTheRightPlace) {
    const DetectionCase &c = GetParam();
    if (c.winner == Winner::Nobody) {
        // Constructing the object is itself the failing step, so there is no work directory to
        // compare afterwards.
        EXPECT_FATAL(GlobalParameters parameters,
                     "Can not find conf.ini, can not set work directory");
        return;
    }

    GlobalParameters parameters;
    const QString expected =
        c.winner == Winner::Current ? QDir(currentDir).absolutePath() : homeDir + "/.folvara";
    EXPECT_EQ(parameters.getWorkDirectory(), expected);
}

// In ProgrammOtherCaseFallsToHome the current directory says "Folvara" and is passed over for the
// home file with "folvara": the comparison respects case.
const DetectionCase detectionCases[] = {
    {"BothPlacesCurrentWins", Conf::V4Folvara, Conf::V4Folvara, Winner::Current},
    {"OnlyCurrent", Conf::V4Folvara, Conf::None, Winner::Current},
    {"OnlyHome", Conf::None, Conf::V4Folvara, Winner::Home},
    {"ProgrammOtherCaseFallsToHome", Conf::V4OtherCase, Conf::V4Folvara, Winner::Home},
    {"OtherProgramFallsToHome", Conf::V4OtherProgram, Conf::V4Folvara, Winner::Home},
    {"V4WithoutProgrammFallsToHome", Conf::V4NoProgramm, Conf::V4Folvara, Winner::Home},
    {"V3WithFolvadirAccepted", Conf::V3WithDir, Conf::V4Folvara, Winner::Current},
    {"V3WithoutFolvadirRejected", Conf::V3NoDir, Conf::V4Folvara, Winner::Home},
    {"NoVersionRejected", Conf::NoVersion, Conf::V4Folvara, Winner::Home},
    {"HomeV3WithFolvadir", Conf::None, Conf::V3WithDir, Winner::Home},
    {"NoVersionAnywhere", Conf::NoVersion, Conf::NoVersion, Winner::Nobody},
    {"NothingAnywhere", Conf::None, Conf::None, Winner::Nobody},
    {"OnlyRejectedFiles", Conf::V4OtherCase, Conf::V3NoDir, Winner::Nobody},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WorkDirectoryDetection, ::testing::ValuesIn(detectionCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
