/*
 * Shows two switches from folvaraconfig as check boxes and, in apply_changes(), compares each box
 * with the stored value again and writes only those that differ, so a page left unchanged writes
 * nothing.
 */
#include "appconfigpage_misc.h"

#include <QCheckBox>
#include <QDebug>
#include <QVBoxLayout>

#include "appconfig.h"
#include "main.h"

AppConfigPage_Misc::AppConfigPage_Misc(QWidget *parent)
    : ConfigPage(parent) {
    qDebug() << "Create misc config page";

    cutBranchConfirm = new QCheckBox(tr("Confirm item cut"), this);
    cutBranchConfirm->setObjectName("cutbranchconfirm");
    cutBranchConfirm->setChecked(folvaraconfig.get_cutbranchconfirm());

    printDebugMessages = new QCheckBox(tr("Print debug messages to console"), this);
    printDebugMessages->setObjectName("printdebugmessages");
    printDebugMessages->setChecked(folvaraconfig.get_printdebugmessages());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cutBranchConfirm);
    layout->addWidget(printDebugMessages);
    layout->addStretch(1);
}

int AppConfigPage_Misc::apply_changes() {
    qDebug() << "Apply changes misc";

    // Both are read each time they are needed, so no restart is needed.
    if (cutBranchConfirm->isChecked() != folvaraconfig.get_cutbranchconfirm())
        folvaraconfig.set_cutbranchconfirm(cutBranchConfirm->isChecked());

    if (printDebugMessages->isChecked() != folvaraconfig.get_printdebugmessages())
        folvaraconfig.set_printdebugmessages(printDebugMessages->isChecked());

    // Zero asks for no restart, whatever was changed above; the main page returns 1 when a new
    // language is stored.
    return 0;
}
