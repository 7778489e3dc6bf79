// Terminal core tests: line-drawing translation, literal runs, sequence collection, hooks and resets.
#include "screen_fixture.h"

#include <iconv.h>

#include <map>

namespace norva::test {
namespace {

const std::string E = "\x1b";

TEST(ScreenTranslation, SwitchTable) {
    const std::vector<Case> cases = {
        // ESC ( 0 switches the table and marks later glyphs; XlatOn follows XlatDefault.
        {"ESC ( 0 with Xlat in force", E + "(0q", {"\xC4"}, 0, 1, {{0, 0, 0x207}}, 0, true},
        {"ESC ( 0 without Xlat", E + "(0q", {"q"}, 0, 1, {{0, 0, 0x207}}},
        {"ESC ( B clears bit 9", E + "(0q" + E + "(Bq", {"\xC4q"}, 0, 2, {{0, 1, 7}}, 0, true},
        {"SO translates with Xlat", "\x0eq", {"\xC4"}, 0, 1, {{0, 0, 0x207}}, 0, true},
        {"SO without Xlat stores as is", "\x0eq", {"q"}, 0, 1, {{0, 0, 7}}},
        {"SI keeps bit 9", "\x0eq\x0fq", {"\xC4q"}, 0, 2, {{0, 1, 0x207}}, 0, true},
        {"CSI 0 I turns translation on", "\x0e" + E + "[0Iq", {"\xC4"}, 0, 1},
        {"CSI 4 I turns it off", E + "[0I\x0e" + E + "[4Iq", {"q"}, 0, 1},
        {"CSI 2 I and 3 I do nothing", E + "[0I\x0e" + E + "[2;5I" + E + "[3Iq", {"\xC4"}, 0, 1},
        {"high bytes translated", "\x0e\xfc\xa9\x85", {"\x9a\x43 "}, 0, 3, {}, 0, true},
        {"box drawing letters", "\x0ejklmnqtuvwx", {"\xD9\xBF\xDA\xC0\xC5\xC4\xC3\xB4\xC1\xC2"}, 1, 1, {}, 0, true},
        {"sequence bytes are not translated", "\x0e" + E + "[1mq", {"\xC4"}, 0, 1, {{0, 0, 0x20F}}, 0, true},
        {"colour clears bit 9, table stays", "\x0eq" + E + "[32mq", {"\xC4\xC4"}, 0, 2, {{0, 1, 0x202}}, 0, true},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ScreenTranslation, LiteralRunTable) {
    const std::vector<Case> cases = {
        {"odd bytes kept", E + "[1;4IABCD", {"BD"}, 0, 2},
        {"default one byte", E + "[1I\rA", {"\rA"}, 0, 2},
        {"controls are stored raw", E + "[1;2I\x07" + E + "X", {"\x1bX"}, 0, 2},
        {"no translation inside the run", "\x0e" + E + "[1;1Iq", {"q"}, 0, 1, {}, 0, true},
        {"zero length", E + "[1;0IA", {"A"}, 0, 1},
    };
    for (const Case& c : cases) RunCase(c);
}

// Checks every Latin-1 byte of the line-drawing table against glibc's CP437
// conversion. The table keeps a few board-specific choices; those are listed.
TEST(ScreenTranslation, HighHalfMatchesCodePage437) {
    const std::map<int, int> boardChoices = {
        {0xA0, 0xB1}, {0xA4, 0x0F}, {0xA6, 0xB3}, {0xA7, 0x15}, {0xA8, 0x20}, {0xA9, 0x43}, {0xAD, 0xC4},
        {0xAE, 0x52}, {0xAF, 0xC4}, {0xB3, 0x20}, {0xB4, 0x27}, {0xB6, 0x14}, {0xB8, 0x2C}, {0xB9, 0x20},
        {0xBE, 0x20}, {0xC0, 0x41}, {0xC1, 0x41}, {0xC2, 0x41}, {0xC3, 0x41}, {0xC8, 0x45}, {0xC9, 0x45},
        {0xCA, 0x45}, {0xCB, 0x45}, {0xCC, 0x45}, {0xCD, 0x49}, {0xCE, 0x49}, {0xCF, 0x49}, {0xD0, 0x44},
        {0xD2, 0x4F}, {0xD3, 0x4F}, {0xD4, 0x4F}, {0xD5, 0x4F}, {0xD6, 0x4F}, {0xD7, 0x78}, {0xD8, 0xED},
        {0xD9, 0x55}, {0xDA, 0x55}, {0xDB, 0x55}, {0xDC, 0x55}, {0xDD, 0x59}, {0xDE, 0x70}, {0xE3, 0x61},
        {0xEF, 0x49}, {0xF0, 0x64}, {0xF5, 0x6F}, {0xF8, 0xED}, {0xFC, 0x9A}, {0xFD, 0x79}, {0xFE, 0x70},
    };
    iconv_t cd = iconv_open("CP437", "LATIN1");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0xA0; b <= 0xFF; ++b) {
        char in = static_cast<char>(b), out = 0;
        char* ip = &in;
        char* op = &out;
        std::size_t il = 1, ol = 1;
        const bool mapped = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const auto it = boardChoices.find(b);
        if (it != boardChoices.end())
            EXPECT_EQ(LineDrawXlat[b], it->second) << std::hex << b;
        else
            EXPECT_TRUE(mapped && LineDrawXlat[b] == static_cast<std::uint8_t>(out)) << std::hex << b;
    }
    iconv_close(cd);
    for (int b = 0; b < 0x80; ++b) {
        if (std::string_view("jklmnqtuvwx").find(static_cast<char>(b)) == std::string_view::npos) {
            EXPECT_EQ(LineDrawXlat[b], b);
        }
    }
    for (int b = 0x80; b < 0xA0; ++b) EXPECT_EQ(LineDrawXlat[b], 0x20);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(PlainXlat[b], b);
}

TEST(ScreenParser, CollectionTable) {
    const std::vector<Case> cases = {
        {"ESC c shows c", E + "c", {"c"}, 0, 1},
        {"ESC [ > c shows c", E + "[>c", {"c"}, 0, 1},
        {"ESC # 8 shows #8", E + "#8", {"#8"}, 0, 2},
        {"ESC ESC shows the second", E + E + "A", {"\x1b" "A"}, 0, 2},
        {"ESC CR stores CR", E + "\rA", {"\rA"}, 0, 2},
        {"ignored finals", E + "E" + E + "H" + E + "=" + E + ">" + E + "<" + E + "\x07" + "A", {"A"}, 0, 1},
        {"modes 1 and 4 do nothing", E + "[?1h" + E + "[4hA", {"A"}, 0, 1},
        {"designations consumed", E + ")0" + E + "*B" + E + "+\x1b" + "A", {"A"}, 0, 1},
        {"SP sequence ignored", E + " FA", {"A"}, 0, 1},
        {"digits then final ignored", E + "5xA", {"A"}, 0, 1},
        {"no reports", E + "[5n" + E + "[6n" + E + "[c" + E + "[0gA", {"A"}, 0, 1},
        {"CR inside CSI ends it and is lost", "xy" + E + "[1\rA", {"xyA"}, 0, 3},
        {"LF inside CSI ends it and is lost", "ab" + E + "[\nc", {"abc"}, 0, 3},
        {"ESC inside CSI ends it and is lost", "ab" + E + "[3" + E + "[31mc", {"ab[31mc"}, 0, 7},
        {"OSC ended by BEL", E + "]0;title\x07" + "A", {"A"}, 0, 1},
        {"OSC ended by ESC backslash", E + "]0;title" + E + "\\A", {"A"}, 0, 1},
        {"OSC cut by a new sequence", E + "]0;t" + E + "[31mA", {"A"}, 0, 1, {{0, 0, 1}}},
        {"long OSC dropped whole", E + "]2;" + std::string(300, 't') + "\x07" + "A", {"A"}, 0, 1},
        {"OSC keeps controls", E + "]0;a\rb\n\x07" + "A", {"A"}, 0, 1},
        {"C0 bytes are glyphs", "\x01\x0b\x0c\x1c\x7f", {"\x01\x0b\x0c\x1c\x7f"}, 0, 5},
        {"NUL ignored", std::string("a\0b", 3), {"ab"}, 0, 2},
        {"modes", E + "[?7l" + E + "[?25l" + E + "[?1000h", {}, 0, 0},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ScreenParser, OverlongSequenceBeepsOnceAndShowsTheRest) {
    for (int chunk : ChunkSizes()) {
        TScreen s;
        MakeSmall(s);
        int beeps = 0;
        s.OnInfoBeep = [&] { ++beeps; };
        Feed(s, E + "[" + std::string(79, '1') + "mA", chunk);
        EXPECT_EQ(beeps, 1) << chunk;
        EXPECT_EQ(RowText(s, 0), Pad("mA")) << chunk;
        EXPECT_FALSE(s.InEscape);
        beeps = 0;
        Feed(s, E + "[" + std::string(78, '1') + "m", chunk);  // 79 bytes collected: no beep
        EXPECT_EQ(beeps, 0) << chunk;
    }
}

TEST(ScreenParser, HooksAndModes) {
    TScreen s;
    int bells = 0, cursor = 0;
    s.OnBell = [&](TScreen& from) {
        EXPECT_EQ(&from, &s);
        ++bells;
    };
    s.OnCursorVisible = [&](TScreen&) { ++cursor; };
    s.OnChar = [](TScreen&, std::uint8_t& ch) {
        if (ch == 'a') ch = 'b';
    };
    s.FeedString("a\x07");
    EXPECT_EQ(bells, 1);
    EXPECT_TRUE(s.AllInvalid);
    EXPECT_EQ(s.LineAt(0).Text[0], 'b');
    s.FeedString("\x1b[?25l");
    EXPECT_TRUE(s.CursorHidden);
    s.FeedString("\x1b[?25h");
    EXPECT_FALSE(s.CursorHidden);
    EXPECT_EQ(cursor, 2);
    s.FeedString("\x1b[25l");  // without "?": ignored
    EXPECT_FALSE(s.CursorHidden);
    s.FeedString("\x1b[?1000h\x1b[?7l");
    EXPECT_TRUE(s.MouseMode);
    EXPECT_FALSE(s.AutoWrap);
    s.FeedString("\x1b[?1000l\x1b[?7h");
    EXPECT_FALSE(s.MouseMode);
    EXPECT_TRUE(s.AutoWrap);
}

TEST(ScreenParser, ResetParserForgetsHalfReadState) {
    const std::string leftovers[] = {E + "[31", E + "]0;tit", E + "(", E + "[1;9I", "\x0e" + E + "[0I" + E + "(0",
                                     E + "[7;4;31m"};
    for (const std::string& tail : leftovers) {
        TScreen s;
        MakeSmall(s);
        s.FeedString(tail);
        s.ResetParser();
        s.FeedString("qA");
        EXPECT_EQ(RowText(s, 0), Pad("qA")) << tail.substr(1);
        EXPECT_EQ(s.LineAt(0).Attr[0], 7) << tail.substr(1);
        EXPECT_EQ(s.LineAt(0).Attr[1], 7) << tail.substr(1);
    }
}

}  // namespace
}  // namespace norva::test
