/*
 * Collects the font, misc and spelling pages in one ConfigDialog and runs it inside the
 * constructor, so the caller gets the object back only after exec() has returned.
 */
#include "editorconfigdialog.h"

#include "configdialog.h"
#include "editorconfigfont.h"
#include "editorconfigmisc.h"
#include "editorconfigspelling.h"

EditorConfigDialog::EditorConfigDialog(QWidget *parent)
    : QWidget(parent)
    , configDialog(new ConfigDialog()) {
    configDialog->set_window_title(tr("Editor settings"));
    configDialog->add_widget(new EditorConfigFont(configDialog), tr("Fonts"));
    configDialog->add_widget(new EditorConfigMisc(configDialog), tr("Misc"));
    configDialog->add_widget(new EditorConfigSpelling(configDialog), tr("Spelling"));
    configDialog->exec();
}

EditorConfigDialog::~EditorConfigDialog() {
    // ConfigDialog was created without a parent argument, so it is deleted by hand.
    delete configDialog;
}
