/*
 * Turns byte counts into a progress window that is built only when needed. The constructor just
 * starts a clock; report() drops calls until size and delay allow a window, then builds it once
 * and repaints it at intervals. finish(), also run by the destructor, removes it for good.
 */
#include "basereadprogress.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The bar counts in thousandths: a file's size does not fit the bar's int.
constexpr int barSteps = 1000;
// Painting more often than this would slow the reading it shows.
constexpr int paintIntervalMs = 50;

} // namespace

BaseReadProgress::BaseReadProgress(const QString &fileName, int delayMs)
    : fileName(fileName)
    , delayMs(delayMs) {
    sinceStart.start();
}

BaseReadProgress::~BaseReadProgress() {
    finish();
}

void BaseReadProgress::setup_ui() {
    box = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint);
    box->setObjectName("basereadprogress");
    box->setWindowTitle("Folvara");
    box->setWindowIcon(QIcon(":/resource/pic/logo.svg"));
    box->setAccessibleName(tr("Reading the base file"));

    label = new QLabel(tr("Reading the base file\n%1").arg(QDir::toNativeSeparators(fileName)),
                       box.get());
    // A file name holding something like "<b>" would otherwise be taken for rich text.
    label->setTextFormat(Qt::PlainText);
    bar = new QProgressBar(box.get());
    bar->setObjectName("basereadprogress_bar");
    bar->setRange(0, barSteps);

    auto *layout = new QVBoxLayout(box.get());
    layout->addWidget(label);
    layout->addWidget(bar);
    box->setMinimumWidth(420);
    box->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box->move(frame.topLeft());
    }
}

void BaseReadProgress::report(qint64 done, qint64 total) {
    if (finished || total < smallestShownSize)
        return;
    if (box == nullptr) {
        if (sinceStart.elapsed() < delayMs)
            return;
        setup_ui();
    } else if (sincePaint.isValid() && sincePaint.elapsed() < paintIntervalMs) {
        return;
    }
    // Multiplied in 64 bits before dividing, so 3 MiB of 8 MiB gives 375. The size check above
    // keeps total from being zero.
    bar->setValue(int(qBound<qint64>(0, done, total) * barSteps / total));
    if (!box->isVisible()) {
        box->show();
        shown = true;
    }
    // Painted now: the interface's thread goes back to reading at once.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sincePaint.start();
}

void BaseReadProgress::finish() {
    // Stays set, so a late report() neither opens a new window nor touches label and bar, which
    // are deleted with box as its children. A second call does nothing more.
    finished = true;
    box.reset();
}
