#ifndef FOLVARA_EDITOR_H
#define FOLVARA_EDITOR_H

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include "editorlists.h"

#include "diskstamp.h"

class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QTextBlockFormat;
class QTextCharFormat;
class QTextTable;
class QTextTableCell;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class EditorColorButton;
class EditorConfig;
class EditorContextMenu;
class EditorFindDialog;
class EditorParagraphStyleBox;
class EditorTextArea;
class LinkOpener;
class IndentSlider;
class SpellChecker;
class SpellMarker;

// The rich-text note editor "Skrivo": a text area with two configurable tool lines and an indent
// ruler. It is bound to one note file (a directory and a file name in it) and loads and saves
// that file's HTML with its PNG pictures side by side. It never saves on its own.
//
// Mode 1: the editor lays itself out. Any other mode: a derived editor places the tool block
// (textformatButtonsLayout) and the text area itself, then calls update_indentline_geometry().
class Editor : public QWidget {
    Q_OBJECT

public:
    // The checker shared by the editors of the work directory; null before the first note.
    std::shared_ptr<SpellChecker> spell_checker() const { return spellChecker; }
    Editor(int mode, QString configFileName, QWidget *parent = nullptr);
    ~Editor() override;

    // Binding to a note file. "" unbinds.
    bool set_work_directory(QString dirName);
    QString get_work_directory();
    void set_file_name(QString fileName);
    QString get_file_name();

    // False when the text could not be shown as formatted text: it is shown as plain text, the
    // editor is bound to no file, and take_load_problem() says why.
    bool load_textarea();
    QString take_load_problem();
    bool save_textarea();
    // Mode 0 writes the pictures only; mode 1 also deletes the PNG files the text no longer uses.
    bool save_textarea_images(int mode);
    // Saves text and pictures when a note is bound and the text was changed.
    // False when the text or a picture could not be written; the user has been told.
    bool save_textarea_full();

    // Shows text that belongs to no file.
    void set_textarea(QString text);
    QString get_textarea();
    // HTML exported by a text document, in the form a save writes it; usable from any thread.
    static QString storage_html(const QString &exportedHtml);
    QTextDocument *get_textarea_document();

    void set_textarea_modified(bool modify);
    bool get_textarea_modified();

    void set_textarea_editable(bool editable);
    // The text area in the colours of the application's palette, greyed while it is read-only.
    void follow_palette();

    void update_indentline_geometry();

    // Whether the bound note's text file is no longer what this editor last loaded or saved.
    bool text_changed_elsewhere() const;
    // Loads the bound note's text anew; the cursor and the scrolled position stay where they
    // were, as far as the new text reaches.
    void reload_keeping_cursor();
    // Asked when a save would write over a text changed elsewhere, with that text: keeps it
    // elsewhere. False when the save must not go ahead. Without it the other text only goes
    // to the trash, as every replaced text does.
    std::function<bool(const QString &fileName, const QByteArray &text)> keepTextChangedElsewhere;
    // A link at the cursor, or the selection made a link; one undo step.
    void insert_link(const QString &href, const QString &text);
    // Follows the links of the text; its signals say which note to open and what to tell.
    LinkOpener *link_opener() const { return linkOpener; }

signals:
    // The "Link to note" tool was used: the owner picks the note and calls insert_link.
    void note_link_requested();

    // The text and pictures of the note in that directory were saved.
    void textarea_saved(QString workDirectory);

    void send_set_textindent_pos(int i);
    void send_set_leftindent_pos(int i);
    void send_set_rightindent_pos(int i);

public slots:
    void on_bold_clicked();
    void on_italic_clicked();
    void on_underline_clicked();
    void on_strikeout_clicked();
    void on_textcolor_chosen(const QColor &color);
    void on_highlight_chosen(const QColor &color);
    void on_paragraphstyle_chosen(int level);
    void on_checklist_clicked();
    void on_hrule_clicked();
    void on_monospace_clicked();
    void on_code_clicked();
    void on_clear_clicked();
    void on_numericlist_clicked();
    void on_dotlist_clicked();
    void on_indentplus_clicked();
    void on_indentminus_clicked();
    void on_alignleft_clicked();
    void on_aligncenter_clicked();
    void on_alignright_clicked();
    void on_alignwidth_clicked();
    void on_fontselect_changed(const QFont &font);
    void on_fontsize_changed(int i);
    void set_fontselect_on_display(QString fontName);
    void set_fontsize_on_display(int n);

    void on_findtext_clicked();
    void on_findtext_signal_detect(const QString &text, QTextDocument::FindFlags flags);
    void on_settings_clicked();
    void on_showhtml_clicked();
    void on_showformatting_clicked();

    void on_createtable_clicked();
    void on_table_remove_row_clicked();
    void on_table_remove_col_clicked();
    void on_table_add_row_clicked();
    void on_table_add_col_clicked();
    void on_table_merge_cells_clicked();
    void on_table_split_cell_clicked();

    void on_cursor_position_changed();
    void on_selection_changed();

    void on_indentline_change_textindent_pos(int i);
    void on_indentline_change_leftindent_pos(int i);
    void on_indentline_change_rightindent_pos(int i);
    void on_indentline_mouse_release();

    void on_customContextMenuRequested(const QPoint &pos);
    void on_undo();
    void on_redo();
    void on_cut();
    void on_copy();
    void on_paste();
    void on_paste_plain_text();
    void on_selectAll();
    void on_link_clicked();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    EditorConfig *editorConfig;

    QToolButton *bold;
    QToolButton *italic;
    QToolButton *underline;
    QToolButton *strikeout;
    EditorColorButton *textColor;
    EditorColorButton *highlight;
    EditorParagraphStyleBox *paragraphStyle;
    QToolButton *monospace;
    QToolButton *code;
    QToolButton *clear;
    QToolButton *numericList;
    QToolButton *dotList;
    QToolButton *checkList;
    QToolButton *noteLink = nullptr;
    QToolButton *webLink = nullptr;
    QToolButton *horizontalRule;
    QToolButton *indentPlus;
    QToolButton *indentMinus;
    QToolButton *alignLeft;
    QToolButton *alignCenter;
    QToolButton *alignRight;
    QToolButton *alignWidth;
    QToolButton *settings;
    QFontComboBox *fontSelect;
    QComboBox *fontSize;
    QToolButton *showHtml;
    QToolButton *findText;
    QToolButton *showFormatting;
    QToolButton *createTable;
    QToolButton *tableRemoveRow;
    QToolButton *tableRemoveCol;
    QToolButton *tableAddRow;
    QToolButton *tableAddCol;
    QToolButton *tableMergeCells;
    QToolButton *tableSplitCell;
    IndentSlider *indentSlider;

    QVBoxLayout *textformatButtonsLayout;
    QToolBar *toolsLine1;
    QToolBar *toolsLine2;
    QVBoxLayout *buttonsAndEditLayout;

    EditorContextMenu *editorContextMenu;
    EditorTextArea *textArea;
    std::shared_ptr<SpellChecker> spellChecker;
    SpellMarker *spellMarker;
    LinkOpener *linkOpener = nullptr;

private:
    void setup_buttons();
    void setup_editor_area();
    // The personal word list lives beside the settings file, in the work directory.
    void setup_spelling(const QString &workDirectory);
    void apply_spelling_settings();
    void setup_signals();
    void assembly_buttons();
    void assembly();
    void seed_random_generator();
    void show_save_error(const QString &fileName, const QString &reason);

    QToolButton *create_tool_button(const QString &name, const QString &statusTip,
                                    const QString &iconFile);
    void name_tool(QWidget *tool, const QString &name, const QString &statusTip);
    void setup_colour_and_paragraph_tools();
    void hide_all_tools_elements();
    void insert_button_to_tools_line(QString toolName, QToolBar *line);

    // Text written by the earlier program stores bold as weight 600; it is made plain bold.
    void normalize_legacy_bold();

    // The table at the cursor when the text may be edited, and optionally the cell there.
    QTextTable *table_for_command(QTextTableCell *cell = nullptr);
    // One step of a ruler drag: the paragraphs get the format, in the drag's one undo step.
    void apply_indent_drag(const QTextBlockFormat &format);
    // Shows the tools that change the text as usable or not.
    void set_editing_tools_enabled(bool enabled);

    void format_to_list(EditorLists::Kind kind);
    void align_text(Qt::AlignmentFlag mode);

    void update_tool_line_to_actual_format();
    void update_indentslider_to_actual_format();
    void update_align_button_higlight(bool activate);
    void update_outline_button_higlight();
    // The list tools and the paragraph style of the paragraph at the cursor.
    void update_paragraph_tools();
    void set_outline_button_higlight(int button, bool active);
    void set_button_pressed_look(QToolButton *button, bool active);
    bool is_key_for_tool_line_update(QKeyEvent *event);

    QString current_font_family() const;
    QFont font_from_setting(const QString &description) const;

    QString workDirectory;
    QString workFileName;
    QString loadProblem;
    // The bound text file as it was last loaded or saved here.
    DiskStamp textStamp;

    QString currentFontFamily;
    int currentFontSize;
    bool flagSetFontParametersEnabled;

    int currentTextIndent;
    int currentLeftIndent;
    int currentRightIndent;
    // Between the first step of a ruler drag and the mouse release.
    bool flagIndentDragStarted;

    EditorFindDialog *findDialog;

    QColor buttonsSelectColor;
};

#endif // FOLVARA_EDITOR_H
