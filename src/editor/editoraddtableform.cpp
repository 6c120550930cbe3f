/*
 * Builds a dialog with three spin boxes and an Ok and Cancel pair, and hands out the numbers
 * entered. The constructor creates the widgets first, because both the connections and the layout
 * use them. The getters read the spin boxes directly, so they work for as long as the dialog
 * object exists, after Cancel too; the caller has to look at the dialog's result before using
 * them.
 */
#include "editoraddtableform.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *make_spin(QWidget *parent, const QString &name, int maximum, int value) {
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range comes before the value: a new spin box stops at 99, so a starting width of 100
    // would be cut to 99. The minimum of 1 rules out a table without columns or rows.
    spin->setRange(1, maximum);
    spin->setValue(value);
    return spin;
}

} // namespace

EditorAddTableForm::EditorAddTableForm(QWidget *parent)
    : QDialog(parent) {
    setup_ui();
    setup_signals();
    assembly();
}

EditorAddTableForm::~EditorAddTableForm() = default;

void EditorAddTableForm::setup_ui() {
    setWindowTitle(tr("Create a new table"));

    labelColumns = new QLabel(tr("Columns: "), this);
    labelRows = new QLabel(tr("Rows: "), this);
    labelWidth = new QLabel(tr("Width: "), this);
    labelPercent = new QLabel(tr("%"), this);

    spinColumns = make_spin(this, "spinColumns", 100, 2);
    spinRows = make_spin(this, "spinRows", 100, 2);
    spinWidth = make_spin(this, "spinWidth", 100, 100);
    labelColumns->setBuddy(spinColumns);
    labelRows->setBuddy(spinRows);
    labelWidth->setBuddy(spinWidth);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
}

void EditorAddTableForm::setup_signals() {
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EditorAddTableForm::assembly() {
    // Needs no parent, since addLayout() below passes it to the dialog's own layout.
    auto *grid = new QGridLayout();
    grid->addWidget(labelColumns, 0, 0);
    grid->addWidget(spinColumns, 0, 1);
    grid->addWidget(labelRows, 1, 0);
    grid->addWidget(spinRows, 1, 1);
    grid->addWidget(labelWidth, 2, 0);
    grid->addWidget(spinWidth, 2, 1);
    grid->addWidget(labelPercent, 2, 2);
    grid->setColumnStretch(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttonBox);
}

int EditorAddTableForm::get_columns() const {
    return spinColumns->value();
}

int EditorAddTableForm::get_rows() const {
    return spinRows->value();
}

int EditorAddTableForm::get_width() const {
    return spinWidth->value();
}
