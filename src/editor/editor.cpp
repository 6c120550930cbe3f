/*
 * Builds the widget in which a note is edited: two configurable tool lines, an indent ruler and a
 * rich text area. Tool clicks change the document through text cursors; the document's and the
 * text area's signals then come back here, and the tools and the ruler are set to the format found
 * at the cursor or in the selection. For files, the work directory and the file name must be set
 * before load_textarea(); save_textarea_full() then writes new pictures, the text, and last clears
 * away unused pictures. A stamp of the file, taken at each load and save, tells whether the text
 * was changed elsewhere.
 */
#include "editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "appconfig.h"
#include <algorithm>
#include <limits>
#include <utility>

#include "editorabstable.h"
#include "editoraddtableform.h"
#include "editorcharformat.h"
#include "editorcolorbutton.h"
#include "editorconfig.h"
#include "editorconfigdialog.h"
#include "editorcontextmenu.h"
#include "editorfinddialog.h"
#include "editorformatreset.h"
#include "editorparagraphs.h"
#include "editorparagraphstylebox.h"
#include "editorsplitcellform.h"
#include "editortextarea.h"
#include "editortextkeys.h"
#include "filehelpers.h"
#include "indentslider.h"
#include "linkdialog.h"
#include "linkediting.h"
#include "linkopener.h"
#include "main.h"
#include "noteshapecheck.h"
#include "resourcefiles.h"
#include "spellchecker.h"
#include "spellmarker.h"
#include "trashmonitoring.h"
#include "urlautolinker.h"

namespace {

// Bold is stored the way the earlier program wrote it, so that a note saved here still shows
// and toggles as bold there; loading turns it back into bold.
// Only the style attributes of the markup change: the note's own words (escaped text between the
// tags, the title, a style sheet) may well read "font-weight:700;" and must be kept as written.
QString html_for_storage(const QString &html) {
    // Exported HTML has the note's own angle brackets escaped, so a match can only begin at a real
    // tag. The white space before "style" keeps an attribute whose name merely ends in it from
    // matching. Group 1 is the value between the quotes, the only part rewritten below.
    static const QRegularExpression styleAttribute(QStringLiteral("<[^<>]*?\\sstyle=\"([^\"]*)\""));
    QString stored;
    stored.reserve(html.size());
    // Everything before this offset in html has already gone to the result. If the first style
    // value runs from 120 to 150, characters 0 to 119 are copied as they are, the value is added
    // with its weight rewritten, and copying goes on from 150.
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = styleAttribute.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        stored += QStringView(html).mid(copied, match.capturedStart(1) - copied);
        stored += match.captured(1).replace(QLatin1String("font-weight:700;"),
                                            QLatin1String("font-weight:600;"));
        copied = match.capturedEnd(1);
    }
    // The rest behind the last style value. Without any match the offset is still 0 and the whole
    // text is returned unchanged.
    stored += QStringView(html).mid(copied);
    return stored;
}

// Compares with exactly one weight, as is_weight_normal() does, so the two are not opposites: a
// weight of 600 is neither bold nor normal. Loaded text therefore goes through
// normalize_legacy_bold() before the tools judge it.
bool is_weight_bold(int weight) {
    return weight == QFont::Bold;
}

bool is_weight_normal(int weight) {
    return weight == QFont::Normal;
}

} // namespace

Editor::Editor(int mode, QString configFileName, QWidget *parent)
    : QWidget(parent)
    , editorConfig(nullptr)
    , bold(nullptr)
    , italic(nullptr)
    , underline(nullptr)
    , strikeout(nullptr)
    , textColor(nullptr)
    , highlight(nullptr)
    , paragraphStyle(nullptr)
    , monospace(nullptr)
    , code(nullptr)
    , clear(nullptr)
    , numericList(nullptr)
    , dotList(nullptr)
    , checkList(nullptr)
    , horizontalRule(nullptr)
    , indentPlus(nullptr)
    , indentMinus(nullptr)
    , alignLeft(nullptr)
    , alignCenter(nullptr)
    , alignRight(nullptr)
    , alignWidth(nullptr)
    , settings(nullptr)
    , fontSelect(nullptr)
    , fontSize(nullptr)
    , showHtml(nullptr)
    , findText(nullptr)
    , showFormatting(nullptr)
    , createTable(nullptr)
    , tableRemoveRow(nullptr)
    , tableRemoveCol(nullptr)
    , tableAddRow(nullptr)
    , tableAddCol(nullptr)
    , tableMergeCells(nullptr)
    , tableSplitCell(nullptr)
    , indentSlider(nullptr)
    , textformatButtonsLayout(nullptr)
    , toolsLine1(nullptr)
    , toolsLine2(nullptr)
    , buttonsAndEditLayout(nullptr)
    , editorContextMenu(nullptr)
    , textArea(nullptr)
    , spellMarker(nullptr)
    , currentFontSize(0)
    , flagSetFontParametersEnabled(true)
    , currentTextIndent(0)
    , currentLeftIndent(0)
    , currentRightIndent(0)
    , flagIndentDragStarted(false)
    , findDialog(nullptr) {
    // Comes first because the setup steps below read it: the ruler's key step, the default,
    // monospace and code fonts, the spelling choices and the names of the tools on each line.
    editorConfig = new EditorConfig(configFileName, this);
    editorConfig->setObjectName("editorconfig");

    findDialog = new EditorFindDialog(this);
    findDialog->hide();

    editorContextMenu = new EditorContextMenu(this);

    // The order matters. The spell marker is given the text area, setup_signals() connects the
    // tools, the text area, the find dialog and the context menu and so needs them all, and
    // assembly_buttons() looks up by name the tools that setup_buttons() made.
    setup_buttons();
    setup_editor_area();
    setup_spelling(QFileInfo(configFileName).absolutePath());
    setup_signals();
    assembly_buttons();

    // Only in this mode does the editor lay itself out. In the others the tool block and the text
    // area are left for the owner to place, and the destructor deals with a tool block that nobody
    // took.
    if (mode == 1)
        assembly();

    // An empty family and a size of 0 stand for "nothing shown yet". They differ from what real
    // text has, so the next update_tool_line_to_actual_format() fills both font boxes.
    currentFontFamily = "";
    currentFontSize = 0;
    flagSetFontParametersEnabled = true;
    currentTextIndent = 0;
    currentLeftIndent = 0;
    currentRightIndent = 0;
    buttonsSelectColor = QColor(125, 170, 240, 150);

    update_indentline_geometry();

    seed_random_generator();
}

// A layout put into another one has that one as its parent and is deleted with it. Only a tool
// block without a parent is deleted here; deleting a placed one as well would free it twice.
Editor::~Editor() {
    // In a mode without a layout of its own the tool block may never have been placed.
    if (textformatButtonsLayout != nullptr && textformatButtonsLayout->parent() == nullptr)
        delete textformatButtonsLayout;
}

void Editor::seed_random_generator() {
    const quint32 seed = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    qDebug() << "Random generator init " << seed;
    EditorTextArea::seed_random_generator(seed);
    qDebug() << "Random generator " << EditorTextArea::random_number();
}

// The object name is the key by which a tool is found again: "bold" in the configuration becomes
// "editor_tb_bold". hide_all_tools_elements(), insert_button_to_tools_line() and
// assembly_buttons() all depend on this prefix, so a changed name also needs a change in the
// settings that list it.
void Editor::name_tool(QWidget *tool, const QString &name, const QString &statusTip) {
    tool->setObjectName("editor_tb_" + name);
    tool->setStatusTip(statusTip);
    // Only the icon shows: the status tip doubles as tooltip and as the name a screen reader says.
    tool->setToolTip(statusTip);
    tool->setAccessibleName(statusTip);
}

QToolButton *Editor::create_tool_button(const QString &name, const QString &statusTip,
                                        const QString &iconFile) {
    auto *button = new QToolButton(this);
    name_tool(button, name, statusTip);
    button->setIcon(load_icon(iconFile));
    return button;
}

// Called by setup_buttons() before it hides the tools, so these four also stay out of sight until
// a tool line names them.
void Editor::setup_colour_and_paragraph_tools() {
    textColor = new EditorColorButton(load_icon("resource/pic/edit_textcolor.svg"),
                                      EditorColorButton::text_swatches(), QColor("#d32f2f"), this);
    name_tool(textColor, "textcolor", tr("Text colour"));
    highlight =
        new EditorColorButton(load_icon("resource/pic/edit_highlight.svg"),
                              EditorColorButton::highlight_swatches(), QColor("#fff176"), this);
    name_tool(highlight, "highlight", tr("Highlight colour"));

    paragraphStyle = new EditorParagraphStyleBox(this);
    name_tool(paragraphStyle, "paragraphstyle", tr("Paragraph style"));

    horizontalRule =
        create_tool_button("hrule", tr("Horizontal rule"), "resource/pic/edit_hrule.svg");
}

// Creates every tool, whether or not the configuration places it, so the methods that enable,
// press or refresh tools need no check for null. A shortcut set on a button works only while that
// button is visible and enabled; a tool left off both lines therefore has no working key.
void Editor::setup_buttons() {
    bold = create_tool_button("bold", tr("Bold (Ctrl+B)"), "resource/pic/edit_bold.svg");
    bold->setShortcut(QKeySequence(QKeySequence::Bold));

    italic = create_tool_button("italic", tr("Italic (Ctrl+I)"), "resource/pic/edit_italic.svg");
    italic->setShortcut(QKeySequence(QKeySequence::Italic));

    underline = create_tool_button("underline", tr("Underline (Ctrl+U)"),
                                   "resource/pic/edit_underline.svg");
    underline->setShortcut(QKeySequence(QKeySequence::Underline));

    strikeout = create_tool_button("strikeout", tr("Strike-through (Ctrl+Shift+S)"),
                                   "resource/pic/edit_strikeout.svg");
    strikeout->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));

    monospace = create_tool_button("monospace", tr("Monospace (Ctrl+T)"),
                                   "resource/pic/edit_monospace.svg");
    monospace->setShortcut(QKeySequence(tr("Ctrl+T")));

    code = create_tool_button(
        "code",
        tr("Code (Ctrl+M): the code font for the paragraphs at the cursor or in the selection"),
        "resource/pic/edit_code.svg");
    code->setShortcut(QKeySequence(tr("Ctrl+M")));

    clear = create_tool_button("clear",
                               tr("Reset format (Ctrl+K). When selected whole paragraph both "
                                  "text and paragraph format is reset to default or just text "
                                  "format in other case."),
                               "resource/pic/edit_clear.svg");
    clear->setShortcut(QKeySequence(tr("Ctrl+K")));

    numericList =
        create_tool_button("numericlist", tr("Numeric list"), "resource/pic/edit_listnumeric.svg");
    dotList = create_tool_button("dotlist", tr("Marked list"), "resource/pic/edit_listdot.svg");
    checkList = create_tool_button("checklist", tr("Checklist (Ctrl+Enter ticks an item)"),
                                   "resource/pic/edit_listcheck.svg");

    indentPlus =
        create_tool_button("indentplus", tr("Increase indent"), "resource/pic/edit_indentplus.svg");
    indentMinus = create_tool_button("indentminus", tr("Decrease indent"),
                                     "resource/pic/edit_indentminus.svg");

    alignLeft = create_tool_button("alignleft", tr("Align left (Ctrl+L)"),
                                   "resource/pic/edit_alignleft.svg");
    alignLeft->setShortcut(QKeySequence(tr("Ctrl+L")));

    alignCenter = create_tool_button("aligncenter", tr("Align center (Ctrl+E)"),
                                     "resource/pic/edit_aligncenter.svg");
    alignCenter->setShortcut(QKeySequence(tr("Ctrl+E")));

    alignRight = create_tool_button("alignright", tr("Align right (Ctrl+R)"),
                                    "resource/pic/edit_alignright.svg");
    alignRight->setShortcut(QKeySequence(tr("Ctrl+R")));

    alignWidth = create_tool_button("alignwidth", tr("Align width (Ctrl+J)"),
                                    "resource/pic/edit_alignwidth.svg");
    alignWidth->setShortcut(QKeySequence(tr("Ctrl+J")));

    fontSelect = new QFontComboBox(this);
    fontSelect->setObjectName("editor_tb_fontselect");
    // A family name rarely needs more room, and the first tool line is full: the size box
    // beside it must not be pushed out of a narrow editor.
    fontSelect->setMaximumWidth(fontSelect->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 10 +
                                fontSelect->iconSize().width() + 24);
    fontSelect->setStatusTip(tr("Font family"));
    fontSelect->setToolTip(fontSelect->statusTip());
    fontSelect->setAccessibleName(fontSelect->statusTip());
    // The typed-in field is a control of its own to a screen reader; the family is its value.
    if (fontSelect->lineEdit() != nullptr)
        fontSelect->lineEdit()->setAccessibleName(fontSelect->statusTip());
    // The blank entry at the end stands for a selection with several families. The text goes in
    // on its own: the font list model keeps texts only and refuses an entry offered with an icon
    // as a whole, so the icon is set apart and stays wherever the model can hold one.
    fontSelect->addItem(" ");
    fontSelect->setItemIcon(fontSelect->count() - 1, load_icon("resource/pic/edit_font_many.svg"));

    fontSize = new QComboBox(this);
    fontSize->setObjectName("editor_tb_fontsize");
    fontSize->setStatusTip(tr("Font size"));
    fontSize->setToolTip(fontSize->statusTip());
    fontSize->setAccessibleName(fontSize->statusTip());
    // Each entry carries its size as item data, and that number, not the text, is what
    // on_fontsize_changed() reads. Sizes 5 to 100 take the indices 0 to 95, so size 10 is at index
    // 5. The same bounds stand in the validator below and in on_fontsize_changed(), and the three
    // must be changed together.
    for (int i = 5; i <= 100; i++)
        fontSize->addItem(QString::number(i), i);
    // Nothing is connected yet, so this choice does not reach on_fontsize_changed(), which would
    // use a text area that does not exist at this point.
    fontSize->setCurrentIndex(fontSize->findData(10));
    fontSize->setMinimumContentsLength(3);
    fontSize->setEditable(true);
    fontSize->setValidator(new QIntValidator(5, 100, fontSize));
    fontSize->lineEdit()->setAccessibleName(fontSize->statusTip());
    // The blank entry stands for a selection with several sizes.
    fontSize->addItem(" ", 0);

    noteLink = create_tool_button("notelink", tr("Link to note (Ctrl+Shift+L)"),
                                  "resource/pic/edit_notelink.svg");
    webLink =
        create_tool_button("link", tr("Insert link (Ctrl+Shift+K)"), "resource/pic/edit_link.svg");

    findText =
        create_tool_button("findtext", tr("Find text (Ctrl+F)"), "resource/pic/edit_findtext.svg");
    findText->setShortcut(QKeySequence(tr("Ctrl+F")));

    settings =
        create_tool_button("settings", tr("Editor settings"), "resource/pic/edit_settings.svg");
    showHtml =
        create_tool_button("showhtml", tr("Show HTML code"), "resource/pic/edit_showhtml.svg");
    showFormatting = create_tool_button("showformatting", tr("Show special chars"),
                                        "resource/pic/edit_showformatting.svg");

    createTable = create_tool_button("createtable", tr("Create a new table"),
                                     "resource/pic/edit_createtable.svg");
    tableRemoveRow = create_tool_button("table_remove_row", tr("Remove row(s)"),
                                        "resource/pic/edit_table_remove_row.svg");
    tableRemoveCol = create_tool_button("table_remove_col", tr("Remove column(s)"),
                                        "resource/pic/edit_table_remove_col.svg");
    tableAddRow = create_tool_button("table_add_row", tr("Add row(s)"),
                                     "resource/pic/edit_table_add_row.svg");
    tableAddCol = create_tool_button("table_add_col", tr("Add column(s)"),
                                     "resource/pic/edit_table_add_col.svg");
    tableMergeCells = create_tool_button("table_merge_cells", tr("Merge cells"),
                                         "resource/pic/edit_table_merge_cells.svg");
    tableSplitCell = create_tool_button("table_split_cell", tr("Split cell"),
                                        "resource/pic/edit_table_split_cell.svg");

    setup_colour_and_paragraph_tools();

    // Tools with an on/off state say so, to the eye and to a screen reader.
    for (QToolButton *button : {bold, italic, underline, strikeout, numericList, dotList, checkList,
                                alignLeft, alignCenter, alignRight, alignWidth, showFormatting})
        button->setCheckable(true);

    // The ruler bears the tool prefix too, so it is hidden with the other tools below and shown
    // again by assembly_buttons().
    indentSlider = new IndentSlider(width(), 16, this);
    indentSlider->setObjectName("editor_tb_indentslider");
    indentSlider->set_key_step(editorConfig->get_indent_step());

    hide_all_tools_elements();
}

// A child widget appears together with its parent unless it was hidden explicitly. Without this,
// tools that no line names would be drawn over the editor, as no layout holds them.
// insert_button_to_tools_line() shows the placed ones again.
void Editor::hide_all_tools_elements() {
    const QRegularExpression toolName("editor_tb_.*");
    const QList<QWidget *> tools = findChildren<QWidget *>(toolName);
    for (QWidget *tool : tools)
        tool->hide();
}

// Reads the form that QFont::toString() writes. A description that cannot be parsed leaves the
// font as constructed, which is the application's default. Callers that have a size setting of its
// own replace the size or ignore it.
QFont Editor::font_from_setting(const QString &description) const {
    QFont font;
    font.fromString(description);
    return font;
}

void Editor::setup_editor_area() {
    textArea = new EditorTextArea(this);
    textArea->setObjectName("textarea");
    textArea->setAccessibleName(tr("Note text"));
    textArea->setContextMenuPolicy(Qt::CustomContextMenu);
    new EditorTextKeys(textArea);
    // Installed after the keys above, so that Ctrl+Enter on a link opens it first.
    linkOpener = new LinkOpener(textArea);
    new UrlAutoLinker(textArea);

    // The size has a setting of its own, which wins over the size inside the font description.
    QFont font = font_from_setting(editorConfig->get_default_font());
    font.setPointSize(editorConfig->get_default_font_size());

    // Two things are set: the format used for typing into the still empty document, and the
    // widget's font, which Qt also makes the document's default font. current_font_family() and
    // the size lookups fall back on that default for text without a font of its own.
    textArea->selectAll();
    textArea->setCurrentFont(font);
    textArea->setFont(font);
}

// The parameter is the folder of the configuration file. It hides the member of the same name,
// which is the note's directory and is still empty while the editor is being built.
void Editor::setup_spelling(const QString &workDirectory) {
    spellChecker = SpellChecker::shared(workDirectory);
    spellMarker = new SpellMarker(textArea, spellChecker);
    apply_spelling_settings();
}

// Runs at construction and again after the settings dialog, so it reads everything anew from the
// configuration. The two families are derived just as on_monospace_clicked() and on_code_clicked()
// derive the ones they apply; a change there has to be made here as well, or code text would no
// longer be recognised by its family.
void Editor::apply_spelling_settings() {
    spellChecker->set_checking(editorConfig->get_spell_check(),
                               editorConfig->get_spell_check_language());
    spellMarker->set_code_families({font_from_setting(editorConfig->get_monospace_font()).family(),
                                    font_from_setting(editorConfig->get_code_font()).family()});
}

void Editor::setup_signals() {
    connect(bold, &QToolButton::clicked, this, &Editor::on_bold_clicked);
    connect(italic, &QToolButton::clicked, this, &Editor::on_italic_clicked);
    connect(underline, &QToolButton::clicked, this, &Editor::on_underline_clicked);
    connect(strikeout, &QToolButton::clicked, this, &Editor::on_strikeout_clicked);
    connect(textColor, &EditorColorButton::color_chosen, this, &Editor::on_textcolor_chosen);
    connect(highlight, &EditorColorButton::color_chosen, this, &Editor::on_highlight_chosen);
    connect(paragraphStyle, &EditorParagraphStyleBox::level_chosen, this,
            &Editor::on_paragraphstyle_chosen);
    connect(monospace, &QToolButton::clicked, this, &Editor::on_monospace_clicked);
    connect(code, &QToolButton::clicked, this, &Editor::on_code_clicked);
    connect(clear, &QToolButton::clicked, this, &Editor::on_clear_clicked);
    connect(numericList, &QToolButton::clicked, this, &Editor::on_numericlist_clicked);
    connect(dotList, &QToolButton::clicked, this, &Editor::on_dotlist_clicked);
    connect(checkList, &QToolButton::clicked, this, &Editor::on_checklist_clicked);
    connect(horizontalRule, &QToolButton::clicked, this, &Editor::on_hrule_clicked);
    connect(indentPlus, &QToolButton::clicked, this, &Editor::on_indentplus_clicked);
    connect(indentMinus, &QToolButton::clicked, this, &Editor::on_indentminus_clicked);
    connect(alignLeft, &QToolButton::clicked, this, &Editor::on_alignleft_clicked);
    connect(alignCenter, &QToolButton::clicked, this, &Editor::on_aligncenter_clicked);
    connect(alignRight, &QToolButton::clicked, this, &Editor::on_alignright_clicked);
    connect(alignWidth, &QToolButton::clicked, this, &Editor::on_alignwidth_clicked);
    connect(findText, &QToolButton::clicked, this, &Editor::on_findtext_clicked);
    connect(noteLink, &QToolButton::clicked, this, &Editor::note_link_requested);
    connect(webLink, &QToolButton::clicked, this, &Editor::on_link_clicked);
    connect(settings, &QToolButton::clicked, this, &Editor::on_settings_clicked);
    connect(showHtml, &QToolButton::clicked, this, &Editor::on_showhtml_clicked);
    connect(showFormatting, &QToolButton::clicked, this, &Editor::on_showformatting_clicked);
    connect(createTable, &QToolButton::clicked, this, &Editor::on_createtable_clicked);
    connect(tableRemoveRow, &QToolButton::clicked, this, &Editor::on_table_remove_row_clicked);
    connect(tableRemoveCol, &QToolButton::clicked, this, &Editor::on_table_remove_col_clicked);
    connect(tableAddRow, &QToolButton::clicked, this, &Editor::on_table_add_row_clicked);
    connect(tableAddCol, &QToolButton::clicked, this, &Editor::on_table_add_col_clicked);
    connect(tableMergeCells, &QToolButton::clicked, this, &Editor::on_table_merge_cells_clicked);
    connect(tableSplitCell, &QToolButton::clicked, this, &Editor::on_table_split_cell_clicked);

    // A family typed into the box is only a choice in progress: it reaches the text when it is
    // confirmed (Enter or a pick from the list), never letter by letter, and Escape drops it.
    fontSelect->setInsertPolicy(QComboBox::NoInsert);
    // activated() comes only from the user, unlike currentIndexChanged(), which the size box uses
    // and which also fires when the program sets the index. For the size box,
    // flagSetFontParametersEnabled tells the two apart.
    connect(fontSelect, &QComboBox::activated, this, [this](int index) {
        // Leaving the box with an unconfirmed name also "activates" it; that keeps the text as is.
        if (fontSelect->lineEdit() != nullptr && !fontSelect->lineEdit()->hasFocus() &&
            !fontSelect->view()->isVisible() && !fontSelect->hasFocus()) {
            set_fontselect_on_display(current_font_family());
            return;
        }
        on_fontselect_changed(QFont(fontSelect->itemText(index)));
    });
    auto *dropFamily = new QShortcut(QKeySequence(Qt::Key_Escape), fontSelect);
    // Limits the key to the family box and the field inside it, so Escape keeps its usual meaning
    // everywhere else in the window.
    dropFamily->setContext(Qt::WidgetWithChildrenShortcut);
    connect(dropFamily, &QShortcut::activated, this, [this]() {
        set_fontselect_on_display(current_font_family());
        textArea->setFocus();
    });
    connect(fontSize, &QComboBox::currentIndexChanged, this, &Editor::on_fontsize_changed);

    connect(textArea, &EditorTextArea::cursorPositionChanged, this,
            &Editor::on_cursor_position_changed);
    connect(textArea, &EditorTextArea::selectionChanged, this, &Editor::on_selection_changed);
    // Undo, redo and another text change the format at the cursor without moving it.
    connect(textArea->document(), &QTextDocument::contentsChanged, this, [this]() {
        // With a selection the tools have to sum up the whole range, while
        // update_tool_line_to_actual_format() looks only at the format at the cursor and would
        // show a mixed selection as uniform.
        if (textArea->textCursor().hasSelection())
            on_selection_changed();
        else
            update_tool_line_to_actual_format();
    });
    // Undo, redo and commands change indents without moving the cursor; the ruler follows.
    connect(textArea->document(), &QTextDocument::contentsChanged, this,
            &Editor::update_indentslider_to_actual_format);

    // These three carry a drag on the ruler into the paragraphs. The send_set signals connected
    // further down go the other way and move the markers to the indents of the current paragraph.
    connect(indentSlider, &IndentSlider::change_textindent_pos, this,
            &Editor::on_indentline_change_textindent_pos);
    connect(indentSlider, &IndentSlider::change_leftindent_pos, this,
            &Editor::on_indentline_change_leftindent_pos);
    connect(indentSlider, &IndentSlider::change_rightindent_pos, this,
            &Editor::on_indentline_change_rightindent_pos);
    connect(indentSlider, &IndentSlider::mouse_release, this, &Editor::on_indentline_mouse_release);

    connect(this, &Editor::send_set_textindent_pos, indentSlider,
            &IndentSlider::set_textindent_pos);
    connect(this, &Editor::send_set_leftindent_pos, indentSlider,
            &IndentSlider::set_leftindent_pos);
    connect(this, &Editor::send_set_rightindent_pos, indentSlider,
            &IndentSlider::set_rightindent_pos);

    // Resizes of the text area and its scroll bar coming or going move the text column.
    connect(textArea, &EditorTextArea::indentline_geometry_changed, this,
            &Editor::update_indentline_geometry);

    connect(textArea, &EditorTextArea::customContextMenuRequested, this,
            &Editor::on_customContextMenuRequested);

    connect(editorContextMenu, &EditorContextMenu::undo, this, &Editor::on_undo);
    connect(editorContextMenu, &EditorContextMenu::redo, this, &Editor::on_redo);
    connect(editorContextMenu, &EditorContextMenu::cut, this, &Editor::on_cut);
    connect(editorContextMenu, &EditorContextMenu::copy, this, &Editor::on_copy);
    connect(editorContextMenu, &EditorContextMenu::paste, this, &Editor::on_paste);
    connect(editorContextMenu, &EditorContextMenu::pastePlainText, this,
            &Editor::on_paste_plain_text);
    connect(editorContextMenu, &EditorContextMenu::selectAll, this, &Editor::on_selectAll);

    connect(findDialog, &EditorFindDialog::find_text, this, &Editor::on_findtext_signal_detect);
}

// Fills the two lines from comma-separated names in the configuration. For "bold,
// italic,separator,clear" the first line gets two buttons, a separator and a third button; blanks
// around a name are dropped. Tools on neither line stay hidden. The tool block built at the end
// has no parent yet.
void Editor::assembly_buttons() {
    toolsLine1 = new QToolBar(this);
    toolsLine1->setIconSize(QSize(16, 16));
    toolsLine2 = new QToolBar(this);
    toolsLine2->setIconSize(QSize(16, 16));
    name_tool_line_extension(toolsLine1);
    name_tool_line_extension(toolsLine2);

    const QList<QPair<QString, QToolBar *>> lines = {
        {editorConfig->get_tools_line_1(), toolsLine1},
        {editorConfig->get_tools_line_2(), toolsLine2}};
    QStringList placed;
    for (const auto &[names, line] : lines) {
        // A line of nothing but white space is a line without tools.
        if (names.trimmed().isEmpty())
            continue;
        for (const QString &name : names.split(",")) {
            insert_button_to_tools_line(name.trimmed(), line);
            placed << "editor_tb_" + name.trimmed();
        }
    }
    // A line without tools would still take its height above the text.
    for (const auto &[names, line] : lines)
        line->setVisible(!line->actions().isEmpty());

    // The link tools' keys belong to the editor, not to their buttons: a line too long for the
    // window moves its last buttons into its overflow menu, where their keys would not work.
    const QList<QPair<QToolButton *, QString>> linkKeys = {{noteLink, tr("Ctrl+Shift+L")},
                                                           {webLink, tr("Ctrl+Shift+K")}};
    for (const auto &[button, key] : linkKeys) {
        // A link tool the configuration leaves out gets no key either. For a placed one the key
        // clicks the button, and a click on a disabled button does nothing, so disabling the tools
        // for a read-only text also silences the key.
        if (!placed.contains(button->objectName()))
            continue;
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setObjectName(button->objectName() + "_key");
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    }

    // Created without a parent. assembly() adopts it in mode 1; otherwise it belongs to the layout
    // the owner puts it into, or to the destructor when it was never placed.
    textformatButtonsLayout = new QVBoxLayout();
    textformatButtonsLayout->addWidget(toolsLine1);
    textformatButtonsLayout->addWidget(toolsLine2);
    textformatButtonsLayout->addWidget(indentSlider);
    indentSlider->show();
}

// The search goes through all descendants, so it also finds a tool that already sits in a tool
// bar. The lines after the check use the tool at once and so rely on critical_error() not
// returning for an unknown name.
void Editor::insert_button_to_tools_line(QString toolName, QToolBar *line) {
    if (toolName == "separator") {
        line->addSeparator();
        return;
    }

    // A tool already placed on a line is a child of that line.
    QWidget *tool = findChild<QWidget *>("editor_tb_" + toolName);
    if (tool == nullptr)
        critical_error("Skrivo: Can not find editor tool with name '" + toolName +
                       "'. Please check editor *.ini file");

    // Takes back the explicit hide() from hide_all_tools_elements().
    tool->show();
    line->addWidget(tool);
    // A tool bar switches auto-raise on for a tool button placed in it, so this has to come after
    // addWidget(); otherwise the frame would show only under the mouse. Combo boxes fail the cast
    // and are left alone.
    if (auto *button = qobject_cast<QToolButton *>(tool))
        button->setAutoRaise(false);
}

void Editor::assembly() {
    buttonsAndEditLayout = new QVBoxLayout(this);
    buttonsAndEditLayout->setObjectName("buttons_and_edit_layout");
    buttonsAndEditLayout->addLayout(textformatButtonsLayout);
    buttonsAndEditLayout->addWidget(textArea);
    buttonsAndEditLayout->setContentsMargins(0, 2, 0, 0);
}

// ----- binding, loading and saving ------------------------------------------------------------

bool Editor::set_work_directory(QString dirName) {
    // "" names the current directory of the process, which exists: that is how one unbinds.
    if (!QDir(dirName).exists())
        critical_error("Skrivo: Can not set work directory to " + dirName +
                       ". Directory not exists.");
    // Only remembered: nothing is read or written here. Load and save join this directory with the
    // file name at the time they run, so when moving to another note both must be changed before
    // either is called.
    workDirectory = dirName;
    return true;
}

QString Editor::get_work_directory() {
    return workDirectory;
}

void Editor::set_file_name(QString fileName) {
    workFileName = fileName;
}

QString Editor::get_file_name() {
    return workFileName;
}

// Expects the directory and the file name to be set. The old document is emptied, its URL set, the
// HTML laid out and old bold converted, and only then is the modified flag cleared, because those
// steps may set it. When false is returned, the text is shown as plain text and the editor is
// bound to no file, so save_textarea_full() has nothing to do; the reason waits for
// take_load_problem().
bool Editor::load_textarea() {
    if (workFileName.isEmpty())
        critical_error("Skrivo: Load function. Not setted work file name for editor.");
    if (workDirectory.isEmpty())
        critical_error("Skrivo: Not setted work directory for editor.");

    const QString fileName = workDirectory + "/" + workFileName;

    QFile file(fileName);
    if (!file.exists())
        critical_error("Skrivo: File " + fileName + " not found");
    if (!file.open(QIODevice::ReadOnly))
        critical_error("Skrivo: File " + fileName + " not readable. Check permission.");

    // Pictures pasted into the note shown before, and the pixels read for its picture files,
    // must not stand for pictures of this one that happen to share their names.
    textArea->document()->clear();

    // Before the text: the pictures are looked up beside the file while the HTML is laid out.
    // The document resolves relative names only against a URL with the file scheme.
    textArea->document()->setMetaInformation(QTextDocument::DocumentUrl,
                                             QUrl::fromLocalFile(fileName).toString());

    // The file is UTF-8 whatever its head declares; broken bytes become replacement characters.
    // A file too large to show is not read whole: only its shown beginning.
    NoteShapeCheck::Problem problem = NoteShapeCheck::check_size(file.size());
    // A character takes at most four bytes in UTF-8, so four times the number of shown characters
    // is always enough: 1,000 characters would need 4,000 bytes at most. A character cut in two at
    // the end of that piece decodes to a replacement character.
    const QString html =
        QString::fromUtf8(problem == NoteShapeCheck::Problem::None
                              ? file.readAll()
                              : file.read(NoteShapeCheck::shownPlainCharacters * 4));
    // Taken while the file just read is still open. text_changed_elsewhere() and
    // save_textarea_full() compare the file on disk with this stamp later.
    textStamp = DiskStamp::of_open_file(file);
    // The content is checked only when the size was accepted. Otherwise just the beginning has
    // been read, and its result would replace the reason already found.
    if (problem == NoteShapeCheck::Problem::None)
        problem = NoteShapeCheck::check(html);
    // An empty reason means that the text can be shown. The assignment also drops a reason left
    // over from an earlier load.
    loadProblem = NoteShapeCheck::reason(problem);
    if (!loadProblem.isEmpty()) {
        // Shown, never written: the editor lets go of the file, so nothing saves over it.
        qWarning().noquote() << "Skrivo:" << fileName << ":" << loadProblem;
        textArea->setPlainText(NoteShapeCheck::shown_plain_text(html));
        textArea->document()->setModified(false);
        workDirectory.clear();
        workFileName.clear();
        return false;
    }
    textArea->setHtml(html);
    // A fresh cursor: the text area would keep the previous text's format for typing.
    textArea->setTextCursor(QTextCursor(textArea->document()));
    // Must precede the reset of the modified flag and the tool update: the bold button reacts to
    // real bold only, and a freshly loaded note must not count as changed.
    normalize_legacy_bold();
    textArea->document()->setModified(false);
    update_tool_line_to_actual_format();

    return true;
}

// Hands the reason over once; a second call returns an empty string until another load fails.
QString Editor::take_load_problem() {
    return std::exchange(loadProblem, QString());
}

// Disabling undo also empties the undo history, so this belongs only after new text has been put
// in, never in the middle of editing. The modified flag is put back as it was, since the
// conversion itself changes formats.
void Editor::normalize_legacy_bold() {
    QTextDocument *document = textArea->document();

    // Part of loading, not an edit: nothing of it may be undone or count as a change.
    const bool undoRedo = document->isUndoRedoEnabled();
    const bool modified = document->isModified();
    document->setUndoRedoEnabled(false);
    // The character count includes the final paragraph separator, so the range ends one before it.
    // An empty document has a count of 1 and gives the range 0 to 0.
    EditorTextArea::legacy_bold_to_bold(document, 0, document->characterCount() - 1);
    document->setUndoRedoEnabled(undoRedo);
    document->setModified(modified);
}

// Writes the text alone and leaves the modified flag as it is; save_textarea_full() clears that
// once the pictures are done too.
bool Editor::save_textarea() {
    if (workFileName.isEmpty())
        critical_error("Skrivo: Save function. Not setted work file name for editor.");

    const QString fileName = workDirectory + "/" + workFileName;

    qDebug() << "Write to file " << workFileName;

    // The new text is complete on disk before it replaces the previous one, which is kept in
    // the trash: at every instant the note has a whole text file.
    const QByteArray content = html_for_storage(textArea->document()->toHtml()).toUtf8();
    QString reason;
    if (save_file_safely(fileName, content, true, &reason) != SafeSaveResult::Saved) {
        // The text stays in the editor, still modified, so the next save tries again.
        show_save_error(fileName, reason);
        return false;
    }
    // Stamps the content just written, so that the editor's own save is not taken for a change
    // made elsewhere.
    textStamp = DiskStamp::of_file(fileName, content);

    return true;
}

// An editor bound to no file has nothing to compare with and reports no change.
bool Editor::text_changed_elsewhere() const {
    if (workDirectory.isEmpty() || workFileName.isEmpty())
        return false;
    return textStamp.changed_elsewhere(workDirectory + "/" + workFileName);
}

// Loads the file again and puts the cursor and the scroll bar back where they were. Both are
// remembered as plain numbers, because loading replaces the text on which any cursor stands. After
// a failed load the shown beginning of the text is left as load_textarea() set it.
void Editor::reload_keeping_cursor() {
    const int position = textArea->textCursor().position();
    const int scrolled = textArea->verticalScrollBar()->value();
    if (!load_textarea())
        return;
    QTextCursor cursor(textArea->document());
    // The new text may be shorter. The last valid position is one below the character count: a
    // cursor at 500 goes to 119 in a document that counts 120 characters.
    cursor.setPosition(std::clamp(position, 0, textArea->document()->characterCount() - 1));
    textArea->setTextCursor(cursor);
    // After setTextCursor(), which scrolls by itself to bring the cursor into view and would
    // otherwise undo the restored scroll position.
    textArea->verticalScrollBar()->setValue(scrolled);
}

void Editor::show_save_error(const QString &fileName, const QString &reason) {
    qWarning().noquote() << "Skrivo: Can not save" << fileName << ":" << reason;
    QMessageBox::critical(this, tr("Note not saved"),
                          tr("The note could not be saved to the file\n%1\n\n%2\n\nThe text "
                             "stays in the editor; the next save tries again.")
                              .arg(QDir::toNativeSeparators(fileName), reason));
}

// Mode 0 only writes pictures that have no file yet; mode 1 also moves unused ones to the trash.
// save_textarea_full() calls it with 0 before the text is written and with 1 afterwards. Were the
// unused pictures removed earlier, a failed save of the text would leave the previous text on disk
// naming pictures that are gone.
bool Editor::save_textarea_images(int mode) {
    QTextDocument *document = textArea->document();

    qDebug() << "Save images...\n";
    qDebug() << "Block count" << document->blockCount();

    if (workDirectory.isEmpty())
        critical_error("Skrivo: Save images function. Not setted work directory.");

    QStringList imagesNames;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;

            const QString imageName = fragment.charFormat().toImageFormat().name();
            // Recorded before the checks below skip anything, so the clean-up in mode 1 knows each
            // picture the text still shows, including those whose file already exists.
            imagesNames << imageName;
            qDebug() << "Image " << imageName;
            // Only a plain name is a picture of this note; a path would write outside it.
            if (!is_plain_name(imageName))
                continue;

            // A picture file, once written, stands for that picture: it is never overwritten.
            const QString imageFileName = workDirectory + "/" + imageName;
            if (QFileInfo::exists(imageFileName))
                continue;

            qDebug() << "Save image data to file " << imageFileName;
            const QImage image = EditorTextArea::picture_image(document, imageName);
            QString reason;
            // A picture without any image data is skipped and does not fail the save. Only data
            // that exists and cannot be written does, and the rest of the pictures are then not
            // tried.
            if (!image.isNull() && !save_image_safely(image, imageFileName, &reason)) {
                show_save_error(imageFileName, reason);
                return false;
            }
        }
    }

    if (mode == 1) {
        // Only names ending in ".png" in small letters can be cleared away, so the text file and
        // other files in the directory are never candidates: "a.png" may go, "a.PNG" and "a.html"
        // stay.
        const QRegularExpression pictureName("\\.png$");
        const QStringList files =
            QDir(workDirectory).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &file : files) {
            // A picture the text no longer uses may have been cut by accident: it goes to the
            // trash, and stays where it is when the trash cannot take it.
            const QString path = workDirectory + "/" + file;
            // The order of the conditions counts: the copy to the trash is made last and only for
            // an unused picture, and the file is removed only when that copy succeeded.
            if (pictureName.match(file).hasMatch() && !imagesNames.contains(file) &&
                copy_file_to_trash(path))
                QFile::remove(path);
        }
    }

    qDebug() << "Save images finish\n";
    return true;
}

// True means that nothing is left to save, which includes an editor bound to no file and a text
// without changes. False means that a step failed and the modified flag is still set, so a later
// call goes through all the steps again.
bool Editor::save_textarea_full() {
    if (workDirectory.isEmpty() || workFileName.isEmpty() || !get_textarea_modified())
        return true;

    // A text changed elsewhere since it was loaded is kept before ours goes over it. It counts
    // as seen from now on, so that what keeping it sets off does not keep it twice.
    const QString fileName = workDirectory + "/" + workFileName;
    if (keepTextChangedElsewhere && textStamp.changed_elsewhere(fileName)) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            // If the other text cannot be kept, the old stamp comes back. The file then still
            // counts as changed elsewhere, and the next save tries to keep it again instead of
            // writing over it.
            const DiskStamp before = textStamp;
            QByteArray theirs;
            textStamp = DiskStamp::of_open_file(file, &theirs);
            file.close();
            if (!keepTextChangedElsewhere(fileName, theirs)) {
                textStamp = before;
                return false;
            }
            // The callback may itself have caused this editor to be saved or reloaded. If that
            // cleared the modified flag, there is no text of ours left to write.
            if (!get_textarea_modified())
                return true;
        }
    }

    // The pictures first: a text naming a picture that could not be written would show the
    // missing-picture sign for good. The previous text goes to the trash as part of the safe
    // write. Whatever fails leaves the note modified.
    if (!save_textarea_images(0) || !save_textarea() || !save_textarea_images(1))
        return false;
    // Reached only when all three steps succeeded. The flag is cleared before the signal, so
    // receivers already find the note unmodified.
    set_textarea_modified(false);
    emit textarea_saved(workDirectory);
    return true;
}

// Shows HTML handed in by the caller instead of reading a file. The work directory, the file name
// and the stamp stay untouched, so a later save would still go to the file bound before. The
// emptied document URL keeps relative picture names from pointing beside the file loaded earlier.
void Editor::set_textarea(QString text) {
    textArea->document()->clear();
    textArea->setHtml(text);
    textArea->setTextCursor(QTextCursor(textArea->document()));
    normalize_legacy_bold();
    textArea->document()->setMetaInformation(QTextDocument::DocumentUrl, "");
    update_tool_line_to_actual_format();
}

// Returns the text in the form in which it is written to the file, with bold as weight 600, not
// the document's plain export.
QString Editor::get_textarea() {
    return storage_html(textArea->document()->toHtml());
}

// Lets HTML that was exported outside this text area get the same rewriting as a normal save, so
// both ways give the same stored form.
QString Editor::storage_html(const QString &exportedHtml) {
    return html_for_storage(exportedHtml);
}

QTextDocument *Editor::get_textarea_document() {
    return textArea->document();
}

void Editor::set_textarea_modified(bool modify) {
    textArea->document()->setModified(modify);
}

bool Editor::get_textarea_modified() {
    return textArea->document()->isModified();
}

// Find, settings, the HTML view and the special characters are left out on purpose, as they do not
// alter the text and remain useful when it is read-only. A new tool that edits the text has to be
// added to this list.
void Editor::set_editing_tools_enabled(bool enabled) {
    QWidget *const tools[] = {bold,           italic,         underline,      strikeout,
                              textColor,      highlight,      paragraphStyle, monospace,
                              code,           clear,          numericList,    dotList,
                              checkList,      horizontalRule, indentPlus,     indentMinus,
                              alignLeft,      alignCenter,    alignRight,     alignWidth,
                              fontSelect,     fontSize,       createTable,    tableRemoveRow,
                              tableRemoveCol, tableAddRow,    tableAddCol,    tableMergeCells,
                              tableSplitCell, indentSlider,   noteLink,       webLink};
    for (QWidget *tool : tools)
        tool->setEnabled(enabled);
}

void Editor::set_textarea_editable(bool editable) {
    // Every command that changes the text also refuses on its own; the tools show it.
    set_editing_tools_enabled(editable);
    // QTextEdit derives isReadOnly() from the TextEditable flag, so switching the flags here is
    // what makes the commands below refuse. A read-only text can have its links opened directly by
    // mouse or keyboard, which the flags of an editable one leave out.
    if (editable) {
        textArea->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                          Qt::TextEditable);
    } else {
        textArea->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    }
    // After the flags, because the background is chosen by reading them.
    follow_palette();
}

void Editor::follow_palette() {
    // Only the greyed background is the text area's own, so that every other colour follows a
    // new theme.
    QPalette palette;
    if (!(textArea->textInteractionFlags() & Qt::TextEditable))
        palette.setColor(QPalette::Active, QPalette::Base,
                         QApplication::palette().color(QPalette::Disabled, QPalette::Window));
    // For an editable text the palette holds no colour of its own, and setting it removes the grey
    // of an earlier read-only state.
    textArea->setPalette(palette);
}

void Editor::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Change events can arrive while the constructor is still running, before the text area
    // exists; the initialiser list sets the pointer to null for this test.
    if (event->type() == QEvent::ApplicationPaletteChange && textArea != nullptr)
        follow_palette();
}

// Gives the ruler the width and the two edges of the text column, so that its markers stand above
// the places in the text they describe.
void Editor::update_indentline_geometry() {
    if (textArea == nullptr || indentSlider == nullptr)
        return;
    indentSlider->set_widget_width(textArea->width());
    indentSlider->set_indentline_left_pos(textArea->get_indent_started_left());
    indentSlider->set_indentline_right_pos(textArea->get_indent_started_right());
    indentSlider->update();
}

// ----- character formatting -------------------------------------------------------------------

QString Editor::current_font_family() const {
    // Text without a family of its own is shown in the document's default font.
    const QStringList families = textArea->currentCharFormat().fontFamilies().toStringList();
    if (families.isEmpty() || families.first().isEmpty())
        return textArea->document()->defaultFont().family();
    // The first family in the list is the preferred one; any others are fallbacks and are not
    // shown.
    return families.first();
}

// The callback puts only the weight into the change. Bold 700 becomes 400, and any other weight,
// 600 included, becomes 700. The click has already flipped the checkable button by itself, so the
// refresh afterwards sets it to what the text really has; the three methods below work alike.
void Editor::on_bold_clicked() {
    EditorCharFormat::toggle(textArea, [](QTextCharFormat &change, const QTextCharFormat &current) {
        change.setFontWeight(is_weight_bold(current.fontWeight()) ? QFont::Normal : QFont::Bold);
    });
    update_outline_button_higlight();
}

void Editor::on_italic_clicked() {
    EditorCharFormat::toggle(textArea, [](QTextCharFormat &change, const QTextCharFormat &current) {
        change.setFontItalic(!current.fontItalic());
    });
    update_outline_button_higlight();
}

void Editor::on_underline_clicked() {
    EditorCharFormat::toggle(textArea, [](QTextCharFormat &change, const QTextCharFormat &current) {
        change.setFontUnderline(!current.fontUnderline());
    });
    update_outline_button_higlight();
}

void Editor::on_strikeout_clicked() {
    EditorCharFormat::toggle(textArea, [](QTextCharFormat &change, const QTextCharFormat &current) {
        change.setFontStrikeOut(!current.fontStrikeOut());
    });
    update_outline_button_higlight();
}

void Editor::on_textcolor_chosen(const QColor &color) {
    EditorCharFormat::set_brush(textArea, QTextFormat::ForegroundBrush, color);
}

void Editor::on_highlight_chosen(const QColor &color) {
    EditorCharFormat::set_brush(textArea, QTextFormat::BackgroundBrush, color);
}

void Editor::on_monospace_clicked() {
    if (textArea->isReadOnly())
        return;
    QTextCursor cursor = textArea->textCursor();
    // An edit block belongs to the document, not to this cursor, so it also gathers the changes
    // made through the text area. Family and size are then undone in one step.
    cursor.beginEditBlock();

    const QString family = font_from_setting(editorConfig->get_monospace_font()).family();
    textArea->setFontFamily(family);
    // Shows the family without applying it a second time.
    set_fontselect_on_display(family);

    if (editorConfig->get_monospace_font_size_apply()) {
        const int size = editorConfig->get_monospace_font_size();
        textArea->setFontPointSize(size);
        set_fontsize_on_display(size);
    }

    cursor.endEditBlock();
}

void Editor::on_code_clicked() {
    if (textArea->isReadOnly())
        return;

    // Code is a paragraph format: it takes the whole paragraphs, also what is typed into them.
    QTextCursor cursor = EditorParagraphs::touched_paragraphs(textArea->textCursor());
    cursor.beginEditBlock();

    QTextCharFormat font;
    const QString family = font_from_setting(editorConfig->get_code_font()).family();
    font.setFontFamilies({family});
    if (editorConfig->get_code_font_size_apply())
        font.setFontPointSize(editorConfig->get_code_font_size());
    // Three calls for three cases: the characters already there, the format kept by the paragraph
    // itself, which an empty paragraph uses, and the format for what is typed next at the cursor.
    // With any of them missing, some of the code would fall back to the former font.
    cursor.mergeCharFormat(font);
    cursor.mergeBlockCharFormat(font);
    textArea->mergeCurrentCharFormat(font);

    // The margin is set to the configured value, not added to the present one, so pressing the
    // tool again does not push the paragraph further in. Merging leaves other paragraph
    // properties, such as the right margin, as they were.
    if (editorConfig->get_code_indent_size_apply()) {
        QTextBlockFormat indent;
        indent.setLeftMargin(editorConfig->get_code_indent_size());
        indent.setAlignment(Qt::AlignLeft);
        cursor.mergeBlockFormat(indent);
    }

    cursor.endEditBlock();
    update_tool_line_to_actual_format();
    update_indentslider_to_actual_format();
}

void Editor::on_clear_clicked() {
    if (textArea->isReadOnly())
        return;

    QFont font = font_from_setting(editorConfig->get_default_font());
    font.setPointSize(editorConfig->get_default_font_size());
    // When nothing was reset, the font boxes must keep showing the present format.
    if (!EditorFormatReset(textArea).reset(font))
        return;
    // Without a selection on_selection_changed() returns at once, so the boxes are set here. With
    // one, it works them out again from the text.
    set_fontselect_on_display(font.family());
    set_fontsize_on_display(editorConfig->get_default_font_size());

    on_selection_changed();
    update_indentslider_to_actual_format();
}

// ----- paragraph formatting -------------------------------------------------------------------

void Editor::on_numericlist_clicked() {
    format_to_list(EditorLists::Kind::Numbered);
}

void Editor::on_dotlist_clicked() {
    format_to_list(EditorLists::Kind::Bulleted);
}

void Editor::on_checklist_clicked() {
    format_to_list(EditorLists::Kind::Checklist);
}

// Shared by the three list tools. The tools are refreshed even when a read-only text refused the
// change, because the click has already flipped the checkable button.
void Editor::format_to_list(EditorLists::Kind kind) {
    if (!textArea->isReadOnly())
        EditorLists::toggle(textArea->textCursor(), kind);
    textArea->ensureCursorVisible();
    update_paragraph_tools();
}

void Editor::on_hrule_clicked() {
    if (textArea->isReadOnly())
        return;
    QTextCursor cursor = textArea->textCursor();
    // The cursor is passed on and comes back where the insertion left it. It is only a copy of the
    // visible one, hence the setTextCursor() that follows.
    EditorParagraphs::insert_horizontal_rule(cursor);
    textArea->setTextCursor(cursor);
}

void Editor::on_paragraphstyle_chosen(int level) {
    if (!textArea->isReadOnly())
        EditorParagraphs::set_heading_level(textArea->textCursor(), level);
    textArea->setFocus();
    // Also after a refused change, so that the box returns from the level just picked to the one
    // the paragraph has.
    update_tool_line_to_actual_format();
}

void Editor::on_indentplus_clicked() {
    if (textArea->isReadOnly())
        return;
    // The new margin is worked out from the paragraph at the cursor and given to all selected
    // paragraphs. With 25 there and 0 in another selected paragraph, both end up at 35.
    QTextCursor cursor = textArea->textCursor();
    const int margin = static_cast<int>(cursor.blockFormat().leftMargin());

    QTextBlockFormat indent;
    indent.setLeftMargin(margin + 10);
    cursor.mergeBlockFormat(indent);

    update_indentslider_to_actual_format();
}

void Editor::on_indentminus_clicked() {
    if (textArea->isReadOnly())
        return;
    QTextCursor cursor = textArea->textCursor();
    const int margin = static_cast<int>(cursor.blockFormat().leftMargin());

    QTextBlockFormat indent;
    // Never below 0: a margin of 25 becomes 15, while 10 and 4 both become 0.
    indent.setLeftMargin(margin - 10 > 0 ? margin - 10 : 0);
    cursor.mergeBlockFormat(indent);

    update_indentslider_to_actual_format();
}

void Editor::on_alignleft_clicked() {
    align_text(Qt::AlignLeft);
}

void Editor::on_aligncenter_clicked() {
    align_text(Qt::AlignHCenter);
}

void Editor::on_alignright_clicked() {
    align_text(Qt::AlignRight);
}

void Editor::on_alignwidth_clicked() {
    align_text(Qt::AlignJustify);
}

// The alignment goes to each paragraph the selection touches, or to the one at the cursor, and
// leaves their indents alone.
void Editor::align_text(Qt::AlignmentFlag mode) {
    if (!textArea->isReadOnly()) {
        QTextCursor cursor = textArea->textCursor();
        QTextBlockFormat alignment;
        alignment.setAlignment(mode);
        cursor.mergeBlockFormat(alignment);
    }
    // Also when nothing changed: the click has toggled the tool.
    update_align_button_higlight(true);
}

// ----- font boxes -----------------------------------------------------------------------------

void Editor::on_fontselect_changed(const QFont &font) {
    if (!flagSetFontParametersEnabled || textArea->isReadOnly())
        return;

    // The blank entry only stands for several families; it names no font to apply.
    if (font.family().trimmed().isEmpty())
        return;

    // The text area changes the selection, or the format for typing when nothing is selected.
    // Focus returns to it so that the user can type on at once.
    textArea->setFontFamily(font.family());
    currentFontFamily = font.family();
    textArea->setFocus();
}

void Editor::on_fontsize_changed(int i) {
    // The flag is down while set_fontsize_on_display() sets the box. Without it, merely moving the
    // cursor into text of another size would write a size into the text.
    if (!flagSetFontParametersEnabled || textArea->isReadOnly())
        return;

    const int n = fontSize->itemData(i).toInt();
    // Stops the blank entry, whose data is 0, and an index of -1, whose missing data also reads as
    // 0.
    if (n < 5 || n > 100)
        return;

    textArea->setFontPointSize(n);
    currentFontSize = n;
    textArea->setFocus();
}

// Shows a family without changing the text, with the flag lowered for that time. An empty name
// picks the blank last entry, which stands for several families. A family missing from the list
// gives index -1, so no entry is selected. The name is remembered in any case, so that
// update_tool_line_to_actual_format() can tell when the box is out of date.
void Editor::set_fontselect_on_display(QString fontName) {
    flagSetFontParametersEnabled = false;

    if (fontName.isEmpty())
        fontSelect->setCurrentIndex(fontSelect->count() - 1);
    else
        fontSelect->setCurrentIndex(
            fontSelect->findText(fontName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    currentFontFamily = fontName;

    flagSetFontParametersEnabled = true;
}

void Editor::set_fontsize_on_display(int n) {
    flagSetFontParametersEnabled = false;

    // A size of 0 finds the blank entry. A size without an entry, such as 150, gives -1 and leaves
    // none selected.
    fontSize->setCurrentIndex(fontSize->findData(n));
    currentFontSize = n;

    flagSetFontParametersEnabled = true;
}

// ----- tools following the text ---------------------------------------------------------------

void Editor::on_cursor_position_changed() {
    // While there is a selection, on_selection_changed() looks after the tools; doing it here too
    // would replace its summary with the format at one position.
    if (textArea->textCursor().hasSelection())
        return;

    update_tool_line_to_actual_format();
    update_indentslider_to_actual_format();
}

// Sets the tools to the format at the cursor. It runs on each text change and cursor move, so the
// two font boxes are touched only when their value differs from what they last showed.
void Editor::update_tool_line_to_actual_format() {
    const QString family = current_font_family();
    if (currentFontFamily != family)
        set_fontselect_on_display(family);

    qreal pointSize = textArea->fontPointSize();
    // A size of 0 means that the text has none of its own and is drawn in the document's default
    // size.
    if (pointSize <= 0)
        pointSize = textArea->document()->defaultFont().pointSizeF();
    // The box holds whole sizes only, so a fraction is cut off: 10.5 is shown as 10.
    if (currentFontSize != static_cast<int>(pointSize))
        set_fontsize_on_display(static_cast<int>(pointSize));

    update_outline_button_higlight();
    update_align_button_higlight(true);
    update_paragraph_tools();
}

// The kind is a single value, so at most one of the three list buttons is pressed, and none
// outside a list. With a selection, the paragraph holding its moving end is the one shown.
void Editor::update_paragraph_tools() {
    const QTextBlock block = textArea->textCursor().block();
    const EditorLists::Kind kind = EditorLists::kind(block);
    set_button_pressed_look(numericList, kind == EditorLists::Kind::Numbered);
    set_button_pressed_look(dotList, kind == EditorLists::Kind::Bulleted);
    set_button_pressed_look(checkList, kind == EditorLists::Kind::Checklist);
    paragraphStyle->show_level(EditorParagraphs::heading_level(block));
}

// The three remembered values are what the ruler was last told. A signal goes out only for an
// indent that differs, and on_indentline_mouse_release() makes use of this to force all three out.
void Editor::update_indentslider_to_actual_format() {
    const QTextBlockFormat format = textArea->textCursor().blockFormat();
    const int textIndent = static_cast<int>(format.textIndent());
    const int leftIndent = static_cast<int>(format.leftMargin());
    const int rightIndent = static_cast<int>(format.rightMargin());

    if (textIndent != currentTextIndent) {
        emit send_set_textindent_pos(textIndent);
        currentTextIndent = textIndent;
    }
    if (leftIndent != currentLeftIndent) {
        emit send_set_leftindent_pos(leftIndent);
        currentLeftIndent = leftIndent;
    }
    if (rightIndent != currentRightIndent) {
        emit send_set_rightindent_pos(rightIndent);
        currentRightIndent = rightIndent;
    }
}

// Takes the values of the first selected character and compares the rest with them. A value shared
// by all is shown; a differing family or size gives the blank entry, a differing style or
// alignment an unpressed button. Text without a family or size counts with the document's default,
// so it equals text that names the same font explicitly.
void Editor::on_selection_changed() {
    const QTextCursor selection = textArea->textCursor();
    if (!selection.hasSelection())
        return;

    const int start = selection.selectionStart();
    const int stop = selection.selectionEnd();
    QTextDocument *document = textArea->document();
    const QFont defaultFont = document->defaultFont();

    const auto familyOf = [&defaultFont](const QTextCharFormat &format) {
        const QStringList families = format.fontFamilies().toStringList();
        return families.isEmpty() || families.first().isEmpty() ? defaultFont.family()
                                                                : families.first();
    };
    const auto sizeOf = [&defaultFont](const QTextCharFormat &format) {
        const qreal size = format.fontPointSize();
        return size > 0 ? size : defaultFont.pointSizeF();
    };

    QTextCursor probe(document);
    probe.setPosition(start);
    const Qt::Alignment startAlignment = probe.blockFormat().alignment();

    // Inside a paragraph a cursor reports the format of the character before it, so the first
    // selected character is read one position further on. For a selection from 4 to 7 the loop
    // visits 5, 6 and 7 and thereby reads the characters 4, 5 and 6.
    probe.setPosition(start + 1);
    const QTextCharFormat first = probe.charFormat();
    const QString startFamily = familyOf(first);
    const qreal startSize = sizeOf(first);
    const bool startBold = is_weight_bold(first.fontWeight());
    const bool startItalic = first.fontItalic();
    const bool startUnderline = first.fontUnderline();
    const bool startStrikeOut = first.fontStrikeOut();

    bool differentFamily = false;
    bool differentSize = false;
    bool differentBold = false;
    bool differentItalic = false;
    bool differentUnderline = false;
    bool differentStrikeOut = false;
    bool differentAlignment = false;

    for (int position = start + 1; position <= stop; ++position) {
        probe.setPosition(position);
        const QTextCharFormat format = probe.charFormat();

        if (!differentFamily && familyOf(format) != startFamily)
            differentFamily = true;
        if (!differentSize && sizeOf(format) != startSize)
            differentSize = true;
        // Only the exact opposite counts as a difference. Starting from 700, a 400 later on
        // differs but a 600 does not; starting from 400, only a 700 does.
        if (!differentBold && ((!startBold && is_weight_bold(format.fontWeight())) ||
                               (startBold && is_weight_normal(format.fontWeight()))))
            differentBold = true;
        if (!differentItalic && format.fontItalic() != startItalic)
            differentItalic = true;
        if (!differentUnderline && format.fontUnderline() != startUnderline)
            differentUnderline = true;
        if (!differentStrikeOut && format.fontStrikeOut() != startStrikeOut)
            differentStrikeOut = true;
        if (!differentAlignment && probe.blockFormat().alignment() != startAlignment)
            differentAlignment = true;

        // Nothing more can change once every value is known to differ.
        if (differentFamily && differentSize && differentBold && differentItalic &&
            differentUnderline && differentStrikeOut && differentAlignment)
            break;
    }

    // An empty name and a size of 0 select the blank entries. They are also remembered as the
    // current values, so the boxes are filled again once the selection is gone.
    set_fontselect_on_display(differentFamily ? QString() : startFamily);
    set_fontsize_on_display(differentSize ? 0 : static_cast<int>(startSize));

    // The order of both arrays is the button number that set_outline_button_higlight() expects: 0
    // bold, 1 italic, 2 underline, 3 strike-through.
    const bool differs[] = {differentBold, differentItalic, differentUnderline, differentStrikeOut};
    const bool has[] = {startBold, startItalic, startUnderline, startStrikeOut};
    for (int button = 0; button < 4; ++button) {
        if (differs[button])
            set_outline_button_higlight(button, false);
        else if (has[button])
            set_outline_button_higlight(button, true);
    }

    // False leaves all four alignment buttons unpressed, as no single one would be true for the
    // selection.
    update_align_button_higlight(!differentAlignment);
    update_paragraph_tools();
    // The ruler shows the paragraph where the selection ends, where the cursor is.
    update_indentslider_to_actual_format();
}

// Sets the checked state, which a screen reader reports, together with the colour. setChecked()
// does not emit clicked(), the signal the commands are connected to, so showing a state never runs
// a command. An empty palette gives the button its inherited colours back.
void Editor::set_button_pressed_look(QToolButton *button, bool active) {
    button->setChecked(active);
    if (active) {
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::Button, buttonsSelectColor);
        palette.setColor(QPalette::Active, QPalette::Window, buttonsSelectColor);
        button->setPalette(palette);
    } else {
        button->setPalette(QPalette());
    }
}

void Editor::update_outline_button_higlight() {
    set_button_pressed_look(bold, false);
    set_button_pressed_look(italic, false);
    set_button_pressed_look(underline, false);
    set_button_pressed_look(strikeout, textArea->currentCharFormat().fontStrikeOut());

    if (is_weight_bold(textArea->fontWeight()))
        set_button_pressed_look(bold, true);
    if (textArea->fontItalic())
        set_button_pressed_look(italic, true);
    if (textArea->fontUnderline())
        set_button_pressed_look(underline, true);
}

// Numbers outside 0 to 3 are ignored.
void Editor::set_outline_button_higlight(int button, bool active) {
    QToolButton *const buttons[] = {bold, italic, underline, strikeout};
    if (button >= 0 && button < 4)
        set_button_pressed_look(buttons[button], active);
}

// All four are released first, so at most one ends up pressed, even after a click has flipped a
// button by itself. The comparisons are exact: an alignment with a further flag matches none of
// them, apart from the right one handled below.
void Editor::update_align_button_higlight(bool activate) {
    set_button_pressed_look(alignLeft, false);
    set_button_pressed_look(alignCenter, false);
    set_button_pressed_look(alignRight, false);
    set_button_pressed_look(alignWidth, false);

    if (!activate)
        return;

    const Qt::Alignment alignment = textArea->alignment();
    if (alignment == Qt::AlignLeft)
        set_button_pressed_look(alignLeft, true);
    else if (alignment == Qt::AlignHCenter)
        set_button_pressed_look(alignCenter, true);
    // The HTML reader gives a right alignment "absolute" as well.
    else if (alignment == Qt::AlignRight || alignment == (Qt::AlignRight | Qt::AlignAbsolute))
        set_button_pressed_look(alignRight, true);
    else if (alignment == Qt::AlignJustify)
        set_button_pressed_look(alignWidth, true);
}

// Picks the keys that may run a command, namely those pressed with Ctrl, Alt or Meta and F1 to
// F12. Plain typing needs no refresh here, since the document's own signals bring it about.
bool Editor::is_key_for_tool_line_update(QKeyEvent *event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    return event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12;
}

// A key press arrives here when the child with the focus did not accept it. It is not passed on to
// QWidget, which would ignore the event and so send it further up to the parent.
void Editor::keyPressEvent(QKeyEvent *event) {
    if (is_key_for_tool_line_update(event))
        update_tool_line_to_actual_format();
}

void Editor::keyReleaseEvent(QKeyEvent *event) {
    if (is_key_for_tool_line_update(event))
        update_tool_line_to_actual_format();
}

// ----- indent ruler ---------------------------------------------------------------------------

void Editor::apply_indent_drag(const QTextBlockFormat &format) {
    if (textArea->isReadOnly())
        return;

    // Every mouse move of a drag changes the paragraphs; undo takes the whole drag back at once.
    QTextCursor cursor = textArea->textCursor();
    // Kept to see whether the merge changes the paragraph at the cursor. The first step that does
    // sets the flag, and each later step of the drag joins its edit block.
    const QTextBlockFormat before = cursor.blockFormat();
    if (flagIndentDragStarted)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.mergeBlockFormat(format);
    cursor.endEditBlock();
    // Only a step that changed something opens the drag's undo step: joining one that did not
    // would join the edit made before the drag.
    if (cursor.blockFormat() != before)
        flagIndentDragStarted = true;

    textArea->show_indetedge(true);
    // Turns the ruler's position into one for the guide line in the text area by taking off the
    // frame's width and one pixel more: 120 on the ruler with a frame 1 wide gives 118.
    textArea->set_indentedge_pos(indentSlider->get_current_indentedge_pos() -
                                 textArea->lineWidth() - 1);
}

// The ruler already shows a dragged value; knowing it keeps the ruler in step when the cursor
// moves on to a paragraph with other indents.
void Editor::on_indentline_change_textindent_pos(int i) {
    QTextBlockFormat format;
    format.setTextIndent(i);
    apply_indent_drag(format);
    // Read back from the paragraph, not taken from the argument, because a read-only text refuses
    // the change and keeps its old indent.
    currentTextIndent = static_cast<int>(textArea->textCursor().blockFormat().textIndent());
}

void Editor::on_indentline_change_leftindent_pos(int i) {
    QTextBlockFormat format;
    format.setLeftMargin(i);
    apply_indent_drag(format);
    currentLeftIndent = static_cast<int>(textArea->textCursor().blockFormat().leftMargin());
}

void Editor::on_indentline_change_rightindent_pos(int i) {
    QTextBlockFormat format;
    format.setRightMargin(i);
    apply_indent_drag(format);
    currentRightIndent = static_cast<int>(textArea->textCursor().blockFormat().rightMargin());
}

void Editor::on_indentline_mouse_release() {
    // The next drag must open an undo step of its own instead of joining this one.
    flagIndentDragStarted = false;
    textArea->show_indetedge(false);
    textArea->set_indentedge_pos(0);
    // The markers show the paragraph as it now is, also after a drag the text refused.
    currentTextIndent = currentLeftIndent = currentRightIndent = std::numeric_limits<int>::min();
    // No paragraph has the smallest integer as an indent, so all three values differ now and each
    // marker is sent its position anew.
    update_indentslider_to_actual_format();
}

// ----- find, HTML view, special characters, settings ------------------------------------------

void Editor::on_findtext_clicked() {
    findDialog->show();
    findDialog->activateWindow();
}

void Editor::on_findtext_signal_detect(const QString &text, QTextDocument::FindFlags flags) {
    qDebug() << "Find text " << text << " with flags " << flags;

    // The search starts at the cursor and selects a hit, so repeating it moves on to the next one.
    // It does not wrap round, so the message below can also appear when the only matches lie on
    // the other side of the cursor.
    if (textArea->find(text, flags))
        return;

    findDialog->hide();

    QMessageBox box(this);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(tr("Search result"));
    box.setTextFormat(Qt::RichText);
    // The searched text is shown as it was typed, not read as markup.
    box.setText(tr("String '<b>") + text.toHtmlEscaped() + tr("</b>' not found"));
    box.setStandardButtons(QMessageBox::Close);
    box.exec();
}

void Editor::on_showhtml_clicked() {
    // A note editor carries its note's title as its window title.
    const QString title =
        windowTitle().isEmpty() ? tr("HTML code") : tr("HTML code of \"%1\"").arg(windowTitle());
    // Shows the document's own export. Unlike the saved file or get_textarea(), it has bold as
    // weight 700.
    info_window(textArea->toHtml(), title, this);
}

void Editor::on_showformatting_clicked() {
    // The text area holds the state and the button only follows it, so the two agree whatever the
    // click did to the checkable button.
    const bool show = !textArea->get_showformatting();
    textArea->set_showformatting(show);
    set_button_pressed_look(showFormatting, show);
}

void Editor::on_settings_clicked() {
    EditorConfigDialog dialog(this);
    apply_spelling_settings();
}

// ----- tables ---------------------------------------------------------------------------------

namespace {

// The table commands change the document, so they keep away from text the user may not edit.
bool text_is_editable(const QTextEdit *area) {
    return !area->isReadOnly() && (area->textInteractionFlags() & Qt::TextEditable);
}

} // namespace

// The common entry to the commands on an existing table. It returns null for a text that may not
// be edited or a cursor outside any table, and then leaves the cell unset, so callers look at the
// table first. In nested tables it is the innermost one around the cursor. Merging passes no cell
// because it works on the selection.
QTextTable *Editor::table_for_command(QTextTableCell *cell) {
    if (!text_is_editable(textArea))
        return nullptr;
    const QTextCursor cursor = textArea->textCursor();
    QTextTable *table = cursor.currentTable();
    if (table != nullptr && cell != nullptr)
        *cell = table->cellAt(cursor);
    return table;
}

void Editor::on_createtable_clicked() {
    if (!text_is_editable(textArea))
        return;
    EditorAddTableForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;

    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, form.get_width()));
    format.setAlignment(Qt::AlignHCenter);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setPadding(0);
    format.setCellPadding(0);
    // Neighbouring cells overlap by one pixel, so that their borders, one pixel wide, fall onto a
    // single line.
    format.setCellSpacing(-1);
    // The user goes on typing in the first cell.
    QTextCursor cursor = textArea->textCursor();
    cursor.insertTable(form.get_rows(), form.get_columns(), format);
    textArea->setTextCursor(cursor);
}

// Removes the one row in which the current cell begins; for a merged cell that is its topmost row.
// When it is the table's only row, the table goes with it. Removing a column works the same way
// with the leftmost one.
void Editor::on_table_remove_row_clicked() {
    QTextTableCell cell;
    if (QTextTable *table = table_for_command(&cell))
        table->removeRows(cell.row(), 1);
}

void Editor::on_table_remove_col_clicked() {
    QTextTableCell cell;
    if (QTextTable *table = table_for_command(&cell))
        table->removeColumns(cell.column(), 1);
}

void Editor::on_table_add_row_clicked() {
    QTextTableCell cell;
    QTextTable *table = table_for_command(&cell);
    if (table == nullptr)
        return;
    // Stays false when the dialog is cancelled, and the table is then left alone.
    bool ok = false;
    const int n = QInputDialog::getInt(this, tr("Append rows to table"), tr("Append rows:"), 1, 1,
                                       100, 1, &ok);
    // The new rows go below the one in which the cell begins: with the cursor in row 2 and three
    // rows asked for, they become rows 3, 4 and 5. Columns are added to the right in the same
    // manner.
    if (ok && n > 0)
        table->insertRows(cell.row() + 1, n);
}

void Editor::on_table_add_col_clicked() {
    QTextTableCell cell;
    QTextTable *table = table_for_command(&cell);
    if (table == nullptr)
        return;
    bool ok = false;
    const int n = QInputDialog::getInt(this, tr("Append columns to table"), tr("Append columns:"),
                                       1, 1, 100, 1, &ok);
    if (ok && n > 0)
        table->insertColumns(cell.column() + 1, n);
}

// The table merges only a selection of several cells; with a mere cursor the call changes nothing.
void Editor::on_table_merge_cells_clicked() {
    if (QTextTable *table = table_for_command())
        table->mergeCells(textArea->textCursor());
}

// The document cannot split cells: the table goes through the cell grid and is replaced whole.
void Editor::on_table_split_cell_clicked() {
    QTextTableCell cell;
    QTextTable *table = table_for_command(&cell);
    if (table == nullptr)
        return;

    // Without a selection of cells all four values remain -1, so a plain cursor passes the test
    // below, as does a single selected cell with its 1 and 1.
    int firstRow = -1, numRows = -1, firstColumn = -1, numColumns = -1;
    textArea->textCursor().selectedTableCells(&firstRow, &numRows, &firstColumn, &numColumns);
    if (numRows > 1 || numColumns > 1) {
        QMessageBox::information(this, tr("Split cell"), tr("Select a single cell."));
        return;
    }

    const int col = cell.column();
    const int row = cell.row();
    qDebug() << "Current cell is " << col << row;

    // The first cursor position lies inside the first cell, just behind the mark that opens the
    // table, and the last one just before the mark that closes it. One step outwards on each side
    // takes in both marks, so that removing the selection removes the table itself and not only
    // its content.
    QTextCursor whole(textArea->document());
    whole.setPosition(table->firstCursorPosition().position() - 1);
    whole.setPosition(table->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);

    // The grid works on the exported HTML, apart from the document. It takes columns before rows
    // and a cell as column, row, the reverse of QTextTable's order.
    EditorAbsTable grid(table->columns(), table->rows(), whole.selection().toHtml());
    // Brought to at least 1, so that below a 1 means "not merged in this direction" and anything
    // larger is the span to be split up again.
    const int w = grid.get_cell_colspan(col, row) > 1 ? grid.get_cell_colspan(col, row) : 1;
    const int h = grid.get_cell_rowspan(col, row) > 1 ? grid.get_cell_rowspan(col, row) : 1;
    qDebug() << "This cell colspan " << w << " rowspan " << h;
    if (!grid.is_valid()) {
        QMessageBox::warning(this, tr("Split cell"), grid.get_error());
        return;
    }

    // A 0 tells the form that the cell is not merged in that direction.
    EditorSplitCellForm form(w > 1 ? w : 0, h > 1 ? h : 0, this);
    if (form.exec() != QDialog::Accepted)
        return;
    const int hs = form.get_num_split_h();
    const int vs = form.get_num_split_v();
    // Rewriting the table would gain nothing, and the document's own export of it is not
    // faithful (an empty first paragraph of a cell is left out).
    if (hs <= 1 && vs <= 1)
        return;

    bool ok = true;
    // The horizontal split comes first because the vertical one must then cover all its pieces. A
    // cell in column 2 split into 3 gives the columns 2 to 4, which is the range from col to col +
    // hs - 1; without a horizontal split the range is col alone. A merged cell is split along the
    // columns or rows it spans, hence the separate calls without a count.
    if (hs > 1)
        ok = w == 1 ? grid.split_single_cell_by_horisontal(col, row, hs)
                    : grid.split_merged_cell_by_horisontal(col, row);
    if (ok && vs > 1)
        ok = h == 1 ? grid.split_single_cell_by_vertical(col, col + hs - 1, row, vs)
                    : grid.split_merged_cell_by_vertical(col, col + hs - 1, row);
    // So far only the grid has been changed, so after an error the document still has its table as
    // it was.
    if (!ok) {
        QMessageBox::warning(this, tr("Split cell"), grid.get_error());
        return;
    }

    const QString html = grid.get_table();
    qDebug() << "New table HTML text " << html;
    // Removal and insertion form one edit block: a single undo brings the old table back, and
    // never stops at a text without a table.
    whole.beginEditBlock();
    whole.removeSelectedText();
    whole.insertHtml(html);
    whole.endEditBlock();
}

// ----- context menu ---------------------------------------------------------------------------

void Editor::on_customContextMenuRequested(const QPoint &pos) {
    qDebug() << "In Editor on_customContextMenuRequested";
    // The word is looked up where the menu was asked for, which need not be where the text cursor
    // stands. The position is relative to the viewport, as it is for scroll areas in Qt, so the
    // viewport also maps it to the screen.
    editorContextMenu->set_word_actions(spellMarker->context_actions(
        textArea->cursorForPosition(pos).position(), editorContextMenu));
    editorContextMenu->exec(textArea->viewport()->mapToGlobal(pos));
}

void Editor::on_undo() {
    if (textArea->isReadOnly())
        return;
    qDebug() << "Undo slot normal running ";
    textArea->undo();
    update_tool_line_to_actual_format();
}

void Editor::on_redo() {
    if (textArea->isReadOnly())
        return;
    qDebug() << "Redo slot normal running ";
    textArea->redo();
    update_tool_line_to_actual_format();
}

void Editor::on_cut() {
    if (textArea->isReadOnly())
        return;
    textArea->cut();
    update_tool_line_to_actual_format();
}

// Copying leaves the text alone, so unlike cutting it is also allowed when the text is read-only.
void Editor::on_copy() {
    textArea->copy();
    update_tool_line_to_actual_format();
}

void Editor::on_paste() {
    if (textArea->isReadOnly())
        return;
    textArea->paste();
    update_tool_line_to_actual_format();
}

void Editor::on_paste_plain_text() {
    textArea->paste_plain_text();
    update_tool_line_to_actual_format();
}

void Editor::on_selectAll() {
    textArea->selectAll();
    update_tool_line_to_actual_format();
}

// The note link tool only emits note_link_requested() and leaves the choice of a note to whoever
// listens. This takes a finished target and its text, and gives the focus back to the text so that
// typing can go on.
void Editor::insert_link(const QString &href, const QString &text) {
    if (textArea->isReadOnly())
        return;
    LinkEditing::insert_link(textArea, href, text);
    textArea->setFocus();
}

// Refuses by itself and does not rely on the tool being disabled, as the other editing commands
// do.
void Editor::on_link_clicked() {
    if (textArea->isReadOnly())
        return;
    LinkDialog::edit_link_at_cursor(textArea, this);
}
