#ifndef FOLVARA_KNOWTREEMODEL_H
#define FOLVARA_KNOWTREEMODEL_H

#include <QDomDocument>
#include <QDomElement>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

#include "treemodel.h"

class TreeItem;

// The knowledge tree: built from the base file's document, turned back into its elements.
class KnowTreeModel : public TreeModel {
    Q_OBJECT

public:
    // An empty tree: only the root exists.
    explicit KnowTreeModel(QObject *parent = nullptr);
    // The tree of a parsed base file. The headers are not used.
    KnowTreeModel(const QStringList &headers, QDomDocument domModel, QObject *parent = nullptr);
    ~KnowTreeModel() override;

    // Puts a tree built elsewhere (a root with id "0" and its branches) in place of the current
    // one; views see a model reset.
    void setup_model(std::unique_ptr<TreeItem> newRoot);

    // The content element with the subtree below root, in a document of its own.
    QDomElement export_fullmodeldata_to_dom(TreeItem *root) const;

    // Must not be called with the root item, which has no index.
    QModelIndex get_index_by_item(TreeItem *item) const;
    TreeItem *get_item_by_id(const QString &id) const;
    QModelIndex indexChildren(const QModelIndex &parent, int n) const;
    int get_all_record_count() const;

private:
    void setupModelData(const QDomDocument &dommodel, TreeItem *parent);
    void parse_node_element(QDomElement domElement, TreeItem *parent);
    void parse_tree_to_dom(QDomDocument &doc, QDomElement &xmlData, const TreeItem *currItem) const;
};

#endif // FOLVARA_KNOWTREEMODEL_H
