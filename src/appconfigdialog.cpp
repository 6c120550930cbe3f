/*
 * Builds the settings dialog with its two pages and runs it inside the constructor, so the caller
 * gets control back only once the dialog has closed.
 */
#include "appconfigdialog.h"

#include "appconfigpage_main.h"
#include "appconfigpage_misc.h"
#include "configdialog.h"
#include "programrestarter.h"

AppConfigDialog::AppConfigDialog(ProgramRestarter *restarter)
    : QWidget(nullptr)
    , configdialog(new ConfigDialog()) {
    configdialog->set_window_title(tr("Folvara settings"));
    configdialog->add_widget(new AppConfigPage_Main(configdialog), tr("Main"));
    configdialog->add_widget(new AppConfigPage_Misc(configdialog), tr("Misc"));

    // What the program runs with, taken before any page stores a value.
    const ProgramRestarter::Settings running = ProgramRestarter::stored_settings();
    // The handler holds its own copy of running, so it still has the values from before exec()
    // whatever the pages store.
    configdialog->set_restart_handler(
        [restarter, running](QWidget *dialog) { return restarter->offer(dialog, running); });
    configdialog->exec();
}

AppConfigDialog::~AppConfigDialog() {
    delete configdialog;
}
