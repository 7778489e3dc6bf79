// Terminal control core: what painting an update rectangle draws, cell by cell, with which colours (no Qt).
#include "term/renderplan.h"

#include <algorithm>

#include "term/screen/chars.h"

namespace norva {
namespace {

// The line arrays' cell count, checked before a double-byte character's second byte is read at col
// + 1.
constexpr int kTextCells = TLine::Cells;  // 133

// The colours one run uses: Fg for glyph text, Bg behind it, Pen and Brush for line-drawing
// figures; Hidden is set when the blink phase hides the run.
struct RunColors {
    TRgb Fg, Bg, Pen, Brush;
    bool Hidden;
};

// Bits 4..6 of the attribute pick the background (0 gives BackColor, 1..7 the palette) and the low
// four bits pick the foreground from all 16 entries; Reverse replaces both. Example: a = 0x1E
// gives background Colors[1] and foreground Colors[14].
RunColors ColorsFor(const TPaintParams& p, std::uint16_t a) {
    RunColors c{};
    const int bg = (a >> 4) & 7;
    c.Bg = (a & attr::Reverse) ? p.ReverseBackColor : (bg == 0 ? p.BackColor : p.Colors[bg]);
    // Only blinking text hides, and only while BlinkPhase is on.
    c.Hidden = p.BlinkPhase && (a & attr::Blink);
    if (c.Hidden) {
        // Hidden text, and any figure, in the background actually shown.
        c.Fg = c.Pen = c.Brush = c.Bg;
    } else if (a & attr::Reverse) {
        c.Fg = c.Pen = p.ReverseTextColor;
        c.Brush = p.ReverseBackColor;
    } else {
        c.Fg = c.Pen = c.Brush = p.Colors[a & 15];
    }
    return c;
}

// An empty rectangle adds no operation, so callers may pass clipped margins without checking them.
void Fill(std::vector<TPaintOp>& out, TRect r, TRgb color) {
    if (r.IsEmpty()) return;
    TPaintOp op;
    op.Kind = TPaintOpKind::Fill;
    op.Rect = r;
    op.Bg = color;
    out.push_back(op);
}

// Rect is the clip, (x, y) the text box origin; Opaque asks the painter to fill the clip with Bg
// before drawing.
void Glyph(std::vector<TPaintOp>& out, TRect clip, int x, int y, int width, const RunColors& c,
           std::uint8_t b0, std::uint8_t b1, int len, bool lineDraw, bool opaque) {
    TPaintOp op;
    op.Kind = TPaintOpKind::Glyph;
    op.Rect = clip;
    op.X = x;
    op.Y = y;
    op.Width = width;
    op.Fg = c.Fg;
    op.Bg = c.Bg;
    op.Bytes[0] = b0;
    op.Bytes[1] = b1;
    op.Len = len;
    op.LineDraw = lineDraw;
    op.Opaque = opaque;
    out.push_back(op);
}

// Paints cells [start, end), which the caller guarantees all share the attribute at start.
void PaintRun(const TPaintParams& p, std::vector<TPaintOp>& out, const TLineView& line, int start, int end,
              int y, int y2) {
    const TTermGeometry& g = *p.Geo;
    const int ml = g.MarginLeft, il = p.InternalLeading;
    const std::uint16_t a = line.Attr[start];
    const RunColors c = ColorsFor(p, a);
    // The clip of a cell group is cut at the text area's right edge unless the group's first cell
    // itself reaches past it, so a pair begun in the last column shows only its left half.
    const int textRight = g.ColXAt(p.Cols) + ml;
    auto cell = [&](int col, int cells) {
        return TRect{g.ColXAt(col) + ml, y + il, std::min(g.ColXAt(col + cells) + ml, std::max(textRight, g.ColXAt(col + 1) + ml)),
                     y2 + il};
    };
    const bool underline = (a & attr::Underline) && !c.Hidden;
    const int cellTop = y + il, cellBottom = y2 + il;

    // Whole-run mode: one background fill, then transparent glyphs clipped to the whole run, so a
    // glyph may overhang its neighbours within the run.
    if (!p.SingleCharPaint && !(a & attr::LineDraw)) {
        // One background for the run, its glyphs placed on their cells.
        TRect r{g.ColXAt(start) + ml, cellTop, g.ColXAt(end) + ml, cellBottom};
        Fill(out, r, c.Bg);
        for (int col = start; col < end;) {
            std::uint8_t s0 = line.Text[col];
            if (s0 >= 0x80 && col + 1 < kTextCells) {
                Glyph(out, r, g.ColXAt(col) + ml, y, g.ColXAt(col + 2) - g.ColXAt(col), c, s0, line.Text[col + 1], 2,
                      false, false);
                col += 2;
            } else {
                Glyph(out, r, g.ColXAt(col) + ml, y, g.GetColWidth(col), c, s0, 0, 1, false, false);
                ++col;
            }
        }
        // In this mode the underline is the cell's last pixel row; the per-cell path below draws
        // it one row higher.
        if (underline) Fill(out, TRect{r.Left, cellBottom - 1, r.Right, cellBottom}, c.Pen);
        return;
    }

    // Does the run start on the second byte of a pair? Line-drawing cells are one cell.
    int held = -1;
    // CharStartAt returns a column before start only when start holds the second byte of a pair
    // begun at start - 1; that first byte is kept for the cell's redraw.
    if (CharStartAt(line.Text, line.Attr, start) < start) held = line.Text[start - 1];
    for (int col = start; col < end;) {
        const bool lineDraw = line.Attr[col] & attr::LineDraw;
        const std::uint8_t s0 = line.Text[col];
        if (held >= 0) {
            // The right half of the pair begun in the cell before, in this run's colours.
            Glyph(out, cell(col, 1), g.ColXAt(col - 1) + ml, y, g.ColXAt(col + 1) - g.ColXAt(col - 1), c,
                  static_cast<std::uint8_t>(held), s0, 2, false, true);
            held = -1;
            ++col;
        } else if (p.GraphicDraw && lineDraw && s0 >= 176 && s0 <= 223) {
            TPaintOp op;
            op.Kind = TPaintOpKind::LineGlyph;
            op.Rect = cell(col, 1);
            op.Code = s0;
            op.Bg = c.Bg;
            op.Pen = c.Pen;
            op.Brush = c.Brush;
            op.Fg = c.Fg;
            out.push_back(op);
            ++col;
        } else if (s0 >= 0x80 && !lineDraw && col + 1 < kTextCells) {
            // A pair outside line-drawing cells is drawn opaque over both its cells, in the
            // colours of its first cell.
            Glyph(out, cell(col, 2), g.ColXAt(col) + ml, y, g.ColXAt(col + 2) - g.ColXAt(col), c, s0,
                  line.Text[col + 1], 2, false, true);
            col += 2;
        } else {
            Glyph(out, cell(col, 1), g.ColXAt(col) + ml, y, g.GetColWidth(col), c, s0, 0, 1, lineDraw, true);
            ++col;
        }
    }
    if (underline)
        Fill(out, TRect{g.ColXAt(start) + ml, cellBottom - 2, g.ColXAt(end) + ml, cellBottom - 1}, c.Pen);
}

}  // namespace

// Built once on first call; ColorsFor indexes it with the attribute's low four bits.
const std::array<TRgb, 16>& DefaultPalette() {
    static const std::array<TRgb, 16> kPalette = {
        MakeRgb(0, 0, 0),     MakeRgb(128, 0, 0),   MakeRgb(0, 128, 0),    MakeRgb(128, 128, 0),
        MakeRgb(0, 0, 128),   MakeRgb(128, 0, 128), MakeRgb(0, 128, 128),  MakeRgb(200, 200, 200),
        MakeRgb(84, 84, 84),  MakeRgb(255, 0, 0),   MakeRgb(0, 255, 0),    MakeRgb(255, 255, 0),
        MakeRgb(0, 0, 255),   MakeRgb(255, 20, 255), MakeRgb(0, 255, 255), MakeRgb(255, 255, 255),
    };
    return kPalette;
}

// Nothing is produced for an empty update rectangle or when no geometry is set; rows and columns
// are clamped to the geometry's table sizes before any lookup.
void BuildPaintPlan(const TPaintParams& p, TRect u, std::vector<TPaintOp>& out) {
    if (u.IsEmpty() || !p.Geo) return;
    const TTermGeometry& g = *p.Geo;
    const int ml = g.MarginLeft, mt = g.MarginTop, il = p.InternalLeading;
    const int rows = std::clamp(p.Rows, 1, TTermGeometry::kMaxViewRow);
    const int cols = std::clamp(p.Cols, 1, TTermGeometry::kMaxViewCol);
    // Widened to u so the margin fills still cover an update area that reaches past the client
    // size.
    const int w = std::max(p.ClientWidth, u.Right), h = std::max(p.ClientHeight, u.Bottom);

    // Margins, and the strip of the internal leading above the first row's cells.
    Fill(out, TRect{0, 0, w, mt + il}.Intersected(u), p.BackColor);
    // Each margin strip is clipped to u; strips lying outside it vanish in Fill.
    Fill(out, TRect{0, 0, ml, h}.Intersected(u), p.BackColor);
    Fill(out, TRect{0, g.RowYAt(rows) + mt + il, w, h}.Intersected(u), p.BackColor);
    Fill(out, TRect{g.ColXAt(cols) + ml, 0, w, h}.Intersected(u), p.BackColor);

    if (p.LineAt) {
        // Starts one row above the row under u.Top (never below 0), so a row whose shifted cells
        // reach into u from above is still painted.
        int view = std::max(0, g.PixelToRow(u.Top) - 1);
        // A view shows rows 0..49 of the tables at most, whatever the window's height.
        for (; view < TTermGeometry::kMaxViewRow && view + p.TopLine < rows; ++view) {
            const int y = g.RowY[view] + mt, y2 = g.RowY[view + 1] + mt;
            // Rows are visited top to bottom, so the first row starting below u ends the loop.
            if (y > u.Bottom) break;
            const int screenRow = view + p.TopLine;
            TLineView line = p.LineAt(screenRow);
            // A row without text or attributes is skipped, leaving whatever was painted there.
            if (!line.Text || !line.Attr) continue;
            for (int start = 0; start < cols;) {
                // Runs are maximal stretches of equal attribute: attributes 7, 7, 0x70, 7 give
                // runs [0,2), [2,3) and [3,4).
                int end = start + 1;
                while (end < cols && line.Attr[end] == line.Attr[start]) ++end;
                PaintRun(p, out, line, start, end, y, y2);
                start = end;
            }
        }
    }

    // Marks are kept in row-edge pixels; the cells they cover sit InternalLeading lower.
    auto invert = [&](const TRect& r) {
        TPaintOp op;
        op.Kind = TPaintOpKind::Invert;
        op.Rect = TRect{r.Left, r.Top + il, r.Right, r.Bottom + il};
        out.push_back(op);
    };
    if (p.Selection.Top != -1)
        for (const TRect& r : g.SelectionShapes(p.Selection, p.SelectMode, cols)) invert(r);
    // Link and hover marks are drawn only when their top is above 0.
    if (p.LinkRect.Top > 0) invert(p.LinkRect);
    // The hover mark is a one-pixel line in a fixed colour under HoverLine's bottom edge, one
    // pixel wider than its right edge.
    if (p.HoverLine.Top > 0)
        Fill(out, TRect{p.HoverLine.Left, p.HoverLine.Bottom, p.HoverLine.Right + 1, p.HoverLine.Bottom + 1},
             MakeRgb(128, 128, 0));

    // Composed text: plain colours on the background, underlined as the text being typed.
    const RunColors plain{p.Colors[7], p.BackColor, p.Colors[7], p.Colors[7], false};
    for (const TPreeditCell& c : p.Preedit) {
        const int y = g.RowYAt(c.Row) + mt, y2 = g.RowYAt(c.Row + 1) + mt;
        const TRect r{g.ColXAt(c.Col) + ml, y + il, g.ColXAt(c.Col + c.Cells) + ml, y2 + il};
        if (!r.Intersects(u)) continue;
        // Len 0 leaves Bytes unused; the character is set on the operation just pushed.
        Glyph(out, r, r.Left, y, r.Width(), plain, 0, 0, 0, false, true);
        out.back().Char = c.Char;
        // A one-pixel underline two rows above the composed cell's bottom.
        Fill(out, TRect{r.Left, r.Bottom - 2, r.Right, r.Bottom - 1}, plain.Pen);
    }
}

// Position, wrap and caret are computed for every character even when it is left out, so later
// characters and the caret land where they would on a taller grid.
std::vector<TPreeditCell> LayoutPreedit(std::u32string_view text, int row, int col, int rows, int cols,
                                        int cursor, TPoint* caret) {
    std::vector<TPreeditCell> out;
    auto place = [&](int cells) {
        // Wrapping needs col > 0, so a character wider than the whole row stays on it rather than
        // wrapping forever.
        if (col + cells > cols && col > 0) {
            ++row;
            col = 0;
        }
    };
    // The loop runs one step past the text so a caret at the end (cursor == size) is placed too,
    // after the same wrap check as a one-cell character: text ending exactly at column cols puts
    // the caret at column 0 of the next row.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const int cells = i < text.size() && text[i] >= 0x80 ? 2 : 1;
        place(cells);
        if (caret && static_cast<int>(i) == cursor) *caret = TPoint{col, row};
        if (i == text.size()) break;
        // Rows below the grid, or above it when row starts negative, get no cell.
        if (row >= 0 && row < rows) out.push_back(TPreeditCell{text[i], row, col, cells});
        col += cells;
    }
    return out;
}

TBoxArms BoxArms(std::uint8_t code) {
    // up, down, left, right for 179..218
    static const std::uint8_t kArms[40][4] = {
        {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
        {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
        {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1},
        {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},
        {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},
        {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
    };
    // Codes outside 179..218 have no arms at all.
    if (code < 179 || code > 218) return {};
    const auto& a = kArms[code - 179];
    return {a[0], a[1], a[2], a[3]};
}

void LineGlyphSpans(std::uint8_t code, TRect r, std::vector<TGlyphSpan>& out) {
    if (r.IsEmpty()) return;
    // Single lines run on pixel cx or cy; double lines on both sides of it, at cx - 1 and cx + 1
    // (or cy - 1 and cy + 1).
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    auto pen = [&](TRect s) {
        s = s.Intersected(r);
        if (!s.IsEmpty()) out.push_back({s, true});
    };
    auto brush = [&](TRect s) {
        s = s.Intersected(r);
        if (!s.IsEmpty()) out.push_back({s, false});
    };
    // Shades: 176 sets every third pixel, 177 every second, 178 two-pixel dashes every third; the
    // start shifts by y % step from row to row, so the dots run diagonally. Example: 177 starts at
    // Left on even y and Left + 1 on odd y.
    if (code >= 176 && code <= 178) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            int step = code == 177 ? 2 : 3;
            for (int x = r.Left + (y % step); x < r.Right; x += step) {
                pen(TRect{x, y, x + (code == 178 ? 2 : 1), y + 1});
            }
        }
        return;
    }
    if (code >= 179 && code <= 218) {
        TBoxArms a = BoxArms(code);
        auto vertical = [&](int kind, int y0, int y1) {
            if (kind == 1) pen({cx, y0, cx + 1, y1});
            if (kind == 2) {
                pen({cx - 1, y0, cx, y1});
                pen({cx + 1, y0, cx + 2, y1});
            }
        };
        auto horizontal = [&](int kind, int x0, int x1) {
            if (kind == 1) pen({x0, cy, x1, cy + 1});
            if (kind == 2) {
                pen({x0, cy - 1, x1, cy});
                pen({x0, cy + 1, x1, cy + 2});
            }
        };
        // Each arm runs from the centre (widened to meet a double crossing line) to the edge.
        const int hw = (a.Left == 2 || a.Right == 2) ? 1 : 0, vw = (a.Up == 2 || a.Down == 2) ? 1 : 0;
        vertical(a.Up, r.Top, cy + 1 + hw);
        vertical(a.Down, cy - hw, r.Bottom);
        horizontal(a.Left, r.Left, cx + 1 + vw);
        horizontal(a.Right, cx - vw, r.Right);
        return;
    }
    // Blocks: 219 full cell, 220 lower half, 221 left half, 222 right half, 223 upper half; any
    // other code adds no spans.
    TRect block;
    switch (code) {
    case 219: block = r; break;
    case 220: block = {r.Left, cy, r.Right, r.Bottom}; break;
    case 221: block = {r.Left, r.Top, cx, r.Bottom}; break;
    case 222: block = {cx, r.Top, r.Right, r.Bottom}; break;
    case 223: block = {r.Left, r.Top, r.Right, cy}; break;
    default: return;
    }
    // Filled with the brush and outlined with the pen.
    brush(block);
    // The four one-pixel pen edges are added after the brush fill, so they lie over it.
    pen({block.Left, block.Top, block.Right, block.Top + 1});
    pen({block.Left, block.Bottom - 1, block.Right, block.Bottom});
    pen({block.Left, block.Top, block.Left + 1, block.Bottom});
    pen({block.Right - 1, block.Top, block.Right, block.Bottom});
}

// Dirty rows are screen rows; subtracting topLine makes them view rows. A range wholly above or
// below the view tables gives none, and one that straddles an edge is cut to it. d.Right is
// inclusive. Example: topLine 10 and rows 8..12 give view rows 0..2, from RowY[0] to RowY[3].
std::optional<TRect> DirtyToPixels(const TDirtyRect& d, const TTermGeometry& g, int topLine, int il) {
    if (d.Empty()) return std::nullopt;
    int first = d.Top - topLine, last = d.Bottom - topLine;
    if (last < 0 || first > TTermGeometry::kMaxViewRow - 1) return std::nullopt;
    first = std::max(first, 0);
    last = std::min(last, TTermGeometry::kMaxViewRow - 1);
    return TRect{g.ColXAt(d.Left) + g.MarginLeft, g.RowY[first] + g.MarginTop + il,
                 g.ColXAt(d.Right + 1) + g.MarginLeft, g.RowY[last + 1] + g.MarginTop + il};
}

std::vector<TRect> BlinkRects(const TPaintParams& p) {
    std::vector<TRect> out;
    if (!p.LineAt || !p.Geo) return out;
    const TTermGeometry& g = *p.Geo;
    const int cols = std::clamp(p.Cols, 1, TTermGeometry::kMaxViewCol);
    // Only Attr is needed here; a row without it is skipped.
    for (int view = 0; view < TTermGeometry::kMaxViewRow && view + p.TopLine < p.Rows; ++view) {
        TLineView line = p.LineAt(view + p.TopLine);
        if (!line.Attr) continue;
        for (int c = 0; c < cols;) {
            if (!(line.Attr[c] & attr::Blink)) {
                ++c;
                continue;
            }
            int e = c;
            while (e < cols && (line.Attr[e] & attr::Blink)) ++e;
            // The first cell's rectangle, stretched to the end of the run and shifted down by the
            // internal leading like the cells painted.
            TRect r = g.CellRect(view, c);
            r.Right = g.ColXAt(e) + g.MarginLeft;
            r.Top += p.InternalLeading;
            r.Bottom += p.InternalLeading;
            out.push_back(r);
            c = e;
        }
    }
    return out;
}

}  // namespace norva
