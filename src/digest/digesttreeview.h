// Digest viewer: the article tree view (drag and drop, in-place rename, several selected).
#pragma once

#include <functional>

#include <QTreeView>

#include "digest/digestmodel.h"

namespace norva {

// A QTreeView over a TDigestModel that keeps the expanded and selected states in the
// nodes (so the tree file stores them) and shows a model's stored states after a reset
// or an insert. Drops go above (before), on (last child) or below (after) a node; a drop
// on the empty area, on the focused node, on a dragged node or below one is refused.
// Captions are edited by F2 or a click on a selected node, never by a double click.
class TDigestTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDigestTreeView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    TDigestModel* digestModel() const { return model_; }

    // A caption editor is open.
    bool Editing() const { return state() == EditingState; }

    // Called for a drop that offers no data formats at all.
    std::function<void()> OnEmptyDrop;

    // Shows the stored expanded and selected states of the nodes below parent.
    void ApplyStates(const QModelIndex& parent = {});

signals:
    // Enter pressed on the tree while no caption is being edited.
    void enterPressed();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Refused(QDropEvent* event) const;

    TDigestModel* model_ = nullptr;
    bool applying_ = false;
};

}  // namespace norva
