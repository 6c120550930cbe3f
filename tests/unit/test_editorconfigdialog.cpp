// The editor settings dialog opened by the editor's settings tool: what it shows, the enable
// rules of its size boxes, what it stores, and that the open editor uses a new font at once.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

#include "editorconfig.h"
#include "editortestsupport.h"
#include "main.h"
#include "modalscript.h"

namespace {

// Drives the settings dialog through the editor's own settings tool and compares what the fields
// show, what the live EditorConfig object holds and what ends up in the ini file. Each test builds
// an editor from a config text with make(); settings() then opens the dialog, hands it to the
// test's callback and clicks OK. Checks on the live object or on newly formatted text follow once
// the dialog is closed. stored() destroys the editor to read the file it leaves, so it has to be
// the last step of a test that uses it.
template <class T>
T *field(QWidget *dialog, const char *name) {
    T *found = dialog->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class EditorSettingsTest : public EditorTest {
protected:
    void TearDown() override {
        // The pointer refers to the editor held by the base fixture, so it is cleared first and
        // cannot outlive that editor.
        pMainWindow = nullptr;
        EditorTest::TearDown();
    }

    // An editor standing in for the main window, so that the pages find its settings object.
    void make(const QByteArray &config) {
        make_editor(1, config);
        // Borrowed, not owned: the fixture's editor keeps the object, and both TearDown() and
        // stored() clear this pointer again.
        pMainWindow = editor.get();
    }

    // Clicks the settings tool; fill looks at and sets the fields, then OK is clicked.
    QStringList settings(const std::function<void(QWidget *)> &fill) {
        ModalScript script;
        // Registered before the click below, because the modal dialog holds up that click until it
        // is closed.
        script.then([fill](QWidget *dialog) {
            // A failed ASSERT in fill returns from fill alone, so OK is still clicked and the
            // dialog does not stay open.
            fill(dialog);
            click_dialog_button(dialog, QDialogButtonBox::Ok);
        });
        tool("settings")->click();
        return script.seen;
    }

    EditorConfig *config() const { return editor->findChild<EditorConfig *>("editorconfig"); }

    // The file as the editor leaves it behind.
    QString stored(const QString &key) {
        const QString fileName =
            tempDir->path() + "/editorconf" + QString::number(configNumber) + ".ini";
        // The editor goes before the file is read, so that its last writes are included. The
        // helpers that work on the editor, such as config() and tool(), cannot be used afterwards.
        editor.reset();
        pMainWindow = nullptr;
        // A key missing from the file reads as an empty string.
        return QSettings(fileName, QSettings::IniFormat).value(key).toString();
    }
};

TEST_F(EditorSettingsTest, OkWithoutChangesTurnsAFamilyIntoTheFullFontDescription) {
    make(starter_editor_config());
    // The config starts with a bare family name; without this check the later comparison would not
    // prove that OK converted it.
    ASSERT_EQ(config()->get_default_font(), "DejaVu Sans");

    const QStringList seen = settings([](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Editor settings");
        const QImage icon = dialog->windowIcon().pixmap(32, 32).toImage();
        // Two null images compare equal, so a missing icon is ruled out before the comparison.
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon, QIcon(":/resource/pic/logo.svg").pixmap(32, 32).toImage());
        auto *list = dialog->findChild<QListWidget *>();
        // item() returns null past the end of the list, hence an ASSERT on the count before the
        // texts are read.
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), "Fonts");
        EXPECT_EQ(list->item(1)->text(), "Misc");
        EXPECT_EQ(list->item(2)->text(), "Spelling");
        EXPECT_EQ(field<QFontComboBox>(dialog, "defaultfont")->currentFont().family(),
                  "DejaVu Sans");
        EXPECT_EQ(field<QSpinBox>(dialog, "defaultfontsize")->value(), 10);
        EXPECT_EQ(field<QSpinBox>(dialog, "codeindentsize")->value(), 20);
        EXPECT_EQ(field<QSpinBox>(dialog, "indentstep")->value(), 10);
    });
    EXPECT_EQ(seen, QStringList{"Editor settings"});

    const QString description = stored("default_font");
    EXPECT_NE(description, "DejaVu Sans");
    QFont font;
    // The stored text has to parse as a QFont description, and the family in it must still be the
    // one the config began with.
    ASSERT_TRUE(font.fromString(description)) << qPrintable(description);
    EXPECT_EQ(font.family(), "DejaVu Sans");
}

TEST_F(EditorSettingsTest, SizeBoxesFollowTheirFlagsAndAnUntickedSizeStaysStored) {
    QByteArray text = editor_config_with(starter_editor_config(), "monospace_font_size", "14");
    // Works on the result of the call above, so the config carries both changes.
    text = editor_config_with(text, "code_font_size_apply", "0");
    make(text);

    settings([](QWidget *dialog) {
        auto *monospaceApply = field<QCheckBox>(dialog, "monospacefontsizeapply");
        auto *monospaceSize = field<QSpinBox>(dialog, "monospacefontsize");
        EXPECT_TRUE(monospaceApply->isChecked());
        EXPECT_TRUE(monospaceSize->isEnabled());
        EXPECT_EQ(monospaceSize->value(), 14);
        // Greyed out from the start, because the config set this size's flag to 0.
        EXPECT_FALSE(field<QSpinBox>(dialog, "codefontsize")->isEnabled());
        EXPECT_TRUE(field<QSpinBox>(dialog, "codeindentsize")->isEnabled());

        // Each flag is flipped from its starting state, and its size box must follow at once,
        // before OK.
        monospaceApply->setChecked(false);
        EXPECT_FALSE(monospaceSize->isEnabled());
        field<QCheckBox>(dialog, "codefontsizeapply")->setChecked(true);
        EXPECT_TRUE(field<QSpinBox>(dialog, "codefontsize")->isEnabled());
        field<QCheckBox>(dialog, "codeindentsizeapply")->setChecked(false);
        EXPECT_FALSE(field<QSpinBox>(dialog, "codeindentsize")->isEnabled());
        field<QSpinBox>(dialog, "indentstep")->setValue(25);
    });
    EXPECT_FALSE(config()->get_monospace_font_size_apply());
    // Unticking clears the flag alone; the 14 is kept although its box was disabled when OK was
    // clicked.
    EXPECT_EQ(config()->get_monospace_font_size(), 14);
    EXPECT_TRUE(config()->get_code_font_size_apply());
    EXPECT_FALSE(config()->get_code_indent_size_apply());
    EXPECT_EQ(config()->get_indent_step(), 25);

    // Ticking it again later shows the 14.
    settings([](QWidget *dialog) {
        auto *monospaceSize = field<QSpinBox>(dialog, "monospacefontsize");
        EXPECT_FALSE(monospaceSize->isEnabled());
        field<QCheckBox>(dialog, "monospacefontsizeapply")->setChecked(true);
        EXPECT_TRUE(monospaceSize->isEnabled());
        EXPECT_EQ(monospaceSize->value(), 14);
    });
    EXPECT_EQ(stored("monospace_font_size"), "14");
}

TEST_F(EditorSettingsTest, NewMonospaceFontAndSizeReachTheOpenEditorsNextCommand) {
    make(starter_editor_config());
    open_note("<html><body><p>Some words here</p></body></html>");

    settings([](QWidget *dialog) {
        field<QFontComboBox>(dialog, "monospacefont")->setCurrentFont(QFont("DejaVu Serif"));
        field<QSpinBox>(dialog, "monospacefontsize")->setValue(17);
    });

    // Positions 0 to 4 cover the word "Some", so position 1 checked below lies inside the
    // formatted text.
    select(0, 4);
    tool("monospace")->click();
    EXPECT_EQ(format_at(1).fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_EQ(format_at(1).fontPointSize(), 17);
}

} // namespace
