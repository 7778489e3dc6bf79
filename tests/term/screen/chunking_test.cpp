// Terminal core tests: one board-art stream gives the same screen however it is chunked; Big5 pairs survive colour codes.
#include "screen_fixture.h"

#include <random>

#include "platform/codepage.h"

namespace norva::test {
namespace {

// Board-like art: colour changes every few bytes (also between the two bytes
// of a Big5 character), cursor jumps, line graphics, regions, scrolling,
// literal runs, titles and a few broken sequences.
std::string BoardArt(unsigned seed, int pieces) {
    std::mt19937 rng(seed);
    const std::string big5 = Encode(U"中文測試看板精華區", CodePage::Big5);
    const char* snippets[] = {"\x1b[1;33;44m", "\x1b[m",       "\x1b[0;36m",   "\x1b[7m",   "\x1b[5;31m",
                              "\r\n",          "\x1b[K",       "\x1b[J",       "\x1b[2@",   "\x1b[3P",
                              "\x1b[2X",       "\x1b[L",       "\x1b[M",       "\x1bM",     "\x1b[3;18r",
                              "\x1b[r",        "\x0eqqqx\x0f", "\x1b(0lqk\x1b(B", "\x1b[1;3IAB", "\x1b]0;t\x07",
                              "\x1b]2;t\x1b\\", "\x1b[38;5;9m", "\x1b[?7l",    "\x1b[?7h",  "\x1b" "7",
                              "\x1b" "8",        "\t",           "\b",           "\x1b[",     "\x1b[99999999999C",
                              "\x1b[0I",       "\x1b[4I"};
    std::string out;
    for (int i = 0; i < pieces; ++i) {
        switch (rng() % 5) {
        case 0: out += "\x1b[" + std::to_string(rng() % 30) + ";" + std::to_string(rng() % 90) + "H"; break;
        case 1: {
            const std::size_t at = (rng() % (big5.size() / 2)) * 2;
            out += big5.substr(at, 1) + "\x1b[3" + std::to_string(rng() % 8) + "m" + big5.substr(at + 1, 1);
            break;
        }
        case 2: out += std::string(rng() % 40, static_cast<char>('A' + rng() % 26)); break;
        default: out += snippets[rng() % (sizeof snippets / sizeof *snippets)];
        }
    }
    return out;
}

TEST(ScreenChunking, SameScreenInEveryChunking) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string art = BoardArt(seed, 4000);
        std::string first;
        for (int chunk : ChunkSizes()) {
            TScreen s;
            s.SetBackRowCount(50);
            Feed(s, art, chunk);
            const std::string dump = Dump(s);
            if (first.empty())
                first = dump;
            else
                EXPECT_EQ(dump, first) << "seed " << seed << " chunk " << chunk;
        }
    }
}

// Without auto-wrap a row takes glyphs up to its last cell (column 132, beyond the widest
// screen), which keeps the latest of the rest: in bulk as a byte at a time, dirty marks too.
TEST(ScreenChunking, RunsWithoutAutoWrapEndOnTheLastCell) {
    struct Case { const char* name; int col; int run; const char* attr; } cases[] = {
        {"short_run", 0, 10, ""},
        {"past_the_screen_edge", 70, 30, "\x1b[7m"},
        {"past_the_last_cell", 0, 150, ""},
        {"from_the_last_cell", 132, 5, "\x1b[4;31m"},
        {"one_before_the_last_cell", 131, 3, ""},
        {"big5_over_the_edge", 60, 90, "\x1b[1;33;44m"},
    };
    for (const auto& c : cases) {
        const bool big5 = std::string_view(c.name).starts_with("big5");
        std::string run;
        for (int i = 0; i < c.run; ++i)
            run += static_cast<char>(big5 ? (i % 2 ? 0x40 + i % 60 : 0xA4) : 'A' + i % 26);
        std::string first, firstDirty;
        for (int chunk : ChunkSizes()) {
            TScreen s;
            // Auto-wrap off, then blanks up to the start column of row 3 (blank cells stay as they were).
            s.FeedString("\x1b[?7l\x1b[4H" + std::string(static_cast<std::size_t>(c.col), ' '));
            s.FeedString(c.attr);
            s.ResetDirty();
            Feed(s, run + "x", chunk);
            const std::string dump = Dump(s);
            const std::string dirty = std::to_string(s.Dirty().Left) + "," + std::to_string(s.Dirty().Top) + "-" +
                                      std::to_string(s.Dirty().Right) + "," + std::to_string(s.Dirty().Bottom);
            if (first.empty()) {
                first = dump;
                firstDirty = dirty;
                EXPECT_EQ(s.LineAt(3).Text[TScreen::MaxCol], c.col + c.run >= TScreen::MaxCol ? 'x' : ' ') << c.name;
                EXPECT_EQ(s.Col(), std::min(c.col + c.run + 1, TScreen::MaxCol)) << c.name;
            } else {
                EXPECT_EQ(dump, first) << c.name << " chunk " << chunk;
                EXPECT_EQ(dirty, firstDirty) << c.name << " chunk " << chunk;
            }
        }
    }
}

TEST(ScreenChunking, Big5PairsSplitByColourCodesStayWhole) {
    const std::u32string text = U"精華區：中文看板";
    const std::string bytes = Encode(text, CodePage::Big5);
    std::string stream;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        stream += bytes[i];
        if (i % 2 == 0) stream += "\x1b[1;3" + std::to_string(i % 8) + "m";  // between lead and trail
    }
    for (int chunk : ChunkSizes()) {
        TScreen s;
        Feed(s, "\x1b[3;5H" + stream, chunk);
        const TLine& l = s.LineAt(2);
        const std::string row(reinterpret_cast<const char*>(l.Text) + 4, bytes.size());
        EXPECT_EQ(row, bytes) << chunk;
        EXPECT_EQ(Decode(row, CodePage::Big5), text) << chunk;
        EXPECT_EQ(s.Col(), 4 + static_cast<int>(bytes.size())) << chunk;
        EXPECT_EQ(l.Attr[4], 7) << chunk;  // the lead byte came before the colour code
        EXPECT_EQ(l.Attr[5], 0x08) << chunk;  // the trail byte after it
    }
}

}  // namespace
}  // namespace norva::test
