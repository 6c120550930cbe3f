#ifndef FOLVARA_TREEMODEL_H
#define FOLVARA_TREEMODEL_H

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QStringList>
#include <QVariant>

#include <memory>

class TreeItem;

// Presents the tree of branches to a view with one column. Every valid index carries its
// TreeItem; the invalid index stands for the invisible root.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TreeModel(QObject *parent = nullptr);
    ~TreeModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;

    // Takes the branch at position under parent out of the tree, announced as a removed row;
    // the caller then owns it with its subtree and notes. put_row puts such a branch back at
    // position (the end when beyond it), announced as an inserted row.
    std::unique_ptr<TreeItem> take_row(int position, const QModelIndex &parent);
    void put_row(int position, const QModelIndex &parent, std::unique_ptr<TreeItem> item);

    TreeItem *getItem(const QModelIndex &index) const;
    TreeItem *getItem(const QStringList &path) const;
    bool isItemValid(const QStringList &path) const;

    // The root item, which the model owns.
    TreeItem *root_item() const;

    // A root item as every tree has it: id "0", an empty name, no children.
    static std::unique_ptr<TreeItem> create_root_item();

    // For the end of the program, once everything is saved: the model's destruction then leaves
    // its items to the end of the process. A base of a hundred thousand notes taken apart note
    // by note keeps a quitting program on the screen for longer than the rest of its quit; the
    // process gives all of that memory back at once.
    void leave_items_to_process_exit();

protected:
    // Puts a whole new tree in place of the current one, as a reset of the model.
    void replace_root(std::unique_ptr<TreeItem> newRoot);

    std::unique_ptr<TreeItem> rootItem;

private:
    TreeItem *resolve_path(const QStringList &path) const;

    bool leaveItemsToExit = false;
};

#endif // FOLVARA_TREEMODEL_H
