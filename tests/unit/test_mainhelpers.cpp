/*
 * Tests the helpers that report to the user or look up widgets: the message handler, the fatal
 * error box, find_object() and the information window. Calls that end the program run as death
 * tests in a child process, whose exit and stderr are then checked. The fixtures put back the
 * global state they touch, the debug message setting and pMainWindow, because later tests in the
 * same process would see it.
 */
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

#include "appconfig.h"
#include "main.h"
#include "testsupport.h"

namespace {

class MessageHandlerTest : public ::testing::Test {
protected:
    // Sets the value to true whatever it was before, so a test that switched messages off does not
    // silence the next one.
    void TearDown() override { folvaraconfig.set_printdebugmessages(true); }

    // Returns what the handler wrote for one message. It cannot be used for QtFatalMsg: the
    // handler aborts, and the captured text would never be fetched.
    static std::string printed(QtMsgType type, const char *text) {
        ::testing::internal::CaptureStderr();
        myMessageOutput(type, text);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(MessageHandlerTest, PrefixesByMessageType) {
    folvaraconfig.set_printdebugmessages(true);
    EXPECT_EQ(printed(QtDebugMsg, "hello"), "[DBG] hello\n");
    EXPECT_EQ(printed(QtInfoMsg, "info"), "[DBG] info\n");
    EXPECT_EQ(printed(QtWarningMsg, "careful"), "[WRN] careful\n");
    EXPECT_EQ(printed(QtCriticalMsg, "bad"), "[CRERR] bad\n");
}

TEST_F(MessageHandlerTest, SettingIsReadForEveryMessage) {
    folvaraconfig.set_printdebugmessages(false);
    EXPECT_EQ(printed(QtDebugMsg, "a"), "");
    EXPECT_EQ(printed(QtWarningMsg, "b"), "");

    folvaraconfig.set_printdebugmessages(true);
    EXPECT_EQ(printed(QtDebugMsg, "now"), "[DBG] now\n");
}

TEST_F(MessageHandlerTest, QtMessagesGoThroughTheHandler) {
    folvaraconfig.set_printdebugmessages(true);
    ::testing::internal::CaptureStderr();
    // The handler must already be installed when this runs; the test relies on that and does not
    // install it.
    qWarning("from %s", "qt");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[WRN] from qt\n");
}

TEST_F(MessageHandlerTest, FatalMessageAbortsAndIsAlwaysPrinted) {
    // The abort kills only the child process. The same goes for the setting switched off in the
    // second case below: it changes the child's copy, not this process.
    EXPECT_EXIT(myMessageOutput(QtFatalMsg, "boom"), ::testing::KilledBySignal(SIGABRT),
                "\\[FTERR\\] boom");
    // Why the program could not go on is never kept from the user.
    EXPECT_EXIT(
        {
            folvaraconfig.set_printdebugmessages(false);
            myMessageOutput(QtFatalMsg, "quiet");
        },
        ::testing::KilledBySignal(SIGABRT), "\\[FTERR\\] quiet");
}

TEST_F(MessageHandlerTest, CriticalMessagesArePrintedWhateverTheSetting) {
    folvaraconfig.set_printdebugmessages(false);
    EXPECT_EQ(printed(QtCriticalMsg, "no display"), "[CRERR] no display\n");
    // Shows that the setting really was off, so the critical message above was printed in spite of
    // it.
    EXPECT_EQ(printed(QtWarningMsg, "careful"), "");
}

TEST(CriticalError, ShowsItsBoxAndEndsWithStatusOne) {
    EXPECT_FATAL(critical_error("Something broke"),
                 "\\[BOX\\] Critical error: Something broke\n\n Programm was closed\\.");
}

// Builds a label three levels below the window, so that a search through direct children alone
// would miss it. The widgets belong to their parents and go with the window, which is new for each
// test.
class FindObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setObjectName("mainwindow");
        auto *central = new QWidget(&window);
        auto *inner = new QWidget(central);
        auto *label = new QLabel(inner);
        label->setObjectName("deeplabel");
        window.setCentralWidget(central);
        pMainWindow = &window;
    }

    // Runs before the window member is destroyed, so the global pointer is never left dangling.
    void TearDown() override { pMainWindow = nullptr; }

    QMainWindow window;
};

TEST_F(FindObjectTest, FindsTheWindowItselfAndDeepDescendants) {
    EXPECT_EQ(find_object<QMainWindow>("mainwindow"), &window);
    QLabel *label = find_object<QLabel>("deeplabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "deeplabel");
    // A base class is accepted as the type: the label is also a QWidget.
    EXPECT_NE(find_object<QWidget>("deeplabel"), nullptr);
}

TEST_F(FindObjectTest, FailuresEndTheProgramWithTheirMessage) {
    // The name belongs to the window itself but the type does not fit. Death tests match stderr
    // only, so stdout is redirected first in the child to have a message printed there matched
    // too.
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            find_object<QPushButton>("mainwindow");
        },
        ::testing::ExitedWithCode(1),
        "find_object\\(\\): Can't find mainwindow object. Check <type> in function call\n");
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            find_object<QLabel>("nosuchname");
        },
        ::testing::ExitedWithCode(1),
        "find_object\\(\\): Can't find object with name nosuchname\n");
    // Here the object exists below the window and only the type is wrong, which gives a different
    // message from an unknown name.
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            find_object<QPushButton>("deeplabel");
        },
        ::testing::ExitedWithCode(1),
        "find_object\\(\\): Object deeplabel find, but can't convert type. Check <type> in "
        "function call\n");
}

TEST(InfoWindow, ShowsPlainTextInAModalWindowThatClosesItsButton) {
    // info_window() hands back no pointer, so its window is found as the visible top-level widget
    // that was not there before the call.
    const QWidgetList before = QApplication::topLevelWidgets();
    info_window("<b>not bold</b>\nsecond line");

    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->parentWidget(), nullptr);

    auto *text = window->findChild<QTextEdit *>();
    ASSERT_NE(text, nullptr);
    // Had the text been taken as HTML, the tags would be missing from the plain text.
    EXPECT_EQ(text->toPlainText(), "<b>not bold</b>\nsecond line");
    // It shows the note's markup; nothing typed there would reach the note.
    EXPECT_TRUE(text->isReadOnly());

    auto *button = window->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // The click is delivered before mouseClick() returns, so the result can be checked at once
    // without running an event loop.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
