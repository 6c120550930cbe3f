// Names, titles and the other texts a user typed are shown as typed wherever they appear:
// questions and refusals in message boxes, the note list's tooltips, the note header, window
// titles.

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "editor.h"
#include "infofieldenter.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "recordtabledata.h"
#include "recordtablescreen.h"
#include "showntext.h"

namespace {

// The test body runs once for each text handed over by the instantiation at the end. The texts
// hold characters that rich text, menu labels and window titles each read in their own way, so a
// place that forgets to escape them shows something else than was typed.
class ShownAsTypedTest : public MainWindowTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        name = QString::fromUtf8(GetParam());
        open_window();
        window->show();

        // The branch "Tips" and its one note carry the name in every field.
        TreeItem *tips = model()->get_item_by_id("1820");
        // The record is changed before the cursor goes to the branch, so that the note header is
        // filled from the new fields. The suffixes " by" and " tagged" keep the fields apart: a
        // label that shows the wrong one fails its comparison.
        tips->setData("name", name);
        tips->recordtable_gettabledata()->edit_record(0, name, name + " by", "http://x.org/" + name,
                                                      name + " tagged");
        tree()->set_cursor_to_index(branchIndex("1820"));
        ASSERT_EQ(currentBranchId(), "1820");
        ASSERT_EQ(editor()->shown_field("name"), name);
    }

    // Searches all descendants of the owner, not only its direct children, and takes the first
    // whose text matches exactly.
    QAction *action(QObject *owner, const QString &text) const {
        for (QAction *candidate : owner->findChildren<QAction *>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no action " << qPrintable(text);
        return nullptr;
    }

    // What the box that the call brings up shows; the box is then turned down.
    static QString box_text(const std::function<void()> &call) {
        QString shown;
        // The step is handed over before the call because the text is read as soon as call()
        // returns: by then the box must have been read and turned down. Rejecting it also keeps
        // the branch and note for the places that follow.
        ModalScript script;
        script.then([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << qPrintable(modal->windowTitle());
            shown = shown_text(box);
            box->reject();
        });
        call();
        return shown;
    }

    QLabel *header(const char *objectName) const {
        return editor()->findChild<QLabel *>(objectName);
    }

    QString name;
};

// The lambdas run only in the loop below, in the order of the table and on the same window. Each
// must therefore leave the branch, its note and the base directory as it found them.
TEST_P(ShownAsTypedTest, EveryPlaceShowsTheNameAsTyped) {
    struct Place {
        const char *where;
        std::function<QString()> shown;
        QString expected;
    };
    const Place places[] = {
        {"branch delete question",
         [&] { return box_text([&] { action(tree(), "Delete item")->trigger(); }); },
         "Are you sure you wish to delete item(s) " + name + " and all sub items?"},
        {"branch cut question",
         [&] { return box_text([&] { action(tree(), "Cut item")->trigger(); }); },
         "Are you sure you wish to cut item " + name + " and all sub items?"},
        {"refused branch copy",
         [&] {
             // Moving the note's directory away makes the copy fail. Only the message up to its
             // first colon is compared, so a test text with a colon in it would be cut short here.
             const QString dir = dataDir() + "/base/0000001004";
             EXPECT_TRUE(QFile::rename(dir, dir + ".away"));
             const QString shown =
                 box_text([&] { action(tree(), "Copy item")->trigger(); }).section(':', 0, 0);
             // The later places need the note again, so the directory goes back before the result
             // is returned.
             EXPECT_TRUE(QFile::rename(dir + ".away", dir));
             return shown;
         },
         "The note \"" + name + "\" of the item \"" + name + "\" can not be read"},
        {"note not written",
         [&] {
             // A base directory that takes no new note directory.
             const QString base = dataDir() + "/base";
             // Permission bits do not stop root from writing, so a run as root needs the other
             // kind of lock. For other users it is enough to take the write right from the
             // directory, since a new entry needs it.
             const bool locked =
                 geteuid() == 0
                     ? make_undeletable(base)
                     : QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             EXPECT_TRUE(locked);
             QString shown;
             ModalScript script;
             // Three windows are answered in turn: the new-note dialog is filled in and accepted,
             // the refusal is read and closed, and the dialog, still open because nothing was
             // written, is then rejected.
             script
                 .then([&](QWidget *dialog) {
                     dialog->findChild<InfoFieldEnter *>()->set_field("name", name);
                     dialog->findChild<Editor *>()->set_textarea("<p>text</p>");
                     click_dialog_button(dialog, QDialogButtonBox::Ok);
                 })
                 .then([&](QWidget *modal) {
                     auto *box = qobject_cast<QMessageBox *>(modal);
                     shown = box != nullptr ? shown_text(box).section('\n', 0, 0) : QString();
                     modal->close();
                 })
                 .then([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
             action(window->recordTableView, "Add note")->trigger();
             // The lock is undone in the same way it was made, or the directory would stay closed
             // for the rest of the test.
             if (geteuid() == 0)
                 make_deletable(base);
             else
                 QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
             return shown;
         },
         "The note \"" + name + "\" could not be written into the directory"},
        {"note delete question",
         [&] {
             return box_text([&] { action(window->recordTableView, "Delete note(s)")->trigger(); });
         },
         "Delete the note \"" + name + "\"?"},
        {"note list tooltip",
         [&] {
             return shown_tooltip(
                 noteList()->model()->index(0, 0).data(Qt::ToolTipRole).toString());
         },
         name},
        {"header title", [&] { return shown_text(header("metaeditor_name")); }, name},
        {"header title tooltip",
         [&] { return shown_tooltip(header("metaeditor_name")->toolTip()); }, name},
        {"header author", [&] { return shown_text(header("metaeditor_author")); }, name + " by"},
        {"header url", [&] { return shown_text(header("metaeditor_url")); },
         "http://x.org/" + name},
        {"header tags", [&] { return shown_text(header("metaeditor_tags")); }, name + " tagged"},
        {"header tags tooltip", [&] { return shown_tooltip(header("metaeditor_tags")->toolTip()); },
         name + " tagged"},
        {"HTML view title",
         [&] {
             // The widget's own windowTitle() would still hold the raw text. Qt treats "[*]" in it
             // as the mark for unsaved changes and drops it from the native window's title, so
             // only the window handle shows whether the second text survives.
             QString title;
             ModalScript script;
             script.then([&](QWidget *modal) {
                 // The title the desktop is given, after Qt read its placeholders.
                 title =
                     modal->windowHandle() != nullptr ? modal->windowHandle()->title() : QString();
                 modal->close();
             });
             editor()->findChild<QToolButton *>("editor_tb_showhtml")->click();
             // The title may arrive after click() has returned. The wait also keeps title and
             // script alive until the step that refers to them has run.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 5000));
             return title;
         },
         "HTML code of \"" + name + "\""},
    };
    // A place that differs is reported by its name and the loop goes on, so one run lists every
    // wrong place.
    for (const Place &place : places)
        EXPECT_EQ(place.shown().toStdString(), place.expected.toStdString()) << place.where;

    // Every question was turned down: the branch and its note are still there.
    EXPECT_EQ(model()->get_item_by_id("1820")->recordtable_gettabledata()->size(), 1);
}

// The first text has an ampersand, which menus and labels take for a shortcut, and a word in angle
// brackets. The second has real tags, ready-made entities and the title placeholder: read as HTML,
// "&lt;tag&gt;" would appear as "<tag>".
INSTANTIATE_TEST_SUITE_P(Names, ShownAsTypedTest,
                         ::testing::Values("Работа & <Work> \"quotes\"",
                                           "<b>Bold</b> &lt;tag&gt; [*] a<br>b"));

} // namespace
