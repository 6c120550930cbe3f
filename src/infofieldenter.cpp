/*
 * Builds a small form of four labelled lines and a button that folds the last three away. The
 * constructor makes the widgets, connects the button and lays everything out, in that order.
 * Whether the lines are folded lives in the application's config and not in a member: the start-up
 * code and each press of the button read it there, and a press writes it back. Dialogs reach the
 * texts by field name.
 */
#include "infofieldenter.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "appconfig.h"
#include "filehelpers.h"
#include "main.h"
#include "resourcefiles.h"

namespace {

const char *const iconFolded = "./resource/pic/triangl_dn.svg";
const char *const iconExpanded = "./resource/pic/triangl_up.svg";

} // namespace

// The order matters: the connection and the layout use the widgets that setup_ui() creates, and
// the member pointers hold nothing usable before it.
InfoFieldEnter::InfoFieldEnter(QWidget *parent)
    : QWidget(parent) {
    setup_ui();
    setup_signals();
    assembly();
}

InfoFieldEnter::~InfoFieldEnter() = default;

// The lines are created from top to bottom because Qt's default Tab order is the order of
// creation. Moving a creation changes where Tab goes.
void InfoFieldEnter::setup_ui() {
    // The button's side follows the style: half the smaller side of the size it has before any
    // layout touches it.
    expandInfo = new QToolButton(this);
    // Showing a child while its parent has no layout yet lets Qt fit it to its size hint, which is
    // what the next line measures. A hint of 24 by 22, for example, gives a side of 11.
    expandInfo->setVisible(true);
    const int side = imin(expandInfo->width(), expandInfo->height()) / 2;
    expandInfo->setMinimumSize(side, side);
    expandInfo->setMaximumSize(side, side);
    expandInfo->resize(side, side);
    expandInfo->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    // Made first, so that Tab reaches it before the title (Shift+Tab from there) and never
    // between two lines, where a space typed after Tab would fold them instead of writing.
    expandInfo->setFocusPolicy(Qt::TabFocus);
    expandInfo->setToolTip(tr("Show or hide the author, URL and tags"));
    expandInfo->setAccessibleName(expandInfo->toolTip());

    recordNameLabel = new QLabel(this);
    recordNameLabel->setText(tr("Title"));
    recordName = new QLineEdit(this);
    // The title shares its grid column with the other three lines, so this minimum widens them
    // too.
    recordName->setMinimumWidth(500);

    recordAuthorLabel = new QLabel(this);
    recordAuthorLabel->setText(tr("Author(s)"));
    recordAuthor = new QLineEdit(this);

    recordUrlLabel = new QLabel(this);
    recordUrlLabel->setText(tr("Url"));
    recordUrl = new QLineEdit(this);

    recordTagsLabel = new QLabel(this);
    recordTagsLabel->setText(tr("Tags"));
    recordTags = new QLineEdit(this);

    // Screen readers announce each line by its label.
    recordName->setAccessibleName(recordNameLabel->text());
    recordAuthor->setAccessibleName(recordAuthorLabel->text());
    recordUrl->setAccessibleName(recordUrlLabel->text());
    recordTags->setAccessibleName(recordTagsLabel->text());

    // Any value but "0" counts as expanded, an empty one included. assembly() and
    // expand_info_click() make the same test, so the icon and the lines agree.
    const bool expanded = folvaraconfig.get_addnewrecord_expand_info() != "0";
    expandInfo->setIcon(load_icon(expanded ? iconExpanded : iconFolded));
}

void InfoFieldEnter::setup_signals() {
    // Reacts when the button goes down, not when it is released.
    connect(expandInfo, &QToolButton::pressed, this, &InfoFieldEnter::expand_info_click);
}

void InfoFieldEnter::assembly() {
    // The dialogs give the block its margins; it has none of its own.
    infoFieldLayout = new QGridLayout();
    infoFieldLayout->setContentsMargins(0, 0, 0, 0);
    infoFieldLayout->setSpacing(10);

    infoFieldLayout->addWidget(recordNameLabel, 0, 0);
    infoFieldLayout->addWidget(recordName, 0, 1);
    infoFieldLayout->addWidget(expandInfo, 0, 2);
    infoFieldLayout->addWidget(recordAuthorLabel, 1, 0);
    infoFieldLayout->addWidget(recordAuthor, 1, 1);
    infoFieldLayout->addWidget(recordUrlLabel, 2, 0);
    infoFieldLayout->addWidget(recordUrl, 2, 1);
    infoFieldLayout->addWidget(recordTagsLabel, 3, 0);
    infoFieldLayout->addWidget(recordTags, 3, 1);

    setLayout(infoFieldLayout);

    // Comes after setLayout(), with all lines already in the grid. Hidden widgets take no room
    // there, so a folded form shrinks to the title row.
    show_optional_fields(folvaraconfig.get_addnewrecord_expand_info() != "0");
}

// Each label is switched together with its line. The texts are left alone, so folding loses
// nothing that was typed.
void InfoFieldEnter::show_optional_fields(bool show) {
    recordAuthorLabel->setVisible(show);
    recordAuthor->setVisible(show);
    recordUrlLabel->setVisible(show);
    recordUrl->setVisible(show);
    recordTagsLabel->setVisible(show);
    recordTags->setVisible(show);
}

// The stored setting decides the direction: "0" unfolds and stores "1", anything else folds and
// stores "0". Lines, setting and icon have to change together.
void InfoFieldEnter::expand_info_click() {
    if (folvaraconfig.get_addnewrecord_expand_info() == "0") {
        show_optional_fields(true);
        folvaraconfig.set_addnewrecord_expand_info("1");
        expandInfo->setIcon(load_icon(iconExpanded));
    } else {
        show_optional_fields(false);
        folvaraconfig.set_addnewrecord_expand_info("0");
        expandInfo->setIcon(load_icon(iconFolded));
    }
}

bool InfoFieldEnter::check_field_name(QString name) {
    return name == "name" || name == "author" || name == "url" || name == "tags";
}

// Reads a line even while it is folded away, so an author typed before folding is still returned.
// Names are matched exactly, with case; check_field_name() tells beforehand whether one is known.
QString InfoFieldEnter::get_field(QString name) {
    if (name == "name")
        return recordName->text();
    if (name == "author")
        return recordAuthor->text();
    if (name == "url")
        return recordUrl->text();
    if (name == "tags")
        return recordTags->text();
    critical_error("Can not get field " + name + " in InfoFieldEnter method get_field");
}

// Accepts the same four names as get_field(). Filling a folded line does not unfold it.
void InfoFieldEnter::set_field(QString name, QString value) {
    if (name == "name")
        recordName->setText(value);
    else if (name == "author")
        recordAuthor->setText(value);
    else if (name == "url")
        recordUrl->setText(value);
    else if (name == "tags")
        recordTags->setText(value);
    else
        critical_error("Can not set field " + name + " in InfoFieldEnter method set_field");
}

void InfoFieldEnter::set_focus_to_start() {
    recordName->setFocus(Qt::OtherFocusReason);
}

// The tags line is returned also while it is folded away: a hidden widget keeps its place in the
// Tab chain, and Tab merely passes over it.
QWidget *InfoFieldEnter::last_field() const {
    return recordTags;
}
