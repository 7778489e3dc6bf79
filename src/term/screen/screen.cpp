// Terminal core: the line ring, scroll region, scroll-back, resizing and dirty tracking of TScreen.
#include "term/screen/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace norva {

void TLine::Clear(std::uint16_t a) {
    std::memset(Text, 0x20, sizeof Text);
    std::fill(std::begin(Attr), std::end(Attr), a);
}

TScreen::TScreen() { store_.resize(static_cast<std::size_t>(rowCount_ + backRowCount_)); }

void TScreen::CopySlot(int to, int from) { Slot(to) = Slot(from); }

int TScreen::IndexOf(int row) const {
    if (row >= rowCount_) return 0;
    if (row >= 0) return rowCount_ - 1 - row;
    const int k = std::min(-row, backRowCount_);
    return rowCount_ - 1 + k;
}

TLine& TScreen::LineAt(int row) { return Slot(IndexOf(row)); }
const TLine& TScreen::LineAt(int row) const { return Slot(IndexOf(row)); }
void TScreen::PutLine(int row, const TLine& line) { Slot(IndexOf(row)) = line; }

void TScreen::MoveCursor(int col, int row) {
    col_ = std::clamp(col, 0, colCount_ - 1);
    row_ = std::clamp(row, 0, rowCount_ - 1);
}

void TScreen::ClearAll() {
    for (int r = 0; r < rowCount_; ++r) LineAt(r).Clear(attribute_);
    row_ = 0;
    col_ = 0;
    allInvalid_ = true;
}

void TScreen::ResetDirty() {
    dirty_ = TDirtyRect{};
    allInvalid_ = false;
}

void TScreen::MarkDirty(int row, int col) {
    if (allInvalid_) return;
    dirty_.Left = std::min(dirty_.Left, col);
    dirty_.Right = std::max(dirty_.Right, col);
    dirty_.Top = std::min(dirty_.Top, row);
    dirty_.Bottom = std::max(dirty_.Bottom, row);
}

void TScreen::ClampRegion() {
    regionBottom_ = std::clamp(regionBottom_, 0, rowCount_ - 1);
    regionTop_ = std::clamp(regionTop_, 0, regionBottom_);
}

// The region's top line leaves it: into the scroll-back (as row -1) when there
// is one, else it is reused. Unused scroll-back slots (rows below oldestRow_)
// carry no meaning, so a full-screen scroll only turns the ring.
void TScreen::ScrollRegionUp() {
    ClampRegion();
    const int total = static_cast<int>(store_.size());
    const int lo = rowCount_ - 1 - regionBottom_;  // layout index of the region bottom
    const int hi = rowCount_ - 1 - regionTop_;     // layout index of the region top
    const bool full = lo == 0 && hi == rowCount_ - 1;
    if (backRowCount_ > 1) {
        if (-oldestRow_ < backRowCount_ - 1) --oldestRow_;
        base_ = base_ == 0 ? total - 1 : base_ - 1;  // every layout index moves up by one
        if (!full) {
            // Rows below the region and above it stay where they were.
            TLine reused = Slot(0);
            for (int i = 0; i < lo; ++i) CopySlot(i, i + 1);
            Slot(lo) = reused;
            TLine top = Slot(hi + 1);
            for (int i = hi + 1; i < rowCount_; ++i) CopySlot(i, i + 1);
            Slot(rowCount_) = top;
        }
    } else if (full) {
        base_ = base_ == 0 ? total - 1 : base_ - 1;  // with one spare slot, it becomes the bottom
    } else {
        for (int i = hi; i > lo; --i) CopySlot(i, i - 1);
    }
    Slot(lo).Clear(attr::Normal);
    allInvalid_ = true;
}

void TScreen::ScrollRegionDown() {
    ClampRegion();
    const int lo = rowCount_ - 1 - regionBottom_;
    const int hi = rowCount_ - 1 - regionTop_;
    for (int i = lo; i < hi; ++i) CopySlot(i, i + 1);
    Slot(hi).Clear(attr::Normal);
    allInvalid_ = true;
}

// Keeps the first min(n, length) layout entries; new entries are blank lines.
void TScreen::ResizeLineArray(int n) {
    const int total = static_cast<int>(store_.size());
    if (n == total || n < 1) return;
    std::vector<TLine> next(static_cast<std::size_t>(n));
    const int keep = std::min(n, total);
    for (int i = 0; i < keep; ++i) next[static_cast<std::size_t>(i)] = Slot(i);
    store_.swap(next);
    base_ = 0;
}

void TScreen::SetRowCount(int n) {
    n = std::clamp(n, 1, MaxRows);
    if (n == rowCount_) return;
    const int k = n - rowCount_;
    const int held = -oldestRow_;
    ResizeLineArray(n + backRowCount_);
    rowCount_ = n;
    if (k > 0) {
        // New top rows 0..k-1 were scroll-back rows -k..-1; those not held come in blank.
        for (int j = held + 1; j <= k; ++j) LineAt(k - j).Clear(attr::Normal);
        oldestRow_ = -std::max(0, held - k);
    } else {
        oldestRow_ = -std::min(held - k, std::max(backRowCount_ - 1, 0));
    }
    row_ = std::clamp(row_ + k, 0, n - 1);
    regionTop_ = 0;
    regionBottom_ = n - 1;
    allInvalid_ = true;
}

void TScreen::SetBackRowCount(int n) {
    n = std::clamp(n, 0, MaxBackRows);
    if (n == backRowCount_) return;
    ResizeLineArray(rowCount_ + n);
    backRowCount_ = n;
    oldestRow_ = std::max(oldestRow_, -std::max(n - 1, 0));
    allInvalid_ = true;
}

void TScreen::SetColCount(int n) {
    n = std::clamp(n, 1, MaxCol);
    if (n == colCount_) return;
    colCount_ = n;
    allInvalid_ = true;
}

}  // namespace norva
