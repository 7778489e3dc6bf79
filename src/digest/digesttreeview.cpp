// Digest viewer: article tree view.
#include "digest/digesttreeview.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace norva {

// Edit triggers leave out DoubleClicked, so setExpandsOnDoubleClick is what a double click does. A
// plain drag is offered as a move, and startDrag passes that default on to exec.
TDigestTreeView::TDigestTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setEditTriggers(EditKeyPressed | SelectedClicked);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
}

// Only a TDigestModel gets the state wiring. For any other model, model_ stays null, and the view
// keeps no states and refuses nothing beyond its position checks.
void TDigestTreeView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    model_ = qobject_cast<TDigestModel*>(model);
    if (!model_) return;
    // Expanding or collapsing writes kNodeExpanded into the node, so the state goes with the tree
    // rather than living only in the view.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { model_->SetNodeState(model_->NodeOf(i), kNodeExpanded, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { model_->SetNodeState(model_->NodeOf(i), kNodeExpanded, false); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& on, const QItemSelection& off) {
                // applying_ is set while the view itself selects rows from stored states, so those
                // selections are not written back to the nodes. Cleared bits are applied before
                // set ones.
                if (applying_) return;
                for (const QModelIndex& i : off.indexes()) model_->SetNodeState(model_->NodeOf(i), kNodeSelected, false);
                for (const QModelIndex& i : on.indexes()) model_->SetNodeState(model_->NodeOf(i), kNodeSelected, true);
            });
    // After a reset, the new tree's stored states are shown from the top level down.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { ApplyStates(); });
    // Inserted rows, such as moved or copied subtrees, bring their stored states with them. Each
    // row is selected and expanded as stored, and ApplyStates(i) then does the same for everything
    // below it.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        for (int r = first; r <= last; ++r) {
            QModelIndex i = model_->index(r, 0, parent);
            DigestNode* n = model_->NodeOf(i);
            applying_ = true;
            if (n->Has(kNodeSelected)) selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            applying_ = false;
            if (n->Has(kNodeExpanded)) setExpanded(i, true);
            ApplyStates(i);
        }
    });
    ApplyStates();
}

// This walks the rows below parent depth first with an explicit stack, and parent itself is left
// as it is. Selected rows are gathered into one QItemSelection, applied in a single call under
// applying_, and expansions follow afterwards.
void TDigestTreeView::ApplyStates(const QModelIndex& parent) {
    if (!model_) return;
    QItemSelection sel;
    std::vector<QModelIndex> stack{parent};
    std::vector<QModelIndex> expand;
    while (!stack.empty()) {
        QModelIndex p = stack.back();
        stack.pop_back();
        int rows = model_->rowCount(p);
        for (int r = 0; r < rows; ++r) {
            QModelIndex i = model_->index(r, 0, p);
            DigestNode* n = model_->NodeOf(i);
            if (n->Has(kNodeSelected)) sel.select(i, i);
            if (n->Has(kNodeExpanded)) expand.push_back(i);
            // Only nodes with children are pushed, because a leaf would give rowCount 0 anyway.
            if (!n->Children.empty()) stack.push_back(i);
        }
    }
    applying_ = true;
    // Select adds to the current selection rather than replacing it, so rows selected earlier stay
    // selected.
    if (!sel.isEmpty()) selectionModel()->select(sel, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    applying_ = false;
    for (const QModelIndex& i : expand) setExpanded(i, true);
}

void TDigestTreeView::startDrag(Qt::DropActions supportedActions) {
    // The drop itself moves or copies the nodes: nothing is removed here afterwards.
    QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty() || !model_) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model_->mimeData(indexes));
    // The action exec returns is not used.
    drag->exec(supportedActions, defaultDropAction());
}

// Refused rejects a drop on the empty area, off any row, on the current row, or on or below any
// dragged node. Data from elsewhere gives no dragged nodes, so only the position checks apply.
// Without model_, the list is empty and the null t is never used.
bool TDigestTreeView::Refused(QDropEvent* event) const {
    if (dropIndicatorPosition() == OnViewport) return true;
    QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || target == currentIndex()) return true;
    const DigestNode* t = model_ ? model_->NodeOf(target) : nullptr;
    for (const DigestNode* n : model_ ? model_->DraggedNodes(event->mimeData()) : std::vector<DigestNode*>{})
        if (t->IsSameOrBelow(n)) return true;
    return false;
}

// The base class first places the drop indicator and accepts or not. The refusal is only laid on
// top of an acceptance, so the cursor shows the drop as forbidden.
void TDigestTreeView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event);
    if (event->isAccepted() && Refused(event)) event->ignore();
}

void TDigestTreeView::dropEvent(QDropEvent* event) {
    // A drop with no formats at all never reaches the model. It goes to OnEmptyDrop when one is
    // set and is then ignored.
    if (event->mimeData()->formats().isEmpty()) {
        if (OnEmptyDrop) OnEmptyDrop();
        event->ignore();
        return;
    }
    // The same refusal as during the move is applied to the drop itself, before the base class
    // passes it to the model's dropMimeData.
    if (Refused(event)) {
        event->ignore();
        return;
    }
    QTreeView::dropEvent(event);
}

void TDigestTreeView::keyPressEvent(QKeyEvent* event) {
    // While an editor is open, Enter still reaches the base class, which commits the edit.
    // Otherwise the key is consumed here and reported as enterPressed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        emit enterPressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace norva
