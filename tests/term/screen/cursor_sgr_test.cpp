// Terminal core tests: cursor motion and the attribute that SGR gives stored glyphs.
#include "screen_fixture.h"

namespace norva::test {
namespace {

const std::string E = "\x1b";

TEST(ScreenCursor, MotionTable) {
    const std::vector<Case> cases = {
        {"CUP row;col", E + "[3;5H", {}, 2, 4},
        {"CUP home", "ab" + E + "[H", {}, 0, 0},
        {"CUP zeros home", "ab" + E + "[0;0H", {}, 0, 0},
        {"CUP missing row", E + "[;7H", {}, 0, 6},
        {"CUP clamps", E + "[99;99H", {}, 4, 9},
        {"CHA", E + "[3G", {}, 0, 2},
        {"CHA clamps", E + "[200G", {}, 0, 9},
        {"CHA grave", E + "[4`", {}, 0, 3},
        {"VPA keeps column", "ab" + E + "[4d", {}, 3, 2},
        {"CUU", E + "[5;5H" + E + "[2A", {}, 2, 4},
        {"CUU zero means one", E + "[4;1H" + E + "[0A", {}, 2, 0},
        {"CUU floor", E + "[9A", {}, 0, 0},
        {"CUD caps", E + "[9B", {}, 4, 0},
        {"CUD e", E + "[2e", {}, 2, 0},
        {"CUF", E + "[3C", {}, 0, 3},
        {"CUF wraps with autowrap", E + "[8G" + E + "[5C", {}, 1, 2},
        {"CUF stops without autowrap", E + "[?7l" + E + "[8G" + E + "[5C", {}, 0, 9},
        {"CUF a", E + "[2a", {}, 0, 2},
        {"CUB", E + "[5G" + E + "[2D", {}, 0, 2},
        {"CUB floor", E + "[5G" + E + "[99D", {}, 0, 0},
        {"CNL", E + "[3G" + E + "[2E", {}, 2, 0},
        {"CPL", E + "[4;4H" + E + "[2F", {}, 1, 0},
        {"HT to next stop", "abc\t", {"abc"}, 0, 8},
        {"HT at a stop moves on", E + "[9G\t", {}, 0, 16},
        {"HT past the last column, glyph wraps", "\t\tX", {"", "X"}, 1, 1},
        {"BS", "ab\b", {"ab"}, 0, 1},
        {"BS at column 0", "\b", {}, 0, 0},
        {"BS from the wrap state", "0123456789\b", {"0123456789"}, 0, 9},
        {"CR", "abc\r", {"abc"}, 0, 0},
        {"LF keeps column", "ab\n", {"ab"}, 1, 2},
        {"wrap to next row", "0123456789A", {"0123456789", "A"}, 1, 1},
        {"ESC 7 / ESC 8", E + "[2;3H" + E + "7" + E + "[H" + E + "8", {}, 1, 2},
        {"CSI s / CSI u", E + "[2;3H" + E + "[s" + E + "[H" + E + "[u", {}, 1, 2},
        {"restore with none saved homes", E + "[3;3H" + E + "8", {}, 0, 0},
        {"ESC D index", "a" + E + "D", {}, 1, 1},
        {"huge CUF saturates", E + "[2147483647C", {}, 1, 9},
        {"wrapped-negative CUF", E + "[3000000000C", {}, 1, 9},
        {"huge CUU", E + "[3;3H" + E + "[99999999999999999999A", {}, 0, 2},
        {"huge CUD", E + "[4294967295B", {}, 4, 0},
        {"huge CUP", E + "[2147483648;2147483648H", {}, 4, 9},
        {"huge CHA and VPA", E + "[2147483647G" + E + "[2147483647d", {}, 4, 9},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ScreenCursor, AutowrapOffFillsHiddenCells) {
    TScreen s;  // 80 columns
    s.FeedString("\x1b[?7l");
    std::string glyphs;
    for (int i = 0; i < 140; ++i) glyphs += static_cast<char>('!' + i % 90);
    s.FeedString(glyphs);
    EXPECT_EQ(s.Row, 0);
    EXPECT_EQ(s.Col, 132);
    const TLine& l = s.LineAt(0);
    for (int c = 0; c < 132; ++c) EXPECT_EQ(l.Text[c], static_cast<std::uint8_t>(glyphs[c])) << c;
    EXPECT_EQ(l.Text[132], static_cast<std::uint8_t>(glyphs[139]));  // the last of glyphs 133..140
    s.FeedString(std::string(20, '\t'));
    EXPECT_EQ(s.Col, 132);
}

TEST(ScreenSgr, StoredAttributeTable) {
    const std::vector<Case> cases = {
        {"bold yellow on blue", E + "[1;33;44mX", {"X"}, 0, 1, {{0, 0, 0x4B}}},
        {"22 clears bold", E + "[1;33;44m" + E + "[22mX", {}, 0, 1, {{0, 0, 0x43}}},
        {"0 with DefaultBold", E + "[31m" + E + "[0mX", {}, 0, 1, {{0, 0, 15}}, 0, false, true},
        {"8 is black on black", E + "[8mX", {}, 0, 1, {{0, 0, 0}}},
        {"reverse survives a colour", E + "[7m" + E + "[31mX", {}, 0, 1, {{0, 0, 0x1001}}},
        {"underline", E + "[4mX", {}, 0, 1, {{0, 0, 0x8007}}},
        {"underline and reverse", E + "[4;7mX", {}, 0, 1, {{0, 0, 0x9007}}},
        {"blink", E + "[5mX", {}, 0, 1, {{0, 0, 0x87}}},
        {"colours", E + "[31;42mX", {}, 0, 1, {{0, 0, 0x21}}},
        {"colour keeps bold and blink", E + "[1;5;36mX", {}, 0, 1, {{0, 0, 0x8E}}},
        {"27 resets colours", E + "[1;31m" + E + "[27mX", {}, 0, 1, {{0, 0, 7}}},
        {"27 keeps underline", E + "[4m" + E + "[27mX", {}, 0, 1, {{0, 0, 0x8007}}},
        {"empty resets", E + "[31m" + E + "[mX", {}, 0, 1, {{0, 0, 7}}},
        {"empty parameters do not reset", E + "[31m" + E + "[;mX", {}, 0, 1, {{0, 0, 1}}},
        {"unsupported values ignored", E + "[39;49;2;24;25;91;101mX", {}, 0, 1, {{0, 0, 7}}},
        {"256-colour foreground skipped", E + "[38;5;196mX", {}, 0, 1, {{0, 0, 7}}},
        {"true-colour background skipped", E + "[48;2;1;5;7mX", {}, 0, 1, {{0, 0, 7}}},
        {"values after an extended colour apply", E + "[38;5;1;32mX", {}, 0, 1, {{0, 0, 2}}},
        {"an unknown colour kind is a value of its own", E + "[48;1;32mX", {}, 0, 1, {{0, 0, 0x0A}}},
        {"an extended colour cut short", E + "[1;38;2;5mX", {}, 0, 1, {{0, 0, 0x0F}}},
        {"an extended colour with no kind", E + "[31;38mX", {}, 0, 1, {{0, 0, 1}}},
        {"blanks and empty parameters only separate", E + "[ 1;;3 2 m" + E + "[;41mX", {}, 0, 1, {{0, 0, 0x1F}}},
        {"question mark skipped", E + "[?1mX", {}, 0, 1, {{0, 0, 0x0F}}},
        {"reverse stays in Attribute", E + "[7mA" + E + "[1mB", {}, 0, 2, {{0, 0, 0x1007}, {0, 1, 0x100F}}},
        {"erase uses the reverse Attribute", E + "[7mX" + E + "[2J", {""}, 0, 0, {{3, 3, 0x1007}}},
        {"ED 0 resets the attribute", E + "[31mA" + E + "[JB", {"AB"}, 0, 2, {{0, 0, 1}, {0, 1, 7}}},
        {"huge value ignored", E + "[99999999999999999931mX", {}, 0, 1, {{0, 0, 7}}},
    };
    for (const Case& c : cases) RunCase(c);
}

}  // namespace
}  // namespace norva::test
