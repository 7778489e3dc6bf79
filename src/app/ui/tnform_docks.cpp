// Terminal application: where the main window's two bars sit — their dock, row and
// position as the settings file keeps them, read from the layout and laid out again.
#include <QToolBar>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "app/ui/tnform.h"
#include "ui_tnform.h"

namespace norva {

namespace {

Qt::ToolBarArea AreaOfDock(int dock) {
    switch (dock) {
    case 1: return Qt::TopToolBarArea;
    case 2: return Qt::BottomToolBarArea;
    case 3: return Qt::RightToolBarArea;
    case 4: return Qt::LeftToolBarArea;
    default: return Qt::NoToolBarArea;
    }
}

int DockOfArea(Qt::ToolBarArea a) {
    switch (a) {
    case Qt::TopToolBarArea: return 1;
    case Qt::BottomToolBarArea: return 2;
    case Qt::RightToolBarArea: return 3;
    case Qt::LeftToolBarArea: return 4;
    default: return 0;
    }
}

}  // namespace

QToolBar* TTelnetForm::BarOf(SavedBar bar) const {
    return bar == SavedBar::ToolBar ? ui_->ToolBar2 : ui_->UserDefineKeyBar;
}

DockPlace TTelnetForm::PlaceFromLayout(QToolBar* tb) const {
    DockPlace p;
    const Qt::ToolBarArea area = toolBarArea(tb);
    p.Dock = DockOfArea(area);
    // Rows are told apart by where the bars of the dock stand across it; the position
    // runs along it from the dock's start.
    const bool across = p.Dock == 1 || p.Dock == 2;
    auto along = [across](const QToolBar* b) { return across ? b->x() : b->y(); };
    auto row = [across](const QToolBar* b) { return across ? b->y() : b->x(); };
    std::vector<int> rows;
    int start = along(tb);
    for (QToolBar* other : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (toolBarArea(other) != area || (other != tb && other->isHidden())) continue;
        if (std::find(rows.begin(), rows.end(), row(other)) == rows.end()) rows.push_back(row(other));
        start = std::min(start, along(other));
    }
    std::sort(rows.begin(), rows.end());
    const auto it = std::find(rows.begin(), rows.end(), row(tb));
    p.Row = it == rows.end() ? 1 : static_cast<int>(it - rows.begin()) + 1;
    p.Pos = along(tb) - (across ? 0 : start);
    return p;
}

DockPlace TTelnetForm::BarDockPlace(SavedBar bar) const {
    // A closed bar has no place in the layout: it keeps the one it had when it was last
    // shown (or was given), so it comes back there.
    QToolBar* tb = BarOf(bar);
    return tb->isHidden() ? barPlaces_[static_cast<int>(bar)] : PlaceFromLayout(tb);
}

void TTelnetForm::SetBarDockPlace(SavedBar bar, const DockPlace& place) {
    DockPlace p = place;
    if (AreaOfDock(p.Dock) == Qt::NoToolBarArea) p.Dock = std::max(1, DockOfArea(toolBarArea(BarOf(bar))));
    barPlaces_[static_cast<int>(bar)] = p;
    ArrangeBars();
}

void TTelnetForm::ArrangeBars() {
    // Qt keeps the bars of an area in lines, in the order they were added, and a break
    // starts the next line; the first line lies at the window's edge (so at the bottom of
    // the bottom dock and at the right of the right one, where rows count from the
    // top and from the left). So the bars go in again ordered by dock, line from the edge
    // and position, with a break wherever the row changes. (A gap left before a bar
    // inside its row is not kept: Qt packs a line's bars from the dock's start.)
    std::array<int, 2> order{0, 1};
    auto key = [this](int i) {
        const DockPlace& p = barPlaces_[i];
        const int fromEdge = p.Dock == 2 || p.Dock == 3 ? -p.Row : p.Row;
        return std::make_tuple(p.Dock, fromEdge, p.Pos);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::array<bool, 2> hidden{};
    movingBar_ = true;  // taken out and put back: not the user closing them
    for (int i : order) {
        hidden[i] = BarOf(SavedBar(i))->isHidden();
        removeToolBar(BarOf(SavedBar(i)));
    }
    const DockPlace* previous = nullptr;
    for (int i : order) {
        const DockPlace& p = barPlaces_[i];
        const Qt::ToolBarArea area = AreaOfDock(p.Dock);
        if (previous && previous->Dock == p.Dock && previous->Row != p.Row) addToolBarBreak(area);
        QToolBar* tb = BarOf(SavedBar(i));
        addToolBar(area, tb);
        tb->setHidden(hidden[i]);
        previous = &p;
    }
    movingBar_ = false;
}

void TTelnetForm::TrackBarPlaces() {
    // A bar the user closes remembers where it stood, for the save and its return.
    for (SavedBar bar : {SavedBar::ToolBar, SavedBar::UserDefineKeyBar}) {
        QToolBar* tb = BarOf(bar);
        connect(tb, &QToolBar::visibilityChanged, this, [this, bar, tb](bool) {
            if (movingBar_ || !isVisible() || !tb->isHidden()) return;
            barPlaces_[static_cast<int>(bar)] = PlaceFromLayout(tb);
        });
    }
}

}  // namespace norva
