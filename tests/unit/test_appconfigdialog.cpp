// The application settings dialog opened from Tools -> Preferences in the real main window: what
// its pages store, what they refuse, the directory choosers, and the restart that a new data
// directory or language needs.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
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
#include "focusvisiblestyle.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "programrestarter.h"
#include "singleinstance.h"
#include "themepalette.h"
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

// The button a box is answered with, by its text without the mnemonic mark.
using BoxAnswer = std::function<QString(QMessageBox *)>;

QString answer_ok(QMessageBox *) {
    return "OK";
}

// "Restart now" to the restart question, quitAnswer to the quit's question, OK to the rest.
BoxAnswer restart_now(const QString &quitAnswer = "Yes") {
    return [quitAnswer](QMessageBox *box) -> QString {
        if (box->text() == restartText)
            return "Restart now";
        if (box->windowTitle() == "Quit")
            return quitAnswer;
        return "OK";
    };
}

// Answers the settings dialog once and every box as answer says. Unlike a script of steps it
// never takes the settings dialog for a new window when it is active again for the moment
// between a box closing and the dialog closing.
class SettingsAnswers : public QObject {
public:
    SettingsAnswers(std::function<void(QWidget *)> fill, QDialogButtonBox::StandardButton button,
                    BoxAnswer answer = answer_ok)
        : fill(std::move(fill))
        , button(button)
        , answer(std::move(answer)) {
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
            const QString text = answer(box);
            QTimer::singleShot(0, box, [box, text] {
                for (QAbstractButton *candidate : box->buttons()) {
                    if (candidate->text().remove('&') == text) {
                        candidate->click();
                        return;
                    }
                }
                ADD_FAILURE() << "no button " << qPrintable(text);
                box->close();
            });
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
    BoxAnswer answer;
    QList<QPointer<QWidget>> answered;
    QTimer timer;
};

QImage icon_image(const QIcon &icon) {
    return icon.pixmap(32, 32).toImage();
}

class PreferencesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The work directory's conf.ini is the process's: a language stored by a test before
        // stays there.
        folvaraconfig.set_interfacelanguage("en");
        open_window();
        window->show();
        // What the new process would be started with, and what stood on disk at that moment.
        restarter.set_launcher(
            [this](const QString &program, const QStringList &arguments, const QString &dir) {
                SingleInstance probe(lockedProgram());
                launches << Launch{program, arguments, dir, !probe.isRunning(), confText()};
                return true;
            });
        window->set_program_restarter(&restarter);
    }

    struct Launch {
        QString program;
        QStringList arguments;
        QString directory;
        bool lockFree;
        QString conf;
    };

    // The program path the test's single-instance lock is keyed by.
    QString lockedProgram() const { return tempDir->path() + "/bin/folvara"; }

    // Opens Tools -> Preferences; fill sets the fields, then OK (or Cancel) is clicked; every
    // box is answered as answer says, with OK unless told. Returns the titles and texts of every
    // window shown.
    QStringList preferences(const std::function<void(QWidget *)> &fill,
                            QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok,
                            BoxAnswer answer = answer_ok) {
        SettingsAnswers answers(fill, button, std::move(answer));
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

    static bool confHolds(const QString &conf, const QString &key, const QString &value) {
        return conf.contains(
            QRegularExpression("^" + key + "=" + QRegularExpression::escape(value) + "$",
                               QRegularExpression::MultilineOption));
    }

    // Fills in a new data directory and the language "ru".
    static std::function<void(QWidget *)> restartSettings(const QString &dataDirectory) {
        return [dataDirectory](QWidget *d) {
            field<QLineEdit>(d, "folvadir")->setText(dataDirectory);
            auto *language = field<QComboBox>(d, "interfacelanguage");
            language->setCurrentIndex(language->findData("ru"));
        };
    }

    ProgramRestarter restarter;
    QList<Launch> launches;
};

TEST_F(PreferencesTest, PagesShowTheCurrentSettingsWithTheMainPageFirst) {
    folvaraconfig.set_trashsize(7);
    folvaraconfig.set_trashmaxfilecount(77);
    folvaraconfig.set_trashbasecopies(4);
    folvaraconfig.set_cutbranchconfirm(false);
    const QStringList seen = preferences(
        [this](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), settingsTitle);
            EXPECT_FALSE(icon_image(dialog->windowIcon()).isNull());
            EXPECT_EQ(icon_image(dialog->windowIcon()),
                      icon_image(QIcon(":/resource/pic/logo.svg")));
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
            EXPECT_EQ(field<QSpinBox>(dialog, "trashbasecopies")->value(), 4);
            auto *language = field<QComboBox>(dialog, "interfacelanguage");
            EXPECT_EQ(language->currentText(), "English");
            EXPECT_EQ(language->currentData().toString(), "en");
            ASSERT_EQ(language->count(), 2);
            EXPECT_EQ(language->itemText(1), "Русский");
            auto *theme = field<QComboBox>(dialog, "theme");
            ASSERT_EQ(theme->count(), 3);
            EXPECT_EQ(theme->itemText(0), "System");
            EXPECT_EQ(theme->itemText(1), "Light");
            EXPECT_EQ(theme->itemText(2), "Dark");
            EXPECT_EQ(theme->currentText(), "System");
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
        {"base copies", [](QWidget *d) { field<QSpinBox>(d, "trashbasecopies")->setValue(3); },
         [] { return folvaraconfig.get_trashbasecopies() == 3; }},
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

// A new data directory and a new language need one restart. "Restart now" ends the program the
// way Quit ends it, saving the note being written and the session under the settings it ran
// with; the new ones are written after that, and the program is started again, in the same work
// directory, only once this one has given up its lock.
TEST_F(PreferencesTest, RestartNowSavesEverythingFirstAndStartsTheProgramAgainAfterTheLock) {
    const QString other = otherDataDir();
    const QByteArray otherBase = read_file(other + "/folvara.xml");
    textArea()->setFocus();
    QTest::keyClicks(textArea(), "Typed before the restart");

    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    QStringList seen;
    QTimer::singleShot(0, window.get(), [&] {
        seen = preferences(restartSettings(other), QDialogButtonBox::Ok, restart_now());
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
    EXPECT_EQ(read_file(other + "/folvara.xml"), otherBase);

    // The window stores the session as the program ends; nothing is started meanwhile.
    folvaraconfig.set_mainwingeometry(1, 2, 3, 4);
    close_window();
    EXPECT_NE(folvaraconfig.get_mainwingeometry(), QRect(1, 2, 3, 4));
    EXPECT_TRUE(launches.isEmpty());

    SingleInstance instance(lockedProgram());
    ASSERT_FALSE(instance.isRunning());
    EXPECT_TRUE(restarter.restart_after_release(instance));
    ASSERT_EQ(launches.size(), 1);
    const Launch &launch = launches.first();
    EXPECT_EQ(launch.program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(launch.arguments, QCoreApplication::arguments().mid(1));
    EXPECT_EQ(launch.directory, process_work_directory());
    EXPECT_TRUE(launch.lockFree);
    EXPECT_TRUE(confHolds(launch.conf, "interfacelanguage", "ru")) << qPrintable(launch.conf);
    EXPECT_TRUE(confHolds(launch.conf, "folvadir", other)) << qPrintable(launch.conf);
    // What the end of the window stored was written before the start.
    EXPECT_TRUE(launch.conf.contains("mainwingeometry=")) << qPrintable(launch.conf);
    EXPECT_FALSE(launch.conf.contains("1,2,3,4")) << qPrintable(launch.conf);

    // One restart for one request.
    EXPECT_FALSE(restarter.restart_after_release(instance));
    EXPECT_EQ(launches.size(), 1);
}

// A note that cannot be saved stops the restart's quit. Answered "No", the program goes on with
// the data directory and the language it runs with, in memory and in conf.ini; its next save of
// the base goes into its own data directory, never into the other one.
TEST_F(PreferencesTest, AQuitThatDoesNotGoAheadLeavesTheSettingsThatNeedARestartAsTheyWere) {
    const QString other = otherDataDir();
    QByteArray otherBase = read_file(other + "/folvara.xml");
    otherBase.replace("Reading list", "Another base");
    write_file(other + "/folvara.xml", otherBase);

    textArea()->setFocus();
    QTest::keyClicks(textArea(), "Not saved");
    // The note's directory is gone: its text cannot be written.
    const QString noteDir = dataDir() + "/base/0000001001";
    ASSERT_TRUE(QDir().rename(noteDir, noteDir + ".away"));

    SettingsAnswers answers(restartSettings(other), QDialogButtonBox::Ok, restart_now("No"));
    menuAction("&Tools", "&Preferences")->trigger();
    // The quit runs from the event loop once the dialog is gone.
    for (int i = 0; i < 500 && answers.seen.size() < 5; ++i)
        QTest::qWait(10);
    ASSERT_EQ(answers.seen.size(), 5) << qPrintable(answers.seen.join("\n"));
    EXPECT_EQ(answers.seen[1], "Warning: " + restartText);
    EXPECT_TRUE(answers.seen[2].startsWith("Note not saved")) << qPrintable(answers.seen[2]);
    EXPECT_EQ(answers.seen[3], "Quit: Some changes could not be saved. Quit without saving them?");
    EXPECT_EQ(answers.seen[4], "Settings not changed: The program was not restarted, so the data "
                               "directory and the language stay as they were.");

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(textArea()->toPlainText().contains("Not saved"));
    EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
    EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "en");
    EXPECT_TRUE(confHolds(confText(), "folvadir", dataDir())) << qPrintable(confText());
    EXPECT_TRUE(confHolds(confText(), "interfacelanguage", "en"));
    EXPECT_FALSE(restarter.pending());

    ASSERT_TRUE(tree()->save_knowtree());
    EXPECT_EQ(read_file(other + "/folvara.xml"), otherBase);
    EXPECT_TRUE(read_file(dataDir() + "/folvara.xml").contains("Reading list"));

    SingleInstance instance(lockedProgram());
    ASSERT_FALSE(instance.isRunning());
    EXPECT_FALSE(restarter.restart_after_release(instance));
    EXPECT_TRUE(launches.isEmpty());
    ASSERT_TRUE(QDir().rename(noteDir + ".away", noteDir));
}

// The data directory the program runs with goes back in both ways a restart can fail to
// happen, even when that directory is gone meanwhile: the program's next save of its base must
// not reach the other base.
TEST_F(PreferencesTest, TheRunningDataDirectoryGoesBackEvenWhenItIsGone) {
    const QString other = otherDataDir();
    const QByteArray otherBase = read_file(other + "/folvara.xml");
    const QString confName = process_work_directory() + "/conf.ini";
    const QString away = dataDir() + ".away";
    const auto take_away = [&] { return QDir().rename(dataDir(), away); };

    struct Case {
        const char *what;
        bool restartNow; // else the restart question is cancelled
    };
    for (const Case c : {Case{"restart question cancelled", false},
                         Case{"settings write failing at the quit", true}}) {
        SCOPED_TRACE(c.what);
        bool confProtected = false;
        if (!c.restartNow) {
            // Gone before the settings dialog puts it back right after OK.
            ASSERT_TRUE(take_away());
            ModalScript script;
            script
                .then([other](QWidget *d) {
                    restartSettings(other)(d);
                    click_dialog_button(d, QDialogButtonBox::Ok);
                })
                .then([](QWidget *box) { click_box_button(box, "Cancel"); })
                .then([](QWidget *d) { click_dialog_button(d, QDialogButtonBox::Cancel); });
            menuAction("&Tools", "&Preferences")->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(script.seen.size(), 3);
        } else {
            // Gone after the dialog, before the quit that stores the new values and, when the
            // file cannot be written, puts back the running ones.
            SettingsAnswers answers(restartSettings(other), QDialogButtonBox::Ok,
                                    [&](QMessageBox *box) -> QString {
                                        if (box->text() != restartText)
                                            return box->windowTitle() == "Quit" ? "Yes" : "OK";
                                        EXPECT_TRUE(take_away());
                                        confProtected = make_undeletable(confName);
                                        return "Restart now";
                                    });
            menuAction("&Tools", "&Preferences")->trigger();
            if (!confProtected) {
                QDir().rename(away, dataDir());
                GTEST_SKIP() << "file system cannot protect a file";
            }
            EXPECT_TRUE(QTest::qWaitFor(
                [&answers] {
                    return !answers.seen.filter("The program goes on with the data directory")
                                .isEmpty();
                },
                5000))
                << qPrintable(answers.seen.join("\n"));
            make_deletable(confName);
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(restarter.pending());
        }

        EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
        EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "en");
        ASSERT_TRUE(QDir().rename(away, dataDir()));
        EXPECT_TRUE(tree()->save_knowtree());
        EXPECT_EQ(read_file(other + "/folvara.xml"), otherBase);
    }
}

// Cancel to the restart question stores none of the settings that need a restart and keeps the
// dialog open with what the user chose; what needs no restart is stored.
TEST_F(PreferencesTest, CancelToTheRestartQuestionKeepsTheDialogOpenAndTheProgramAsItWas) {
    const QString other = otherDataDir();
    ModalScript script;
    script
        .then([other](QWidget *d) {
            restartSettings(other)(d);
            field<QSpinBox>(d, "trashsize")->setValue(33);
            click_dialog_button(d, QDialogButtonBox::Ok);
        })
        .then([](QWidget *box) { click_box_button(box, "Cancel"); })
        .then([this, other](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), settingsTitle);
            EXPECT_EQ(field<QLineEdit>(d, "folvadir")->text(), other);
            EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
            EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "en");
            click_dialog_button(d, QDialogButtonBox::Cancel);
        });
    menuAction("&Tools", "&Preferences")->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(script.seen, QStringList({settingsTitle, "Warning: " + restartText, settingsTitle}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(folvaraconfig.get_folvadir(), dataDir());
    EXPECT_EQ(folvaraconfig.get_interfacelanguage(), "en");
    EXPECT_EQ(folvaraconfig.get_trashsize(), 33u);
    EXPECT_FALSE(restarter.pending());
    close_window();
    SingleInstance instance(lockedProgram());
    EXPECT_FALSE(restarter.restart_after_release(instance));
    EXPECT_TRUE(launches.isEmpty());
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
        QString answer;
        QString seen;
        bool taken;
    };
    const QList<Case> cases = {
        {dataDir(), "OK", refused(dataDir()), false},
        {dataDir() + "/base", "OK", refused(dataDir() + "/base"), false},
        {tempDir->path(), "OK", refused(tempDir->path()), false},
        {documents, "No", askText, false},
        {documents, "Yes", askText, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.value));
        const QStringList seen =
            preferences([&c](QWidget *d) { field<QLineEdit>(d, "trashdir")->setText(c.value); },
                        QDialogButtonBox::Ok, [&c](QMessageBox *) { return c.answer; });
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

namespace {

TEST_F(PreferencesTest, ThemeIsPutOnAtOnceWithoutARestartAndTheSystemOneComesBack) {
    const QPalette systemPalette = QApplication::palette();
    auto choose = [](const QString &theme) {
        return [theme](QWidget *d) {
            auto *box = field<QComboBox>(d, "theme");
            box->setCurrentIndex(box->findData(theme));
        };
    };

    EXPECT_EQ(preferences(choose("dark")), QStringList{settingsTitle});
    EXPECT_EQ(folvaraconfig.get_theme(), "dark");
    EXPECT_TRUE(ThemePalette::is_dark(QApplication::palette()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base),
              ThemePalette::dark().color(QPalette::Base));
    EXPECT_NE(qobject_cast<FocusVisibleStyle *>(QApplication::style()), nullptr);
    EXPECT_TRUE(ThemePalette::is_dark(QApplication::palette(treeView())));

    EXPECT_EQ(preferences(choose("light")), QStringList{settingsTitle});
    EXPECT_EQ(folvaraconfig.get_theme(), "light");
    EXPECT_EQ(QApplication::palette().color(QPalette::Base),
              ThemePalette::light().color(QPalette::Base));

    EXPECT_EQ(preferences(choose("system")), QStringList{settingsTitle});
    EXPECT_EQ(folvaraconfig.get_theme(), "system");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              systemPalette.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), systemPalette.color(QPalette::Text));
}

} // namespace
