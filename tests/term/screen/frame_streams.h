// Terminal core tests: streams as hosts send them (Big5 text, ASCII logs, board art), cut in
// random frames as a host's reads bring them, and the screen compared with an independent
// terminal fed the same frames, every cell and the cursor after each frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cell_view.h"

namespace norva::test {

constexpr int kFRows = 24, kFCols = 80;
inline const std::string E = "\x1b";

using Rng = std::mt19937;
inline int Num(Rng& rng, int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); }

// One common Big5 character (lead 0xA4..0xC5), with a trail from either trail range.
inline std::string Big5Char(Rng& rng) {
    std::string c(1, static_cast<char>(Num(rng, 0xA4, 0xC5)));
    c += static_cast<char>(rng() % 2 ? Num(rng, 0x40, 0x7E) : Num(rng, 0xA1, 0xFE));
    return c;
}

// Lines of Big5 words, ASCII words and punctuation, some longer than the screen, so the
// text wraps and scrolls.
inline std::string PlainBig5(unsigned seed) {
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
inline std::string AsciiLog(unsigned seed) {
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
            // (listed with each peer's partings), the peers to the last column.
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
inline std::string BoardArt(unsigned seed) {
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
inline bool Same(const CellView& o, const CellView& t) { return o == t || (o.Blank() && t.Blank() && o.bg == t.bg); }

struct FrameRun {
    int frames = 0;
    int unexpected = 0;
    int coloured = 0;  // cells of a colour other than the plain one, over all frames
    int big5 = 0;      // cells holding a byte of 0xA1 or above, over all frames
};

// The stream cut in random frames of 1..maxFrame bytes.
inline std::vector<std::string_view> SplitFrames(const std::string& stream, unsigned seed, int maxFrame) {
    Rng rng(seed);
    std::vector<std::string_view> frames;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Num(rng, 1, maxFrame)), stream.size() - at);
        frames.push_back(std::string_view(stream).substr(at, n));
        at += n;
    }
    return frames;
}

// The peer's side after a frame: its cursor and its cells.
struct PeerCursor {
    int row = 0, col = 0;
};

// Feeds the frames to the screen and to the peer and compares every cell and the cursor
// after each. The peer is fed by feed(index, frame) and read by cursor() and cell(row, col).
template <class Feed, class Cursor, class Cell>
FrameRun CompareFrames(const std::vector<std::string_view>& frames, const char* peer, HighBytes high, Feed feed,
                       Cursor cursor, Cell cell) {
    TScreen ours;
    ours.SetRowCount(kFRows);
    ours.SetColCount(kFCols);
    FrameRun run;
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames.size() && run.unexpected < 5; ++i) {
        ours.FeedString(frames[i]);
        feed(i, frames[i]);
        at += frames[i].size();
        ++run.frames;
        // In the wrap state the screen's column is one past the last; the peers keep the
        // last column and a pending wrap.
        const int col = std::min(ours.Col(), kFCols - 1);
        const PeerCursor theirs = cursor();
        if (ours.Row() != theirs.row || col != std::min(theirs.col, kFCols - 1)) {
            ++run.unexpected;
            ADD_FAILURE() << "frame " << run.frames << " (byte " << at << "): cursor ours " << ours.Row() << "," << col
                          << ", " << peer << " " << theirs.row << "," << theirs.col;
        }
        for (int r = 0; r < kFRows; ++r) {
            for (int c = 0; c < kFCols; ++c) {
                const CellView o = OurCell(ours, r, c, high), t = cell(r, c);
                run.coloured += o.bg != 0 || (!o.Blank() && (o.fg != 7 || o.bold));
                run.big5 += ours.LineAt(r).Text[c] >= 0xA1;
                if (!Same(o, t) && ++run.unexpected <= 5)
                    ADD_FAILURE() << "frame " << run.frames << " (byte " << at << "): cell " << r << "," << c
                                  << ": ours " << Describe(o) << ", " << peer << " " << Describe(t);
            }
        }
    }
    return run;
}

// The streams every peer is compared on.
struct FrameStream {
    const char* name;
    std::string (*make)(unsigned);
    int maxFrame;
};
inline const FrameStream kFrameStreams[] = {
    {.name = "plain Big5 text", .make = PlainBig5, .maxFrame = 700},
    {.name = "ASCII log", .make = AsciiLog, .maxFrame = 1500},
    {.name = "board art", .make = BoardArt, .maxFrame = 400},
};

// Feeds every stream, cut in frames, to compare(frames), which runs one peer beside the
// screen, and checks that nothing parted.
template <class Compare>
void CompareEveryStream(Compare compare) {
    for (const FrameStream& s : kFrameStreams) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const std::string stream = s.make(seed);
            const FrameRun run = compare(SplitFrames(stream, seed * 31, s.maxFrame));
            EXPECT_GT(run.frames, 10);
            EXPECT_EQ(run.unexpected, 0);
            std::printf("%s, seed %u: %d frames, %d coloured and %d Big5 cells compared\n", s.name, seed,
                        run.frames, run.coloured, run.big5);
        }
    }
}

// Where the screen parts from both peers by design, each shown at one cell: the streams
// above keep clear of these, since each changes what follows.
struct Parting {
    const char* why;
    std::string input;
    int row, col;
    CellView ours, theirs;
};
inline const Parting kPartings[] = {
    {.why = "a tab from the last stop goes to the wrap state: the next glyph starts the next row "
            "(the peers stop at the last column)",
     .input = E + "[1;77H\tZ", .row = 1, .col = 0, .ours = {.ch = 'Z'}, .theirs = {.ch = ' '}},
    {.why = "erasing to the end of the screen resets the pen to the plain attribute",
     .input = E + "[44m" + E + "[J" + "X", .row = 0, .col = 0, .ours = {.ch = 'X'}, .theirs = {.ch = 'X', .bg = 4}},
    {.why = "a row scrolled in is cleared with the plain attribute (the peers: the pen's background)",
     .input = E + "[24;1H" + E + "[44m\n", .row = 23, .col = 5, .ours = {}, .theirs = {.bg = 4}},
    {.why = "vertical tab and form feed are glyphs (the peers: line feeds)",
     .input = "\x0b", .row = 0, .col = 0, .ours = {.ch = 0x0B}, .theirs = {.ch = ' '}},
};

// Checks that each parting still parts: peerCell(input, row, col) is the peer's cell there
// after the input.
template <class PeerCell>
void CheckPartings(HighBytes high, PeerCell peerCell) {
    for (const Parting& p : kPartings) {
        SCOPED_TRACE(p.why);
        TScreen ours;
        ours.SetRowCount(kFRows);
        ours.SetColCount(kFCols);
        ours.FeedString(p.input);
        EXPECT_EQ(OurCell(ours, p.row, p.col, high), p.ours) << Describe(OurCell(ours, p.row, p.col, high));
        const CellView theirs = peerCell(p.input, p.row, p.col);
        EXPECT_EQ(theirs, p.theirs) << Describe(theirs);
    }
}

}  // namespace norva::test
