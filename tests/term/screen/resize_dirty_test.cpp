// Terminal core tests: resizing anchored at the bottom, scroll-back limits, the dirty rectangle.
#include "screen_fixture.h"

namespace norva::test {
namespace {

// E is the escape byte that starts every control sequence built in the tests below.
const std::string E = "\x1b";

// "L0" .. "L<n-1>", one per line, the cursor after the last one.
std::string Lines(int n) {
    std::string s;
    // Lines are joined, not ended, with "\r\n", so the cursor stays at the end of the last line.
    // For example, Lines(3) gives "L0\r\nL1\r\nL2".
    for (int i = 0; i < n; ++i) s += (i ? "\r\n" : "") + ("L" + std::to_string(i));
    return s;
}

TEST(ScreenResize, AnchoredAtTheBottom) {
    struct T {
        const char* name;
        int lines, rows;
        // Index k of back is compared with screen row -1-k, so k=0 is the row just above the
        // screen.
        std::vector<std::string> screen, back;  // back: rows -1, -2, ...
        int oldest, row;
    };
    // Five rows and five scroll-back rows (four held) to begin with.
    const T table[] = {
        {"grow pulls the newest scroll-back", 8, 7, {"L1", "L2", "L3", "L4", "L5", "L6", "L7"}, {"L0"}, -1, 6},
        {"grow past what is held brings blanks", 6, 8, {"", "", "L0", "L1", "L2", "L3", "L4", "L5"}, {}, 0, 7},
        {"shrink pushes the top rows back", 8, 3, {"L5", "L6", "L7"}, {"L4", "L3", "L2", "L1"}, -4, 2},
        {"shrink of a half-filled screen", 3, 2, {"", ""}, {"L2", "L1", "L0"}, -3, 0},
        {"shrink keeps the cursor on the screen", 2, 1, {""}, {"", "", "L1", "L0"}, -4, 0},
    };
    for (const T& t : table) {
        SCOPED_TRACE(t.name);
        TScreen s;
        MakeSmall(s, 5);
        s.FeedString(E + "[2;4r" + E + "[r" + Lines(t.lines));
        s.SetRowCount(t.rows);
        EXPECT_EQ(s.RowCount(), t.rows);
        for (std::size_t r = 0; r < t.screen.size(); ++r) EXPECT_EQ(RowText(s, static_cast<int>(r)), Pad(t.screen[r])) << r;
        for (std::size_t k = 0; k < t.back.size(); ++k)
            EXPECT_EQ(RowText(s, -1 - static_cast<int>(k)), Pad(t.back[k])) << -1 - static_cast<int>(k);
        EXPECT_EQ(s.OldestRow(), t.oldest);
        EXPECT_EQ(s.Row(), t.row);
        EXPECT_EQ(s.RegionTop(), 0);
        EXPECT_EQ(s.RegionBottom(), t.rows - 1);
    }
}

TEST(ScreenResize, ShrinkBelowTheRegionThenReverseIndex) {
    TScreen s;  // 25 rows
    s.FeedString(E + "[11;21r" + E + "[15;1H");
    s.SetRowCount(5);
    EXPECT_EQ(s.RegionTop(), 0);
    EXPECT_EQ(s.RegionBottom(), 4);
    EXPECT_EQ(s.Row(), 0);  // kept its distance from the bottom, then clamped
    // Reverse index, insert line, delete line and a line feed all run on the shrunk screen. Only
    // the cursor bounds are checked afterwards.
    s.FeedString(E + "M" + E + "[L" + E + "[M\nx");
    EXPECT_GE(s.Row(), 0);
    EXPECT_LT(s.Row(), 5);
}

TEST(ScreenResize, BackRowCountIsClampedAndOldestRowFollows) {
    struct T {
        int set, back, oldest;
    };
    // 50 lines scrolled into a scroll-back of 100 first.
    for (const T& t : {T{-5, 0, 0}, T{0, 0, 0}, T{1, 1, 0}, T{10, 10, -9}, T{100000, 8192, -50}, T{60, 60, -50}}) {
        SCOPED_TRACE(t.set);
        TScreen s;
        MakeSmall(s, 100);
        // 55 lines on 5 rows scroll 50 of them into scroll-back, which gives the OldestRow of -50
        // asserted next.
        s.FeedString(Lines(55));
        ASSERT_EQ(s.OldestRow(), -50);
        s.SetBackRowCount(t.set);
        EXPECT_EQ(s.BackRowCount(), t.back);
        EXPECT_EQ(s.OldestRow(), t.oldest);
        EXPECT_EQ(RowText(s, 4), Pad("L54"));
        // Trace with set 10: OldestRow becomes -9, so row -9 must hold L41 and row -1 still L49,
        // the newest scrolled line. Negative requests clamp to 0, huge ones to 8192, and 60 keeps
        // all 50 lines.
        if (t.oldest < 0) {
            EXPECT_EQ(RowText(s, -1), Pad("L49"));
            EXPECT_EQ(RowText(s, t.oldest), Pad("L" + std::to_string(50 + t.oldest)));
        }
        s.FeedString("\r\nnext");  // scrolling still works at the new size
        EXPECT_EQ(RowText(s, 4), Pad("next"));
    }
}

TEST(ScreenResize, ColCountAndLineAtBounds) {
    TScreen s;
    MakeSmall(s, 3);
    // Eleven glyphs on ten columns, so the last one wraps onto the next row.
    s.FeedString("0123456789A");
    s.SetColCount(500);
    EXPECT_EQ(s.ColCount(), 132);
    s.SetColCount(0);
    EXPECT_EQ(s.ColCount(), 1);
    EXPECT_EQ(&s.LineAt(99), &s.LineAt(4));    // beyond the screen: the bottom row
    EXPECT_EQ(&s.LineAt(-99), &s.LineAt(-3));  // beyond the scroll-back: the oldest row
    TLine l;
    l.Clear(0x47);
    l.Text[0] = 'Z';
    s.PutLine(2, l);
    EXPECT_EQ(s.LineAt(2).Text[0], 'Z');
    // Column 132 lies past the current column count, so this shows that PutLine stores cells
    // beyond the visible width.
    EXPECT_EQ(s.LineAt(2).Attr[132], 0x47);
}

TEST(ScreenDirty, MarksPerOperation) {
    struct T {
        const char* name;
        std::string setup, op;
        bool all;
        TDirtyRect rect;
    };
    // A default rectangle is expected wherever nothing is marked and wherever the whole screen is
    // invalidated instead.
    const TDirtyRect none;
    const std::string at = E + "[2;4H";  // row 1, column 3
    const T table[] = {
        {"glyph", at, "X", false, {3, 1, 3, 1}},
        {"two glyphs", at, "XY", false, {3, 1, 4, 1}},
        {"cursor motion", "", at + E + "[5C\r\b", false, none},
        {"BEL", "", "\x07", true, none},
        {"LF inside the region", "", "\n", false, none},
        {"LF at the bottom scrolls", E + "[5;1H", "\n", true, none},
        {"ClearAll", "", E + "[2J", true, none},
        {"IL", at, E + "[L", true, none},
        {"DL", at, E + "[M", true, none},
        {"RI at the top", "", E + "M", true, none},
        {"ED 0 on row 0", E + "[1;4H", E + "[J", true, none},
        {"ED 0 below row 0", at, E + "[J", false, {0, 1, 10, 5}},
        {"ED 1", at, E + "[1J", false, {0, 0, 10, 1}},
        {"EL", at, E + "[K", false, {3, 1, 10, 1}},
        {"DCH", at, E + "[2P", false, {3, 1, 10, 1}},
        {"ICH", at, E + "[2@", false, {3, 1, 9, 1}},
        {"ECH", at, E + "[2X", false, {3, 1, 4, 1}},
        {"glyph after BEL marks nothing", "", "\x07X", true, none},
    };
    for (const T& t : table) {
        SCOPED_TRACE(t.name);
        TScreen s;
        MakeSmall(s);
        s.FeedString(t.setup);
        // Resetting after the setup stream leaves only the marks made by the operation under test.
        s.ResetDirty();
        s.FeedString(t.op);
        // For erases, the expected Right and Bottom reach 10 and 5, the column and row counts. For
        // glyphs they name the last cell written, so a single glyph at column 3 gives Left and
        // Right both 3.
        EXPECT_EQ(s.AllInvalid(), t.all);
        EXPECT_EQ(s.Dirty().Left, t.rect.Left);
        EXPECT_EQ(s.Dirty().Top, t.rect.Top);
        EXPECT_EQ(s.Dirty().Right, t.rect.Right);
        EXPECT_EQ(s.Dirty().Bottom, t.rect.Bottom);
    }
}

}  // namespace
}  // namespace norva::test
