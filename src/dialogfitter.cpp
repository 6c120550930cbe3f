#include "dialogfitter.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

#include "main.h"

namespace {

// Room for the window manager's buttons and the frame around the title text.
const int titleBarExtra = 160;
const char *const fittedProperty = "folvara_title_fitted";

void centre_on(QWidget *dialog, const QWidget *over) {
    const QRect area = over->frameGeometry();
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

DialogFitter::DialogFitter(QObject *parent)
    : QObject(parent) {}

int DialogFitter::title_width(const QDialog *dialog) {
    if (dialog->windowTitle().isEmpty())
        return 0;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    QFont bold = titleFont;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + titleBarExtra;
}

void DialogFitter::fit(QDialog *dialog) {
    const int needed = title_width(dialog);
    if (needed == 0 || dialog->property(fittedProperty).toBool())
        return;

    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        // A message box fixes its own size from its layout when shown: a spacer as wide as the
        // title is the one way to make it keep the room.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
            grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
            dialog->setProperty(fittedProperty, true);
        }
        return;
    }
    dialog->setProperty(fittedProperty, true);
    if (dialog->minimumWidth() < needed)
        dialog->setMinimumWidth(needed);
    if (dialog->width() < needed)
        dialog->resize(needed, dialog->height());
}

bool DialogFitter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog != nullptr && dialog->isWindow()) {
            const QSize before = dialog->size();
            fit(dialog);
            QWidget *mainWindow = qobject_cast<QWidget *>(pMainWindow);
            QWidget *over =
                dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : mainWindow;
            const bool owned = dialog->parentWidget() != nullptr;
            if (over != nullptr && over != dialog && over->isVisible() &&
                (!owned || dialog->size() != before || qobject_cast<QMessageBox *>(dialog))) {
                // The box settles its size in its own show handling, after this filter.
                QTimer::singleShot(0, dialog, [dialog, over]() { centre_on(dialog, over); });
                centre_on(dialog, over);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
