#include "findscreen.h"

#include <QSplitter>

#include "appconfig.h"
#include "main.h"

FindScreen::FindScreen(QWidget *parent)
    : QWidget(parent) {}

FindScreen::~FindScreen() = default;

void FindScreen::widget_show() {
    folvaraconfig.set_findscreen_show(true);
    show();
}

void FindScreen::widget_hide() {
    // Taken while the pane still has its height: a hidden pane would leave a size of zero.
    folvaraconfig.set_findsplitter_size_list(find_object<QSplitter>("findsplitter")->sizes());
    folvaraconfig.set_findscreen_show(false);
    close();
}
