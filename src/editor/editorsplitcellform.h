#ifndef FOLVARA_EDITORSPLITCELLFORM_H
#define FOLVARA_EDITORSPLITCELLFORM_H

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QSpinBox;

// Asks how to split a table cell. A direction in which the cell spans one column (row) is split
// freely; one in which it spans n > 1 can only be split back into exactly n, or left alone.
class EditorSplitCellForm : public QDialog {
    Q_OBJECT

public:
    // 0: the cell spans one column (row); n > 1: it spans n of them.
    EditorSplitCellForm(int fixHorisontalSplit, int fixVerticalSplit, QWidget *parent = nullptr);
    ~EditorSplitCellForm() override;

    int get_num_split_h() const;
    int get_num_split_v() const;

private:
    void setup_ui();
    void setup_signals();
    void assembly();
    void place_direction(QGridLayout *grid, int row, QLabel *pictogram, QLabel *label, int fix,
                         QSpinBox *spin, QLabel *fixLabel, QCheckBox *check);

    int fixHSplit;
    int fixVSplit;
    QCheckBox *checkboxFixHSplit;
    QCheckBox *checkboxFixVSplit;
    QLabel *checkboxLabelFixHSplit;
    QLabel *checkboxLabelFixVSplit;
    QLabel *labelPictogramH;
    QLabel *labelPictogramV;
    QLabel *labelH;
    QLabel *labelV;
    QSpinBox *numSplitH;
    QSpinBox *numSplitV;
    QDialogButtonBox *buttonBox;
};

#endif
