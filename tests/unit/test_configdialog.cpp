// The paged settings dialog: its list and pages, OK asking every page, Cancel, and the warning
// and exit that a page's restart request brings.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstdio>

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

// Without a main window there is nothing to save but the settings: the program ends at once,
// with status 0, after one warning; the page after the one asking for the restart was asked too.
TEST(ConfigDialogDeathTest, RestartRequestWarnsOnceAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            PagedDialog paged(1, 0);
            auto *script = new ModalScript();
            script->then([](QWidget *w) { click_dialog_button(w, QDialogButtonBox::Ok); })
                .then([paged = &paged](QWidget *w) {
                    fprintf(stderr, "[BOX] %s / pages asked %d %d\n",
                            qPrintable(qobject_cast<QMessageBox *>(w)->text()),
                            paged->first->applied, paged->second->applied);
                    click_box_button(w, "OK");
                });
            paged.dialog.exec();
        },
        ::testing::ExitedWithCode(0),
        "\\[BOX\\] The program will have to be restarted for changes to take effect. / pages "
        "asked 1 1");
}

} // namespace
