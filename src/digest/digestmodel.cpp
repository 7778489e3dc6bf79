// Digest viewer: article tree item model.
#include "digest/digestmodel.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"

namespace norva {

namespace {

// Lists the row of each ancestor from the top level down to n, so the root gives an empty path and
// the second child of the first top-level node gives {0, 1}. Compared as vectors, these paths sort
// ancestors before their descendants and earlier siblings first. The result is used both for tree
// order and to name dragged nodes.
std::vector<int> PathOf(const DigestNode* n) {
    std::vector<int> path;
    for (; n->Parent; n = n->Parent) path.insert(path.begin(), static_cast<int>(n->Row()));
    return path;
}
// Counts the steps up to the root: the root is at 0 and a top-level node at 1.
int DepthOf(const DigestNode* n) {
    int d = 0;
    for (; n->Parent; n = n->Parent) ++d;
    return d;
}
// Counts the levels of n's subtree, n included, so a leaf gives 1.
int HeightOf(const DigestNode* n) {
    int h = 0;
    for (const auto& c : n->Children) h = std::max(h, HeightOf(c.get()));
    return h + 1;
}

}  // namespace

// The root node is never shown as an item; its children are the top-level rows.
TDigestModel::TDigestModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<DigestNode>()) {}
TDigestModel::~TDigestModel() = default;

// An invalid index stands for the root, which makes the root the parent of every top-level row.
DigestNode* TDigestModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<DigestNode*>(index.internalPointer()) : root_.get();
}

// The root and any parentless node map to the invalid index, mirroring NodeOf.
QModelIndex TDigestModel::IndexOf(const DigestNode* node) const {
    if (!node || node == root_.get() || !node->Parent) return {};
    return createIndex(static_cast<int>(node->Row()), 0, const_cast<DigestNode*>(node));
}

// The reset makes views drop every index into the old tree before it is freed. Clearing Parent
// lets PathOf and DepthOf stop at the new root. There is no Touch, so a freshly set tree is not
// marked modified.
void TDigestModel::SetTree(std::unique_ptr<DigestNode> root) {
    beginResetModel();
    root_ = std::move(root);
    root_->Parent = nullptr;
    endResetModel();
}

// The row is taken before the child is added, so the insert notice names the new last row.
DigestNode* TDigestModel::AppendNode(DigestNode* parent, const TDigestNodeData& data) {
    int row = static_cast<int>(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    DigestNode* n = parent->AddChild();
    n->Data = data;
    endInsertRows();
    Touch();
    return n;
}

DigestNode* TDigestModel::AppendSubtree(DigestNode* parent, std::unique_ptr<DigestNode> node) {
    int row = static_cast<int>(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    DigestNode* n = parent->InsertChild(parent->Children.size(), std::move(node));
    endInsertRows();
    Touch();
    return n;
}

// The node must have a parent, so the root cannot be removed this way.
void TDigestModel::RemoveNode(DigestNode* node) {
    DigestNode* parent = node->Parent;
    int row = static_cast<int>(node->Row());
    beginRemoveRows(IndexOf(parent), row, row);
    auto gone = parent->TakeChild(static_cast<std::size_t>(row));  // freed once the views let go
    endRemoveRows();
    Touch();
}

// Refuses a drop into a node's own subtree, and any placement whose deepest level would pass
// kMaxTreeDepth. For example, with the parent at depth 2 and a subtree of height 3, the check is 2
// + 3 against the limit. An empty list or a null parent is refused.
bool TDigestModel::CanPlace(const std::vector<DigestNode*>& nodes, const DigestNode* parent) const {
    if (nodes.empty() || !parent) return false;
    int depth = DepthOf(parent);
    for (const DigestNode* n : nodes)
        if (parent->IsSameOrBelow(n) || depth + HeightOf(n) > kMaxTreeDepth) return false;
    return true;
}

bool TDigestModel::MoveNodes(std::vector<DigestNode*> nodes, DigestNode* parent, int row, bool copy) {
    // Keep the topmost of the given nodes, in tree order.
    const std::vector<DigestNode*> given = nodes;
    // Drops each node that lies under another given node, since it travels with its ancestor.
    // Repeats of the same pointer pass this test because of o != n; after sorting they sit side by
    // side and unique removes them.
    std::erase_if(nodes, [&given](DigestNode* n) {
        return std::any_of(given.begin(), given.end(), [n](DigestNode* o) { return o != n && n->IsSameOrBelow(o); });
    });
    std::sort(nodes.begin(), nodes.end(), [](DigestNode* a, DigestNode* b) { return PathOf(a) < PathOf(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    if (!CanPlace(nodes, parent)) return false;

    // The sibling the nodes go before, skipping nodes that move away themselves.
    const DigestNode* before = nullptr;
    // A negative row means the drop was on the parent itself, so the nodes go after its last
    // child. Moving siblings are skipped because they will no longer be there to insert before.
    if (row >= 0) {
        for (std::size_t i = static_cast<std::size_t>(row); i < parent->Children.size(); ++i) {
            DigestNode* c = parent->Children[i].get();
            if (copy || std::find(nodes.begin(), nodes.end(), c) == nodes.end()) {
                before = c;
                break;
            }
        }
    }
    std::vector<std::unique_ptr<DigestNode>> moving;
    // Every kept node is topmost, so taking one out never frees another one still in the list.
    // Row() is read again each time because earlier removals shift the rows.
    for (DigestNode* n : nodes) {
        if (copy) {
            moving.push_back(n->Clone());
            continue;
        }
        DigestNode* from = n->Parent;
        int r = static_cast<int>(n->Row());
        beginRemoveRows(IndexOf(from), r, r);
        moving.push_back(from->TakeChild(static_cast<std::size_t>(r)));
        endRemoveRows();
    }
    // The insertion row is read after the removals. For example, when rows 0 and 1 move to row 3,
    // before is the old row 3, which is now row 1, so the nodes land in rows 1 and 2.
    int at = before ? static_cast<int>(before->Row()) : static_cast<int>(parent->Children.size());
    // moving is never empty here, because CanPlace rejects an empty list, so the range is valid.
    beginInsertRows(IndexOf(parent), at, at + static_cast<int>(moving.size()) - 1);
    for (auto& m : moving) parent->InsertChild(static_cast<std::size_t>(at++), std::move(m));
    endInsertRows();
    Touch();
    return true;
}

// Null, the root and settings that change nothing are ignored, so the tree is marked modified only
// on a real change.
void TDigestModel::SetNodeState(DigestNode* node, std::uint16_t bit, bool on) {
    if (!node || node == root_.get() || node->Has(bit) == on) return;
    node->Set(bit, on);
    Touch();
}

// Every structural or caption change ends here, which sets the flag used to decide on saving.
void TDigestModel::Touch() {
    modified_ = true;
    emit treeChanged();
}

// There is one column; any other column or an out-of-range row yields an invalid index.
QModelIndex TDigestModel::index(int row, int column, const QModelIndex& parent) const {
    const DigestNode* p = NodeOf(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= p->Children.size()) return {};
    return createIndex(row, 0, p->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TDigestModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOf(NodeOf(child)->Parent);
}

int TDigestModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TDigestModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TDigestModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const DigestNode* n = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdU16String(NodeCaption(*n));
    case Qt::DecorationRole:
        // The icon is picked by Kind from images_; a negative or too large Kind shows no icon.
        if (n->Data.Kind >= 0 && static_cast<std::size_t>(n->Data.Kind) < images_.size()) return images_[n->Data.Kind];
        return {};
    default: return {};
    }
}

bool TDigestModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // When SetNodeCaption returns false, the edit is reported as handled, but no change is
    // signalled and the tree is not marked modified.
    if (!SetNodeCaption(*NodeOf(index), value.toString().toStdU16String())) return true;
    emit dataChanged(index, index);
    Touch();
    return true;
}

Qt::ItemFlags TDigestModel::flags(const QModelIndex& index) const {
    // The empty area stands for the root and accepts drops, which is how nodes reach the top
    // level.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

Qt::DropActions TDigestModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions TDigestModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
QStringList TDigestModel::mimeTypes() const { return {kMimeType}; }

// The stream carries the process id and this model's address ahead of the row paths. DraggedNodes
// resolves the paths only when both match, so a drag from another window or process is never read
// against this tree.
QMimeData* TDigestModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(QCoreApplication::applicationPid()) << quint64(reinterpret_cast<quintptr>(this));
    QList<QList<int>> paths;
    for (const QModelIndex& i : indexes) {
        if (!i.isValid() || i.model() != this) continue;
        std::vector<int> p = PathOf(NodeOf(i));
        paths.append(QList<int>(p.begin(), p.end()));
    }
    out << paths;
    auto* data = new QMimeData;
    data->setData(kMimeType, bytes);
    return data;
}

// Each path is followed from the root; a path with any row out of range, or one naming the root,
// is skipped. A damaged stream yields no nodes, which CanPlace then refuses.
std::vector<DigestNode*> TDigestModel::DraggedNodes(const QMimeData* data) const {
    std::vector<DigestNode*> nodes;
    if (!data || !data->hasFormat(kMimeType)) return nodes;
    QDataStream in(data->data(kMimeType));
    quint64 pid = 0, self = 0;
    QList<QList<int>> paths;
    in >> pid >> self >> paths;
    if (in.status() != QDataStream::Ok || pid != quint64(QCoreApplication::applicationPid()) ||
        self != quint64(reinterpret_cast<quintptr>(this)))
        return nodes;
    for (const QList<int>& path : paths) {
        DigestNode* n = root_.get();
        for (int r : path) {
            if (r < 0 || static_cast<std::size_t>(r) >= n->Children.size()) {
                n = nullptr;
                break;
            }
            n = n->Children[static_cast<std::size_t>(r)].get();
        }
        if (n && n != root_.get()) nodes.push_back(n);
    }
    return nodes;
}

bool TDigestModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int column,
                                   const QModelIndex& parent) const {
    // Only drops in column 0 or on the empty area are accepted, and only as move or copy.
    if (column > 0 || (action != Qt::MoveAction && action != Qt::CopyAction)) return false;
    return CanPlace(DraggedNodes(data), NodeOf(parent));
}

bool TDigestModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent) {
    // The check is repeated so that a drop never placed through canDropMimeData is still
    // validated. A copy action clones the nodes; any other accepted action moves them.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    return MoveNodes(DraggedNodes(data), NodeOf(parent), row, action == Qt::CopyAction);
}

}  // namespace norva
