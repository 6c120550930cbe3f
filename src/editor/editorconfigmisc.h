#ifndef FOLVARA_EDITORCONFIGMISC_H
#define FOLVARA_EDITORCONFIGMISC_H

#include "configpage.h"

class EditorConfig;
class QSpinBox;

// The "Misc" page of the editor settings: the indent step.
class EditorConfigMisc : public ConfigPage {
    Q_OBJECT

public:
    explicit EditorConfigMisc(QWidget *parent = nullptr);

    int apply_changes() override;

private:
    QSpinBox *indentStep;
    EditorConfig *conf;
};

#endif // FOLVARA_EDITORCONFIGMISC_H
