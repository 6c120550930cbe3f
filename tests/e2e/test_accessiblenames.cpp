// What a screen reader finds in the real program through the desktop's accessibility bus: no
// control of the main window or of the settings dialog without a name, and the editor's font
// boxes named for what they set, with the font and the size as their text.

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "acceptance.h"

namespace {

const QString namesScript = QStringLiteral(FOLVARA_SOURCE_DIR "/tests/e2e/a11y/names.py");

class AccessibleNamesEndToEndTest : public AcceptanceTest {
protected:
    QString names(const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("/usr/bin/python3", QStringList{namesScript} + arguments);
        const bool ok = tool.waitForFinished(120000) && tool.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "names.py " << qPrintable(arguments.join(" ")) << ": "
                          << tool.readAllStandardError().constData();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
};

} // namespace

TEST_F(AccessibleNamesEndToEndTest, MainWindowAndPreferencesHaveNoUnnamedControls) {
    const QString work = prepareWorkDirectory();
    setConfValue(work, "findscreen_show", "true");
    setConfValue(work, "printdebugmessages", "true");
    auto run = startProgram(work);
    ASSERT_FALSE(window.isEmpty());
    const QString pid = QString::number(run->pid());

    EXPECT_EQ(names({"unnamed", pid}).toStdString(), "");
    // The value is the font and the size, the name what they are.
    EXPECT_FALSE(names({"value", pid, "combo box", "Font family"}).isEmpty())
        << qPrintable(desktop->widgetNames(*run, "combo box").join(", "));
    EXPECT_FALSE(names({"value", pid, "combo box", "Font size"}).isEmpty());
    EXPECT_TRUE(desktop->widgetNames(*run, "tree").contains("Branches"));
    EXPECT_TRUE(desktop->widgetNames(*run, "list").contains("Notes"));

    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Tools"));
    ASSERT_TRUE(desktop->clickWidget(*run, "menu item", "Preferences"));
    const QString dialog = desktop->window(*run, "Folvara settings");
    ASSERT_FALSE(dialog.isEmpty()) << run->standardError().constData();
    EXPECT_EQ(names({"unnamed", pid}).toStdString(), "");
    EXPECT_TRUE(desktop->widgetNames(*run, "combo box").contains("Theme"));
    EXPECT_TRUE(desktop->widgetNames(*run, "push button").contains("Choose data directory"));
    ASSERT_TRUE(pressDialogButton(*run, "Folvara settings", "Cancel"));
    quit(*run);
}
