// Terminal control core: cell geometry in pixels, the caret position and the selection shapes (no Qt).
//
// ColX[i] = Trunc(i * CharWidth * CharZoom) for columns 0..133 and RowY[i] =
// i * Round(LineHeight * LineZoom) (halves to even) for rows 0..50; MarginLeft and
// MarginTop are added to every value on screen. A view shows at most 51 rows and 132
// columns; every lookup here stays inside the two tables.
//
// Selection rectangles use the drag encoding: Left = left edge of the anchor column,
// Top = top edge of the anchor row, Right = left edge of the column under the pointer
// (not covered), Bottom = bottom edge of the pointer's row when the pointer is below
// the anchor's top, else the top edge of the row above it. Top -1 means none.
#pragma once

#include <cstdint>
#include <vector>

namespace norva {

struct TRect {
    int Left = 0, Top = -1, Right = 0, Bottom = -1;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
    bool Intersects(const TRect& o) const {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    TRect Intersected(const TRect& o) const;
};
inline constexpr TRect kNoRect{0, -1, 0, -1};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

enum TCaretType { ctBLine, ctBlock, ctBeam };
enum TSelectMode { smBlock, smLine };

class TTermGeometry {
public:
    static constexpr int kColEntries = 134;  // ColX[0..133]
    static constexpr int kRowEntries = 51;   // RowY[0..50]
    static constexpr int kMaxViewRow = 50;
    static constexpr int kMaxViewCol = 132;

    TTermGeometry();

    int ColX[kColEntries];
    int RowY[kRowEntries];
    int MarginTop = 2;
    int MarginLeft = 3;

    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }
    float LineZoom() const { return lineZoom_; }
    float CharZoom() const { return charZoom_; }
    void SetLineHeight(int h);
    void SetCharWidth(int w);
    void SetLineZoom(float z);
    void SetCharZoom(float z);
    // The row pitch in pixels, Round(LineHeight * LineZoom).
    int RowPitch() const { return RowY[1]; }

    int PixelToRow(int y) const;  // 0..50
    int PixelToCol(int x) const;  // 0..132
    int RowTopAt(int y) const { return RowY[PixelToRow(y)] + MarginTop; }
    int ColLeftAt(int x) const { return ColX[PixelToCol(x)] + MarginLeft; }
    int GetRowHeight(int i) const;  // row 50 (and beyond) measured like row 49
    int GetColWidth(int i) const;   // column 132 (and beyond) like column 131
    // Clamped table lookups for any index.
    int RowYAt(int i) const { return RowY[i < 0 ? 0 : i > kMaxViewRow ? kMaxViewRow : i]; }
    int ColXAt(int i) const { return ColX[i < 0 ? 0 : i >= kColEntries ? kColEntries - 1 : i]; }

    TRect GetTextRect(int rows, int cols) const;
    // MarginLeft := (width - ColX[cols]) / 2, at least 1.
    void CenterText(int width, int cols);

    // Where the caret goes for the cursor (row, col): (-50, -50) when its view row is
    // above the view or below Rows. pointSize picks the offset of the block and beam kinds.
    TPoint CaretPos(int row, int col, int topLine, int rows, TCaretType type, int pointSize) const;
    // The caret's size for its kind.
    TPoint CaretSize(TCaretType type) const;

    // The rectangles InvertSelection inverts for the encoded selection s.
    std::vector<TRect> SelectionShapes(TRect s, TSelectMode mode, int cols) const;
    // The encoded selection from an anchor (left/top edges, pixels) to the pointer.
    TRect EncodeSelection(int anchorX, int anchorY, int x, int y) const;
    // The cell rectangle of view row r, column c (margins added).
    TRect CellRect(int viewRow, int col) const;

private:
    void RecalcRows();
    void RecalcCols();
    int lineHeight_ = 16;
    int charWidth_ = 8;
    float lineZoom_ = 1.36f;
    float charZoom_ = 1.0f;
};

}  // namespace norva
