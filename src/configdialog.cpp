#include "configdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "configpage.h"
#include "main.h"
#include "mainwindow.h"

namespace {

// Ends the program for a restart the way Quit ends it, so that the note being edited and the
// window state are saved before the settings are written. The call waits for the event loop, so
// that the settings dialog is gone by then.
void end_program_for_restart() {
    if (auto *window = qobject_cast<MainWindow *>(pMainWindow)) {
        QMetaObject::invokeMethod(window, &MainWindow::application_exit, Qt::QueuedConnection);
        return;
    }
    // Without a main window there is nothing to save but the settings, which the static
    // settings object writes on its way out.
    exit(0);
}

} // namespace

ConfigDialog::ConfigDialog()
    : QDialog(nullptr)
    , contentsWidget(nullptr)
    , pagesWidget(nullptr)
    , confirmButtons(nullptr)
    , restartRequested(false) {
    setup_ui();
    setup_signals();
    assembly();
}

void ConfigDialog::setup_ui() {
    contentsWidget = new QListWidget(this);
    contentsWidget->setViewMode(QListView::ListMode);
    contentsWidget->setMovement(QListView::Static);
    contentsWidget->setMaximumWidth(128);

    pagesWidget = new QStackedWidget(this);

    confirmButtons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
}

void ConfigDialog::setup_signals() {
    connect(confirmButtons, &QDialogButtonBox::accepted, this, &ConfigDialog::apply_changes);
    connect(confirmButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(contentsWidget, &QListWidget::currentItemChanged, this, &ConfigDialog::change_page);
}

void ConfigDialog::assembly() {
    auto *pagesLayout = new QHBoxLayout();
    pagesLayout->addWidget(contentsWidget, 0);
    pagesLayout->addWidget(pagesWidget, 1);

    auto *buttonsLayout = new QHBoxLayout();
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(confirmButtons);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->addLayout(pagesLayout);
    mainLayout->addStretch(1);
    mainLayout->addSpacing(12);
    mainLayout->addLayout(buttonsLayout);
}

void ConfigDialog::set_window_title(QString title) {
    setWindowTitle(title);
}

void ConfigDialog::add_widget(QWidget *inswidget, QString name) {
    pagesWidget->addWidget(inswidget);

    auto *item = new QListWidgetItem(contentsWidget);
    item->setText(name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // The list shows which page is open from the start: the first one.
    if (contentsWidget->count() == 1)
        contentsWidget->setCurrentRow(0);
}

bool ConfigDialog::restart_requested() const {
    return restartRequested;
}

void ConfigDialog::change_page(QListWidgetItem *current, QListWidgetItem *previous) {
    QListWidgetItem *shown = current != nullptr ? current : previous;
    if (shown != nullptr)
        pagesWidget->setCurrentIndex(contentsWidget->row(shown));
}

void ConfigDialog::apply_changes() {
    // Every page stores its values, also after one of them has asked for a restart.
    bool restart = false;
    for (int i = 0; i < pagesWidget->count(); ++i) {
        if (auto *page = qobject_cast<ConfigPage *>(pagesWidget->widget(i)))
            restart = page->apply_changes() == 1 || restart;
    }

    if (!restart) {
        accept();
        return;
    }

    restartRequested = true;
    QMessageBox::warning(this, tr("Warning"),
                         tr("The program will have to be restarted for changes to take effect."),
                         QMessageBox::Ok);
    accept();
    end_program_for_restart();
}
