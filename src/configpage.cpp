/*
 * A page left as it is stores nothing and asks for no restart.
 */
#include "configpage.h"

ConfigPage::ConfigPage(QWidget *parent)
    : QWidget(parent) {}

int ConfigPage::apply_changes() {
    return 0;
}
