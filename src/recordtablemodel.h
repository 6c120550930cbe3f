#ifndef FOLVARA_RECORDTABLEMODEL_H
#define FOLVARA_RECORDTABLEMODEL_H

#include <QAbstractListModel>
#include <QMetaObject>
#include <QModelIndex>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QMimeData;
class RecordTableData;

// One line per note of a branch's table, showing its title. The table is borrowed, never owned.
class RecordTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit RecordTableModel(QObject *pobj = nullptr);
    ~RecordTableModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The same index as the list model's, without its virtual calls: a list view asks for
    // every row's index each time it lays out tens of thousands of notes.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex &parent = QModelIndex()) const override;

    // Notes are dragged onto a branch of the tree, which moves them there.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    RecordTableModel *getmodel();

    void set_tabledata(RecordTableData *rtData);
    RecordTableData *get_tabledata();
    // False until a branch's table was handed over: only the empty stand-in is shown.
    bool has_tabledata() const;

    // The table changed behind the model's back: the views start afresh.
    void update();
    // The fields of this note changed behind the model's back.
    void update_row(int pos);

    // Deletes the notes of these rows, their files going to the trash.
    // With keepDirectories the notes leave the table only; their directories stay on disk.
    void removeRowsByList(QVector<int> delIdx, bool keepDirectories = false);

    // Exchanges a note with its neighbour above or below; the views keep their selection on the
    // moved note. A move past either end changes nothing.
    void moveup(int pos);
    void movedn(int pos);

private:
    // A branch's table dies with its branch; the list then falls back to the stand-in.
    void table_destroyed();

    // Stands in until the first branch is chosen, so that the list is empty but valid.
    RecordTableData *emptyTable;
    RecordTableData *table;
    QMetaObject::Connection tableWatch;
};

#endif // FOLVARA_RECORDTABLEMODEL_H
