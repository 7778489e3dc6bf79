// Benchmark input: board art as a host sends it (SGR colours, Big5 text, half-coloured pairs, line figures).
#include "art.h"

#include <random>

namespace norva::bench {
namespace {

constexpr char kEsc = '\x1b';

// Produces ESC [ then 1 or 0 for bright, then foreground 30+fg and background 40+bg, as in
// "\x1b[1;31;44m".
std::string Sgr(bool bright, int fg, int bg) {
    std::string s;
    s += kEsc;
    s += bright ? "[1;" : "[0;";
    s += std::to_string(30 + fg) + ";" + std::to_string(40 + bg) + "m";
    return s;
}

// Line figures are raw code page 437 bytes between ESC ( 0 and ESC ( B.
std::string Figures(const std::string& codes) { return std::string("\x1b(0") + codes + "\x1b(B"; }

// A frame's top or bottom edge: two corners round a horizontal line.
std::string Edge(char first, int cols, char last) {
    std::string s(static_cast<std::size_t>(cols), '\xC4');
    s.front() = first;
    s.back() = last;
    return s;
}

// Lead bytes run from 0xA4 to 0xC5. Trail bytes take 63 values from 0x40 to 0x7E and 94 from 0xA1
// to 0xFE.
char Lead(std::mt19937& rng) { return static_cast<char>(0xA4 + rng() % (0xC6 - 0xA4)); }
char Trail(std::mt19937& rng) {
    unsigned t = rng() % (63 + 94);
    return static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + (t - 63));
}

}  // namespace

// Each run picks a colour and then one of four kinds out of ten: text 5, split pair 2, shading 2,
// ASCII 1. It also picks a length of 3 to 10 cells, cut to what is left, so the row fills exactly
// cells cells. The same seed always gives the same row.
std::string ArtRow(int cells, std::uint32_t seed, bool shading) {
    std::mt19937 rng(seed);
    std::string s;
    int left = cells;
    while (left > 0) {
        const int fg = 1 + static_cast<int>(rng() % 7), bg = static_cast<int>(rng() % 8);
        // fg is 1 to 7, so a background equal to it becomes 0, which never clashes.
        s += Sgr(rng() % 2, fg, bg == fg ? 0 : bg);
        const int kind = static_cast<int>(rng() % 10);
        int n = std::min(left, 3 + static_cast<int>(rng() % 8));
        if (kind < 5) {  // Big5 text
            for (; n >= 2; n -= 2, left -= 2) {
                s += Lead(rng);
                s += Trail(rng);
            }
        } else if (kind < 7 && left >= 2) {  // a pair whose halves differ in colour
            s += Lead(rng);
            s += Sgr(rng() % 2, 1 + static_cast<int>(rng() % 7), static_cast<int>(rng() % 8));
            s += Trail(rng);
            left -= 2;
        } else if (kind < 9) {  // shading and blocks
            std::string codes;
            static const char kShade[] = {'\xDB', '\xDC', '\xDF', '\xB0', '\xB1', '\xB2'};
            // Without shading, only the first three codes are used.
            const unsigned kinds = shading ? 6 : 3;
            for (; n > 0; --n, --left) codes += kShade[rng() % kinds];
            s += Figures(codes);
        } else {  // ASCII
            for (; n > 0; --n, --left) s += static_cast<char>('A' + rng() % 26);
        }
        // Text spends cells in pairs, so an odd length leaves n at 1; a space fills that cell. A
        // length of 5 gives two pairs and a space.
        if (n == 1 && left > 0 && kind < 5) {  // an odd cell left by the pairs
            s += ' ';
            --left;
        }
    }
    return s;
}

// Rows are placed by absolute cursor moves, 1-based, so row r goes to line r+1. Inner rows hold
// cols-2 art cells between two borders, each seeded seed+r.
std::string ArtPage(int rows, int cols, std::uint32_t seed, bool shading) {
    std::string s = "\x1b[0m\x1b[2J";
    auto at = [&](int row) { s += "\x1b[" + std::to_string(row + 1) + ";1H"; };
    const std::string frame = Sgr(true, 7, 4);
    at(0);
    s += frame + Figures(Edge('\xDA', cols, '\xBF'));
    for (int r = 1; r < rows - 1; ++r) {
        at(r);
        s += frame + Figures("\xB3");
        s += ArtRow(cols - 2, seed + static_cast<std::uint32_t>(r), shading);
        s += frame + Figures("\xB3");
    }
    at(rows - 1);
    s += frame + Figures(Edge('\xC0', cols, '\xD9'));
    return s;
}

// Rows are appended until the size reaches bytes, so the stream can overshoot by up to one row.
// The marker comes last for the reader to detect.
std::string ArtStream(std::size_t bytes, int cols, const std::string& marker) {
    std::string s;
    s.reserve(bytes + 4096);
    std::uint32_t seed = 1;
    while (s.size() < bytes) {
        s += Figures("\xB3");
        s += ArtRow(cols - 2, seed++);
        s += Figures("\xB3");
        s += "\x1b[0m\r\n";
    }
    s += marker;
    return s;
}

// The fixed seed gives the same stream each run. Line widths are 20 to cols, which needs cols of
// at least 20. Pairs are written while col+1 < width, so a width of 21 holds 10 pairs, and one
// pair in eight on average is two spaces.
std::string PlainBig5Stream(std::size_t bytes, int cols, const std::string& marker) {
    std::mt19937 rng(3);
    std::string s;
    s.reserve(bytes + 4096);
    while (s.size() < bytes) {
        const int width = 20 + static_cast<int>(rng() % static_cast<unsigned>(cols - 19));
        for (int col = 0; col + 1 < width; col += 2) {
            if (rng() % 8 == 0) {
                s += "  ";
            } else {
                s += Lead(rng);
                s += Trail(rng);
            }
        }
        s += "\r\n";
    }
    s += marker;
    return s;
}

}  // namespace norva::bench
