#include "findscreen.h"

FindScreen::FindScreen(QWidget *parent)
    : QWidget(parent) {}

FindScreen::~FindScreen() = default;

void FindScreen::widget_show() {}

void FindScreen::widget_hide() {}
