// Terminal core tests: cursor motion and the attribute that SGR gives stored glyphs.
#include "screen_fixture.h"

namespace norva::test {
namespace {

// The escape byte is kept as a std::string so that "ab" + E compiles, and so that a digit or
// letter after it, as in E + "7" or E + "D", stays its own byte instead of joining a \x hex
// escape.
const std::string E = "\x1b";

// Every expected place is zero-based while the sequences count from one, so "[3;5H" lands on row
// 2, column 4. The clamping rows imply a screen of 10 columns and 5 rows: "[99;99H" stops at row
// 4, column 9.
TEST(ScreenCursor, MotionTable) {
    // Worked wrap: "[8G" puts the cursor on column 7, and five more columns give 12. With
    // auto-wrap that is row 1, column 12 - 10 = 2; without it the cursor stops on column 9. Tab
    // stops run past the visible width: "[9G\t" expects column 16. Both counts above the int
    // range, 2147483647 and 3000000000, must end at the same place, so an oversized count may not
    // turn negative.
    const std::vector<Case> cases = {
        {.name = "CUP row;col", .input = E + "[3;5H", .rows = {}, .row = 2, .col = 4},
        {.name = "CUP home", .input = "ab" + E + "[H", .rows = {}, .row = 0, .col = 0},
        {.name = "CUP zeros home", .input = "ab" + E + "[0;0H", .rows = {}, .row = 0, .col = 0},
        {.name = "CUP missing row", .input = E + "[;7H", .rows = {}, .row = 0, .col = 6},
        {.name = "CUP clamps", .input = E + "[99;99H", .rows = {}, .row = 4, .col = 9},
        {.name = "CHA", .input = E + "[3G", .rows = {}, .row = 0, .col = 2},
        {.name = "CHA clamps", .input = E + "[200G", .rows = {}, .row = 0, .col = 9},
        {.name = "CHA grave", .input = E + "[4`", .rows = {}, .row = 0, .col = 3},
        {.name = "VPA keeps column", .input = "ab" + E + "[4d", .rows = {}, .row = 3, .col = 2},
        {.name = "CUU", .input = E + "[5;5H" + E + "[2A", .rows = {}, .row = 2, .col = 4},
        {.name = "CUU zero means one", .input = E + "[4;1H" + E + "[0A", .rows = {}, .row = 2, .col = 0},
        {.name = "CUU floor", .input = E + "[9A", .rows = {}, .row = 0, .col = 0},
        {.name = "CUD caps", .input = E + "[9B", .rows = {}, .row = 4, .col = 0},
        {.name = "CUD e", .input = E + "[2e", .rows = {}, .row = 2, .col = 0},
        {.name = "CUF", .input = E + "[3C", .rows = {}, .row = 0, .col = 3},
        {.name = "CUF wraps with autowrap", .input = E + "[8G" + E + "[5C", .rows = {}, .row = 1, .col = 2},
        {.name = "CUF stops without autowrap", .input = E + "[?7l" + E + "[8G" + E + "[5C", .rows = {}, .row = 0, .col = 9},
        {.name = "CUF a", .input = E + "[2a", .rows = {}, .row = 0, .col = 2},
        {.name = "CUB", .input = E + "[5G" + E + "[2D", .rows = {}, .row = 0, .col = 2},
        {.name = "CUB floor", .input = E + "[5G" + E + "[99D", .rows = {}, .row = 0, .col = 0},
        {.name = "CNL", .input = E + "[3G" + E + "[2E", .rows = {}, .row = 2, .col = 0},
        {.name = "CPL", .input = E + "[4;4H" + E + "[2F", .rows = {}, .row = 1, .col = 0},
        {.name = "HT to next stop", .input = "abc\t", .rows = {"abc"}, .row = 0, .col = 8},
        {.name = "HT at a stop moves on", .input = E + "[9G\t", .rows = {}, .row = 0, .col = 16},
        {.name = "HT past the last column, glyph wraps", .input = "\t\tX", .rows = {"", "X"}, .row = 1, .col = 1},
        {.name = "BS", .input = "ab\b", .rows = {"ab"}, .row = 0, .col = 1},
        {.name = "BS at column 0", .input = "\b", .rows = {}, .row = 0, .col = 0},
        {.name = "BS from the wrap state", .input = "0123456789\b", .rows = {"0123456789"}, .row = 0, .col = 9},
        {.name = "CR", .input = "abc\r", .rows = {"abc"}, .row = 0, .col = 0},
        {.name = "LF keeps column", .input = "ab\n", .rows = {"ab"}, .row = 1, .col = 2},
        {.name = "wrap to next row", .input = "0123456789A", .rows = {"0123456789", "A"}, .row = 1, .col = 1},
        {.name = "ESC 7 / ESC 8", .input = E + "[2;3H" + E + "7" + E + "[H" + E + "8", .rows = {}, .row = 1, .col = 2},
        {.name = "CSI s / CSI u", .input = E + "[2;3H" + E + "[s" + E + "[H" + E + "[u", .rows = {}, .row = 1, .col = 2},
        {.name = "restore with none saved homes", .input = E + "[3;3H" + E + "8", .rows = {}, .row = 0, .col = 0},
        {.name = "ESC D index", .input = "a" + E + "D", .rows = {}, .row = 1, .col = 1},
        {.name = "huge CUF saturates", .input = E + "[2147483647C", .rows = {}, .row = 1, .col = 9},
        {.name = "wrapped-negative CUF", .input = E + "[3000000000C", .rows = {}, .row = 1, .col = 9},
        {.name = "huge CUU", .input = E + "[3;3H" + E + "[99999999999999999999A", .rows = {}, .row = 0, .col = 2},
        {.name = "huge CUD", .input = E + "[4294967295B", .rows = {}, .row = 4, .col = 0},
        {.name = "huge CUP", .input = E + "[2147483648;2147483648H", .rows = {}, .row = 4, .col = 9},
        {.name = "huge CHA and VPA", .input = E + "[2147483647G" + E + "[2147483647d", .rows = {}, .row = 4, .col = 9},
    };
    // Each case is checked as if it starts with the cursor at row 0, column 0. For example, "[3C"
    // is expected to end on column 3.
    for (const Case& c : cases) RunCase(c);
}

// With auto-wrap off, text goes on past the 80 visible columns into the hidden cells up to index
// 132. After that the cursor stays put, and every further glyph overwrites cell 132.
TEST(ScreenCursor, AutowrapOffFillsHiddenCells) {
    TScreen s;  // 80 columns
    s.FeedString("\x1b[?7l");
    std::string glyphs;
    // The bytes run from '!' to 'z'. All are below 0xA0, so none can start a Big5 pair, and the
    // 90-byte cycle keeps neighbouring cells distinct, so a byte in the wrong cell shows.
    for (int i = 0; i < 140; ++i) glyphs += static_cast<char>('!' + i % 90);
    s.FeedString(glyphs);
    EXPECT_EQ(s.Row(), 0);
    // 140 glyphs from column 0 would pass cell 132, yet the cursor stays on it.
    EXPECT_EQ(s.Col(), 132);
    const TLine& l = s.LineAt(0);
    for (int c = 0; c < 132; ++c) EXPECT_EQ(l.Text[c], static_cast<std::uint8_t>(glyphs[c])) << c;
    EXPECT_EQ(l.Text[132], static_cast<std::uint8_t>(glyphs[139]));  // the last of glyphs 133..140
    // Twenty tabs from the last cell leave the cursor there, so a tab never moves past cell 132.
    s.FeedString(std::string(20, '\t'));
    EXPECT_EQ(s.Col(), 132);
}

// The expected words show the stored layout: foreground in bits 0..2, bright 0x08, background in
// bits 4..6, blink 0x80, reverse 0x1000 and underline 0x8000. So "[1;33;44m" gives 0x40 | 0x08 | 3
// = 0x4B, and the default is 7. With .bold set, "[0m" gives 15, which is 7 plus bright.
TEST(ScreenSgr, StoredAttributeTable) {
    // Traces: "[48;1;32m" has 48 followed by the unknown kind 1, so 1 counts as bold and 32 as
    // green, giving 0x0A. In "[ 1;;3 2 m" the blanks split "3 2" into two ignored values, leaving
    // bold 0x0F. The following "[;41m" does not reset but adds background 1, giving 0x1F. In
    // "[1;38;2;5m" the 5 is taken up by the short true-colour request, so only bold remains.
    const std::vector<Case> cases = {
        {.name = "bold yellow on blue", .input = E + "[1;33;44mX", .rows = {"X"}, .row = 0, .col = 1, .attrs = {{0, 0, 0x4B}}},
        {.name = "22 clears bold", .input = E + "[1;33;44m" + E + "[22mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x43}}},
        {.name = "0 with DefaultBold", .input = E + "[31m" + E + "[0mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 15}}, .back = 0, .xlat = false, .bold = true},
        {.name = "8 is black on black", .input = E + "[8mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0}}},
        {.name = "reverse survives a colour", .input = E + "[7m" + E + "[31mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x1001}}},
        {.name = "underline", .input = E + "[4mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x8007}}},
        {.name = "underline and reverse", .input = E + "[4;7mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x9007}}},
        {.name = "blink", .input = E + "[5mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x87}}},
        {.name = "colours", .input = E + "[31;42mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x21}}},
        {.name = "colour keeps bold and blink", .input = E + "[1;5;36mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x8E}}},
        {.name = "27 resets colours", .input = E + "[1;31m" + E + "[27mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "27 keeps underline", .input = E + "[4m" + E + "[27mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x8007}}},
        {.name = "empty resets", .input = E + "[31m" + E + "[mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "empty parameters do not reset", .input = E + "[31m" + E + "[;mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 1}}},
        {.name = "unsupported values ignored", .input = E + "[39;49;2;24;25;91;101mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "256-colour foreground skipped", .input = E + "[38;5;196mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "true-colour background skipped", .input = E + "[48;2;1;5;7mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "values after an extended colour apply", .input = E + "[38;5;1;32mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 2}}},
        {.name = "an unknown colour kind is a value of its own", .input = E + "[48;1;32mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x0A}}},
        {.name = "an extended colour cut short", .input = E + "[1;38;2;5mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x0F}}},
        {.name = "an extended colour with no kind", .input = E + "[31;38mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 1}}},
        {.name = "blanks and empty parameters only separate", .input = E + "[ 1;;3 2 m" + E + "[;41mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x1F}}},
        {.name = "question mark skipped", .input = E + "[?1mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 0x0F}}},
        {.name = "reverse stays in Attribute", .input = E + "[7mA" + E + "[1mB", .rows = {}, .row = 0, .col = 2, .attrs = {{0, 0, 0x1007}, {0, 1, 0x100F}}},
        {.name = "erase uses the reverse Attribute", .input = E + "[7mX" + E + "[2J", .rows = {""}, .row = 0, .col = 0, .attrs = {{3, 3, 0x1007}}},
        {.name = "ED 0 resets the attribute", .input = E + "[31mA" + E + "[JB", .rows = {"AB"}, .row = 0, .col = 2, .attrs = {{0, 0, 1}, {0, 1, 7}}},
        {.name = "huge value ignored", .input = E + "[99999999999999999931mX", .rows = {}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
    };
    // Some rows check cells away from the cursor. The erase case reads row 3, column 3, where no
    // glyph was written, to show that "[2J" fills the whole screen with the reverse attribute.
    for (const Case& c : cases) RunCase(c);
}

}  // namespace
}  // namespace norva::test
