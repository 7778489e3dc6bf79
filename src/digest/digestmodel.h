// Digest viewer: the item model of the article tree over the node tree (one column).
#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "digest/tree/digestnode.h"

namespace norva {

// Folders and posts as items: the caption is the node's (tree/captions.h), the image the
// node's Kind. Captions are editable (kept whole, the Title their Big5 form); nodes
// travel by drag and drop under the model's own MIME type, moved or copied, as children
// of any node. A drop into a dragged node or below it is refused.
class TDigestModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "application/x-zendrix-nodes";

    explicit TDigestModel(QObject* parent = nullptr);
    ~TDigestModel() override;

    DigestNode& Root() { return *root_; }
    const DigestNode& Root() const { return *root_; }
    // The node of an index; the root for an invalid one.
    DigestNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const DigestNode* node) const;

    // Hands the whole tree over (a reset); the model takes the root.
    void SetTree(std::unique_ptr<DigestNode> root);
    DigestNode* AppendNode(DigestNode* parent, const TDigestNodeData& data);
    // Appends a node built whole beforehand (with its children) in one insert.
    DigestNode* AppendSubtree(DigestNode* parent, std::unique_ptr<DigestNode> node);
    void RemoveNode(DigestNode* node);
    // Moves (or copies) nodes, given in any order, under parent before its child at row
    // (-1 or past the end: as last children). Nodes below other given nodes go with
    // them. False, changing nothing, when parent is one of the nodes or below one, or the
    // result would nest deeper than the tree file allows.
    bool MoveNodes(std::vector<DigestNode*> nodes, DigestNode* parent, int row, bool copy);
    // The nodes a drag of this model carries; empty for data from anywhere else.
    std::vector<DigestNode*> DraggedNodes(const QMimeData* data) const;

    // Sets or clears a state bit of a node (expanded, selected) as the view shows it.
    void SetNodeState(DigestNode* node, std::uint16_t bit, bool on);

    // Images by Kind (index 1 folder, 2 post).
    void SetImages(std::vector<QIcon> images) { images_ = std::move(images); }

    // Whether the tree changed since the last ClearModified.
    bool Modified() const { return modified_; }
    void ClearModified() { modified_ = false; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // Any change to the stored tree: captions, structure, states.
    void treeChanged();

private:
    bool CanPlace(const std::vector<DigestNode*>& nodes, const DigestNode* parent) const;
    void Touch();

    std::unique_ptr<DigestNode> root_;
    std::vector<QIcon> images_;
    bool modified_ = false;
};

}  // namespace norva
