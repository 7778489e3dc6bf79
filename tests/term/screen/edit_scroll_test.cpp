// Terminal core tests: erase, insert and delete; scroll region and scroll-back.
#include "screen_fixture.h"

namespace norva::test {
namespace {

const std::string E = "\x1b";
// Five full rows; the cursor ends in the wrap state of the last one.
const std::string Fill = E + "[1;1H0123456789" + E + "[2;1Habcdefghij" + E + "[3;1HABCDEFGHIJ" + E +
                         "[4;1Hklmnopqrst" + E + "[5;1HKLMNOPQRST";
const std::string R0 = "0123456789", R1 = "abcdefghij", R2 = "ABCDEFGHIJ", R3 = "klmnopqrst", R4 = "KLMNOPQRST";

TEST(ScreenEdit, EraseInsertDeleteTable) {
    const std::vector<Case> cases = {
        {"ICH", Fill + E + "[1;3H" + E + "[2@", {"01  234567"}, 0, 2},
        {"ICH zero means one", Fill + E + "[1;3H" + E + "[0@", {"01 2345678"}, 0, 2},
        {"ICH beyond the line erases", Fill + E + "[1;3H" + E + "[8@", {"01"}, 0, 2},
        {"ICH blanks take Attribute", Fill + E + "[44m" + E + "[1;3H" + E + "[@", {"01 2345678"}, 0, 2,
         {{0, 2, 0x47}, {0, 3, 7}}},
        {"ICH huge", Fill + E + "[1;3H" + E + "[3000000000@", {"01"}, 0, 2},
        {"DCH", Fill + E + "[1;3H" + E + "[2P", {"01456789"}, 0, 2},
        {"DCH fills with 7", Fill + E + "[31m" + E + "[1;3H" + E + "[2P", {"01456789"}, 0, 2,
         {{0, 8, 7}, {0, 9, 7}}},
        {"DCH near the end", Fill + E + "[1;8H" + E + "[3P", {"0123456"}, 0, 7},
        {"DCH huge", Fill + E + "[1;3H" + E + "[2147483647P", {"01"}, 0, 2},
        {"DCH in the wrap state", Fill + E + "[P", {R0, R1, R2, R3, R4}, 4, 10},
        {"ECH one cell", Fill + E + "[1;3H" + E + "[X", {"01 3456789"}, 0, 2},
        {"ECH clamps", Fill + E + "[1;3H" + E + "[99X", {"01"}, 0, 2},
        {"ECH takes Attribute", Fill + E + "[44m" + E + "[1;3H" + E + "[X", {}, 0, 2, {{0, 2, 0x47}}},
        {"ECH huge", Fill + E + "[1;3H" + E + "[4294967295X", {"01"}, 0, 2},
        {"EL", Fill + E + "[2;4H" + E + "[K", {R0, "abc", R2}, 1, 3},
        {"EL ignores its parameter", Fill + E + "[2;4H" + E + "[1K", {R0, "abc", R2}, 1, 3},
        {"EL 2 too", Fill + E + "[2;4H" + E + "[2K", {R0, "abc", R2}, 1, 3},
        {"EL in the wrap state erases nothing", Fill + E + "[K", {R0, R1, R2, R3, R4}, 4, 10},
        {"ED 0", Fill + E + "[2;4H" + E + "[J", {R0, "abc", "", "", ""}, 1, 3},
        {"ED 1 clears whole rows", Fill + E + "[2;4H" + E + "[1J", {"", "", R2, R3, R4}, 1, 3},
        {"ED 2 homes", Fill + E + "[2;4H" + E + "[2J", {"", "", "", "", ""}, 0, 0},
        {"ED 3 ignored", Fill + E + "[2;4H" + E + "[3J", {R0, R1, R2, R3, R4}, 1, 3},
        {"ED 0 erases with the reset attribute", Fill + E + "[41m" + E + "[2;4H" + E + "[J", {}, 1, 3,
         {{1, 5, 7}, {3, 0, 7}}},
        {"IL", Fill + E + "[2;4H" + E + "[L", {R0, "", R1, R2, R3}, 1, 0},
        {"IL in a region", Fill + E + "[2;4r" + E + "[2;4H" + E + "[2L", {R0, "", "", R1, R4}, 1, 0},
        {"IL beyond the region clears", Fill + E + "[4;1H" + E + "[9L", {R0, R1, R2, "", ""}, 3, 0},
        {"IL above the region acts", Fill + E + "[3;5r" + E + "[1;1H" + E + "[L", {"", R0, R1, R2, R3}, 0, 0},
        {"IL takes Attribute", Fill + E + "[41m" + E + "[2;1H" + E + "[L", {}, 1, 0, {{1, 0, 0x17}, {1, 9, 0x17}}},
        {"IL huge", Fill + E + "[2;1H" + E + "[99999999999L", {R0, "", "", "", ""}, 1, 0},
        {"DL", Fill + E + "[2;4H" + E + "[M", {R0, R2, R3, R4, ""}, 1, 0},
        {"DL in a region", Fill + E + "[1;3r" + E + "[1;1H" + E + "[M", {R1, R2, "", R3, R4}, 0, 0},
        {"DL 2", Fill + E + "[2;1H" + E + "[2M", {R0, R3, R4, "", ""}, 1, 0},
        {"DL below the region does nothing", Fill + E + "[1;2r" + E + "[4;3H" + E + "[M", {R0, R1, R2, R3, R4}, 3, 0},
        {"DL huge", Fill + E + "[2;1H" + E + "[3000000000M", {R0, "", "", "", ""}, 1, 0},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ScreenScroll, RegionAndScrollBackTable) {
    const std::vector<Case> cases = {
        {"LF at the bottom", Fill + E + "[5;1H\n", {R1, R2, R3, R4, ""}, 4, 0},
        {"LF at the bottom keeps the top line", Fill + E + "[5;1H\n", {R1, R2, R3, R4, ""}, 4, 0, {}, 5},
        {"region scroll", Fill + E + "[2;4r" + E + "[4;1H\n", {R0, R2, R3, "", R4}, 3, 0},
        {"cursor below the region is pulled back", Fill + E + "[1;3r" + E + "[5;1H\n", {R1, R2, "", R3, R4}, 2, 0},
        {"wrap at the region bottom does not scroll", Fill + E + "[1;3r" + E + "[3;1H0123456789X",
         {R0, R1, R0, "X" + R3.substr(1), R4}, 3, 1},
        {"wrap on the last row scrolls the region", Fill + E + "[1;3r" + E + "[5;1H0123456789X",
         {R1, R2, "", R3, "X123456789"}, 4, 1},
        {"reused line is cleared with 7", Fill + E + "[44m" + E + "[5;1H\n", {R1, R2, R3, R4, ""}, 4, 0,
         {{4, 0, 7}}},
        {"RI at the top", Fill + E + "[1;1H" + E + "M", {"", R0, R1, R2, R3}, 0, 0},
        {"RI above the region jumps into it", Fill + E + "[3;5r" + E + "[1;1H" + E + "M", {R0, R1, "", R2, R3}, 2, 0},
        {"RI inside the region just moves", Fill + E + "[3;3H" + E + "M", {R0, R1, R2, R3, R4}, 1, 2},
        {"DECSTBM keeps the cursor", E + "[3;3H" + E + "[2;4r", {}, 2, 2},
        {"SU scrolls once whatever n", Fill + E + "[3S", {R1, R2, R3, R4, ""}, 4, 10},
        {"SU huge", Fill + E + "[2147483647S", {R1, R2, R3, R4, ""}, 4, 10},
    };
    for (const Case& c : cases) RunCase(c);
}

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
        EXPECT_EQ(s.RegionTop, r.top) << r.seq;
        EXPECT_EQ(s.RegionBottom, r.bottom) << r.seq;
    }
}

std::string Numbered(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
}

TEST(ScreenScroll, ScrollBackHoldsBackMinusOneNewestLines) {
    struct S {
        int back, lines, oldest;
    };
    for (const S& t : {S{0, 20, 0}, S{1, 20, 0}, S{2, 20, -1}, S{5, 20, -4}, S{5, 6, -2}, S{100, 204, -99}}) {
        SCOPED_TRACE("back " + std::to_string(t.back) + " lines " + std::to_string(t.lines));
        TScreen s;
        MakeSmall(s, t.back);
        s.FeedString(Numbered(0, t.lines));
        EXPECT_EQ(s.OldestRow, t.oldest);
        // The screen holds the last four lines and the blank row under them.
        const int scrolled = t.lines - 4;
        for (int r = 0; r < 4; ++r) EXPECT_EQ(RowText(s, r), Pad("L" + std::to_string(scrolled + r)));
        for (int k = 1; k <= -t.oldest; ++k)
            EXPECT_EQ(RowText(s, -k), Pad("L" + std::to_string(scrolled - k))) << "scroll-back row " << -k;
    }
}

TEST(ScreenScroll, RegionTopJoinsScrollBack) {
    TScreen s;
    MakeSmall(s, 5);
    s.FeedString(Fill + E + "[2;4r" + E + "[4;1H\n\n");
    EXPECT_EQ(s.OldestRow, -2);
    EXPECT_EQ(RowText(s, -1), R2);
    EXPECT_EQ(RowText(s, -2), R1);
    EXPECT_EQ(Rows(s), (std::vector<std::string>{R0, R3, Pad(""), Pad(""), R4}));
}

TEST(ScreenScroll, TwoHundredScrollsOnTheDefaultScreen) {
    TScreen s;
    s.SetBackRowCount(100);
    s.MoveCursor(0, 24);
    for (int i = 0; i < 200; ++i) s.FeedString("x\r\n");
    EXPECT_EQ(s.OldestRow, -99);
    EXPECT_EQ(s.LineAt(-1).Text[0], 'x');
    EXPECT_EQ(s.LineAt(-99).Text[0], 'x');
}

}  // namespace
}  // namespace norva::test
