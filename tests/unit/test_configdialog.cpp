// The paged settings dialog: its list and pages, OK asking every page, Cancel, the hand-over of a
// page's restart request, and its icon.

#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "configdialog.h"
#include "configpage.h"
#include "modalscript.h"
#include "testsupport.h"

namespace {

// A page that counts how often it was asked to store and answers with a given restart wish.
class CountingPage : public ConfigPage {
public:
    explicit CountingPage(int answer)
        : answer(answer) {}

    int apply_changes() override {
        ++applied;
        return answer;
    }

    int answer;
    int applied = 0;
};

struct PagedDialog {
    PagedDialog(int firstAnswer, int secondAnswer)
        : first(new CountingPage(firstAnswer))
        , second(new CountingPage(secondAnswer)) {
        dialog.set_window_title("Paged");
        dialog.add_widget(first, "First");
        dialog.add_widget(second, "Second");
    }

    QListWidget *list() const { return dialog.findChild<QListWidget *>(); }
    QStackedWidget *pages() const { return dialog.findChild<QStackedWidget *>(); }

    ConfigDialog dialog;
    CountingPage *first;
    CountingPage *second;
};

TEST(ConfigDialogTest, FirstPageIsShownFirstAndTheListChoosesThePage) {
    PagedDialog paged(0, 0);
    EXPECT_EQ(paged.dialog.windowTitle(), "Paged");
    EXPECT_EQ(paged.dialog.parent(), nullptr);
    ASSERT_NE(paged.list(), nullptr);
    EXPECT_LE(paged.list()->maximumWidth(), 128);
    ASSERT_EQ(paged.list()->count(), 2);
    EXPECT_EQ(paged.list()->item(1)->text(), "Second");
    EXPECT_EQ(paged.list()->item(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    EXPECT_EQ(paged.list()->currentRow(), 0);
    EXPECT_EQ(paged.pages()->currentWidget(), paged.first);

    paged.list()->setCurrentRow(1);
    EXPECT_EQ(paged.pages()->currentWidget(), paged.second);

    // Losing the current item keeps the page of the one before.
    paged.dialog.change_page(nullptr, paged.list()->item(0));
    EXPECT_EQ(paged.pages()->currentWidget(), paged.first);
}

TEST(ConfigDialogTest, OkAsksEveryPageOnceAndClosesWithoutWarning) {
    PagedDialog paged(0, 0);
    {
        ModalScript script;
        script.then([](QWidget *w) { click_dialog_button(w, QDialogButtonBox::Ok); });
        EXPECT_EQ(paged.dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(script.seen, QStringList{"Paged"});
    }
    EXPECT_EQ(paged.first->applied, 1);
    EXPECT_EQ(paged.second->applied, 1);
    EXPECT_FALSE(paged.dialog.restart_requested());
}

TEST(ConfigDialogTest, CancelAsksNoPage) {
    PagedDialog paged(1, 1);
    {
        ModalScript script;
        script.then([](QWidget *w) { click_dialog_button(w, QDialogButtonBox::Cancel); });
        EXPECT_EQ(paged.dialog.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(paged.first->applied, 0);
    EXPECT_EQ(paged.second->applied, 0);
}

// A page asking for a restart goes to the restart handler, after every page was asked; the
// handler decides whether the dialog closes. Without a handler the user is told once.
TEST(ConfigDialogTest, RestartRequestGoesToTheHandlerWhichDecidesWhetherTheDialogCloses) {
    struct Case {
        const char *what;
        bool hasHandler;
        bool handlerCloses;
        QStringList seen;
    };
    const QList<Case> cases = {
        {"no handler",
         false,
         false,
         {"Paged", "Warning: The program will have to be restarted for changes to take effect."}},
        {"handler closes", true, true, {"Paged"}},
        {"handler keeps the dialog open", true, false, {"Paged"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PagedDialog paged(1, 0);
        int handled = 0;
        int pagesAskedBefore = 0;
        if (c.hasHandler)
            paged.dialog.set_restart_handler([&](QWidget *dialog) {
                EXPECT_EQ(dialog, &paged.dialog);
                ++handled;
                pagesAskedBefore = paged.first->applied + paged.second->applied;
                // Still open afterwards, the dialog is then left with Cancel.
                if (!c.handlerCloses)
                    QTimer::singleShot(0, dialog, [dialog] {
                        EXPECT_TRUE(dialog->isVisible());
                        click_dialog_button(dialog, QDialogButtonBox::Cancel);
                    });
                return c.handlerCloses;
            });
        {
            ModalScript script;
            script.then([](QWidget *w) { click_dialog_button(w, QDialogButtonBox::Ok); });
            if (!c.hasHandler)
                script.then([](QWidget *w) { click_box_button(w, "OK"); });
            const int result = paged.dialog.exec();
            EXPECT_EQ(result,
                      c.handlerCloses || !c.hasHandler ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(script.seen, c.seen);
        }
        EXPECT_TRUE(paged.dialog.restart_requested());
        EXPECT_EQ(handled, c.hasHandler ? 1 : 0);
        if (c.hasHandler) {
            EXPECT_EQ(pagesAskedBefore, 2);
        }
        EXPECT_EQ(paged.second->applied, 1);
    }
}

// The settings dialogs are windows of their own and carry the program's icon.
TEST(ConfigDialogTest, CarriesTheProgramsIcon) {
    PagedDialog paged(0, 0);
    const QImage shown = paged.dialog.windowIcon().pixmap(32, 32).toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, QIcon(":/resource/pic/logo.svg").pixmap(32, 32).toImage());
}

} // namespace
