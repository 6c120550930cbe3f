#include "configdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "configpage.h"

ConfigDialog::ConfigDialog()
    : QDialog(nullptr)
    , contentsWidget(nullptr)
    , pagesWidget(nullptr)
    , confirmButtons(nullptr)
    , restartRequested(false) {
    // Without a parent the dialog is a window of its own; the desktop shows the program's icon.
    setWindowIcon(QIcon(":/resource/pic/logo.svg"));
    setup_ui();
    setup_signals();
    assembly();
}

void ConfigDialog::setup_ui() {
    contentsWidget = new QListWidget(this);
    contentsWidget->setViewMode(QListView::ListMode);
    contentsWidget->setMovement(QListView::Static);
    contentsWidget->setMaximumWidth(128);
    contentsWidget->setAccessibleName(tr("Settings pages"));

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

    // The pages are made after the buttons; Tab goes from the list through the page to OK and
    // Cancel, the order in which the dialog is read. The box itself would send Tab from the
    // list to its default button: it passes the focus on to nothing.
    confirmButtons->setFocusProxy(nullptr);
    QWidget *ok = confirmButtons->button(QDialogButtonBox::Ok);
    QWidget *cancel = confirmButtons->button(QDialogButtonBox::Cancel);
    QWidget *last = previousInFocusChain();
    while (last != this && last != cancel && last != ok &&
           (last->focusPolicy() == Qt::NoFocus || last->focusProxy() != nullptr))
        last = last->previousInFocusChain();
    if (last != this && last != cancel && last != ok) {
        QWidget::setTabOrder(last, ok);
        QWidget::setTabOrder(ok, cancel);
    }
}

void ConfigDialog::set_restart_handler(RestartHandler handler) {
    restartHandler = std::move(handler);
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
    restartRequested = false;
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
    if (restartHandler) {
        if (restartHandler(this))
            accept();
        return;
    }
    QMessageBox::warning(this, tr("Warning"),
                         tr("The program will have to be restarted for changes to take effect."),
                         QMessageBox::Ok);
    accept();
}
