#ifndef FOLVARA_MODALSCRIPT_H
#define FOLVARA_MODALSCRIPT_H

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Answers the modal windows of a test one after the other: each step is run, from a queued call,
// on the next modal window that becomes active. A modal window that no step is left for is
// rejected and counted, so that a test never waits for ever.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget *)>;

    ModalScript() {
        connect(&timer, &QTimer::timeout, this, &ModalScript::poll);
        timer.start(5);
    }

    ~ModalScript() override {
        EXPECT_TRUE(steps.isEmpty()) << steps.size() << " modal window(s) expected but not shown";
        EXPECT_EQ(unexpected, 0) << "unexpected modal window(s): " << qPrintable(seen.join(", "));
    }

    ModalScript &then(Step step) {
        steps << std::move(step);
        return *this;
    }

    // What every answered window showed: its title, and for a message box ": " and its text.
    QStringList seen;

private:
    void poll() {
        answered.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last)
            return;
        // A window active again after a box it opened is answered by the next step; with none
        // left it usually closes by itself at once, and only one that stays is unexpected.
        if (steps.isEmpty() && answered.contains(modal)) {
            if (returning != modal) {
                returning = modal;
                returningSince.start();
                return;
            }
            if (returningSince.elapsed() < 500)
                return;
        }
        last = modal;
        answered << modal;

        QString description = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            description += ": " + box->text();
        seen << description;

        if (steps.isEmpty()) {
            ++unexpected;
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        // The step may open further modal windows; it runs outside this timer's slot.
        QTimer::singleShot(0, modal, [modal, step = steps.takeFirst()] { step(modal); });
    }

    QList<Step> steps;
    QPointer<QWidget> last;
    QList<QPointer<QWidget>> answered;
    QPointer<QWidget> returning;
    QElapsedTimer returningSince;
    QTimer timer;
    int unexpected = 0;
};

// Steps for the common answers.
inline void click_dialog_button(QWidget *window, QDialogButtonBox::StandardButton which) {
    auto *buttons = window->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr) << qPrintable(window->windowTitle());
    ASSERT_NE(buttons->button(which), nullptr);
    buttons->button(which)->click();
}

inline void click_box_button(QWidget *window, const QString &text) {
    auto *box = qobject_cast<QMessageBox *>(window);
    ASSERT_NE(box, nullptr) << qPrintable(window->windowTitle());
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    FAIL() << "no button " << qPrintable(text);
}

inline void close_window(QWidget *window) {
    window->close();
}

#endif // FOLVARA_MODALSCRIPT_H
