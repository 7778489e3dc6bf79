// Cell geometry, selection shapes and the paint plan: colours, blink, half-coloured pairs, figures.
#include "term/renderplan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace norva;

namespace {

TTermGeometry Geo8x16() {
    TTermGeometry g;
    g.SetCharWidth(8);
    g.SetLineHeight(16);
    return g;
}

TEST(Geometry, TablesAndPixelLookups) {
    TTermGeometry g = Geo8x16();
    EXPECT_EQ(g.ColX[80], 640);
    EXPECT_EQ(g.RowY[1], 22);
    EXPECT_EQ(g.RowY[24], 528);
    struct { int y, row; } rows[] = {{24, 1}, {23, 0}, {0, 0}, {2, 0}, {3 + 22 * 5, 5}, {100000, 50}};
    for (auto c : rows) EXPECT_EQ(g.PixelToRow(c.y), c.row) << c.y;
    struct { int x, col; } cols[] = {{3, 0}, {11, 1}, {10, 0}, {100000, 132}};
    for (auto c : cols) EXPECT_EQ(g.PixelToCol(c.x), c.col) << c.x;
    EXPECT_EQ(g.GetRowHeight(50), 22);
    EXPECT_EQ(g.GetColWidth(132), 8);
    // Halves round to even: 11 * 1.5 = 16.5 -> 16; zoomed columns truncate.
    g.SetLineZoom(1.5f);
    g.SetLineHeight(11);
    EXPECT_EQ(g.RowY[1], 16);
    g.SetCharZoom(1.5f);
    g.SetCharWidth(7);
    EXPECT_EQ(g.ColX[3], 31);
    // Centring on a control narrower than the text keeps a 1-pixel margin.
    TTermGeometry n = Geo8x16();
    n.CenterText(300, 80);
    EXPECT_EQ(n.MarginLeft, 1);
    n.CenterText(700, 80);
    EXPECT_EQ(n.MarginLeft, 30);
}

TEST(Geometry, CaretPlaces) {
    TTermGeometry g = Geo8x16();
    EXPECT_EQ(g.CaretPos(3, 5, -10, 25, ctBlock, 12), (TPoint{3 + 40, 2 + 22 * 13 + 2}));
    EXPECT_EQ(g.CaretPos(3, 5, -100, 25, ctBlock, 12), (TPoint{-50, -50}));
    EXPECT_EQ(g.CaretPos(0, 0, 0, 25, ctBLine, 12), (TPoint{3, 2 + 20}));
    EXPECT_EQ(g.CaretPos(0, 0, 0, 25, ctBeam, 7).Y, 2);
    EXPECT_EQ(g.CaretPos(0, 0, 0, 25, ctBeam, 20).Y, 6);
    EXPECT_EQ(g.CaretPos(-1, 0, 0, 25, ctBlock, 12), (TPoint{-50, -50}));
}

TEST(Geometry, SelectionEncodingAndShapes) {
    TTermGeometry g = Geo8x16();
    auto colLeft = [&](int c) { return g.ColX[c] + 3; };
    auto rowTop = [&](int r) { return g.RowY[r] + 2; };
    // Down-right drag from (col 2, row 1) to the pointer in (col 6, row 3).
    TRect s = g.EncodeSelection(colLeft(2), rowTop(1), colLeft(6) + 4, rowTop(3) + 5);
    EXPECT_EQ(s, (TRect{colLeft(2), rowTop(1), colLeft(6), rowTop(4)}));
    auto block = g.SelectionShapes(s, smBlock, 80);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0], s);
    // Up-left drag: anchor (col 6, row 5), pointer in (col 2, row 3): covers rows 3..5.
    TRect up = g.EncodeSelection(colLeft(6), rowTop(5), colLeft(2) + 1, rowTop(3) + 1);
    EXPECT_EQ(up.Bottom, rowTop(2));
    auto upShapes = g.SelectionShapes(up, smBlock, 80);
    ASSERT_EQ(upShapes.size(), 1u);
    EXPECT_EQ(upShapes[0], (TRect{colLeft(2), rowTop(3), colLeft(6), rowTop(6)}));
    // Line mode over rows 1..3: the first row to the text's right, a full middle row, the
    // last row from the text's left.
    auto lines = g.SelectionShapes(s, smLine, 80);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (TRect{colLeft(2), rowTop(1), colLeft(80), rowTop(2)}));
    EXPECT_EQ(lines[1], (TRect{3, rowTop(2), colLeft(80), rowTop(3)}));
    EXPECT_EQ(lines[2], (TRect{3, rowTop(3), colLeft(6), rowTop(4)}));
    // A leftward line-mode drag on the rows below keeps its span.
    TRect left = g.EncodeSelection(colLeft(40), rowTop(3), colLeft(10), rowTop(6) + 3);
    auto leftShapes = g.SelectionShapes(left, smLine, 80);
    ASSERT_EQ(leftShapes.size(), 3u);
    EXPECT_EQ(leftShapes.back(), (TRect{3, rowTop(6), colLeft(10), rowTop(7)}));
    EXPECT_TRUE(g.SelectionShapes(kNoRect, smBlock, 80).empty());
}

// A small screen of lines the plan reads.
struct Lines {
    std::uint8_t text[60][TLine::Cells];
    std::uint16_t attr[60][TLine::Cells];
    Lines() {
        std::memset(text, ' ', sizeof text);
        for (auto& row : attr)
            for (auto& a : row) a = attr::Normal;
    }
    void Put(int row, int col, std::string_view bytes, std::uint16_t a) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            text[row][col + i] = static_cast<std::uint8_t>(bytes[i]);
            attr[row][col + i] = a;
        }
    }
    std::function<TLineView(int)> Accessor() {
        return [this](int r) { return TLineView{text[r < 0 ? 0 : r], attr[r < 0 ? 0 : r]}; };
    }
};

struct Plan {
    TTermGeometry geo = Geo8x16();
    Lines lines;
    TPaintParams p;
    std::vector<TPaintOp> ops;
    Plan() {
        p.Geo = &geo;
        p.LineAt = lines.Accessor();
        p.ClientWidth = 700;
        p.ClientHeight = 600;
    }
    void Build(TRect u = {0, 0, 700, 600}) {
        ops.clear();
        BuildPaintPlan(p, u, ops);
    }
    // Ops drawn on cell (row, col), ignoring margins.
    std::vector<TPaintOp> At(int row, int col) const {
        std::vector<TPaintOp> out;
        int x = geo.ColX[col] + geo.MarginLeft + 1, y = geo.RowY[row] + geo.MarginTop + 1 + p.InternalLeading;
        for (const TPaintOp& op : ops)
            if (op.Kind != TPaintOpKind::Fill && op.Kind != TPaintOpKind::Invert && x >= op.Rect.Left &&
                x < op.Rect.Right && y >= op.Rect.Top && y < op.Rect.Bottom)
                out.push_back(op);
        return out;
    }
};

TEST(PaintPlan, Colours) {
    const auto& pal = DefaultPalette();
    struct Case { std::uint16_t attr; bool blink; TRgb fg, bg; } cases[] = {
        {0x14F, false, pal[15], pal[4]},                  // bit 8 means nothing
        {0x14F | attr::Reverse, false, 0, 0xC0C0C0},      // reverse ignores the cell's colours
        {0x87, true, 0x102030, 0x102030},                 // hidden: only BackColor shows
        {0xC7, true, pal[4], pal[4]},                     // hidden on blue
        {0xC7, false, pal[7], pal[4]},
        {0x07, false, pal[7], 0x102030},                  // bg 0 is BackColor
    };
    for (const auto& c : cases) {
        Plan pl;
        pl.p.BackColor = 0x102030;
        pl.p.BlinkPhase = c.blink;
        pl.lines.Put(0, 0, "A", c.attr | attr::Underline);
        pl.Build();
        auto at = pl.At(0, 0);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].Fg, c.fg) << std::hex << c.attr;
        EXPECT_EQ(at[0].Bg, c.bg) << std::hex << c.attr;
        // Underline two pixels above the cell bottom, never while hidden.
        int underlines = 0;
        for (const auto& op : pl.ops)
            if (op.Kind == TPaintOpKind::Fill && op.Rect.Height() == 1 && op.Rect.Top == pl.geo.RowY[1] + 2 - 2)
                ++underlines;
        EXPECT_EQ(underlines, c.blink ? 0 : 1) << std::hex << c.attr;
    }
}

TEST(PaintPlan, HalfColouredPair) {
    Plan pl;
    // "中" with its lead in red and its trail in green.
    pl.lines.Put(2, 10, "\xA4", 0x01);
    pl.lines.Put(2, 11, "\xA4", 0x02);
    pl.Build();
    auto first = pl.At(2, 10);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Len, 2);
    EXPECT_EQ(first[0].Fg, DefaultPalette()[1]);
    EXPECT_EQ(first[0].Rect.Right, pl.geo.ColX[12] + 3);  // whole pair over two cells
    auto second = pl.At(2, 11);
    ASSERT_EQ(second.size(), 2u);  // the pair, then its right half again
    EXPECT_EQ(second[1].Fg, DefaultPalette()[2]);
    EXPECT_EQ(second[1].Bytes[0], 0xA4);
    EXPECT_EQ(second[1].X, pl.geo.ColX[10] + 3);  // drawn from the pair's start...
    EXPECT_EQ(second[1].Rect.Left, pl.geo.ColX[11] + 3);  // ...clipped to its own cell
}

TEST(PaintPlan, LineDrawingCellsAreOneCellWide) {
    Plan pl;
    // A dialog frame whose colour changes mid-row: ─ ─ ┐ with the last in another colour.
    pl.lines.Put(0, 0, "\xC4\xC4", 0x07 | attr::LineDraw);
    pl.lines.Put(0, 2, "\xBF", 0x0E | attr::LineDraw);
    pl.lines.Put(0, 3, "\xF8", 0x07 | attr::LineDraw);  // a degree sign from the Latin-1 part
    pl.lines.Put(0, 4, "x", 0x07);
    pl.Build();
    for (int c = 0; c < 3; ++c) {
        auto at = pl.At(0, c);
        ASSERT_EQ(at.size(), 1u) << c;
        EXPECT_EQ(at[0].Kind, TPaintOpKind::LineGlyph);
        EXPECT_EQ(at[0].Code, c < 2 ? 0xC4 : 0xBF);
    }
    auto deg = pl.At(0, 3);
    ASSERT_EQ(deg.size(), 1u);
    EXPECT_EQ(deg[0].Len, 1);
    EXPECT_TRUE(deg[0].LineDraw);
    ASSERT_EQ(pl.At(0, 4).size(), 1u);  // not swallowed
    // Without GraphicDraw the same bytes come from the font.
    pl.p.GraphicDraw = false;
    pl.Build();
    EXPECT_EQ(pl.At(0, 0)[0].Kind, TPaintOpKind::Glyph);
}

TEST(PaintPlan, RowsStayInsideTheTables) {
    Plan pl;
    pl.p.Rows = 50;
    pl.p.TopLine = -10;
    pl.Build({0, 0, 700, 5000});  // a tall window
    int maxBottom = 0;
    for (const auto& op : pl.ops)
        if (op.Kind == TPaintOpKind::Glyph) maxBottom = std::max(maxBottom, op.Rect.Bottom);
    EXPECT_EQ(maxBottom, pl.geo.RowY[50] + 2);
    // Dirty rows are clipped to the view before the tables are read.
    TDirtyRect d{0, 5, 79, 50};
    auto r = DirtyToPixels(d, pl.geo, -40, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Top, pl.geo.RowY[45] + 2);
    EXPECT_EQ(r->Bottom, pl.geo.RowY[50] + 2);
    EXPECT_FALSE(DirtyToPixels(TDirtyRect{0, 0, 10, 3}, pl.geo, 10, 0).has_value());
    auto above = DirtyToPixels(TDirtyRect{0, 0, 10, 30}, pl.geo, 10, 0);  // starts above the view
    ASSERT_TRUE(above.has_value());
    EXPECT_EQ(above->Top, 2);
}

TEST(PaintPlan, BlinkRectsFollowTheView) {
    Plan pl;
    pl.lines.Put(0, 3, "ab", 0x87);
    pl.p.TopLine = 0;
    auto r = BlinkRects(pl.p);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (TRect{pl.geo.ColX[3] + 3, 2, pl.geo.ColX[5] + 3, 24}));
}

TEST(PaintPlan, MarksAndMargins) {
    Plan pl;
    pl.p.InternalLeading = 3;
    pl.p.BackColor = 0x112233;
    pl.p.Selection = {pl.geo.ColX[1] + 3, 2, pl.geo.ColX[4] + 3, pl.geo.RowY[2] + 2};
    pl.p.HoverLine = {10, 30, 50, 40};
    pl.Build();
    int inverts = 0;
    bool strip = false, hover = false;
    for (const auto& op : pl.ops) {
        if (op.Kind == TPaintOpKind::Invert) ++inverts;
        if (op.Kind == TPaintOpKind::Fill && op.Rect.Top == 0 && op.Rect.Bottom == 2 + 3 && op.Bg == 0x112233)
            strip = true;  // the margin band reaches down to the first row's cells
        if (op.Kind == TPaintOpKind::Fill && op.Rect.Top == 40 && op.Bg == MakeRgb(128, 128, 0)) hover = true;
    }
    EXPECT_EQ(inverts, 1);
    EXPECT_TRUE(strip);
    EXPECT_TRUE(hover);
}

// Pixels of a figure as a small bitmap: 'P' pen, 'B' brush, '.' background.
std::vector<std::string> Raster(std::uint8_t code, int w, int h) {
    std::vector<std::string> px(h, std::string(w, '.'));
    std::vector<TGlyphSpan> spans;
    LineGlyphSpans(code, TRect{0, 0, w, h}, spans);
    for (const auto& s : spans)
        for (int y = s.Rect.Top; y < s.Rect.Bottom; ++y)
            for (int x = s.Rect.Left; x < s.Rect.Right; ++x) px[y][x] = s.Pen ? 'P' : (px[y][x] == 'P' ? 'P' : 'B');
    return px;
}

TEST(LineGlyphs, HorizontalLineAndBlocks) {
    auto h = Raster(196, 8, 16);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(h[y], y == 8 ? "PPPPPPPP" : "........") << y;
    auto upper = Raster(223, 8, 16);
    EXPECT_EQ(upper[3], "PBBBBBBP");
    EXPECT_EQ(upper[10], "........");
    auto full = Raster(219, 8, 16);
    EXPECT_EQ(full[15], "PPPPPPPP");
    // Shades stay inside the cell.
    auto shade = Raster(176, 8, 16);
    EXPECT_EQ(shade[0], "P..P..P.");
    EXPECT_EQ(shade[1], ".P..P..P");
}

// The arms of every box figure against the Unicode names of the code page 437 characters
// (Python's own code page and name tables).
TEST(LineGlyphs, BoxArmsMatchUnicodeNames) {
    FILE* p = popen("/usr/bin/python3 -c \"import unicodedata\nfor b in range(179,219): "
                    "print(b, unicodedata.name(bytes([b]).decode('cp437')))\" 2>/dev/null",
                    "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    int seen = 0;
    while (fgets(buf, sizeof buf, p)) {
        int code = 0;
        char name[200] = {};
        if (std::sscanf(buf, "%d %199[^\n]", &code, name) != 2) continue;
        std::string n(name);
        if (n.rfind("BOX DRAWINGS ", 0) != 0) continue;
        n = n.substr(13);
        TBoxArms want;
        auto set = [&](const std::string& dir, int kind) {
            if (dir == "UP") want.Up = kind;
            if (dir == "DOWN") want.Down = kind;
            if (dir == "LEFT") want.Left = kind;
            if (dir == "RIGHT") want.Right = kind;
            if (dir == "VERTICAL") want.Up = want.Down = kind;
            if (dir == "HORIZONTAL") want.Left = want.Right = kind;
        };
        // "LIGHT VERTICAL AND LEFT", "DOWN SINGLE AND LEFT DOUBLE", "DOUBLE UP AND RIGHT", ...
        std::vector<std::string> words;
        for (std::size_t a = 0; a < n.size();) {
            std::size_t e = n.find(' ', a);
            words.push_back(n.substr(a, e - a));
            a = e == std::string::npos ? n.size() : e + 1;
        }
        int global = 0;
        if (words[0] == "LIGHT") global = 1, words.erase(words.begin());
        else if (words[0] == "DOUBLE") global = 2, words.erase(words.begin());
        std::string pending;
        for (const std::string& w : words) {
            if (w == "AND") continue;
            if (w == "SINGLE" || w == "DOUBLE") {
                set(pending, w == "SINGLE" ? 1 : 2);
                pending.clear();
            } else {
                if (!pending.empty()) set(pending, global);
                pending = w;
            }
        }
        if (!pending.empty()) set(pending, global);
        TBoxArms got = BoxArms(static_cast<std::uint8_t>(code));
        EXPECT_EQ(got.Up, want.Up) << buf;
        EXPECT_EQ(got.Down, want.Down) << buf;
        EXPECT_EQ(got.Left, want.Left) << buf;
        EXPECT_EQ(got.Right, want.Right) << buf;
        ++seen;
    }
    pclose(p);
    if (seen == 0) GTEST_SKIP() << "/usr/bin/python3 with unicodedata is not available";
    EXPECT_EQ(seen, 40);
}

}  // namespace

TEST(PaintPlan, ComposedTextInTheCellGrid) {
    using C = TPreeditCell;
    struct Case {
        const char* name;
        std::u32string text;
        int row, col, cursor;
        std::vector<C> cells;
        TPoint caret;
    } cases[] = {
        {"narrow and wide", U"aㄓ中", 2, 4, 3, {{U'a', 2, 4, 1}, {U'ㄓ', 2, 5, 2}, {U'中', 2, 7, 2}}, {9, 2}},
        {"the cursor inside", U"ab", 2, 4, 0, {{U'a', 2, 4, 1}, {U'b', 2, 5, 1}}, {4, 2}},
        {"a wide one that does not fit starts the next row", U"中文", 2, 79, 1,
         {{U'中', 3, 0, 2}, {U'文', 3, 2, 2}}, {2, 3}},
        {"below the last row left out", U"中文", 23, 78, 2, {{U'中', 23, 78, 2}}, {2, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPoint caret{-1, -1};
        EXPECT_EQ(LayoutPreedit(c.text, c.row, c.col, 24, 80, c.cursor, &caret), c.cells);
        EXPECT_EQ(caret, c.caret);
    }
    // Drawn last, over a selection, underlined in the plain colour.
    Plan plan;
    plan.p.Selection = TRect{0, 0, 300, 300};
    plan.p.Preedit = {{U'中', 1, 2, 2}};
    plan.Build();
    const std::vector<TPaintOp> on = plan.At(1, 3);
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.back().Char, U'中');
    EXPECT_EQ(on.back().Fg, DefaultPalette()[7]);
    EXPECT_EQ(plan.ops.back().Kind, TPaintOpKind::Fill);
    EXPECT_EQ(plan.ops.back().Rect.Width(), plan.geo.ColX[4] - plan.geo.ColX[2]);
}
