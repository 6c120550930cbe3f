/*
 * A dialog that asks into how many parts a cell is split in each direction. The constructor turns
 * each span into a mode, 0 for a free count with a spin box or n > 1 for a check box, and
 * setup_ui() creates the input widgets of that mode alone, leaving the other pointers null.
 * place_direction() and the getters therefore test the same mode before they touch a widget. The
 * getters turn the widgets' state back into part counts.
 */
#include "editorsplitcellform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "resourcefiles.h"

// Spans of 1 or less become 0, while 3 stays 3. The order of the three calls matters: the signals
// and the layout need the widgets that setup_ui() creates.
EditorSplitCellForm::EditorSplitCellForm(int fixHorisontalSplit, int fixVerticalSplit,
                                         QWidget *parent)
    : QDialog(parent)
    , fixHSplit(fixHorisontalSplit > 1 ? fixHorisontalSplit : 0)
    , fixVSplit(fixVerticalSplit > 1 ? fixVerticalSplit : 0)
    , checkboxFixHSplit(nullptr)
    , checkboxFixVSplit(nullptr)
    , checkboxLabelFixHSplit(nullptr)
    , checkboxLabelFixVSplit(nullptr)
    , numSplitH(nullptr)
    , numSplitV(nullptr) {
    setup_ui();
    setup_signals();
    assembly();
}

EditorSplitCellForm::~EditorSplitCellForm() = default;

void EditorSplitCellForm::setup_ui() {
    setWindowTitle(tr("Split cell"));

    labelPictogramH = new QLabel(this);
    labelPictogramH->setPixmap(load_icon("./resource/pic/edit_table_split_h.svg").pixmap(32, 32));
    labelPictogramV = new QLabel(this);
    labelPictogramV->setPixmap(load_icon("./resource/pic/edit_table_split_v.svg").pixmap(32, 32));
    labelH = new QLabel(tr("Split horizontally by: "), this);
    labelV = new QLabel(tr("Split vertically by: "), this);

    auto makeSpin = [this](const QString &name) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(name);
        spin->setRange(1, 100);
        // 1 is the start value and means the direction is not split.
        spin->setValue(1);
        return spin;
    };
    auto makeFixLabel = [this](int n) {
        return new QLabel("<b>" + QString::number(n) + "</b> ", this);
    };
    auto makeCheck = [this](const QString &name) {
        auto *check = new QCheckBox(this);
        check->setObjectName(name);
        check->setChecked(false);
        return check;
    };

    if (fixHSplit == 0) {
        numSplitH = makeSpin("numSplitH");
        labelH->setBuddy(numSplitH);
    } else {
        checkboxLabelFixHSplit = makeFixLabel(fixHSplit);
        checkboxFixHSplit = makeCheck("checkboxFixHSplit");
        labelH->setBuddy(checkboxFixHSplit);
    }
    if (fixVSplit == 0) {
        numSplitV = makeSpin("numSplitV");
        labelV->setBuddy(numSplitV);
    } else {
        checkboxLabelFixVSplit = makeFixLabel(fixVSplit);
        checkboxFixVSplit = makeCheck("checkboxFixVSplit");
        labelV->setBuddy(checkboxFixVSplit);
    }

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
}

void EditorSplitCellForm::setup_signals() {
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Fills one grid row for one direction. With fix 0, fixLabel and check are null and the method
// returns before using them; otherwise spin is the null one.
void EditorSplitCellForm::place_direction(QGridLayout *grid, int row, QLabel *pictogram,
                                          QLabel *label, int fix, QSpinBox *spin, QLabel *fixLabel,
                                          QCheckBox *check) {
    grid->addWidget(pictogram, row, 0);
    grid->addWidget(label, row, 1);
    if (fix == 0) {
        grid->addWidget(spin, row, 2);
        return;
    }
    auto *line = new QHBoxLayout();
    line->addWidget(fixLabel);
    line->addStretch();
    line->addWidget(check);
    // The grid takes ownership of the inner layout, which was created without a parent.
    grid->addLayout(line, row, 2);
}

void EditorSplitCellForm::assembly() {
    auto *grid = new QGridLayout();
    place_direction(grid, 0, labelPictogramH, labelH, fixHSplit, numSplitH, checkboxLabelFixHSplit,
                    checkboxFixHSplit);
    place_direction(grid, 1, labelPictogramV, labelV, fixVSplit, numSplitV, checkboxLabelFixVSplit,
                    checkboxFixVSplit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttonBox);
}

int EditorSplitCellForm::get_num_split_h() const {
    if (fixHSplit == 0)
        return numSplitH->value();
    // A cell spanning 3 gives 3 when the box is ticked and 1, no split, when it is not.
    return checkboxFixHSplit->isChecked() ? fixHSplit : 1;
}

int EditorSplitCellForm::get_num_split_v() const {
    if (fixVSplit == 0)
        return numSplitV->value();
    return checkboxFixVSplit->isChecked() ? fixVSplit : 1;
}
