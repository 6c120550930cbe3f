// Rows of the note list are of one height and never measured; a title cut at the pane's edge
// stays readable through its tooltip.

#include <QListView>

#include <gtest/gtest.h>

#include "mainwindowtestsupport.h"

namespace {

class NoteListTitleTest : public MainWindowTest {};

TEST_F(NoteListTitleTest, LongTitleIsReadableInTheTooltip) {
    open_window();
    QAbstractItemModel *notes = noteList()->model();
    ASSERT_NE(notes, nullptr);
    ASSERT_GT(notes->rowCount(), 0);

    for (int row = 0; row < notes->rowCount(); ++row) {
        const QModelIndex index = notes->index(row, 0);
        EXPECT_FALSE(index.data(Qt::DisplayRole).toString().isEmpty());
        EXPECT_EQ(index.data(Qt::ToolTipRole), index.data(Qt::DisplayRole)) << row;
    }
    EXPECT_TRUE(noteList()->uniformItemSizes());
}

} // namespace
