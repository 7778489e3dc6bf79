// Colour text lines: parsing into text and attribute words, and writing them back.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/colortext.h"
#include "shared/sgr.h"

using norva::AttrBlock;
using norva::SgrState;
using norva::TColorStringList;

namespace {

// The link bit, OR'd into the word of each text byte that lies inside a found link.
constexpr uint16_t L = norva::attr::kLink;

std::vector<uint16_t> Repeat(uint16_t w, size_t n) { return std::vector<uint16_t>(n, w); }
std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One AddLine case: the line added, the text and words it must leave, and the running word
// afterwards.
struct AddCase {
    const char* name;
    std::string before;  // a line added first, to set the running word
    std::string line;
    std::string text;
    // nullopt means GetAttrs must return nullptr, which the store uses for a line with no
    // attribute block.
    std::optional<std::vector<uint16_t>> words;  // nullopt: no block
    uint16_t after;
};

// Both raw lines are 155 bytes, 150 of them text, with the red sequence starting at raw offset 130
// or 141; the cases show how far into a raw line sequences are still read before it is cut to 120
// bytes.
const std::string k150 = std::string(130, 'a') + "\x1b[31m" + std::string(20, 'b');
const std::string k150Late = std::string(141, 'a') + "\x1b[31m" + std::string(9, 'b');

std::vector<AddCase> AddCases() {
    return {
        {"bold yellow", "", "\x1b[1;33mab", "ab", Repeat(0x0B, 2), 0x0B},
        {"carries to next line", "\x1b[1;33m", "cd", "cd", Repeat(0x0B, 2), 0x0B},
        {"ESC[m resets, block kept", "\x1b[1;33m", "\x1b[mX", "X", Repeat(7, 1), 7},
        {"ESC[0m from default: no block", "", "\x1b[0mX", "X", std::nullopt, 7},
        {"ESC[;1m resets then bold", "\x1b[44;33m", "\x1b[;1mX", "X", Repeat(0x0F, 1), 0x0F},
        {"underline ignored", "\x1b[1;33m", "\x1b[4mX", "X", Repeat(0x0B, 1), 0x0B},
        {"reverse ignored", "\x1b[1;33m", "\x1b[7mX", "X", Repeat(0x0B, 1), 0x0B},
        {"ESC[K vanishes", "", "a\x1b[Kb", "ab", std::nullopt, 7},
        {"ESC[2J then colour", "", "\x1b[2J\x1b[33mX", "X", Repeat(3, 1), 3},
        {"completed param before bad final", "", "\x1b[1;2JX", "X", Repeat(0x0F, 1), 0x0F},
        {"lone ESC is text", "", "a\x1b" "b", "a\x1b" "b", std::nullopt, 7},
        {"trailing ESC is text", "\x1b[31m", "ab\x1b", "ab\x1b", Repeat(1, 3), 1},
        {"cut sequence applies completed params only", "", "\x1b[1;31", "", std::nullopt, 0x0F},
        {"sequences only: empty, no block", "", "\x1b[1;31m", "", std::nullopt, 0x09},
        {"overflow counts as 0", "\x1b[1;33m", "\x1b[99999999999mX", "X", Repeat(7, 1), 7},
        {"signed 32-bit overflow counts as 0", "\x1b[1;33m", "\x1b[2147483648mX", "X", Repeat(7, 1), 7},
        {"largest 32-bit value is ignored", "\x1b[1;33m", "\x1b[2147483647mX", "X", Repeat(0x0B, 1), 0x0B},
        {"blink background foreground", "", "\x1b[5;41;32mX", "X", Repeat(0x92, 1), 0x92},
        {"plain 300 bytes whole", "", std::string(300, 'p'), std::string(300, 'p'), std::nullopt, 7},
        {"300 bytes with a sequence cut to 120", "", std::string(150, 'p') + "\x1b[m" + std::string(150, 'p'),
         std::string(120, 'p'), std::nullopt, 7},
        {"colour after byte 130", "", k150, std::string(120, 'a'), Repeat(7, 120), 1},
        {"colour after byte 141 never seen", "", k150Late, std::string(120, 'a'), std::nullopt, 7},
        {"link ends at comma", "", "see http://a.b/c, more", "see http://a.b/c, more",
         Join({Repeat(7, 4), Repeat(7 | L, 12), Repeat(7, 6)}), 7},
        {"link ends at quote and space, next found", "", "\"http://x\" ftp://y", "\"http://x\" ftp://y",
         Join({Repeat(7, 1), Repeat(7 | L, 8), Repeat(7, 2), Repeat(7 | L, 7)}), 7},
        {"table order: ftp before http unmarked", "", "ftp://x.y http://a.b", "ftp://x.y http://a.b",
         Join({Repeat(7, 10), Repeat(7 | L, 10)}), 7},
        {"capitals are no link", "", "HTTP://A.B", "HTTP://A.B", std::nullopt, 7},
        {"reset keeps the link bit", "", "\x1b[1;33mhttp://x\x1b[my z", "http://xy z",
         Join({Repeat(0x0B | L, 8), Repeat(7 | L, 1), Repeat(7, 2)}), 7},
        {"link found at raw position", "", "\x1b[31mgo http://x", "go http://x",
         Join({Repeat(1, 3), Repeat(1 | L, 8)}), 1},
        {"link bit never carries", "http://a", "b", "b", std::nullopt, 7},
    };
}

TEST(ColorStringListTest, AddLineTable) {
    for (const AddCase& c : AddCases()) {
        SCOPED_TRACE(c.name);
        TColorStringList s;
        // Only cases with a non-empty before add it, so the checked line is always the last one.
        if (!c.before.empty()) s.AddLine(c.before);
        s.AddLine(c.line);
        const int i = s.Count() - 1;
        EXPECT_EQ(s.Line(i), c.text);
        const AttrBlock* a = s.GetAttrs(i);
        if (c.words) {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(*a, *c.words);
        } else {
            EXPECT_EQ(a, nullptr);
        }
        EXPECT_EQ(s.RunningWord(), c.after);
    }
}

// Indices outside 0..Count()-1, negative ones included, give nullptr rather than failing.
TEST(ColorStringListTest, ClearLoadAndRangeChecks) {
    TColorStringList s;
    s.AddLine("\x1b[1;33mab");
    EXPECT_EQ(s.GetAttrs(-1), nullptr);
    EXPECT_EQ(s.GetAttrs(1), nullptr);
    const std::vector<std::string> src = {"plain", "\x1b[31mred"};
    s.LoadFromStrings(src);  // starts from a cleared store: "plain" is not bold yellow
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.GetAttrs(0), nullptr);
    ASSERT_NE(s.GetAttrs(1), nullptr);
    EXPECT_EQ(s.RunningWord(), 1);
    // A null source leaves an empty store and the running word back at the default 7.
    s.LoadFromStrings(nullptr);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.RunningWord(), 7);
}

// Any bytes are a valid line: the store never grows a block of another size than its
// text, keeps coloured lines to 120 bytes and never carries bits above 7.
TEST(ColorStringListTest, ArbitraryBytesKeepTheInvariants) {
    // A fixed seed makes every run feed the same 5000 lines.
    std::mt19937 rng(5);
    const std::string pieces[] = {"\x1b", "[", "m", ";", "1", "3", "4", "9", "h", "http://", "ftp://", " ", ",",
                                  "\xa4", "\x5c", "\x1b[", "\x1b[1;3", "x"};
    TColorStringList s;
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        const size_t n = rng() % 80;
        for (size_t k = 0; k < n; ++k) line += pieces[rng() % std::size(pieces)];
        // The one case where AddLine must keep the line byte for byte with no block: the default
        // running word, no ESC, and FindLink from position 1 finding nothing. Any other line may
        // be cut, but never beyond 120 bytes.
        const bool plain = s.RunningWord() == 7 && line.find('\x1b') == std::string::npos &&
                           TColorStringList::FindLink(line, 1) == 0;
        s.AddLine(line);
        const int last = s.Count() - 1;
        const AttrBlock* a = s.GetAttrs(last);
        if (plain) {
            EXPECT_EQ(s.Line(last), line);
            EXPECT_EQ(a, nullptr);
        } else {
            EXPECT_LE(s.Line(last).size(), 120u);
        }
        if (a) {
            ASSERT_EQ(a->size(), s.Line(last).size());
            // Bits 9 and above never appear in a stored word, and the running word below never
            // holds bit 8 or above.
            for (uint16_t w : *a) ASSERT_EQ(w & 0xFE00, 0);
        }
        ASSERT_EQ(s.RunningWord() & 0xFF00, 0);
    }
}

TEST(ColorStringListTest, FindLink) {
    struct Case {
        std::string text;
        int from, expect;
    } cases[] = {
        {"xx http://a", 1, 4},
        {"ftp://a http://b", 1, 9},
        {"mailto:a news://b", 1, 1},
        {"ftp://a http://b", 2, 9},
        {"a http://b", 4, 0},
        {"a http://b", 50, 0},
        {std::string(300, 'x') + "http://y", 1, 301},
        {std::string(300, 'x') + "http://y", 2, 0},  // beyond the 255-byte window
        {std::string(300, 'x') + "http://y", 100, 301},
        {"wais://q", 1, 1},
        {"Http://q", 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TColorStringList::FindLink(c.text, c.from), c.expect) << c.text << " " << c.from;
}

// BuildSgr takes the state by reference, so each case checks both the sequence returned and the
// state it leaves. SgrState is written as {blink, bold, background, foreground}.
struct SgrCase {
    const char* name;
    SgrState before;
    uint16_t word;
    std::string expect;
    SgrState after;
};

// Blink is written before bold, then background, then foreground. 0x92 gives 5;41;32, setting
// blink, background 1 and foreground 2. Turning bold or blink off costs a reset ("0;") followed by
// the remaining attributes. A change back to the default that would read 37 or 40;37 is written as
// ESC[m, yet a lone 40 stays as it is.
TEST(SgrTest, HeadsColoursAndShortening) {
    const SgrState def;
    const SgrState blinkOn{true, false, 0, 7}, boldOn{false, true, 0, 7}, both{true, true, 0, 7};
    const SgrCase cases[] = {
        {"blink+bold from off", def, 0x8F, "\x1b[5;1m", both},
        {"blink+bold, blink on", blinkOn, 0x8F, "\x1b[1m", both},
        {"blink+bold, bold on", boldOn, 0x8F, "\x1b[5m", both},
        {"blink+bold, both on", both, 0x8F, "", both},
        {"blink from off", def, 0x87, "\x1b[5m", blinkOn},
        {"blink, blink on", blinkOn, 0x87, "", blinkOn},
        {"bold from off", def, 0x0F, "\x1b[1m", boldOn},
        {"bold, bold on", boldOn, 0x0F, "", boldOn},
        {"bold after blink resets", blinkOn, 0x0F, "\x1b[0;1;37m", boldOn},
        {"neither from off", def, 0x07, "", def},
        {"neither after bold resets", boldOn, 0x07, "\x1b[0;37m", def},
        {"blink after bold resets", boldOn, 0x87, "\x1b[0;5;37m", blinkOn},
        {"blink after bold keeps colours", SgrState{false, true, 4, 3}, 0xC3, "\x1b[0;5;44;33m",
         SgrState{true, false, 4, 3}},
        {"bold yellow", def, 0x0B, "\x1b[1;33m", SgrState{false, true, 0, 3}},
        {"after bold yellow", SgrState{false, true, 0, 3}, 0x43, "\x1b[0;44;33m", SgrState{false, false, 4, 3}},
        {"blink red green", def, 0x92, "\x1b[5;41;32m", SgrState{true, false, 1, 2}},
        {"black foreground", def, 0x70, "\x1b[47;30m", SgrState{false, false, 7, 0}},
        {"black on black", def, 0x00, "\x1b[40;30m", SgrState{false, false, 0, 0}},
        {"same background not repeated", SgrState{false, false, 4, 3}, 0x41, "\x1b[31m",
         SgrState{false, false, 4, 1}},
        {"background off, same fg", SgrState{false, false, 4, 7}, 0x07, "\x1b[40m", def},
        {"40;37 shortened", SgrState{false, false, 4, 3}, 0x07, "\x1b[m", def},
        {"37 shortened", SgrState{false, false, 0, 3}, 0x07, "\x1b[m", def},
    };
    for (const SgrCase& c : cases) {
        SCOPED_TRACE(c.name);
        SgrState st = c.before;
        EXPECT_EQ(norva::BuildSgr(c.word, st), c.expect);
        EXPECT_EQ(st, c.after);
    }
    // The third argument, true, adds underline: from the default state a default word then yields
    // only ESC[4m.
    SgrState st;
    EXPECT_EQ(norva::BuildSgr(0x07, st, true), "\x1b[4m");
}

TEST(SgrTest, EncodeColorLineTable) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint16_t> words;
        size_t start, end;
        norva::TrimTail trim;
        std::string expect;
    };
    using norva::TrimTail;
    // The range is clamped to the text, so an end of 99 on "abc" stops at 3 and a start past the
    // end gives "". ESC[m closes the line only once a sequence has been written. With WhenBgOff,
    // trailing blanks whose background is off are dropped after their sequence has already been
    // written, as "blanks trimmed after reset" shows. Neither the link bit nor bit 9 produces a
    // sequence.
    const Case cases[] = {
        {"all default, trimmed", "ab  ", Repeat(7, 4), 0, 4, TrimTail::WhenBgOff, "ab"},
        {"default then bold", "ab", {7, 0x0B}, 0, 2, TrimTail::WhenBgOff, "a\x1b[1;33mb\x1b[m"},
        {"link splits without a sequence", "abcd", {0x0B, 0x0B | L, 0x0B | L, 0x0B}, 0, 4, TrimTail::WhenBgOff,
         "\x1b[1;33mabcd\x1b[m"},
        {"range ends in leading default run", "abc", {7, 7, 0x0B}, 0, 2, TrimTail::WhenBgOff, "ab"},
        {"range past the end is lowered", "abc", {7, 7, 0x0B}, 1, 99, TrimTail::WhenBgOff, "b\x1b[1;33mc\x1b[m"},
        {"start past end", "abc", {7, 7, 0x0B}, 9, 99, TrimTail::WhenBgOff, ""},
        {"bold yellow then blue background", "ab", {0x0B, 0x43}, 0, 2, TrimTail::WhenBgOff,
         "\x1b[1;33ma\x1b[0;44;33mb\x1b[m"},
        {"blanks trimmed after reset", "abcd  ", {7, 7, 0x1B, 0x1B, 7, 7}, 0, 6, TrimTail::WhenBgOff,
         "ab\x1b[1;41;33mcd\x1b[0;40;37m\x1b[m"},
        {"blanks kept in block mode", "abcd  ", {7, 7, 0x1B, 0x1B, 7, 7}, 0, 6, TrimTail::Never,
         "ab\x1b[1;41;33mcd\x1b[0;40;37m  \x1b[m"},
        {"blanks kept on a background", "xy  ", {0x0E, 0x0E, 0x47, 0x47}, 0, 4, TrimTail::WhenBgOff,
         "\x1b[1;36mxy\x1b[0;44;37m  \x1b[m"},
        {"last cell of another colour", "abcd", {7, 7, 7, 0x1B}, 0, 4, TrimTail::WhenBgOff,
         "abc\x1b[1;41;33md\x1b[m"},
        {"unwritten bits give no sequence", "ab=", {0x0B, 0x0B, 0x020B}, 0, 3, TrimTail::WhenBgOff,
         "\x1b[1;33mab=\x1b[m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(norva::EncodeColorLine(c.text, c.words.data(), c.start, c.end, c.trim), c.expect);
    }
    // A sixth argument of 0x8000 lets bit 15 of a word emit underline.
    const std::vector<uint16_t> ul = {0x8007};
    EXPECT_EQ(norva::EncodeColorLine("u", ul.data(), 0, 1, TrimTail::WhenBgOff, 0x8000), "\x1b[4mu\x1b[m");
}

// Encoding then parsing gives back the text and the words, save for the blanks the
// encoder trims at the end of a line whose background is off.
TEST(SgrTest, RoundTripOverGeneratedLines) {
    std::mt19937 rng(1234);
    const std::string alphabet = " abcxyz019;m[\xa4\x5c\xb1";
    // Default 7 appears twice, so runs go back to default more often.
    const uint16_t palette[] = {7, 7, 0x0B, 0x0F, 0x87, 0x8F, 0x43, 0x70, 0x00, 0x92, 0x17, 0x01, 0xC6};
    for (int iter = 0; iter < 3000; ++iter) {
        const size_t n = rng() % 60;
        std::string text;
        std::vector<uint16_t> words;
        uint16_t w = 7;
        for (size_t i = 0; i < n; ++i) {
            if (rng() % 4 == 0) w = palette[rng() % std::size(palette)];
            text.push_back(alphabet[rng() % alphabet.size()]);
            words.push_back(w);
        }
        const std::string line = norva::EncodeColorLine(text, words.data(), 0, n);

        // The model: the tail of blanks of the last run goes when its background is off.
        std::string expText = text;
        std::vector<uint16_t> expWords = words;
        bool allDefault = true;
        for (uint16_t x : words) allDefault = allDefault && x == 7;
        // The trim model: with an empty line nothing goes. If every word is default, every
        // trailing blank (a byte of 0x20 or below) goes. Otherwise the blanks go only while they
        // share the last word and that word's background bits (4-6) are 0. A last run of 0x0B
        // loses its blanks, while one of 0x43 keeps them.
        if (n > 0 && (allDefault || ((words.back() >> 4) & 7) == 0)) {
            const uint16_t last = words.back();
            while (!expText.empty() && static_cast<unsigned char>(expText.back()) <= 0x20 &&
                   (allDefault || expWords.back() == last)) {
                expText.pop_back();
                expWords.pop_back();
            }
        }

        TColorStringList s;
        s.AddLine(line);
        ASSERT_EQ(s.Line(0), expText) << "line " << iter;
        const AttrBlock* a = s.GetAttrs(0);
        // A missing block stands for every byte carrying the default 7.
        const std::vector<uint16_t> got = a ? *a : std::vector<uint16_t>(expText.size(), 7);
        ASSERT_EQ(got, expWords) << "line " << iter;
        // Each encoded line ends with ESC[m or has no sequence at all, so nothing carries over to
        // the next line.
        ASSERT_EQ(s.RunningWord(), 7);
    }
}

}  // namespace
