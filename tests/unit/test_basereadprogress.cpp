// The window that shows start-up reading a large base file: only for a large file, only once
// the reading has gone on for a moment, gone when the reading ends.

#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "basereadprogress.h"

namespace {

TEST(BaseReadProgressTest, ShownOnlyForALargeFileWhoseReadingGoesOn) {
    const qint64 large = BaseReadProgress::smallestShownSize;
    struct Case {
        const char *what;
        qint64 total;
        int delayMs;
        bool shown;
    };
    const Case cases[] = {
        {"a small file", large - 1, 0, false},
        {"a large file read at once", large, 60000, false},
        {"a large file still being read", large, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BaseReadProgress progress("/data/folvara.xml", c.delayMs);
        progress.report(c.total / 4, c.total);
        EXPECT_EQ(progress.was_shown(), c.shown);
        ASSERT_EQ(progress.window() != nullptr, c.shown);
        if (!c.shown)
            continue;
        EXPECT_TRUE(progress.window()->isVisible());
        auto *bar = progress.window()->findChild<QProgressBar *>("basereadprogress_bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), bar->maximum() / 4);

        progress.finish();
        EXPECT_EQ(progress.window(), nullptr);
        // A late report does not bring it back.
        progress.report(c.total / 2, c.total);
        EXPECT_EQ(progress.window(), nullptr);
    }
}

} // namespace
