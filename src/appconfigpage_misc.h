#ifndef FOLVARA_APPCONFIGPAGE_MISC_H
#define FOLVARA_APPCONFIGPAGE_MISC_H

#include "configpage.h"

class QCheckBox;

// The "Misc" page of the application settings: two switches that take effect at once.
class AppConfigPage_Misc : public ConfigPage {
    Q_OBJECT

public:
    explicit AppConfigPage_Misc(QWidget *parent = nullptr);

    int apply_changes() override;

private:
    QCheckBox *cutBranchConfirm;
    QCheckBox *printDebugMessages;
};

#endif // FOLVARA_APPCONFIGPAGE_MISC_H
