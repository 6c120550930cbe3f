// The tools of the editor and the two tool lines built from the settings.

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QKeySequence>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "editor.h"
#include "editorconfig.h"
#include "editortestsupport.h"
#include "indentslider.h"

namespace {

// Reads tool lines back as plain names, so a test compares a whole line, order and separators
// included, with one string list.
class EditorToolsTest : public EditorTest {
protected:
    // The object names of what a tool line holds, "separator" for a separator.
    QStringList line_contents(int line) {
        QList<QToolBar *> lines = editor->findChildren<QToolBar *>();
        // A function that returns a value cannot use ASSERT, so a wrong number of tool bars is
        // reported here without ending the test.
        EXPECT_EQ(lines.size(), 2);
        QStringList names;
        // A widget in a tool bar is represented by an action, and widgetForAction() leads back to
        // it. The button named editor_tb_bold is listed as bold.
        for (QAction *action : lines.at(line)->actions()) {
            if (action->isSeparator())
                names << "separator";
            else if (QWidget *widget = lines.at(line)->widgetForAction(action))
                names << widget->objectName().remove("editor_tb_");
        }
        return names;
    }

    Editor *make_editor_with_lines(const QString &line1, const QString &line2) {
        // The second call works on the result of the first, so both lines end up replaced. The
        // values go in as given, quotes included, which lets tests pass quoted, unquoted or empty
        // lines. A quoted space is a line without tools; an empty value is treated as a missing
        // parameter.
        QByteArray config = editor_config_with(starter_editor_config(), "tools_line_1", line1);
        config = editor_config_with(config, "tools_line_2", line2);
        return make_editor(1, config);
    }
};

// What is expected of one button. The status tip serves for the tooltip and the accessible name
// too, and an empty key sequence means that the button itself holds no shortcut.
struct ToolCase {
    const char *name;
    const char *statusTip;
    QKeySequence shortcut;
};

TEST_F(EditorToolsTest, EveryToolExistsHiddenUntilPlaced) {
    // Bold alone is placed, so the other tools must be found as widgets without standing in a
    // line. The editor has to be shown before visibility is checked, since isVisible() is false
    // for any widget whose window is hidden.
    make_editor_with_lines("\"bold\"", "\" \"");
    editor->show();

    const ToolCase buttons[] = {
        {"bold", "Bold (Ctrl+B)", QKeySequence::Bold},
        {"italic", "Italic (Ctrl+I)", QKeySequence::Italic},
        {"underline", "Underline (Ctrl+U)", QKeySequence::Underline},
        {"strikeout", "Strike-through (Ctrl+Shift+S)", QKeySequence("Ctrl+Shift+S")},
        {"textcolor", "Text colour", QKeySequence()},
        {"highlight", "Highlight colour", QKeySequence()},
        {"monospace", "Monospace (Ctrl+T)", QKeySequence("Ctrl+T")},
        {"code",
         "Code (Ctrl+M): the code font for the paragraphs at the cursor or in the selection",
         QKeySequence("Ctrl+M")},
        {"clear",
         "Reset format (Ctrl+K). When selected whole paragraph both text and paragraph format is "
         "reset to default or just text format in other case.",
         QKeySequence("Ctrl+K")},
        {"numericlist", "Numeric list", QKeySequence()},
        {"dotlist", "Marked list", QKeySequence()},
        {"checklist", "Checklist (Ctrl+Enter ticks an item)", QKeySequence()},
        {"hrule", "Horizontal rule", QKeySequence()},
        // Their keys are the editor's (below).
        {"notelink", "Link to note (Ctrl+Shift+L)", QKeySequence()},
        {"link", "Insert link (Ctrl+Shift+K)", QKeySequence()},
        {"indentplus", "Increase indent", QKeySequence()},
        {"indentminus", "Decrease indent", QKeySequence()},
        {"alignleft", "Align left (Ctrl+L)", QKeySequence("Ctrl+L")},
        {"aligncenter", "Align center (Ctrl+E)", QKeySequence("Ctrl+E")},
        {"alignright", "Align right (Ctrl+R)", QKeySequence("Ctrl+R")},
        {"alignwidth", "Align width (Ctrl+J)", QKeySequence("Ctrl+J")},
        {"findtext", "Find text (Ctrl+F)", QKeySequence("Ctrl+F")},
        {"settings", "Editor settings", QKeySequence()},
        {"showhtml", "Show HTML code", QKeySequence()},
        {"showformatting", "Show special chars", QKeySequence()},
        {"createtable", "Create a new table", QKeySequence()},
        {"table_remove_row", "Remove row(s)", QKeySequence()},
        {"table_remove_col", "Remove column(s)", QKeySequence()},
        {"table_add_row", "Add row(s)", QKeySequence()},
        {"table_add_col", "Add column(s)", QKeySequence()},
        {"table_merge_cells", "Merge cells", QKeySequence()},
        {"table_split_cell", "Split cell", QKeySequence()},
    };
    for (const ToolCase &c : buttons) {
        QToolButton *button = tool(c.name);
        // The assertion ends the test before a missing button is used, and the streamed name tells
        // which row of the table failed.
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->statusTip(), c.statusTip) << c.name;
        // Icon-only: the status tip is also the tooltip and the name a screen reader says.
        EXPECT_EQ(button->toolTip(), c.statusTip) << c.name;
        EXPECT_EQ(button->accessibleName(), c.statusTip) << c.name;
        EXPECT_EQ(button->shortcut(), c.shortcut) << c.name;
        EXPECT_EQ(button->isVisible(), QString(c.name) == "bold") << c.name;
    }
    EXPECT_FALSE(tool("bold")->autoRaise());

    ASSERT_NE(tool<QFontComboBox>("fontselect"), nullptr);
    EXPECT_FALSE(tool<QFontComboBox>("fontselect")->isVisible());
    EXPECT_EQ(
        tool<QFontComboBox>("fontselect")->itemText(tool<QFontComboBox>("fontselect")->count() - 1),
        " ");
    auto *sizes = tool<QComboBox>("fontsize");
    ASSERT_NE(sizes, nullptr);
    EXPECT_FALSE(sizes->isVisible());
    // Sizes 5 to 100 make 96 entries, where the entry at index i reads i + 5, so index 95 is 100.
    // The 97th entry is a blank whose data is 0.
    ASSERT_EQ(sizes->count(), 97);
    EXPECT_EQ(sizes->itemText(0), "5");
    EXPECT_EQ(sizes->itemText(95), "100");
    EXPECT_EQ(sizes->itemText(96), " ");
    EXPECT_EQ(sizes->itemData(96).toInt(), 0);
    EXPECT_EQ(sizes->currentText(), "10");

    // The ruler is no line tool: it always stands below the two lines.
    auto *ruler = tool<IndentSlider>("indentslider");
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isVisible());
    // The table above has 32 rows. A button added to the editor without a row there fails this
    // count, so it cannot go unchecked.
    EXPECT_EQ(editor->findChildren<QToolButton *>(QRegularExpression("^editor_tb_")).size(), 32);

    auto *styles = tool<QComboBox>("paragraphstyle");
    ASSERT_NE(styles, nullptr);
    EXPECT_FALSE(styles->isVisible());
    EXPECT_EQ(styles->accessibleName(), "Paragraph style");
    ASSERT_EQ(styles->count(), 4);
    EXPECT_EQ(styles->itemText(0), "Normal");
    EXPECT_EQ(styles->itemText(3), "Heading 3");

    // The settings object is one of the editor's widgets but shows nothing.
    auto *config = editor->findChild<EditorConfig *>("editorconfig", Qt::FindDirectChildrenOnly);
    // The search is limited to direct children, so the settings object must have the editor itself
    // as its parent.
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(config->isVisible());
}

TEST_F(EditorToolsTest, DefaultLinesFromTheStarterSettings) {
    make_editor();
    // The lists are compared with their order, so moving a tool in the starter settings, or
    // dropping a separator, means changing these lists as well.
    EXPECT_EQ(line_contents(0),
              (QStringList{"clear", "separator", "bold", "italic", "underline", "strikeout",
                           "textcolor", "highlight", "separator", "alignleft", "aligncenter",
                           "alignright", "alignwidth", "fontselect", "fontsize"}));
    // The second line carries what the starter notes describe, Ctrl+F's find tool among it.
    EXPECT_EQ(line_contents(1), (QStringList{"paragraphstyle",
                                             "separator",
                                             "monospace",
                                             "code",
                                             "separator",
                                             "numericlist",
                                             "dotlist",
                                             "checklist",
                                             "separator",
                                             "indentminus",
                                             "indentplus",
                                             "separator",
                                             "hrule",
                                             "findtext",
                                             "showhtml",
                                             "showformatting",
                                             "settings",
                                             "separator",
                                             "createtable",
                                             "table_remove_row",
                                             "table_remove_col",
                                             "table_add_row",
                                             "table_add_col",
                                             "table_merge_cells",
                                             "table_split_cell",
                                             "separator",
                                             "notelink",
                                             "link"}));

    auto *layout = editor->findChild<QVBoxLayout *>("buttons_and_edit_layout");
    ASSERT_NE(layout, nullptr);
    // A layout found by name could also be nested in another one; this check makes it the editor's
    // own.
    EXPECT_EQ(editor->layout(), layout);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 2, 0, 0));
}

// Settings written before the new tools show them at the end of the second line.
TEST_F(EditorToolsTest, EarlierSettingsShowTheNewToolsAtTheEndOfTheSecondLine) {
    // Three replacements are chained: both lines are cut down to one tool each, then the version
    // is set to 3 on that result, which makes the settings count as earlier ones.
    QByteArray config = editor_config_with(starter_editor_config(), "tools_line_1", "\"bold\"");
    config = editor_config_with(config, "tools_line_2", "\"findtext\"");
    make_editor(1, editor_config_with(config, "version", "3"));
    EXPECT_EQ(line_contents(0), QStringList{"bold"});
    // What the user had on the line stays first, followed by a separator and the new tools in a
    // fixed order. Nothing is added to the first line.
    EXPECT_EQ(line_contents(1),
              (QStringList{"findtext", "separator", "paragraphstyle", "strikeout", "textcolor",
                           "highlight", "checklist", "hrule", "notelink", "link"}));
}

TEST_F(EditorToolsTest, LineWithoutToolsTakesNoRoom) {
    // A quoted space gives a line with no tools. Both arrangements are tried, so the hiding cannot
    // depend on which of the two lines is the empty one.
    make_editor_with_lines(
        "\"clear,separator,bold,italic,underline,separator,monospace,code,alignleft,aligncenter,"
        "alignright,alignwidth,fontselect,fontsize\"",
        "\" \"");
    editor->show();
    const QList<QToolBar *> lines = editor->findChildren<QToolBar *>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0)->isVisible());
    EXPECT_FALSE(lines.at(1)->isVisible());

    // The first editor is destroyed before the second is built from other settings, and the
    // pointers in lines must not be used after this.
    editor.reset();
    make_editor_with_lines("\" \"", "bold");
    editor->show();
    const QList<QToolBar *> swapped = editor->findChildren<QToolBar *>();
    EXPECT_FALSE(swapped.at(0)->isVisible());
    EXPECT_TRUE(swapped.at(1)->isVisible());
}

TEST_F(EditorToolsTest, SpacesAroundNamesAreIgnored) {
    // Spaces stand before and after names, next to the quotes and around a separator, and a tab
    // opens the second line. The names must come out bare, since a name with a space left on it
    // would match no tool.
    make_editor_with_lines("\" bold ,italic,  separator ,underline \"",
                           "\"\tfindtext , showhtml\"");
    EXPECT_EQ(line_contents(0), (QStringList{"bold", "italic", "separator", "underline"}));
    EXPECT_EQ(line_contents(1), (QStringList{"findtext", "showhtml"}));
}

TEST_F(EditorToolsTest, HandWrittenUnquotedLinesAreRead) {
    // Commas without surrounding quotes could be read as a list of values rather than as one
    // string; both forms must give the same tools.
    make_editor_with_lines("clear,separator,bold", "showhtml");
    EXPECT_EQ(line_contents(0), (QStringList{"clear", "separator", "bold"}));
    EXPECT_EQ(line_contents(1), QStringList{"showhtml"});
}

TEST_F(EditorToolsTest, ModeZeroLeavesTheLayoutToTheCaller) {
    // In mode 0 the editor sets no layout on itself, so a caller can arrange the parts. The search
    // by name also rules out a layout that was built but not installed.
    make_editor(0);
    EXPECT_EQ(editor->layout(), nullptr);
    EXPECT_EQ(editor->findChild<QVBoxLayout *>("buttons_and_edit_layout"), nullptr);
}

TEST_F(EditorToolsTest, BrokenToolLinesEndTheProgram) {
    // The text is used as a regular expression, hence the escaped dots and star. The name goes in
    // unescaped, so it must not contain characters with a special meaning there.
    const auto toolMessage = [](const std::string &name) {
        return "Skrivo: Can not find editor tool with name '" + name +
               "'\\. Please check editor \\*\\.ini file";
    };
    // A comma at the end, two in a row and one at the start each leave an empty name between
    // separators, which is an unknown tool like boldface. The last case has no value at all and
    // fails earlier, as a missing parameter.
    const struct {
        const char *line1;
        const char *line2;
        std::string message;
    } cases[] = {
        {"\"bold,italic,\"", "\" \"", toolMessage("")},
        {"\"bold,,italic\"", "\" \"", toolMessage("")},
        {"\",bold\"", "\" \"", toolMessage("")},
        {"\"bold\"", "\"italic, boldface\"", toolMessage("boldface")},
        {"\"bold\"", "", "In editor config not found parameter tools_line_2"},
    };
    for (const auto &c : cases) {
        // The cases share one assertion, so the trace adds the two lines to a failure message and
        // shows which case it was.
        SCOPED_TRACE(c.line1 + std::string(" / ") + c.line2);
        EXPECT_FATAL(make_editor_with_lines(c.line1, c.line2), c.message);
    }
}

} // namespace
