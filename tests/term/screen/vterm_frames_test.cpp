// Terminal core tests: Big5 text, ASCII logs and board art fed to the screen and to libvterm
// in the same frames (chunks as a host's reads bring them), every cell compared after each.
#include "screen_fixture.h"
#include "vterm_peer.h"

#include <cstring>
#include <random>

namespace norva::test {
namespace {

#ifdef NORVA_HAVE_VTERM

constexpr int kFRows = 24, kFCols = 80;
const std::string E = "\x1b";

using Rng = std::mt19937;
int Num(Rng& rng, int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); }

// One common Big5 character (lead 0xA4..0xC5), with a trail from either trail range.
std::string Big5Char(Rng& rng) {
    std::string c(1, static_cast<char>(Num(rng, 0xA4, 0xC5)));
    c += static_cast<char>(rng() % 2 ? Num(rng, 0x40, 0x7E) : Num(rng, 0xA1, 0xFE));
    return c;
}

// Lines of Big5 words, ASCII words and punctuation, some longer than the screen, so the
// text wraps and scrolls.
std::string PlainBig5(unsigned seed) {
    Rng rng(seed);
    std::string out;
    for (int line = 0; line < 160; ++line) {
        int cells = 0;
        const int width = rng() % 6 == 0 ? Num(rng, 81, 150) : Num(rng, 0, 78);
        while (cells + 2 <= width) {
            switch (rng() % 4) {
            case 0: out += "\xA1\x41"; break;  // ，
            case 1: out += "abc "; cells += 2; break;
            default: out += Big5Char(rng); break;
            }
            cells += 2;
        }
        out += "\r\n";
    }
    return out;
}

// A system log as `cat` shows it over telnet: time stamps, tabs, long lines.
std::string AsciiLog(unsigned seed) {
    Rng rng(seed);
    static const char* const words[] = {"sshd[812]:", "Accepted", "password", "for", "bbs", "from",
                                        "10.0.0.7", "port", "51514", "ssh2", "kernel:", "eth0:", "link", "up"};
    std::string out;
    for (int line = 0; line < 200; ++line) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "Dec 17 09:%02d:%02d host ", line / 60 % 60, line % 60);
        out += stamp;
        int col = static_cast<int>(std::strlen(stamp));
        for (int w = Num(rng, 3, 25); w > 0; --w) {
            const char* word = words[rng() % (sizeof words / sizeof *words)];
            out += word;
            col = (col + static_cast<int>(std::strlen(word))) % kFCols;
            // No tab from the row's last stop: the screen takes it to the wrap state
            // (listed below), libvterm to the last column.
            if (rng() % 9 == 0 && col < kFCols - 8) {
                out += "\t";
                col = (col / 8 + 1) * 8;
            } else {
                out += " ";
                col = (col + 1) % kFCols;
            }
        }
        out += "\r\n";
    }
    return out;
}

// Board pages: the pen reset, home and clear; rows placed by cursor moves, runs of
// colour, bold, blink and reverse, Big5 characters and box-drawing pairs with colour codes
// between their two bytes, rows ended by erase-to-end in the run's colour.
std::string BoardArt(unsigned seed) {
    Rng rng(seed);
    static const char* const boxes[] = {"\xA2\x77", "\xA2\x78", "\xA2\x7A", "\xA2\x7B", "\xA2\x7C", "\xA2\x7D",
                                        "\xA2\x7E", "\xA2\xA1", "\xA2\xA2", "\xA2\xA3", "\xA1\xBD", "\xA1\xBB"};
    const auto sgr = [&] {
        std::string s = E + "[";
        switch (rng() % 5) {
        case 0: s += "0;" + std::to_string(Num(rng, 30, 37)); break;
        case 1: s += "1;" + std::to_string(Num(rng, 30, 37)) + ";" + std::to_string(Num(rng, 40, 47)); break;
        case 2: s += std::to_string(Num(rng, 40, 47)); break;
        case 3: s += rng() % 2 ? "5" : "7"; break;
        default: s += "m"; return s;
        }
        return s + "m";
    };
    std::string out;
    for (int page = 0; page < 6; ++page) {
        out += E + "[m" + E + "[H" + E + "[J";
        for (int row = 1; row <= kFRows - 1; ++row) {
            if (rng() % 5 == 0) continue;
            out += E + "[" + std::to_string(row) + ";1H";
            int col = 0;
            while (col + 2 <= kFCols - 2) {
                if (rng() % 4 == 0) out += sgr();
                const int kind = static_cast<int>(rng() % 6);
                if (kind == 0) {
                    out += boxes[rng() % (sizeof boxes / sizeof *boxes)];
                } else if (kind == 1) {
                    // A pair coloured in two halves.
                    const std::string c = Big5Char(rng);
                    out += c.substr(0, 1) + sgr() + c.substr(1);
                } else if (kind == 2) {
                    out += "  ";
                } else {
                    out += Big5Char(rng);
                }
                col += 2;
            }
            if (rng() % 2) out += E + "[" + std::to_string(Num(rng, 40, 47)) + "m" + E + "[K";
            out += E + "[m";
        }
    }
    return out;
}

// Any difference in a cell's text, or in the colours and flags of a cell that shows a
// glyph, or in a blank's background.
bool Same(const CellView& o, const CellView& t) { return o == t || (o.Blank() && t.Blank() && o.bg == t.bg); }

struct FrameRun {
    int frames = 0;
    int unexpected = 0;
    int coloured = 0;  // cells of a colour other than the plain one, over all frames
    int big5 = 0;      // cells holding a byte of 0xA1 or above, over all frames
};

// Feeds stream to both in random frames of 1..maxFrame bytes and compares every cell and
// the cursor after each frame.
FrameRun CompareFrames(const std::string& stream, unsigned seed, int maxFrame) {
    Rng rng(seed);
    TScreen ours;
    ours.SetRowCount(kFRows);
    ours.SetColCount(kFCols);
    Vterm theirs(kFRows, kFCols);
    FrameRun run;
    for (std::size_t at = 0; at < stream.size() && run.unexpected < 5;) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Num(rng, 1, maxFrame)), stream.size() - at);
        const std::string_view frame = std::string_view(stream).substr(at, n);
        ours.FeedString(frame);
        theirs.Feed(frame);
        at += n;
        ++run.frames;
        // In the wrap state the screen's column is one past the last; libvterm keeps the
        // last column and a pending wrap.
        const int col = std::min(ours.Col, kFCols - 1);
        if (ours.Row != theirs.Cursor().row || col != theirs.Cursor().col) {
            ++run.unexpected;
            ADD_FAILURE() << "frame " << run.frames << " (byte " << at << "): cursor ours " << ours.Row << "," << col
                          << ", libvterm " << theirs.Cursor().row << "," << theirs.Cursor().col;
        }
        for (int r = 0; r < kFRows; ++r) {
            for (int c = 0; c < kFCols; ++c) {
                const CellView o = OurCell(ours, r, c), t = TheirCell(theirs, r, c);
                run.coloured += o.bg != 0 || (!o.Blank() && (o.fg != 7 || o.bold));
                run.big5 += ours.LineAt(r).Text[c] >= 0xA1;
                if (!Same(o, t) && ++run.unexpected <= 5)
                    ADD_FAILURE() << "frame " << run.frames << " (byte " << at << "): cell " << r << "," << c
                                  << ": ours " << Describe(o) << ", libvterm " << Describe(t);
            }
        }
    }
    return run;
}

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    struct Stream {
        const char* name;
        std::string (*make)(unsigned);
        int maxFrame;
    };
    const Stream streams[] = {
        {.name = "plain Big5 text", .make = PlainBig5, .maxFrame = 700},
        {.name = "ASCII log", .make = AsciiLog, .maxFrame = 1500},
        {.name = "board art", .make = BoardArt, .maxFrame = 400},
    };
    for (const Stream& s : streams) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const FrameRun run = CompareFrames(s.make(seed), seed * 31, s.maxFrame);
            EXPECT_GT(run.frames, 10);
            EXPECT_EQ(run.unexpected, 0);
            std::printf("%s, seed %u: %d frames, %d coloured and %d Big5 cells compared\n", s.name, seed,
                        run.frames, run.coloured, run.big5);
        }
    }
}

// Where the screen parts from libvterm by design, each shown at one cell: the streams
// above keep clear of these, since each changes what follows.
TEST(ScreenVtermFrames, ListedPartingsStillPart) {
    struct Parting {
        const char* why;
        std::string input;
        int row, col;
        CellView ours, theirs;
    };
    const Parting partings[] = {
        {.why = "a tab from the last stop goes to the wrap state: the next glyph starts the next row "
                "(libvterm stops at the last column)",
         .input = E + "[1;77H\tZ", .row = 1, .col = 0, .ours = {.ch = 'Z'}, .theirs = {.ch = ' '}},
        {.why = "erasing to the end of the screen resets the pen to the plain attribute",
         .input = E + "[44m" + E + "[J" + "X", .row = 0, .col = 0, .ours = {.ch = 'X'}, .theirs = {.ch = 'X', .bg = 4}},
        {.why = "a row scrolled in is cleared with the plain attribute (libvterm: the pen's background)",
         .input = E + "[24;1H" + E + "[44m\n", .row = 23, .col = 5, .ours = {}, .theirs = {.bg = 4}},
        {.why = "vertical tab and form feed are glyphs (libvterm: line feeds)",
         .input = "\x0b", .row = 0, .col = 0, .ours = {.ch = 0x0B}, .theirs = {.ch = ' '}},
    };
    for (const Parting& p : partings) {
        SCOPED_TRACE(p.why);
        TScreen ours;
        ours.SetRowCount(kFRows);
        ours.SetColCount(kFCols);
        ours.FeedString(p.input);
        Vterm theirs(kFRows, kFCols);
        theirs.Feed(p.input);
        EXPECT_EQ(OurCell(ours, p.row, p.col), p.ours) << Describe(OurCell(ours, p.row, p.col));
        EXPECT_EQ(TheirCell(theirs, p.row, p.col), p.theirs) << Describe(TheirCell(theirs, p.row, p.col));
    }
}

#else

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    GTEST_SKIP() << "libvterm (libvterm-dev) is not installed";
}

#endif

}  // namespace
}  // namespace norva::test
