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
        {.name = "ESC ( 0 with Xlat in force", .input = E + "(0q", .rows = {"\xC4"}, .row = 0, .col = 1, .attrs = {{0, 0, 0x207}}, .back = 0, .xlat = true},
        {.name = "ESC ( 0 without Xlat", .input = E + "(0q", .rows = {"q"}, .row = 0, .col = 1, .attrs = {{0, 0, 0x207}}},
        {.name = "ESC ( B clears bit 9", .input = E + "(0q" + E + "(Bq", .rows = {"\xC4q"}, .row = 0, .col = 2, .attrs = {{0, 1, 7}}, .back = 0, .xlat = true},
        {.name = "SO translates with Xlat", .input = "\x0eq", .rows = {"\xC4"}, .row = 0, .col = 1, .attrs = {{0, 0, 0x207}}, .back = 0, .xlat = true},
        {.name = "SO without Xlat stores as is", .input = "\x0eq", .rows = {"q"}, .row = 0, .col = 1, .attrs = {{0, 0, 7}}},
        {.name = "SI keeps bit 9", .input = "\x0eq\x0fq", .rows = {"\xC4q"}, .row = 0, .col = 2, .attrs = {{0, 1, 0x207}}, .back = 0, .xlat = true},
        {.name = "CSI 0 I turns translation on", .input = "\x0e" + E + "[0Iq", .rows = {"\xC4"}, .row = 0, .col = 1},
        {.name = "CSI 4 I turns it off", .input = E + "[0I\x0e" + E + "[4Iq", .rows = {"q"}, .row = 0, .col = 1},
        {.name = "CSI 2 I and 3 I do nothing", .input = E + "[0I\x0e" + E + "[2;5I" + E + "[3Iq", .rows = {"\xC4"}, .row = 0, .col = 1},
        {.name = "high bytes translated", .input = "\x0e\xfc\xa9\x85", .rows = {"\x9a\x43 "}, .row = 0, .col = 3, .attrs = {}, .back = 0, .xlat = true},
        {.name = "box drawing letters", .input = "\x0ejklmnqtuvwx", .rows = {"\xD9\xBF\xDA\xC0\xC5\xC4\xC3\xB4\xC1\xC2"}, .row = 1, .col = 1, .attrs = {}, .back = 0, .xlat = true},
        {.name = "sequence bytes are not translated", .input = "\x0e" + E + "[1mq", .rows = {"\xC4"}, .row = 0, .col = 1, .attrs = {{0, 0, 0x20F}}, .back = 0, .xlat = true},
        {.name = "colour clears bit 9, table stays", .input = "\x0eq" + E + "[32mq", .rows = {"\xC4\xC4"}, .row = 0, .col = 2, .attrs = {{0, 1, 0x202}}, .back = 0, .xlat = true},
    };
    for (const Case& c : cases) RunCase(c);
}

// Of the n bytes after CSI 1;n I, those with an odd count left, counting themselves, are stored
// raw without translation, and the rest are dropped. With n = 4, A B C D leave B and D; with n =
// 2, the BEL goes and the ESC is stored. With n = 0 nothing is taken, and a missing n means 1.
TEST(ScreenTranslation, LiteralRunTable) {
    const std::vector<Case> cases = {
        {.name = "odd bytes kept", .input = E + "[1;4IABCD", .rows = {"BD"}, .row = 0, .col = 2},
        {.name = "default one byte", .input = E + "[1I\rA", .rows = {"\rA"}, .row = 0, .col = 2},
        {.name = "controls are stored raw", .input = E + "[1;2I\x07" + E + "X", .rows = {"\x1bX"}, .row = 0, .col = 2},
        {.name = "no translation inside the run", .input = "\x0e" + E + "[1;1Iq", .rows = {"q"}, .row = 0, .col = 1, .attrs = {}, .back = 0, .xlat = true},
        {.name = "zero length", .input = E + "[1;0IA", .rows = {"A"}, .row = 0, .col = 1},
    };
    for (const Case& c : cases) RunCase(c);
}

// Checks every Latin-1 byte of the line-drawing table against glibc's CP437
// conversion. The table keeps a few board-specific choices; those are listed.
TEST(ScreenTranslation, HighHalfMatchesCodePage437) {
    // Latin-1 bytes whose table entries are checked against these values instead of against the
    // CP437 conversion.
    const std::map<int, int> boardChoices = {
        {0xA0, 0xB1}, {0xA4, 0x0F}, {0xA6, 0xB3}, {0xA7, 0x15}, {0xA8, 0x20}, {0xA9, 0x43}, {0xAD, 0xC4},
        {0xAE, 0x52}, {0xAF, 0xC4}, {0xB3, 0x20}, {0xB4, 0x27}, {0xB6, 0x14}, {0xB8, 0x2C}, {0xB9, 0x20},
        {0xBE, 0x20}, {0xC0, 0x41}, {0xC1, 0x41}, {0xC2, 0x41}, {0xC3, 0x41}, {0xC8, 0x45}, {0xC9, 0x45},
        {0xCA, 0x45}, {0xCB, 0x45}, {0xCC, 0x45}, {0xCD, 0x49}, {0xCE, 0x49}, {0xCF, 0x49}, {0xD0, 0x44},
        {0xD2, 0x4F}, {0xD3, 0x4F}, {0xD4, 0x4F}, {0xD5, 0x4F}, {0xD6, 0x4F}, {0xD7, 0x78}, {0xD8, 0xED},
        {0xD9, 0x55}, {0xDA, 0x55}, {0xDB, 0x55}, {0xDC, 0x55}, {0xDD, 0x59}, {0xDE, 0x70}, {0xE3, 0x61},
        {0xEF, 0x49}, {0xF0, 0x64}, {0xF5, 0x6F}, {0xF8, 0xED}, {0xFC, 0x9A}, {0xFD, 0x79}, {0xFE, 0x70},
    };
    // iconv_open takes the target first, so this converts Latin-1 to CP437; (iconv_t)-1 means that
    // conversion is unavailable.
    iconv_t cd = iconv_open("CP437", "LATIN1");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0xA0; b <= 0xFF; ++b) {
        char in = static_cast<char>(b), out = 0;
        char* ip = &in;
        char* op = &out;
        std::size_t il = 1, ol = 1;
        // A byte with no CP437 form makes iconv return (size_t)-1 and fails the check below unless
        // it is listed.
        const bool mapped = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
        // Null buffers reset the conversion state, so one byte's result cannot carry into the
        // next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const auto it = boardChoices.find(b);
        if (it != boardChoices.end())
            EXPECT_EQ(LineDrawXlat[b], it->second) << std::hex << b;
        else
            EXPECT_TRUE(mapped && LineDrawXlat[b] == static_cast<std::uint8_t>(out)) << std::hex << b;
    }
    iconv_close(cd);
    // ASCII bytes other than the eleven box-drawing letters translate to themselves.
    for (int b = 0; b < 0x80; ++b) {
        if (std::string_view("jklmnqtuvwx").find(static_cast<char>(b)) == std::string_view::npos) {
            EXPECT_EQ(LineDrawXlat[b], b);
        }
    }
    // Bytes 0x80..0x9F translate to a space, and PlainXlat maps every byte to itself.
    for (int b = 0x80; b < 0xA0; ++b) EXPECT_EQ(LineDrawXlat[b], 0x20);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(PlainXlat[b], b);
}

// ESC c and ESC [ > c show c, and ESC # 8 shows #8, while E, H, =, >, < and BEL after ESC vanish,
// as do designations. CR, LF or ESC inside a CSI ends it and is lost, so the rest of ESC [3 ESC
// [31m shows as text. An OSC ends at BEL or ESC \. A new sequence cuts it short and then takes
// effect, and an OSC of 300 bytes is still dropped whole. C0 bytes with no meaning here are stored
// as glyphs, and NUL is skipped.
TEST(ScreenParser, CollectionTable) {
    const std::vector<Case> cases = {
        {.name = "ESC c shows c", .input = E + "c", .rows = {"c"}, .row = 0, .col = 1},
        {.name = "ESC [ > c shows c", .input = E + "[>c", .rows = {"c"}, .row = 0, .col = 1},
        {.name = "ESC # 8 shows #8", .input = E + "#8", .rows = {"#8"}, .row = 0, .col = 2},
        {.name = "ESC ESC shows the second", .input = E + E + "A", .rows = {"\x1b" "A"}, .row = 0, .col = 2},
        {.name = "ESC CR stores CR", .input = E + "\rA", .rows = {"\rA"}, .row = 0, .col = 2},
        {.name = "ignored finals", .input = E + "E" + E + "H" + E + "=" + E + ">" + E + "<" + E + "\x07" + "A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "modes 1 and 4 do nothing", .input = E + "[?1h" + E + "[4hA", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "designations consumed", .input = E + ")0" + E + "*B" + E + "+\x1b" + "A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "SP sequence ignored", .input = E + " FA", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "digits then final ignored", .input = E + "5xA", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "no reports", .input = E + "[5n" + E + "[6n" + E + "[c" + E + "[0gA", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "CR inside CSI ends it and is lost", .input = "xy" + E + "[1\rA", .rows = {"xyA"}, .row = 0, .col = 3},
        {.name = "LF inside CSI ends it and is lost", .input = "ab" + E + "[\nc", .rows = {"abc"}, .row = 0, .col = 3},
        {.name = "ESC inside CSI ends it and is lost", .input = "ab" + E + "[3" + E + "[31mc", .rows = {"ab[31mc"}, .row = 0, .col = 7},
        {.name = "OSC ended by BEL", .input = E + "]0;title\x07" + "A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "OSC ended by ESC backslash", .input = E + "]0;title" + E + "\\A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "OSC cut by a new sequence", .input = E + "]0;t" + E + "[31mA", .rows = {"A"}, .row = 0, .col = 1, .attrs = {{0, 0, 1}}},
        {.name = "long OSC dropped whole", .input = E + "]2;" + std::string(300, 't') + "\x07" + "A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "OSC keeps controls", .input = E + "]0;a\rb\n\x07" + "A", .rows = {"A"}, .row = 0, .col = 1},
        {.name = "C0 bytes are glyphs", .input = "\x01\x0b\x0c\x1c\x7f", .rows = {"\x01\x0b\x0c\x1c\x7f"}, .row = 0, .col = 5},
        {.name = "NUL ignored", .input = std::string("a\0b", 3), .rows = {"ab"}, .row = 0, .col = 2},
        {.name = "modes", .input = E + "[?7l" + E + "[?25l" + E + "[?1000h", .rows = {}, .row = 0, .col = 0},
    };
    for (const Case& c : cases) RunCase(c);
}

// A sequence that collects 80 bytes, the [ and 79 digits, beeps once through OnInfoBeep and is
// dropped, leaving its final m and the next byte to show as text. Feeding it in every chunk size
// checks that the count and parser state carry across FeedString calls.
TEST(ScreenParser, OverlongSequenceBeepsOnceAndShowsTheRest) {
    for (int chunk : ChunkSizes()) {
        TScreen s;
        MakeSmall(s);
        int beeps = 0;
        s.OnInfoBeep = [&] { ++beeps; };
        Feed(s, E + "[" + std::string(79, '1') + "mA", chunk);
        EXPECT_EQ(beeps, 1) << chunk;
        EXPECT_EQ(RowText(s, 0), Pad("mA")) << chunk;
        EXPECT_FALSE(s.InEscape());
        beeps = 0;
        Feed(s, E + "[" + std::string(78, '1') + "m", chunk);  // 79 bytes collected: no beep
        EXPECT_EQ(beeps, 0) << chunk;
    }
}

TEST(ScreenParser, HooksAndModes) {
    TScreen s;
    int bells = 0, cursor = 0;
    // OnBell receives the screen that rang; after BEL the whole screen is marked invalid and the
    // text before it is kept.
    s.OnBell = [&](TScreen& from) {
        EXPECT_EQ(&from, &s);
        ++bells;
    };
    // Called on each ?25 change, so twice below.
    s.OnCursorVisible = [&](TScreen&) { ++cursor; };
    s.FeedString("a\x07");
    EXPECT_EQ(bells, 1);
    EXPECT_TRUE(s.AllInvalid());
    EXPECT_EQ(s.LineAt(0).Text[0], 'a');
    s.FeedString("\x1b[?25l");
    EXPECT_TRUE(s.CursorHidden());
    s.FeedString("\x1b[?25h");
    EXPECT_FALSE(s.CursorHidden());
    EXPECT_EQ(cursor, 2);
    s.FeedString("\x1b[25l");  // without "?": ignored
    EXPECT_FALSE(s.CursorHidden());
    // ?1000h sets MouseMode and ?7l clears AutoWrap; the l and h forms below undo both.
    s.FeedString("\x1b[?1000h\x1b[?7l");
    EXPECT_TRUE(s.MouseMode());
    EXPECT_FALSE(s.AutoWrap());
    s.FeedString("\x1b[?1000l\x1b[?7h");
    EXPECT_FALSE(s.MouseMode());
    EXPECT_TRUE(s.AutoWrap());
}

// Each leftover stops inside a sequence, a literal run or an OSC, or leaves translation, the table
// or the pen changed. After ResetParser, q and A show plain with attribute 7, so the reset also
// drops translation and the pen set by ESC [7;4;31m.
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
