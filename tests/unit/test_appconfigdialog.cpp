// The application settings dialog opened from Tools -> Preferences in the real main window: what
// its pages store, what they refuse, the directory choosers, and the restart that a new data
// directory or language needs.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "appconfigpage_main.h"
#include "appconfigpage_misc.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "trashmonitoring.h"

namespace {

const QString restartText = "The program will have to be restarted for changes to take effect.";
const QString settingsTitle = "Folvara settings";

template <class T>
T *field(QWidget *dialog, const char *name) {
    T *found = dialog->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The "..." button of a directory row: the first chooser is the data directory's.
QToolButton *chooser(QWidget *dialog, int row) {
    const QList<QToolButton *> buttons =
        dialog->findChild<AppConfigPage_Main *>()->findChildren<QToolButton *>();
    EXPECT_EQ(buttons.size(), 2);
    return buttons.value(row);
}

// Answers the settings dialog once and every box with OK (or with the answer given, where the box
// offers it). Unlike a script of steps it never
// takes the settings dialog for a new window when it is active again for the moment between a
// box closing and the dialog closing.
class SettingsAnswers : public QObject {
public:
    SettingsAnswers(std::function<void(QWidget *)> fill, QDialogButtonBox::StandardButton button,
                    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok)
        : fill(std::move(fill))
        , button(button)
        , boxAnswer(boxAnswer) {
        connect(&timer, &QTimer::timeout, this, &SettingsAnswers::poll);
        timer.start(5);
    }

    QStringList seen;
    bool dialogAnswered = false;

private:
    void poll() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        for (const QPointer<QWidget> &done : answered)
            if (done == modal)
                return;
        answered << modal;

        auto *box = qobject_cast<QMessageBox *>(modal);
        seen << (box != nullptr ? modal->windowTitle() + ": " + box->text() : modal->windowTitle());
        if (box != nullptr) {
            QAbstractButton *answer = box->button(boxAnswer);
            if (answer == nullptr)
                answer = box->button(QMessageBox::Ok);
            ASSERT_NE(answer, nullptr) << qPrintable(box->text());
            QTimer::singleShot(0, answer, &QAbstractButton::click);
        } else if (!dialogAnswered) {
            dialogAnswered = true;
            QTimer::singleShot(0, modal, [this, modal] {
                fill(modal);
                click_dialog_button(modal, button);
            });
        } else {
            ADD_FAILURE() << "unexpected window " << qPrintable(modal->windowTitle());
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
        }
    }

    std::function<void(QWidget *)> fill;
    QDialogButtonBox::StandardButton button;
    QMessageBox::StandardButton boxAnswer;
    QList<QPointer<QWidget>> answered;
    QTimer timer;
};

class PreferencesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        open_window();
        window->show();
    }

    // Opens Tools -> Preferences; fill sets the fields, then OK (or Cancel) is clicked; every
    // box is answered with OK. Returns the titles and texts of every window shown.
    QStringList preferences(const std::function<void(QWidget *)> &fill,
                            QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok,
                            QMessageBox::StandardButton boxAnswer = QMessageBox::Ok) {
        SettingsAnswers answers(fill, button, boxAnswer);
        QAction *action = menuAction("&Tools", "&Preferences");
        EXPECT_NE(action, nullptr);
        if (action != nullptr)
            action->trigger();
        EXPECT_TRUE(answers.dialogAnswered);
        return answers.seen;
    }

    // A second data directory with a base of its own.
    QString otherDataDir() {
        const QString dir = tempDir->path() + "/otherdata";
        copy_starter_data(dir);
        return dir;
    }

    QString confText() const {
        return QString::fromUtf8(read_file(process_work_directory() + "/conf.ini"));
    }
};

TEST_F(PreferencesTest, PagesShowTheCurrentSettingsWithTheMainPageFirst) {
    folvaraconfig.set_trashsize(7);
    folvaraconfig.set_trashmaxfilecount(77);
    folvaraconfig.set_cutbranchconfirm(false);
    const QStringList seen = preferences(
        [this](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), settingsTitle);
            auto *list = dialog->findChild<QListWidget *>();
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), "Main");
            EXPECT_EQ(list->item(1)->text(), "Misc");
            auto *pages = dialog->findChild<QStackedWidget *>();
            EXPECT_NE(qobject_cast<AppConfigPage_Main *>(pages->currentWidget()), nullptr);

            EXPECT_EQ(field<QLineEdit>(dialog, "folvadir")->text(), dataDir());
            EXPECT_EQ(field<QLineEdit>(dialog, "trashdir")->text(), trashDir());
            EXPECT_EQ(field<QSpinBox>(dialog, "trashsize")->value(), 7);
            EXPECT_EQ(field<QSpinBox>(dialog, "trashsize")->maximum(), 1000);
            EXPECT_EQ(field<QSpinBox>(dialog, "trashmaxfilecount")->value(), 77);
            EXPECT_EQ(field<QSpinBox>(dialog, "trashmaxfilecount")->maximum(), 3000);
            EXPECT_EQ(field<QComboBox>(dialog, "interfacelanguage")->currentText(), "en");
            EXPECT_FALSE(field<QCheckBox>(dialog, "cutbranchconfirm")->isChecked());
            EXPECT_TRUE(field<QCheckBox>(dialog, "printdebugmessages")->isChecked());

            list->setCurrentRow(1);
            EXPECT_NE(qobject_cast<AppConfigPage_Misc *>(pages->currentWidget()), nullptr);
        },
        QDialogButtonBox::Cancel);
    EXPECT_EQ(seen, QStringList{settingsTitle});
}

TEST_F(PreferencesTest, ChangesThatNeedNoRestartAreStoredWithoutWarning) {
    const QString otherTrash = tempDir->path() + "/othertrash";
    ASSERT_TRUE(QDir().mkpath(otherTrash));

    struct Case {
        const char *what;
        std::function<void(QWidget *)> fill;
        std::function<bool()> stored;
    };
    const QList<Case> cases = {
        {"trash size", [](QWidget *d) { field<QSpinBox>(d, "trashsize")->setValue(17); },
         [] { return folvaraconfig.get_trashsize() == 17; }},
        {"file limit", [](QWidget *d) { field<QSpinBox>(d, "trashmaxfilecount")->setValue(321); },
         [] { return folvaraconfig.get_trashmaxfilecount() == 321; }},
        {"trash directory",
         [otherTrash](QWidget *d) { field<QLineEdit>(d, "trashdir")->setText(otherTrash); },
         [otherTrash] { return folvaraconfig.get_trashdir() == otherTrash; }},
        {"cut confirmation",
         [](QWidget *d) { field<QCheckBox>(d, "cutbranchconfirm")->setChecked(false); },
         [] { return !folvaraconfig.get_cutbranchconfirm(); }},
        {"debug printing",
         [](QWidget *d) { field<QCheckBox>(d, "printdebugmessages")->setChecked(false); },
         [] { return !folvaraconfig.get_printdebugmessages(); }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(preferences(c.fill), QStringList{settingsTitle});
        EXPECT_TRUE(c.stored());
        // No quit is on its way.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
    EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "en");
}

// A new data directory and a new language need one restart: one warning, then the program ends
// the way Quit ends it, so the note being written and the session are saved as well.
TEST_F(PreferencesTest, DataDirectoryAndLanguageTogetherWarnOnceAndEndTheProgramAfterSaving) {
    const QString other = otherDataDir();
    textArea()->setFocus();
    QTest::keyClicks(textArea(), "Typed before the restart");

    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    QStringList seen;
    QTimer::singleShot(0, window.get(), [&] {
        seen = preferences(
            [other](QWidget *d) {
                field<QLineEdit>(d, "folvadir")->setText(other);
                field<QComboBox>(d, "interfacelanguage")->setCurrentText("ru");
            },
            QDialogButtonBox::Ok);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(10000);
    const int status = QApplication::exec();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen, QStringList({settingsTitle, "Warning: " + restartText}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(read_file(noteFile("0000001001")).contains("Typed before the restart"));

    // The window stores the session as the program ends.
    folvaraconfig.set_mainwingeometry(1, 2, 3, 4);
    close_window();
    EXPECT_NE(folvaraconfig.get_mainwingeometry(), QRect(1, 2, 3, 4));
    QCoreApplication::processEvents();
    const QString conf = confText();
    EXPECT_TRUE(conf.contains(
        QRegularExpression("^interfacelanguage=ru$", QRegularExpression::MultilineOption)))
        << qPrintable(conf);
    EXPECT_TRUE(conf.contains(other)) << qPrintable(conf);
}

TEST_F(PreferencesTest, RefusedDirectoriesWarnAndKeepTheirOldValues) {
    const QString emptyDir = tempDir->path() + "/nobase";
    ASSERT_TRUE(QDir().mkpath(emptyDir));
    const QString missing = tempDir->path() + "/missing";

    struct Case {
        const char *input;
        QString value;
        QString warning;
    };
    const QList<Case> cases = {
        {"folvadir", missing,
         "Warning: The data directory does not exists or unavailable for reading."},
        {"folvadir", emptyDir,
         "Warning: The data directory holds no readable knowledge base file " + emptyDir +
             "/folvara.xml."},
        {"trashdir", missing,
         "Warning: The trash directory does not exists or unavailable for reading."},
    };

    int size = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.value));
        ++size;
        const QStringList seen = preferences([&c, size](QWidget *d) {
            field<QLineEdit>(d, c.input)->setText(c.value);
            field<QSpinBox>(d, "trashsize")->setValue(size);
        });
        // No restart for a refused directory, and the other values are stored all the same.
        EXPECT_EQ(seen, QStringList({settingsTitle, c.warning}));
        EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
        EXPECT_EQ(folvaraconfig.get_trashdir(), trashDir());
        EXPECT_EQ(folvaraconfig.get_trashsize(), static_cast<unsigned>(size));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
    }
}

// The trash moves files in and deletes the oldest of its own: it needs a directory apart from
// the base, and a directory with the user's files in it is taken only when the user says so.
TEST_F(PreferencesTest, TrashDirectoryApartFromTheBaseAndHoldingOtherFilesOnlyWhenAsked) {
    const QString documents = tempDir->path() + "/documents";
    write_file(documents + "/report.pdf", "pdf");
    write_file(documents + "/.hidden", "h");
    write_file(documents + "/0000000001_text.html", "an earlier trash's own");
    const QString askText =
        "Trash directory: The directory " + documents +
        " holds files that the trash did not put there, 2 in all. The trash "
        "never deletes them, but they would lie among the deleted notes.\n\nUse it "
        "as the trash directory all the same?";
    auto refused = [this](const QString &dir) {
        return "Warning: The trash directory " + dir + " is the data directory " + dataDir() +
               ", lies inside it or holds it. The trash needs a directory of its own.";
    };

    struct Case {
        QString value;
        QMessageBox::StandardButton answer;
        QString seen;
        bool taken;
    };
    const QList<Case> cases = {
        {dataDir(), QMessageBox::Ok, refused(dataDir()), false},
        {dataDir() + "/base", QMessageBox::Ok, refused(dataDir() + "/base"), false},
        {tempDir->path(), QMessageBox::Ok, refused(tempDir->path()), false},
        {documents, QMessageBox::No, askText, false},
        {documents, QMessageBox::Yes, askText, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.value));
        const QStringList seen =
            preferences([&c](QWidget *d) { field<QLineEdit>(d, "trashdir")->setText(c.value); },
                        QDialogButtonBox::Ok, c.answer);
        EXPECT_EQ(seen, QStringList({settingsTitle, c.seen}));
        const QString inUse = c.taken ? c.value : trashDir();
        EXPECT_EQ(folvaraconfig.get_trashdir(), inUse);
        EXPECT_EQ(trashmonitoring.directory(), inUse);
    }
    EXPECT_TRUE(QFileInfo::exists(documents + "/report.pdf"));

    // The same holds the other way round: no data directory inside the trash.
    const QString dataInTrash = documents + "/data";
    copy_starter_data(dataInTrash);
    EXPECT_EQ(
        preferences([&](QWidget *d) { field<QLineEdit>(d, "folvadir")->setText(dataInTrash); }),
        QStringList({settingsTitle, "Warning: The data directory " + dataInTrash +
                                        " is the trash directory " + documents +
                                        ", lies inside it or holds it. The trash needs a "
                                        "directory of its own."}));
    EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
}

// The new trash is used at once, as the field's tip says, and its lower limit does not reach the
// old directory.
TEST_F(PreferencesTest, NewTrashDirectoryIsUsedAtOnceAndTheOldOneKeepsItsFiles) {
    for (int i = 0; i < 27; ++i)
        write_file(trashDir() + QString("/%1_text.html").arg(i + 1, 10, 10, QChar('0')), "old");
    trashmonitoring.init(trashDir());
    const QString newTrash = tempDir->path() + "/newtrash";
    ASSERT_TRUE(QDir().mkpath(newTrash));

    preferences([&](QWidget *d) {
        EXPECT_TRUE(field<QLineEdit>(d, "trashdir")->toolTip().contains("used at once"));
        field<QLineEdit>(d, "trashdir")->setText(newTrash);
        field<QSpinBox>(d, "trashmaxfilecount")->setValue(5);
    });
    const QString note = dataDir() + "/base/0000001005";
    const QStringList noteFiles = QDir(note).entryList(QDir::Files);
    ASSERT_FALSE(noteFiles.isEmpty());
    remove_directory_to_trash(note);

    EXPECT_EQ(trashFiles().size(), 27);
    EXPECT_EQ(QDir(newTrash).entryList(QDir::Files).size(), qMin(noteFiles.size(), 5));
    EXPECT_EQ(trashmonitoring.directory(), newTrash);
}

TEST_F(PreferencesTest, ChoosersFillTheLineEditWithEitherButtonAndCancelStoresNothing) {
    const QString other = otherDataDir();
    const QString otherTrash = tempDir->path() + "/othertrash";
    ASSERT_TRUE(QDir().mkpath(otherTrash + "/inner"));

    // Each window gets one step; the settings dialog comes back after each chooser.
    {
        ModalScript script;
        script
            .then([](QWidget *d) { chooser(d, 0)->click(); })
            // Cancel in the chooser still hands over the directory it was showing.
            .then([other](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), "Select data directory");
                EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
                dialog->setDirectory(other);
                dialog->reject();
            })
            .then([other](QWidget *d) {
                EXPECT_EQ(field<QLineEdit>(d, "folvadir")->text().toStdString(),
                          other.toStdString());
                chooser(d, 1)->click();
            })
            // A directory picked in the chooser and confirmed is the one handed over.
            .then([otherTrash](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), "Select trash directory");
                dialog->setDirectory(otherTrash);
                // As typed into the chooser's name line.
                auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText("inner");
                static_cast<QDialog *>(dialog)->accept();
            })
            .then([otherTrash](QWidget *d) {
                EXPECT_EQ(field<QLineEdit>(d, "trashdir")->text().toStdString(),
                          (otherTrash + "/inner").toStdString());
                click_dialog_button(d, QDialogButtonBox::Cancel);
            });
        menuAction("&Tools", "&Preferences")->trigger();
    }

    // Cancel in the settings dialog stores none of it.
    EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
    EXPECT_EQ(folvaraconfig.get_trashdir(), trashDir());
}

TEST_F(PreferencesTest, DebugPrintingSwitchedOnPrintsTheVeryNextMessage) {
    folvaraconfig.set_printdebugmessages(false);

    testing::internal::CaptureStderr();
    preferences([](QWidget *d) { field<QCheckBox>(d, "printdebugmessages")->setChecked(true); });
    qDebug() << "The very next message";
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(printed.find("Apply changes misc"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[DBG] The very next message"), std::string::npos) << printed;
}

TEST_F(PreferencesTest, StoredLanguageOutsideTheListIsShownAndKept) {
    folvaraconfig.set_interfacelanguage("de");
    const QStringList seen = preferences([](QWidget *d) {
        EXPECT_EQ(field<QComboBox>(d, "interfacelanguage")->currentText(), "de");
    });
    EXPECT_EQ(seen, QStringList{settingsTitle});
    EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "de");
}

} // namespace
