// Terminal control core: cell geometry in pixels, the caret position and the selection shapes (no Qt).
#include "term/geometry.h"

#include <algorithm>
#include <cmath>

namespace norva {

TRect TRect::Intersected(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    return r;
}

TTermGeometry::TTermGeometry() {
    RecalcRows();
    RecalcCols();
}

void TTermGeometry::SetLineHeight(int h) {
    lineHeight_ = h;
    RecalcRows();
}
void TTermGeometry::SetCharWidth(int w) {
    charWidth_ = w;
    RecalcCols();
}
void TTermGeometry::SetLineZoom(float z) {
    lineZoom_ = z;
    RecalcRows();
}
void TTermGeometry::SetCharZoom(float z) {
    charZoom_ = z;
    RecalcCols();
}

void TTermGeometry::RecalcRows() {
    // Single precision as stored; nearbyint rounds halves to even.
    float pitch = static_cast<float>(lineHeight_) * lineZoom_;
    int step = static_cast<int>(std::nearbyint(pitch));
    for (int i = 0; i < kRowEntries; ++i) RowY[i] = i * step;
}

void TTermGeometry::RecalcCols() {
    double w = static_cast<double>(charWidth_) * static_cast<double>(charZoom_);
    for (int i = 0; i < kColEntries; ++i) ColX[i] = static_cast<int>(std::trunc(i * w));
}

int TTermGeometry::PixelToRow(int y) const {
    if (y >= RowY[kMaxViewRow]) return kMaxViewRow;
    if (y <= MarginTop || y < 1) return 0;
    for (int i = kMaxViewRow; i >= 1; --i)
        if (RowY[i] <= y - MarginTop) return i;
    return 0;
}

int TTermGeometry::PixelToCol(int x) const {
    if (x >= ColX[kMaxViewCol]) return kMaxViewCol;
    if (x <= MarginLeft || x < 1) return 0;
    for (int i = kMaxViewCol; i >= 1; --i)
        if (ColX[i] <= x - MarginLeft) return i;
    return 0;
}

int TTermGeometry::GetRowHeight(int i) const {
    if (i >= kMaxViewRow) i = kMaxViewRow - 1;
    if (i < 0) i = 0;
    return RowY[i + 1] - RowY[i];
}

int TTermGeometry::GetColWidth(int i) const {
    if (i >= kMaxViewCol) i = kMaxViewCol - 1;
    if (i < 0) i = 0;
    return ColX[i + 1] - ColX[i];
}

TRect TTermGeometry::GetTextRect(int rows, int cols) const {
    return {MarginLeft, MarginTop, ColXAt(cols) + MarginLeft, RowYAt(rows) + MarginTop};
}

void TTermGeometry::CenterText(int width, int cols) { MarginLeft = std::max(1, (width - ColXAt(cols)) / 2); }

TPoint TTermGeometry::CaretPos(int row, int col, int topLine, int rows, TCaretType type, int pointSize) const {
    int d = row - topLine;
    if (d < 0 || d > rows || d > kMaxViewRow) return {-50, -50};
    int offset;
    if (type == ctBLine) offset = RowY[2] - RowY[1] - 2;
    else if (pointSize <= 7) offset = 0;
    else if (pointSize <= 9) offset = 1;
    else if (pointSize <= 12) offset = 2;
    else if (pointSize <= 16) offset = 3;
    else offset = 4;
    return {ColXAt(col) + MarginLeft, RowY[d] + MarginTop + offset};
}

TPoint TTermGeometry::CaretSize(TCaretType type) const {
    switch (type) {
    case ctBLine: return {charWidth_, 2};
    case ctBeam: return {2, lineHeight_};
    case ctBlock: break;
    }
    return {charWidth_, lineHeight_};
}

TRect TTermGeometry::CellRect(int viewRow, int col) const {
    return {ColXAt(col) + MarginLeft, RowYAt(viewRow) + MarginTop, ColXAt(col + 1) + MarginLeft,
            RowYAt(viewRow + 1) + MarginTop};
}

std::vector<TRect> TTermGeometry::SelectionShapes(TRect s, TSelectMode mode, int cols) const {
    std::vector<TRect> out;
    if (s.Top == -1) return out;
    auto swapCorners = [&] {
        s = TRect{s.Right, s.Bottom, s.Left, s.Top};
    };
    const int textLeft = MarginLeft, textRight = ColXAt(cols) + MarginLeft;
    // An upward drag is stored with its corners the other way round and its edges one row
    // off (top edge of the row above the pointer); in both modes exchange and snap both
    // edges to row bottoms so it covers the pointer's row through the anchor's, the rows
    // a copy takes.
    if (s.Bottom < s.Top) {
        swapCorners();
        auto rowBottom = [&](int y) {
            if (y < MarginTop) return MarginTop;
            return RowYAt(PixelToRow(y) + 1) + MarginTop;
        };
        s.Top = rowBottom(s.Top);
        s.Bottom = rowBottom(s.Bottom);
    }
    if (mode == smBlock) {
        TRect r{std::min(s.Left, s.Right), s.Top, std::max(s.Left, s.Right), s.Bottom};
        if (!r.IsEmpty()) out.push_back(r);
        return out;
    }
    int r1 = PixelToRow(s.Top), r2 = PixelToRow(s.Bottom - 2);
    int n = r2 - r1;
    if (n <= 0) {
        TRect r{std::min(s.Left, s.Right), s.Top, std::max(s.Left, s.Right), s.Bottom};
        if (!r.IsEmpty()) out.push_back(r);
        return out;
    }
    int firstBottom = RowYAt(r1 + 1) + MarginTop;
    out.push_back({s.Left, s.Top, textRight, firstBottom});
    if (n >= 2) out.push_back({textLeft, firstBottom, textRight, RowYAt(r2) + MarginTop});
    out.push_back({textLeft, RowYAt(r2) + MarginTop, s.Right, s.Bottom});
    out.erase(std::remove_if(out.begin(), out.end(), [](const TRect& r) { return r.IsEmpty(); }), out.end());
    return out;
}

TRect TTermGeometry::EncodeSelection(int anchorX, int anchorY, int x, int y) const {
    TRect r;
    r.Left = anchorX;
    r.Top = anchorY;
    r.Right = ColLeftAt(x);
    int row = PixelToRow(y);
    if (y > anchorY) r.Bottom = RowYAt(row + 1) + MarginTop;
    // Above the top row the row before it lies in the margin: an upward drag to the top
    // row still takes that row.
    else r.Bottom = (row > 0 ? RowYAt(row - 1) : -RowPitch()) + MarginTop;
    return r;
}

}  // namespace norva
