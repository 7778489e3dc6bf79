// Terminal control core: what painting an update rectangle draws, cell by cell, with which colours (no Qt).
//
// The widget turns these operations into QPainter calls; tests read them directly.
// Colours are 0xRRGGBB. A row is split into runs of equal attribute; with per-cell
// painting (the default, and always for line-drawing cells) each cell is drawn on its
// own: a Big5 pair is drawn whole over its two cells in the first cell's colours, and
// when a run starts on the second byte of a pair that cell is drawn again with the right
// half of the character in its own colours, so the halves of one character can differ.
// Line-drawing cells (attribute bit 9) are always one cell wide.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "term/geometry.h"
#include "term/screen/screen.h"

namespace norva {

using TRgb = std::uint32_t;  // 0xRRGGBB

constexpr TRgb MakeRgb(int r, int g, int b) {
    return (static_cast<TRgb>(r & 0xFF) << 16) | (static_cast<TRgb>(g & 0xFF) << 8) | static_cast<TRgb>(b & 0xFF);
}

// The 16 colours a terminal starts with (ANSI order, 8-15 bright).
const std::array<TRgb, 16>& DefaultPalette();

// One line's cells as the painter reads them.
struct TLineView {
    const std::uint8_t* Text = nullptr;    // TLine::Cells bytes
    const std::uint16_t* Attr = nullptr;   // TLine::Cells words
};

// A character an input method is composing, drawn over cells from the cursor on (it is
// in no screen line): view row, first column and its cells, two for a wide character.
struct TPreeditCell {
    char32_t Char = 0;
    int Row = 0, Col = 0, Cells = 1;
    bool operator==(const TPreeditCell&) const = default;
};

// Lays composed text out from the cursor cell (view row, column) in the cell grid: a
// character of U+0080 or more takes two cells, one that does not fit the row starts the
// next, and what falls below the last row is left out. caret gets the cell (X column,
// Y view row) where the composing cursor, a character index into text, stands.
std::vector<TPreeditCell> LayoutPreedit(std::u32string_view text, int row, int col, int rows, int cols,
                                        int cursor, TPoint* caret);

struct TPaintParams {
    const TTermGeometry* Geo = nullptr;
    int Rows = 25, Cols = 80, TopLine = 0;
    int InternalLeading = 0;
    std::function<TLineView(int screenRow)> LineAt;
    std::array<TRgb, 16> Colors = DefaultPalette();
    TRgb BackColor = 0;
    TRgb ReverseTextColor = 0;
    TRgb ReverseBackColor = 0xC0C0C0;
    bool BlinkPhase = false;  // on: blinking text hidden
    bool SingleCharPaint = true;
    bool GraphicDraw = true;
    TRect Selection = kNoRect;
    TRect LinkRect = kNoRect;
    TRect HoverLine = kNoRect;
    TSelectMode SelectMode = smBlock;
    std::vector<TPreeditCell> Preedit;  // drawn last, underlined, over whatever is there
    int ClientWidth = 0, ClientHeight = 0;
};

enum class TPaintOpKind {
    Fill,       // Rect in Bg
    Glyph,      // Bytes (1 or 2) with the text box at (X, Y), Width pixels wide, drawn in Fg
                // and clipped to Rect; Rect filled with Bg first when Opaque
    LineGlyph,  // line-drawing figure Code in Rect: Bg first, then Pen lines, Brush fills
    Invert,     // Rect inverted
};

struct TPaintOp {
    TPaintOpKind Kind = TPaintOpKind::Fill;
    TRect Rect;
    TRgb Fg = 0, Bg = 0, Pen = 0, Brush = 0;
    int X = 0, Y = 0, Width = 0;
    std::uint8_t Bytes[2] = {0, 0};
    int Len = 0;
    bool Opaque = true;
    bool LineDraw = false;  // the byte is a translated line-drawing code (shown by its code page 437 glyph)
    std::uint8_t Code = 0;  // LineGlyph
    char32_t Char = 0;      // Glyph: a character given as such (composed text) instead of Bytes
};

// The operations that paint the update rectangle u, in order: margins, rows, marks.
void BuildPaintPlan(const TPaintParams& p, TRect u, std::vector<TPaintOp>& out);

// The figure of a line-drawing code 176..223 in rect r: the spans to fill with the pen
// (true) or the brush (false), after r was filled with the background.
struct TGlyphSpan {
    TRect Rect;
    bool Pen = true;
};
void LineGlyphSpans(std::uint8_t code, TRect r, std::vector<TGlyphSpan>& out);

// The arms of a box figure 179..218: up, down, left, right, each 0 none, 1 single, 2 double.
struct TBoxArms {
    std::uint8_t Up = 0, Down = 0, Left = 0, Right = 0;
};
TBoxArms BoxArms(std::uint8_t code);

// The pixels the screen's dirty cells cover in the view, or none when no dirty row is
// visible. Rows are clipped to the view before the tables are read.
std::optional<TRect> DirtyToPixels(const TDirtyRect& dirty, const TTermGeometry& g, int topLine,
                                   int internalLeading);

// The rectangles of the blinking cells on view (one per run of blinking cells).
std::vector<TRect> BlinkRects(const TPaintParams& p);

}  // namespace norva
