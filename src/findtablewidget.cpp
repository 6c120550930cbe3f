/*
 * Shows the hits of a search as rows of a two-column table and opens the note behind a row when it
 * is activated. Each row carries its note's branch path, position and id as item data, written by
 * add_row and read back by select_cell. These are only memories of the tree at search time, so
 * activation checks them against the live tree before it moves the main window, and reports a lost
 * branch or note in the status bar.
 */
#include "findtablewidget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTreeView>

#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

// All three values are stored on the same item, so the roles must differ from each other and stay
// at Qt::UserRole or above, where Qt keeps nothing of its own.
constexpr int pathRole = Qt::UserRole;
constexpr int positionRole = Qt::UserRole + 1;
constexpr int idRole = Qt::UserRole + 2;

// How long a message about a result that can no longer be opened stays in the status bar.
constexpr int messageTimeout = 10000;

} // namespace

FindTableWidget::FindTableWidget(QWidget *parent)
    : QWidget(parent)
    , findTableView(nullptr) {
    // setup_ui creates the table that the other three calls use, so it must come first.
    setup_ui();
    setup_signals();
    assembly();
    clear_all();
}

FindTableWidget::~FindTableWidget() = default;

void FindTableWidget::setup_ui() {
    findTableView = new QTableWidget(this);
    findTableView->setObjectName("findtableview");
    findTableView->setAccessibleName(tr("Found notes"));
    findTableView->setMinimumSize(1, 1);
    findTableView->horizontalHeader()->hide();
    findTableView->verticalHeader()->setDefaultSectionSize(
        findTableView->verticalHeader()->minimumSectionSize());
    findTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    findTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the hits as it leaves any list; the arrow keys go from hit to hit.
    findTableView->setTabKeyNavigation(false);
}

void FindTableWidget::setup_signals() {
    connect(findTableView, &QTableWidget::cellActivated, this, &FindTableWidget::select_cell);
}

void FindTableWidget::assembly() {
    auto *layout = new QHBoxLayout();
    layout->addWidget(findTableView);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
}

void FindTableWidget::clear_all() {
    // QTableWidget::clear drops the cells and header texts but keeps the table's size, hence the
    // counts set to zero and the labels set again below.
    findTableView->clear();
    findTableView->setRowCount(0);
    findTableView->setColumnCount(0);

    findTableView->setColumnCount(2);
    findTableView->setHorizontalHeaderLabels({tr("Title"), tr("Details")});
    findTableView->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    findTableView->horizontalHeader()->setStretchLastSection(true);
}

void FindTableWidget::add_row(QString title, QString branchName, QString tags, QStringList path,
                              int numInRecordtable, QString id) {
    const int row = findTableView->rowCount();
    findTableView->insertRow(row);

    auto *titleItem = new QTableWidgetItem(title);
    // The data goes on the item of column 0 because select_cell reads that column, whichever cell
    // was activated.
    titleItem->setData(pathRole, path);
    titleItem->setData(positionRole, numInRecordtable);
    titleItem->setData(idRole, id);
    findTableView->setItem(row, 0, titleItem);

    // Tags of blanks alone add no brackets: branch "Linux" with tags " kernel " gives "Linux
    // (kernel)", with " " just "Linux".
    const QString trimmedTags = tags.trimmed();
    QString details = branchName;
    if (!trimmedTags.isEmpty())
        details += " (" + trimmedTags + ")";
    findTableView->setItem(row, 1, new QTableWidgetItem(details));
}

void FindTableWidget::update_columns_width() {
    // This fits the columns to their contents once; rows added later do not widen them until it is
    // called again.
    findTableView->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    findTableView->hide();
    findTableView->show();
}

void FindTableWidget::select_cell(int row, int column) {
    Q_UNUSED(column);
    const QTableWidgetItem *item = findTableView->item(row, 0);
    if (item == nullptr)
        return;
    const QStringList path = item->data(pathRole).toStringList();
    const int position = item->data(positionRole).toInt();
    const QString id = item->data(idRole).toString();

    auto *mainWindow = find_object<MainWindow>("mainwindow");
    auto *model = qobject_cast<KnowTreeModel *>(find_object<QTreeView>("knowtree")->model());

    // The row only remembers where its note was: since the search the note may have moved
    // within its branch, or it, or its branch, may be gone. The note is looked up by its id,
    // and a result that no longer leads to its note opens nothing else.
    if (model == nullptr || path.size() < 2 || !model->isItemValid(path)) {
        mainWindow->statusBar->showMessage(tr("The branch of this search result no longer exists."),
                                           messageTimeout);
        return;
    }
    const RecordTableData *table = model->getItem(path)->recordtable_gettabledata();
    int now = -1;
    // An empty id cannot tell one note from another, so the remembered position is all there is,
    // and it counts only while the note there still has no id.
    if (id.isEmpty()) {
        if (position >= 0 && position < table->size() && table->get_field("id", position).isEmpty())
            now = position;
    } else {
        // The old position is tried first, which saves the scan for a note that has not moved. If
        // a hit was at row 5 and two notes above it were deleted, row 5 no longer matches and the
        // scan finds the id at row 3.
        if (position >= 0 && position < table->size() && table->get_field("id", position) == id)
            now = position;
        for (int i = 0; now < 0 && i < table->size(); ++i)
            if (table->get_field("id", i) == id)
                now = i;
    }
    if (now < 0) {
        mainWindow->statusBar->showMessage(tr("The note of this search result no longer exists."),
                                           messageTimeout);
        return;
    }

    // The branch is selected before the row, because the row number counts within that branch's
    // table.
    mainWindow->set_tree_position(path);
    mainWindow->set_recordtable_position(now);
}
