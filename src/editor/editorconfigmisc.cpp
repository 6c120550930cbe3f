/*
 * Edits the indent step in pixels: the constructor fills a spin box from the EditorConfig object,
 * and apply_changes() writes the number back only if it differs.
 */
#include "editorconfigmisc.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editorconfig.h"
#include "main.h"

EditorConfigMisc::EditorConfigMisc(QWidget *parent)
    : ConfigPage(parent)
    , conf(find_object<EditorConfig>("editorconfig")) {
    qDebug() << "Create editor config misc widget";

    auto *indentStepLabel = new QLabel(tr("Indent step"), this);
    indentStep = new QSpinBox(this);
    indentStep->setObjectName("indentstep");
    // The range must come before the value, because a spin box clamps: with Qt's default maximum
    // of 99, a stored step of 120 would be shown, and later saved, as 99.
    indentStep->setRange(1, 250);
    indentStep->setValue(conf->get_indent_step());
    indentStepLabel->setBuddy(indentStep);
    auto *indentStepUnit = new QLabel(tr("pixels"), this);

    auto *grid = new QGridLayout();
    grid->addWidget(indentStepLabel, 0, 0);
    grid->addWidget(indentStep, 0, 1);
    grid->addWidget(indentStepUnit, 0, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
}

int EditorConfigMisc::apply_changes() {
    qDebug() << "Apply changes editor misc";

    if (indentStep->value() != conf->get_indent_step())
        conf->set_indent_step(indentStep->value());

    return 0;
}
