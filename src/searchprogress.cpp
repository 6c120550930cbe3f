#include "searchprogress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

SearchProgress::SearchProgress(QWidget *owner)
    : QObject(owner)
    , owner(owner)
    , dialog(nullptr)
    , showDelay(defaultShowDelayMs)
    , shown(false) {
    make_dialog();
}

void SearchProgress::make_dialog() {
    dialog = new QProgressDialog(owner);
    dialog->setObjectName("findprogress");
    dialog->setWindowTitle(tr("Find in base"));
    // A new progress dialog shows itself after its minimum duration unless it is reset.
    dialog->reset();
    dialog->hide();
}

void SearchProgress::set_show_delay(int milliseconds) {
    showDelay = qMax(0, milliseconds);
}

void SearchProgress::start(int count) {
    keyboard = QApplication::focusWidget();
    shown = false;
    dialog->reset();
    dialog->setLabelText(tr("Search..."));
    dialog->setRange(0, count);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(showDelay);
    // The minimum duration counts from the value at the start of the range.
    dialog->setValue(0);
}

void SearchProgress::advance(int done) {
    dialog->setValue(done);
    shown = shown || dialog->isVisible();
    // Until the modal dialog stands, nothing else may take the user's keys and clicks; they are
    // kept for after the search.
    QApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    shown = shown || dialog->isVisible();
}

bool SearchProgress::canceled() const {
    return dialog->wasCanceled();
}

void SearchProgress::finish() {
    shown = shown || dialog->isVisible();
    // Deleted rather than hidden: its native window goes with it, so no window manager can map
    // or activate it afterwards.
    delete dialog;
    make_dialog();

    QWidget *window = owner->window();
    if (shown && window->isVisible())
        window->activateWindow();
    if (keyboard != nullptr && keyboard->isVisible() && QApplication::focusWidget() != keyboard)
        keyboard->setFocus(Qt::OtherFocusReason);
    keyboard = nullptr;
    shown = false;
}
