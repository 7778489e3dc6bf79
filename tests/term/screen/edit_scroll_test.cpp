// Terminal core tests: erase, insert and delete; scroll region and scroll-back.
#include "screen_fixture.h"

namespace norva::test {
namespace {

// Escape byte that begins every sequence the cases build.
const std::string E = "\x1b";
// Five full rows; the cursor ends in the wrap state of the last one.
const std::string Fill = E + "[1;1H0123456789" + E + "[2;1Habcdefghij" + E + "[3;1HABCDEFGHIJ" + E +
                         "[4;1Hklmnopqrst" + E + "[5;1HKLMNOPQRST";
// Expected text of the five rows after Fill, used for rows an edit leaves untouched.
const std::string R0 = "0123456789", R1 = "abcdefghij", R2 = "ABCDEFGHIJ", R3 = "klmnopqrst", R4 = "KLMNOPQRST";

// Each case starts from Fill on the ten-column, five-row screen. CUP rows and columns are
// one-based while .row and .col are zero-based, so ESC [1;3H gives row 0, col 2. Attribute checks
// are {row, col, value}, with the foreground in the low four bits and the background in the next
// four, so blanks under ESC [44m read 0x47. ICH 0 acts as 1, and huge counts, some past 32 bits,
// clamp to the rest of the line or the screen.
TEST(ScreenEdit, EraseInsertDeleteTable) {
    // Blanks from ICH, ECH and IL take the current attribute, while DCH and ED 0 use the plain 7.
    // EL erases from the cursor to the end of the row whatever its parameter. In the wrap state
    // (column 10), DCH and EL change nothing. IL and DL move the cursor to column 0. IL above the
    // region still acts down to the screen bottom, while DL below the region does nothing.
    const std::vector<Case> cases = {
        {.name = "ICH", .input = Fill + E + "[1;3H" + E + "[2@", .rows = {"01  234567"}, .row = 0, .col = 2},
        {.name = "ICH zero means one", .input = Fill + E + "[1;3H" + E + "[0@", .rows = {"01 2345678"}, .row = 0, .col = 2},
        {.name = "ICH beyond the line erases", .input = Fill + E + "[1;3H" + E + "[8@", .rows = {"01"}, .row = 0, .col = 2},
        {.name = "ICH blanks take Attribute", .input = Fill + E + "[44m" + E + "[1;3H" + E + "[@",
            .rows = {"01 2345678"}, .row = 0, .col = 2, .attrs = {{0, 2, 0x47}, {0, 3, 7}}},
        {.name = "ICH huge", .input = Fill + E + "[1;3H" + E + "[3000000000@", .rows = {"01"}, .row = 0, .col = 2},
        {.name = "DCH", .input = Fill + E + "[1;3H" + E + "[2P", .rows = {"01456789"}, .row = 0, .col = 2},
        {.name = "DCH fills with 7", .input = Fill + E + "[31m" + E + "[1;3H" + E + "[2P", .rows = {"01456789"},
            .row = 0, .col = 2, .attrs = {{0, 8, 7}, {0, 9, 7}}},
        {.name = "DCH near the end", .input = Fill + E + "[1;8H" + E + "[3P", .rows = {"0123456"}, .row = 0, .col = 7},
        {.name = "DCH huge", .input = Fill + E + "[1;3H" + E + "[2147483647P", .rows = {"01"}, .row = 0, .col = 2},
        {.name = "DCH in the wrap state", .input = Fill + E + "[P", .rows = {R0, R1, R2, R3, R4}, .row = 4, .col = 10},
        {.name = "ECH one cell", .input = Fill + E + "[1;3H" + E + "[X", .rows = {"01 3456789"}, .row = 0, .col = 2},
        {.name = "ECH clamps", .input = Fill + E + "[1;3H" + E + "[99X", .rows = {"01"}, .row = 0, .col = 2},
        {.name = "ECH takes Attribute", .input = Fill + E + "[44m" + E + "[1;3H" + E + "[X", .rows = {}, .row = 0, .col = 2, .attrs = {{0, 2, 0x47}}},
        {.name = "ECH huge", .input = Fill + E + "[1;3H" + E + "[4294967295X", .rows = {"01"}, .row = 0, .col = 2},
        {.name = "EL", .input = Fill + E + "[2;4H" + E + "[K", .rows = {R0, "abc", R2}, .row = 1, .col = 3},
        {.name = "EL ignores its parameter", .input = Fill + E + "[2;4H" + E + "[1K", .rows = {R0, "abc", R2}, .row = 1, .col = 3},
        {.name = "EL 2 too", .input = Fill + E + "[2;4H" + E + "[2K", .rows = {R0, "abc", R2}, .row = 1, .col = 3},
        {.name = "EL in the wrap state erases nothing", .input = Fill + E + "[K", .rows = {R0, R1, R2, R3, R4}, .row = 4, .col = 10},
        {.name = "ED 0", .input = Fill + E + "[2;4H" + E + "[J", .rows = {R0, "abc", "", "", ""}, .row = 1, .col = 3},
        {.name = "ED 1 clears whole rows", .input = Fill + E + "[2;4H" + E + "[1J", .rows = {"", "", R2, R3, R4}, .row = 1, .col = 3},
        {.name = "ED 2 homes", .input = Fill + E + "[2;4H" + E + "[2J", .rows = {"", "", "", "", ""}, .row = 0, .col = 0},
        {.name = "ED 3 ignored", .input = Fill + E + "[2;4H" + E + "[3J", .rows = {R0, R1, R2, R3, R4}, .row = 1, .col = 3},
        {.name = "ED 0 erases with the reset attribute", .input = Fill + E + "[41m" + E + "[2;4H" + E + "[J",
            .rows = {}, .row = 1, .col = 3, .attrs = {{1, 5, 7}, {3, 0, 7}}},
        {.name = "IL", .input = Fill + E + "[2;4H" + E + "[L", .rows = {R0, "", R1, R2, R3}, .row = 1, .col = 0},
        {.name = "IL in a region", .input = Fill + E + "[2;4r" + E + "[2;4H" + E + "[2L", .rows = {R0, "", "", R1, R4}, .row = 1, .col = 0},
        {.name = "IL beyond the region clears", .input = Fill + E + "[4;1H" + E + "[9L", .rows = {R0, R1, R2, "", ""}, .row = 3, .col = 0},
        {.name = "IL above the region acts", .input = Fill + E + "[3;5r" + E + "[1;1H" + E + "[L", .rows = {"", R0, R1, R2, R3}, .row = 0, .col = 0},
        {.name = "IL takes Attribute", .input = Fill + E + "[41m" + E + "[2;1H" + E + "[L", .rows = {}, .row = 1, .col = 0, .attrs = {{1, 0, 0x17}, {1, 9, 0x17}}},
        {.name = "IL huge", .input = Fill + E + "[2;1H" + E + "[99999999999L", .rows = {R0, "", "", "", ""}, .row = 1, .col = 0},
        {.name = "DL", .input = Fill + E + "[2;4H" + E + "[M", .rows = {R0, R2, R3, R4, ""}, .row = 1, .col = 0},
        {.name = "DL in a region", .input = Fill + E + "[1;3r" + E + "[1;1H" + E + "[M", .rows = {R1, R2, "", R3, R4}, .row = 0, .col = 0},
        {.name = "DL 2", .input = Fill + E + "[2;1H" + E + "[2M", .rows = {R0, R3, R4, "", ""}, .row = 1, .col = 0},
        {.name = "DL below the region does nothing", .input = Fill + E + "[1;2r" + E + "[4;3H" + E + "[M", .rows = {R0, R1, R2, R3, R4}, .row = 3, .col = 0},
        {.name = "DL huge", .input = Fill + E + "[2;1H" + E + "[3000000000M", .rows = {R0, "", "", "", ""}, .row = 1, .col = 0},
    };
    for (const Case& c : cases) RunCase(c);
}

// A wrap at the region bottom moves the cursor below the region without scrolling. From a cursor
// below the region (row 4 with region rows 0..2), LF scrolls the region and moves the cursor to
// its bottom, while a wrap scrolls it but keeps the cursor on row 4. RI at the top or above the
// region inserts a blank row at the region top and puts the cursor there. The reused row is
// cleared with 7 even under ESC [44m. SU scrolls one row for any count and leaves the wrap-state
// cursor where it is.
TEST(ScreenScroll, RegionAndScrollBackTable) {
    const std::vector<Case> cases = {
        {.name = "LF at the bottom", .input = Fill + E + "[5;1H\n", .rows = {R1, R2, R3, R4, ""}, .row = 4, .col = 0},
        {.name = "LF at the bottom keeps the top line", .input = Fill + E + "[5;1H\n", .rows = {R1, R2, R3, R4, ""}, .row = 4, .col = 0, .attrs = {}, .back = 5},
        {.name = "region scroll", .input = Fill + E + "[2;4r" + E + "[4;1H\n", .rows = {R0, R2, R3, "", R4}, .row = 3, .col = 0},
        {.name = "cursor below the region is pulled back", .input = Fill + E + "[1;3r" + E + "[5;1H\n", .rows = {R1, R2, "", R3, R4}, .row = 2, .col = 0},
        {.name = "wrap at the region bottom does not scroll",
            .input = Fill + E + "[1;3r" + E + "[3;1H0123456789X", .rows = {R0, R1, R0, "X" + R3.substr(1), R4},
            .row = 3, .col = 1},
        {.name = "wrap on the last row scrolls the region", .input = Fill + E + "[1;3r" + E + "[5;1H0123456789X",
            .rows = {R1, R2, "", R3, "X123456789"}, .row = 4, .col = 1},
        {.name = "reused line is cleared with 7", .input = Fill + E + "[44m" + E + "[5;1H\n",
            .rows = {R1, R2, R3, R4, ""}, .row = 4, .col = 0, .attrs = {{4, 0, 7}}},
        {.name = "RI at the top", .input = Fill + E + "[1;1H" + E + "M", .rows = {"", R0, R1, R2, R3}, .row = 0, .col = 0},
        {.name = "RI above the region jumps into it", .input = Fill + E + "[3;5r" + E + "[1;1H" + E + "M", .rows = {R0, R1, "", R2, R3}, .row = 2, .col = 0},
        {.name = "RI inside the region just moves", .input = Fill + E + "[3;3H" + E + "M", .rows = {R0, R1, R2, R3, R4}, .row = 1, .col = 2},
        {.name = "DECSTBM keeps the cursor", .input = E + "[3;3H" + E + "[2;4r", .rows = {}, .row = 2, .col = 2},
        {.name = "SU scrolls once whatever n", .input = Fill + E + "[3S", .rows = {R1, R2, R3, R4, ""}, .row = 4, .col = 10},
        {.name = "SU huge", .input = Fill + E + "[2147483647S", .rows = {R1, R2, R3, R4, ""}, .row = 4, .col = 10},
    };
    for (const Case& c : cases) RunCase(c);
}

// Each sequence follows an earlier ESC [2;4r, so an invalid one resets to the whole screen instead
// of keeping rows 1..3. Bounds go in one-based and come out zero-based: ESC [4;5r gives 3 and 4. A
// top above the bottom, a bottom past row 5, or a top of 0 all give 0 and 4, and a missing bottom
// means the last row.
TEST(ScreenScroll, RegionBounds) {
    struct R {
        const char* seq;
        int top, bottom;
    };
    const R table[] = {{"[2;4r", 1, 3}, {"[5r", 0, 4}, {"[r", 0, 4}, {"[4;2r", 0, 4},
                       {"[1;6r", 0, 4}, {"[0;3r", 0, 4}, {"[1;5r", 0, 4}, {"[4;5r", 3, 4}};
    for (const R& r : table) {
        TScreen s;
        MakeSmall(s);
        s.FeedString(E + "[2;4r" + E + r.seq);
        EXPECT_EQ(s.RegionTop(), r.top) << r.seq;
        EXPECT_EQ(s.RegionBottom(), r.bottom) << r.seq;
    }
}

// Lines L<from> to L<to-1>, each ended by CR LF, so after them the cursor sits at column 0 of a
// blank row.
std::string Numbered(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
}

// The scroll-back keeps back-1 lines, and none when back is 0 or 1; OldestRow is the negative
// index of the oldest kept row. With back 5 and 20 lines on five rows, 16 lines leave the screen
// and rows 0..3 hold L16..L19. Only L12..L15 stay, at rows -4..-1. With 6 lines only two leave, so
// OldestRow is -2.
TEST(ScreenScroll, ScrollBackHoldsBackMinusOneNewestLines) {
    struct S {
        int back, lines, oldest;
    };
    for (const S& t : {S{0, 20, 0}, S{1, 20, 0}, S{2, 20, -1}, S{5, 20, -4}, S{5, 6, -2}, S{100, 204, -99}}) {
        SCOPED_TRACE("back " + std::to_string(t.back) + " lines " + std::to_string(t.lines));
        TScreen s;
        MakeSmall(s, t.back);
        s.FeedString(Numbered(0, t.lines));
        EXPECT_EQ(s.OldestRow(), t.oldest);
        // The screen holds the last four lines and the blank row under them.
        const int scrolled = t.lines - 4;
        for (int r = 0; r < 4; ++r) EXPECT_EQ(RowText(s, r), Pad("L" + std::to_string(scrolled + r)));
        // Row -k holds line scrolled-k; the loop runs no times when nothing is kept.
        for (int k = 1; k <= -t.oldest; ++k)
            EXPECT_EQ(RowText(s, -k), Pad("L" + std::to_string(scrolled - k))) << "scroll-back row " << -k;
    }
}

// Lines leaving the top of a region that starts below the screen top still join the scroll-back.
// Two LFs at the bottom of rows 1..3 push out R1 and then R2, so R2, the newer, sits at -1. Rows 0
// and 4, outside the region, keep R0 and R4.
TEST(ScreenScroll, RegionTopJoinsScrollBack) {
    TScreen s;
    MakeSmall(s, 5);
    s.FeedString(Fill + E + "[2;4r" + E + "[4;1H\n\n");
    EXPECT_EQ(s.OldestRow(), -2);
    EXPECT_EQ(RowText(s, -1), R2);
    EXPECT_EQ(RowText(s, -2), R1);
    EXPECT_EQ(Rows(s), (std::vector<std::string>{R0, R3, Pad(""), Pad(""), R4}));
}

// The same back-1 rule on the default size: after 200 lines with back 100, 99 rows are kept,
// checked at the newest and the oldest.
TEST(ScreenScroll, TwoHundredScrollsOnTheDefaultScreen) {
    TScreen s;
    s.SetBackRowCount(100);
    s.MoveCursor(0, 24);
    for (int i = 0; i < 200; ++i) s.FeedString("x\r\n");
    EXPECT_EQ(s.OldestRow(), -99);
    EXPECT_EQ(s.LineAt(-1).Text[0], 'x');
    EXPECT_EQ(s.LineAt(-99).Text[0], 'x');
}

}  // namespace
}  // namespace norva::test
