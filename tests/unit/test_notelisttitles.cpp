// Rows of the note list are of one height and never measured; a title cut at the pane's edge
// stays readable through its tooltip.

#include <QLabel>
#include <QListView>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "mainwindowtestsupport.h"
#include "showntext.h"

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
        EXPECT_EQ(shown_tooltip(index.data(Qt::ToolTipRole).toString()),
                  index.data(Qt::DisplayRole).toString())
            << row;
    }
    EXPECT_TRUE(noteList()->uniformItemSizes());
}

} // namespace

namespace {

TEST_F(NoteListTitleTest, HeaderValuesCutAtTheEdgeAreWholeInTheirTooltips) {
    open_window();
    const QString title = QString(500, QChar('W')) + " <b>not bold</b>";
    editor()->set_name(title);
    editor()->set_author("An & author");
    editor()->set_tags("");

    auto *name = window->findChild<QLabel *>("metaeditor_name");
    auto *author = window->findChild<QLabel *>("metaeditor_author");
    auto *tags = window->findChild<QLabel *>("metaeditor_tags");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(author, nullptr);
    ASSERT_NE(tags, nullptr);
    // The markup of a title is shown as text, in the header and in its tooltip.
    QTextDocument shown;
    shown.setHtml(name->toolTip());
    EXPECT_EQ(shown.toPlainText(), title);
    shown.setHtml(author->toolTip());
    EXPECT_EQ(shown.toPlainText(), "An & author");
    EXPECT_TRUE(tags->toolTip().isEmpty());
}

} // namespace
