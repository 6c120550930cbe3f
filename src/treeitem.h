#ifndef FOLVARA_TREEITEM_H
#define FOLVARA_TREEITEM_H

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "recordtabledata.h"

// One branch of the knowledge tree: its fields, its children in display order and its notes.
class TreeItem {
public:
    explicit TreeItem(const QMap<QString, QString> &data, TreeItem *parent = nullptr);
    ~TreeItem();

    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    TreeItem *child(int number) const;
    int childCount() const;
    int childNumber() const;
    TreeItem *parent() const;

    // A stored field, or "dynamicname": the name with the number of notes in brackets.
    QVariant data(const QString &name) const;
    void setData(const QString &name, const QVariant &value);

    QMap<QString, QString> get_all_fields() const;
    QString get_id() const;
    QString get_parent_id() const;

    bool insertChildren(int position, int count, int columns);
    bool addChildren();
    bool removeChildren(int position, int count);
    // Hands the child at position over whole, with its subtree and notes; null when there is
    // none. insert_child takes such a branch back at position (the end when beyond it).
    std::unique_ptr<TreeItem> take_child(int position);
    void insert_child(int position, std::unique_ptr<TreeItem> child);

    bool move_up();
    bool move_dn();

    QStringList get_path() const;
    QList<QStringList> get_all_children_path() const;

    void recordtable_init(QDomElement element);
    int recordtable_getrowcount() const;
    QDomDocument recordtable_export_data_to_dom() const;
    void recordtable_clear();
    RecordTableData *recordtable_gettabledata();
    const RecordTableData *recordtable_gettabledata() const;

private:
    QStringList get_path_as_field(const QString &field) const;
    void collect_children_path(QList<QStringList> &paths) const;
    bool swap_with_sibling(int offset);

    std::vector<std::unique_ptr<TreeItem>> childItems;
    TreeItem *parentItem;
    QMap<QString, QString> fieldsTable;
    RecordTableData recordsTable;
};

#endif // FOLVARA_TREEITEM_H
