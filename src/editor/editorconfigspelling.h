#ifndef FOLVARA_EDITORCONFIGSPELLING_H
#define FOLVARA_EDITORCONFIGSPELLING_H

#include "configpage.h"

class EditorConfig;
class QCheckBox;
class QComboBox;
class QLabel;
class SpellChecker;

// The "Spelling" page of the editor settings: checking on or off and the language, chosen from
// the installed dictionaries. It says when no installed dictionary fits, so checking is off.
class EditorConfigSpelling : public ConfigPage {
    Q_OBJECT

public:
    explicit EditorConfigSpelling(QWidget *parent = nullptr);
    ~EditorConfigSpelling() override;

    int apply_changes() override;

private:
    void setup_ui();
    void setup_signals();
    void assembly();
    void show_status();

    EditorConfig *conf;
    SpellChecker *dictionaries;
    QCheckBox *spellCheck;
    QLabel *languageLabel;
    QComboBox *language;
    QLabel *status;
};

#endif // FOLVARA_EDITORCONFIGSPELLING_H
