#include "appconfigdialog.h"

#include "appconfigpage_main.h"
#include "appconfigpage_misc.h"
#include "configdialog.h"

AppConfigDialog::AppConfigDialog()
    : QWidget(nullptr)
    , configdialog(new ConfigDialog()) {
    configdialog->set_window_title(tr("Folvara settings"));
    configdialog->add_widget(new AppConfigPage_Main(configdialog), tr("Main"));
    configdialog->add_widget(new AppConfigPage_Misc(configdialog), tr("Misc"));
    configdialog->exec();
}

AppConfigDialog::~AppConfigDialog() {
    delete configdialog;
}
