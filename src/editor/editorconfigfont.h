#ifndef FOLVARA_EDITORCONFIGFONT_H
#define FOLVARA_EDITORCONFIGFONT_H

#include "configpage.h"

class EditorConfig;
class QCheckBox;
class QFontComboBox;
class QLabel;
class QSpinBox;

// The "Fonts" page of the editor settings: the fonts of the note text and of the monospace and
// code commands, their sizes and the code indent.
class EditorConfigFont : public ConfigPage {
    Q_OBJECT

public:
    explicit EditorConfigFont(QWidget *parent = nullptr);

    int apply_changes() override;

private slots:
    void on_monospace_applysize_state_changed(int state);
    void on_code_applysize_state_changed(int state);
    void on_code_applyindent_state_changed(int state);

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    QLabel *defaultFontselectLabel;
    QFontComboBox *defaultFontselect;
    QSpinBox *defaultFontsize;

    QLabel *monospaceFontselectLabel;
    QFontComboBox *monospaceFontselect;
    QCheckBox *monospaceFontsizeapply;
    QSpinBox *monospaceFontsize;

    QLabel *codeFontselectLabel;
    QFontComboBox *codeFontselect;
    QCheckBox *codeFontsizeapply;
    QSpinBox *codeFontsize;
    QCheckBox *codeIndentsizeapply;
    QSpinBox *codeIndentsize;

    EditorConfig *conf;
};

#endif // FOLVARA_EDITORCONFIGFONT_H
