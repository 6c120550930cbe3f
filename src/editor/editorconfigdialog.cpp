#include "editorconfigdialog.h"

#include "configdialog.h"
#include "editorconfigfont.h"
#include "editorconfigmisc.h"

EditorConfigDialog::EditorConfigDialog(QWidget *parent)
    : QWidget(parent)
    , configDialog(new ConfigDialog()) {
    configDialog->set_window_title(tr("Editor settings"));
    configDialog->add_widget(new EditorConfigFont(configDialog), tr("Fonts"));
    configDialog->add_widget(new EditorConfigMisc(configDialog), tr("Misc"));
    configDialog->exec();
}

EditorConfigDialog::~EditorConfigDialog() {
    delete configDialog;
}
