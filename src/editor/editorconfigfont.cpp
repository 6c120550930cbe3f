/*
 * Lets the user edit the default, monospace and code fonts, their sizes and the code indent on one
 * settings page. The constructor looks up the EditorConfig by its object name, builds the controls
 * from its values, connects the check boxes and then lays everything out; the controls must exist
 * before the last two steps use them. Edits stay in the controls until apply_changes() runs, which
 * compares each one with the stored value and writes only those that differ.
 */
#include "editorconfigfont.h"

#include <QCheckBox>
#include <QDebug>
#include <QFont>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editorconfig.h"
#include "main.h"

namespace {

// A stored font is a family name or a full QFont description.
QFont font_from_setting(const QString &description) {
    // The QFont starts as the application's default font, so a description that is just a family
    // name, such as "Arial", changes the family and leaves size and style at the defaults.
    QFont font;
    font.fromString(description);
    return font;
}

// The range is set before the value because a spin box clamps to its current range: with Qt's
// default upper limit of 99, a stored 120 would turn into 99. Stored values outside 1 to 250 are
// clamped as well. A stored 0 is shown as 1, and apply_changes() then sees a difference and stores
// the 1.
QSpinBox *size_box(int value, QWidget *parent) {
    auto *box = new QSpinBox(parent);
    box->setRange(1, 250);
    box->setValue(value);
    return box;
}

// The field typed into is a control of its own to a screen reader; it has the box's name.
void name_font_box(QFontComboBox *box, const QString &name) {
    // A combo box has a line edit only while it is editable. QFontComboBox is editable by default,
    // but the check keeps this usable for one that is not.
    if (box->lineEdit() != nullptr)
        box->lineEdit()->setAccessibleName(name);
}

} // namespace

// setup_ui() reads through conf straight away, so the object named "editorconfig" has to exist
// before this page is built.
EditorConfigFont::EditorConfigFont(QWidget *parent)
    : ConfigPage(parent)
    , conf(find_object<EditorConfig>("editorconfig")) {
    qDebug() << "Create editor config font widget";

    setup_ui();
    setup_signals();
    assembly();
}

// Creates each control and fills it from conf. No signal is connected yet, so filling the controls
// does not run the slots. Labels and controls are created as children of the page here; assembly()
// may move them to a group box later.
void EditorConfigFont::setup_ui() {
    defaultFontselectLabel = new QLabel(tr("Default font"), this);
    defaultFontselect = new QFontComboBox(this);
    defaultFontselect->setObjectName("defaultfont");
    defaultFontselect->setCurrentFont(font_from_setting(conf->get_default_font()));
    defaultFontselectLabel->setBuddy(defaultFontselect);
    name_font_box(defaultFontselect, defaultFontselectLabel->text());
    defaultFontsize = size_box(conf->get_default_font_size(), this);
    defaultFontsize->setObjectName("defaultfontsize");
    // The size box has no label of its own, so a screen reader depends on this name to tell it
    // from the other number fields.
    defaultFontsize->setAccessibleName(tr("Default font size"));

    monospaceFontselectLabel = new QLabel(tr("Monospace font"), this);
    monospaceFontselect = new QFontComboBox(this);
    monospaceFontselect->setObjectName("monospacefont");
    monospaceFontselect->setCurrentFont(font_from_setting(conf->get_monospace_font()));
    monospaceFontselectLabel->setBuddy(monospaceFontselect);
    name_font_box(monospaceFontselect, monospaceFontselectLabel->text());
    monospaceFontsizeapply = new QCheckBox(tr("Font size follows formatting"), this);
    monospaceFontsizeapply->setObjectName("monospacefontsizeapply");
    monospaceFontsizeapply->setChecked(conf->get_monospace_font_size_apply());
    monospaceFontsize = size_box(conf->get_monospace_font_size(), this);
    monospaceFontsize->setObjectName("monospacefontsize");
    monospaceFontsize->setAccessibleName(tr("Monospace font size"));
    // The slot that keeps this in step with the check box is connected later, so the starting
    // state is copied by hand.
    monospaceFontsize->setEnabled(monospaceFontsizeapply->isChecked());

    codeFontselectLabel = new QLabel(tr("Code font"), this);
    codeFontselect = new QFontComboBox(this);
    codeFontselect->setObjectName("codefont");
    codeFontselect->setCurrentFont(font_from_setting(conf->get_code_font()));
    codeFontselectLabel->setBuddy(codeFontselect);
    name_font_box(codeFontselect, codeFontselectLabel->text());
    codeFontsizeapply = new QCheckBox(tr("Font size follows formatting"), this);
    codeFontsizeapply->setObjectName("codefontsizeapply");
    codeFontsizeapply->setChecked(conf->get_code_font_size_apply());
    codeFontsize = size_box(conf->get_code_font_size(), this);
    codeFontsize->setObjectName("codefontsize");
    codeFontsize->setAccessibleName(tr("Code font size"));
    codeFontsize->setEnabled(codeFontsizeapply->isChecked());
    codeIndentsizeapply = new QCheckBox(tr("Indent size follows formatting"), this);
    codeIndentsizeapply->setObjectName("codeindentsizeapply");
    codeIndentsizeapply->setChecked(conf->get_code_indent_size_apply());
    codeIndentsize = size_box(conf->get_code_indent_size(), this);
    codeIndentsize->setObjectName("codeindentsize");
    codeIndentsize->setAccessibleName(tr("Code indent size"));
    codeIndentsize->setEnabled(codeIndentsizeapply->isChecked());
}

// Has to follow setup_ui(), since connect() needs the check boxes to exist. Each flag drives just
// the one number box that belongs to it.
void EditorConfigFont::setup_signals() {
    connect(monospaceFontsizeapply, &QCheckBox::stateChanged, this,
            &EditorConfigFont::on_monospace_applysize_state_changed);
    connect(codeFontsizeapply, &QCheckBox::stateChanged, this,
            &EditorConfigFont::on_code_applysize_state_changed);
    connect(codeIndentsizeapply, &QCheckBox::stateChanged, this,
            &EditorConfigFont::on_code_applyindent_state_changed);
}

// The inner rows and grids are created without a parent and are owned by the layout they are added
// to. The layouts constructed with a widget install themselves on that widget.
void EditorConfigFont::assembly() {
    auto *defaultRow = new QHBoxLayout();
    defaultRow->addWidget(defaultFontselectLabel);
    defaultRow->addWidget(defaultFontselect);
    defaultRow->addWidget(defaultFontsize);

    auto *monospaceRow = new QHBoxLayout();
    monospaceRow->addWidget(monospaceFontselectLabel);
    monospaceRow->addWidget(monospaceFontselect);
    auto *monospaceGrid = new QGridLayout();
    monospaceGrid->addWidget(monospaceFontsizeapply, 0, 0);
    monospaceGrid->addWidget(monospaceFontsize, 0, 1);
    auto *monospaceBox = new QGroupBox(tr("Monospace font options"), this);
    auto *monospaceLayout = new QVBoxLayout(monospaceBox);
    // The layout is already installed on the group box, so adding a row makes the row's widgets
    // children of the box instead of the page. Code that looks for them from the page has to
    // search recursively.
    monospaceLayout->addLayout(monospaceRow);
    monospaceLayout->addLayout(monospaceGrid);

    auto *codeRow = new QHBoxLayout();
    codeRow->addWidget(codeFontselectLabel);
    codeRow->addWidget(codeFontselect);
    auto *codeGrid = new QGridLayout();
    codeGrid->addWidget(codeFontsizeapply, 0, 0);
    codeGrid->addWidget(codeFontsize, 0, 1);
    codeGrid->addWidget(codeIndentsizeapply, 1, 0);
    codeGrid->addWidget(codeIndentsize, 1, 1);
    auto *codeBox = new QGroupBox(tr("Code font options"), this);
    auto *codeLayout = new QVBoxLayout(codeBox);
    codeLayout->addLayout(codeRow);
    codeLayout->addLayout(codeGrid);

    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->addLayout(defaultRow);
    pageLayout->addWidget(monospaceBox);
    pageLayout->addWidget(codeBox);
    // The stretch takes up spare height, so the groups stay together at the top when the dialog is
    // taller than they need.
    pageLayout->addStretch(1);
}

// The state arrives as an int. A check box without a third state sends 0 or 2, and only 2,
// Qt::Checked, enables the size.
void EditorConfigFont::on_monospace_applysize_state_changed(int state) {
    monospaceFontsize->setEnabled(state == Qt::Checked);
}

void EditorConfigFont::on_code_applysize_state_changed(int state) {
    codeFontsize->setEnabled(state == Qt::Checked);
}

// The indent has its own flag, so it can be switched without touching the code font size.
void EditorConfigFont::on_code_applyindent_state_changed(int state) {
    codeIndentsize->setEnabled(state == Qt::Checked);
}

// Each comparison uses what conf returns at this moment, not a value remembered from setup_ui().
// If a setting was changed elsewhere while the page was open, the control's value replaces it.
int EditorConfigFont::apply_changes() {
    qDebug() << "Apply changes editor font";

    // Fonts are compared and stored as their full descriptions; a disabled size box still holds
    // the size to use once its flag is ticked again, so it is stored too.
    const QString defaultFont = defaultFontselect->currentFont().toString();
    // A font stored as a bare family name never equals the full description from toString(), so
    // applying the page rewrites it in the long form even if the user picked nothing new.
    if (defaultFont != conf->get_default_font())
        conf->set_default_font(defaultFont);
    if (defaultFontsize->value() != conf->get_default_font_size())
        conf->set_default_font_size(defaultFontsize->value());

    const QString monospaceFont = monospaceFontselect->currentFont().toString();
    if (monospaceFont != conf->get_monospace_font())
        conf->set_monospace_font(monospaceFont);
    if (monospaceFontsize->value() != conf->get_monospace_font_size())
        conf->set_monospace_font_size(monospaceFontsize->value());
    if (monospaceFontsizeapply->isChecked() != conf->get_monospace_font_size_apply())
        conf->set_monospace_font_size_apply(monospaceFontsizeapply->isChecked());

    const QString codeFont = codeFontselect->currentFont().toString();
    if (codeFont != conf->get_code_font())
        conf->set_code_font(codeFont);
    if (codeFontsize->value() != conf->get_code_font_size())
        conf->set_code_font_size(codeFontsize->value());
    if (codeFontsizeapply->isChecked() != conf->get_code_font_size_apply())
        conf->set_code_font_size_apply(codeFontsizeapply->isChecked());
    if (codeIndentsize->value() != conf->get_code_indent_size())
        conf->set_code_indent_size(codeIndentsize->value());
    if (codeIndentsizeapply->isChecked() != conf->get_code_indent_size_apply())
        conf->set_code_indent_size_apply(codeIndentsizeapply->isChecked());

    // No step above has a failure result to pass on, so the page returns 0 every time.
    return 0;
}
