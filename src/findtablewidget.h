#ifndef FOLVARA_FINDTABLEWIDGET_H
#define FOLVARA_FINDTABLEWIDGET_H

#include <QString>
#include <QStringList>
#include <QWidget>

class QTableWidget;

// The hits of the last base search, in the order the search found them. A row remembers the
// branch's id path, the note's position and the note's id; activating it opens that note.
class FindTableWidget : public QWidget {
    Q_OBJECT

public:
    explicit FindTableWidget(QWidget *parent = nullptr);
    ~FindTableWidget() override;

    void clear_all();
    void add_row(QString title, QString branchName, QString tags, QStringList path,
                 int numInRecordtable, QString id);
    void update_columns_width();

private slots:
    void select_cell(int row, int column);

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    QTableWidget *findTableView;
};

#endif // FOLVARA_FINDTABLEWIDGET_H
