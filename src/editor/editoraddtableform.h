/*
 * Declares a dialog whose numbers are preset on construction and read back through three getters.
 */
#ifndef FOLVARA_EDITORADDTABLEFORM_H
#define FOLVARA_EDITORADDTABLEFORM_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

// Asks for the size and the width of a new table.
class EditorAddTableForm : public QDialog {
    Q_OBJECT

public:
    explicit EditorAddTableForm(QWidget *parent = nullptr);
    ~EditorAddTableForm() override;

    int get_columns() const;
    int get_rows() const;
    int get_width() const;

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    // The widgets are children of the dialog, which deletes them, so the destructor has nothing of
    // its own to do.
    QLabel *labelColumns;
    QLabel *labelRows;
    QLabel *labelWidth;
    QLabel *labelPercent;
    QSpinBox *spinColumns;
    QSpinBox *spinRows;
    QSpinBox *spinWidth;
    QDialogButtonBox *buttonBox;
};

#endif
