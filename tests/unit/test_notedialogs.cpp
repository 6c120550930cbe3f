// The new-note and edit dialogs: their checks, the pictures of a new note, the folding of the
// optional fields.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "addnewrecord.h"
#include "appconfig.h"
#include "editor.h"
#include "editrecord.h"
#include "filehelpers.h"
#include "globalparameters.h"
#include "infofieldenter.h"
#include "main.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "testsupport.h"

namespace {

// The folding of the optional fields is kept in folvaraconfig, which both dialogs share and some
// tests change, so each test here starts from the expanded state.
class NoteDialogsTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        folvaraconfig.set_addnewrecord_expand_info("1");
    }
};

InfoFieldEnter *fields_of(QWidget *dialog) {
    return dialog->findChild<InfoFieldEnter *>();
}

// The search starts at the field widget and not at the dialog, so that tool buttons elsewhere in
// the dialog, such as those of the editor, are not picked up.
QToolButton *expand_button(QWidget *dialog) {
    return fields_of(dialog)->findChild<QToolButton *>();
}

// The author, URL and tags inputs are shown.
bool optional_fields_shown(QWidget *dialog) {
    const QList<QLineEdit *> inputs = fields_of(dialog)->findChildren<QLineEdit *>();
    int shown = 0;
    // isVisibleTo does not ask whether the dialog itself is on screen, so the answer also holds
    // for a dialog that has not been shown.
    for (QLineEdit *input : inputs)
        shown += input->isVisibleTo(dialog) ? 1 : 0;
    // The title's input is counted too: the four are the title and the three optional ones. With
    // just the title left the count is 1 and the answer false.
    return shown == 4;
}

// Hidden inputs ask their layouts, from the inside out, for a new size.
void settle_layouts() {
    // Only layout requests are delivered, to whatever object they wait for; other posted events
    // stay in the queue. A layout that handles a request may post another for its parent, so a
    // deeper nesting of widgets may need more passes.
    for (int depth = 0; depth < 3; ++depth)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

struct MissingInput {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char *label;
    QString title;
    QString text;
    // What the box says after its fixed beginning. It is compared exactly, the blank at the end
    // included.
    QString message;
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of
// MissingInput. Without it a failure would print the raw bytes of the struct.
void PrintTo(const MissingInput &c, std::ostream *os) {
    *os << c.label;
}

class AddNewRecordMissingTest : public NoteDialogsTest,
                                public testing::WithParamInterface<MissingInput> {};

TEST_P(AddNewRecordMissingTest, OneBoxNamesWhatIsMissingAndTheDialogStaysOpen) {
    const MissingInput &c = GetParam();
    AddNewRecord dialog;
    bool stillOpen = false;
    QString boxTitle;
    ModalScript script;
    // The steps are laid down before exec(), which blocks until the dialog closes. They run in
    // turn: the dialog, the box on top of it, then the dialog again.
    script
        .then([&c](QWidget *w) {
            fields_of(w)->set_field("name", c.title);
            // Serves as a mark: the third step looks for it to see that the refused Ok kept the
            // input.
            fields_of(w)->set_field("tags", "kept");
            w->findChild<Editor *>()->set_textarea(c.text);
            click_dialog_button(w, QDialogButtonBox::Ok);
        })
        .then([](QWidget *box) {
            auto *messageBox = qobject_cast<QMessageBox *>(box);
            // A failed ASSERT leaves just this step's lambda, not the whole test.
            ASSERT_NE(messageBox, nullptr);
            EXPECT_EQ(messageBox->icon(), QMessageBox::Warning);
            EXPECT_EQ(messageBox->buttons().size(), 1);
            EXPECT_NE(messageBox->button(QMessageBox::Close), nullptr);
            EXPECT_EQ(messageBox->textFormat(), Qt::RichText);
            messageBox->button(QMessageBox::Close)->click();
        })
        .then([&stillOpen](QWidget *w) {
            // Read while exec() is still running, since a dialog that has returned from it is no
            // longer visible.
            stillOpen = w->isVisible() && fields_of(w)->get_field("tags") == "kept";
            click_dialog_button(w, QDialogButtonBox::Cancel);
        });

    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    // Dialog, box, dialog. The count has to hold before entry 1 is read as the text of the box.
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_EQ(script.seen.at(1), "A new note cannot be added: " + c.message);
}

// With both inputs missing, the two sentences stand in one box, title first. The empty paragraph
// of the last case shows that markup without words counts as no text.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AddNewRecordMissingTest,
    testing::Values(MissingInput{"TitleAndText", "", "",
                                 "Please enter the note's <b>title</b>. Please enter the note's "
                                 "<b>text</b>. "},
                    MissingInput{"Title", "", "<p>words</p>",
                                 "Please enter the note's <b>title</b>. "},
                    MissingInput{"Text", "t", "<p></p>", "Please enter the note's <b>text</b>. "}),
    [](const testing::TestParamInfo<MissingInput> &info) { return info.param.label; });

TEST_F(NoteDialogsTest, APictureAloneIsTextAndIsWrittenToTheScratchDirectory) {
    AddNewRecord dialog;
    EXPECT_EQ(dialog.windowTitle(), "Enter a new note");
    ModalScript script;
    script.then([](QWidget *w) {
        EXPECT_EQ(w->focusWidget(), fields_of(w)->findChildren<QLineEdit *>().first());
        fields_of(w)->set_field("name", "pictured");
        fields_of(w)->set_field("url", "https://example.org");
        // No words are entered, so the picture alone has to satisfy the check for a text.
        insert_picture(w->findChild<Editor *>()->get_textarea_document(), "pic42.png", Qt::cyan);
        click_dialog_button(w, QDialogButtonBox::Ok);
    });

    // A dialog that has saved no pictures treats get_images_directory as a fatal error, so a
    // refusal must end the test here.
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(script.seen, QStringList{"Enter a new note"});

    const QString scratch = dialog.get_images_directory();
    EXPECT_TRUE(scratch.startsWith(QDir::tempPath() + "/folvara")) << qPrintable(scratch);
    EXPECT_EQ(QDir(scratch).entryList(QDir::Files), QStringList{"pic42.png"});
    QImage written(scratch + "/pic42.png");
    // A file that cannot be decoded gives a null image, which has no pixel to compare below.
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::cyan));

    EXPECT_TRUE(dialog.get_field("text").contains("pic42.png"));
    EXPECT_EQ(dialog.get_field("name"), "pictured");
    EXPECT_EQ(dialog.get_field("url"), "https://example.org");
    EXPECT_EQ(dialog.get_field("ctime"), "");
    // The directory is still there after the dialog was accepted, so the test removes it itself.
    remove_directory(scratch);
}

TEST_F(NoteDialogsTest, TheEditDialogRefusesAnEmptyTitle) {
    EditRecord dialog;
    dialog.set_field("name", "");
    // The author is set to see that a refused Ok does not lose the other fields.
    dialog.set_field("author", "Ann");
    ModalScript script;
    script.then([](QWidget *w) { click_dialog_button(w, QDialogButtonBox::Ok); })
        .then(close_window)
        .then([](QWidget *w) {
            fields_of(w)->set_field("name", "now titled");
            click_dialog_button(w, QDialogButtonBox::Ok);
        });

    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_EQ(script.seen.at(1),
              "The note's fields cannot be modified: Please enter the note's <b>title</b>.");
    EXPECT_EQ(dialog.get_field("name"), "now titled");
    EXPECT_EQ(dialog.get_field("author"), "Ann");
}

TEST_F(NoteDialogsTest, FoldingIsSharedByBothDialogs) {
    {
        AddNewRecord dialog;
        dialog.show();
        EXPECT_TRUE(optional_fields_shown(&dialog));
        // Folding goes through real mouse events here; the edit dialog below is toggled by calling
        // expand_info_click directly.
        QTest::mousePress(expand_button(&dialog), Qt::LeftButton);
        QTest::mouseRelease(expand_button(&dialog), Qt::LeftButton);
        EXPECT_FALSE(optional_fields_shown(&dialog));
        // The dialog is still open, so the setting is stored at the click and not on closing.
        EXPECT_EQ(folvaraconfig.get_addnewrecord_expand_info(), "0");
    }
    {
        EditRecord dialog;
        dialog.show();
        EXPECT_FALSE(optional_fields_shown(&dialog));
        fields_of(&dialog)->expand_info_click();
        EXPECT_TRUE(optional_fields_shown(&dialog));
        EXPECT_EQ(folvaraconfig.get_addnewrecord_expand_info(), "1");
    }
    AddNewRecord again;
    again.show();
    EXPECT_TRUE(optional_fields_shown(&again));
}

TEST_F(NoteDialogsTest, FoldingSurvivesARestart) {
    const QString confFile = globalParameters.getWorkDirectory() + "/conf.ini";
    {
        EditRecord dialog;
        // The dialog is not even shown: the toggle turns the "1" from SetUp into "0".
        fields_of(&dialog)->expand_info_click();
    }

    // At the end of a run the settings reach the disk; the next run reads them from there.
    { QSettings(confFile, QSettings::IniFormat).sync(); }
    // QSettings objects on the same file share their pending changes within a process, so the
    // sync() of the temporary object above also writes what another one has set but not yet saved.
    const QByteArray onDisk = read_file(confFile);
    // The line breaks on both sides pin the whole line, so that a longer key or value cannot
    // match.
    EXPECT_TRUE(onDisk.contains("\naddnewrecord_expand_info=0\n")) << onDisk.constData();

    AddNewRecord next;
    next.show();
    EXPECT_FALSE(optional_fields_shown(&next));
}

TEST_F(NoteDialogsTest, TheEditDialogShrinksWhenTheFieldsAreFolded) {
    EditRecord dialog;
    dialog.show();
    // The height means something only after the pending layout requests are handled, hence the
    // same call before each measurement.
    settle_layouts();
    const int expandedHeight = dialog.height();

    fields_of(&dialog)->expand_info_click();
    settle_layouts();
    EXPECT_LT(dialog.height(), expandedHeight);

    fields_of(&dialog)->expand_info_click();
    settle_layouts();
    // Exactly the old height, so repeated folding cannot make the dialog creep in size.
    EXPECT_EQ(dialog.height(), expandedHeight);
}

TEST_F(NoteDialogsTest, TheExpandButtonIsASmallFixedSquare) {
    InfoFieldEnter fields;
    QToolButton *button = fields.findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), button->height());
    // Equal minimum and maximum sizes keep a layout from stretching the button.
    EXPECT_EQ(button->minimumSize(), button->maximumSize());
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_FALSE(button->icon().isNull());

    QStringList labels;
    for (QLabel *label : fields.findChildren<QLabel *>())
        labels << label->text();
    // The comparison is ordered, so a label that is added, dropped or moved among the children
    // fails here.
    EXPECT_EQ(labels, QStringList({"Title", "Author(s)", "Url", "Tags"}));
    EXPECT_GE(fields.findChildren<QLineEdit *>().first()->minimumWidth(), 500);
}

TEST_F(NoteDialogsTest, UnknownFieldNamesAreFatal) {
    InfoFieldEnter fields;
    EditRecord edit;
    AddNewRecord add;
    EXPECT_TRUE(fields.check_field_name("tags"));
    // The new-note dialog answers for "text" in its own get_field, but it is no field of this
    // widget. The check merely says so, while get_field and set_field below end in a fatal error
    // for such a name.
    EXPECT_FALSE(fields.check_field_name("text"));
    EXPECT_FATAL(fields.get_field("text"),
                 "Can not get field text in InfoFieldEnter method get_field");
    EXPECT_FATAL(fields.set_field("dir", "x"),
                 "Can not set field dir in InfoFieldEnter method set_field");
    EXPECT_FATAL(edit.get_field("text"), "Can not get field text in editrecord method get_field");
    EXPECT_FATAL(edit.set_field("id", "1"), "Can not set field id in editrecord method set_field");
    // The dialog was never accepted, so there is no scratch directory to name yet.
    EXPECT_FATAL(add.get_images_directory(),
                 "In add new record function can not generate temp directory with saved images\\.");
}

} // namespace
