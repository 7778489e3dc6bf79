// Terminal core tests: one cell of the screen as an independent terminal can say it too, so
// the screen can be compared with one cell by cell.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "term/screen/screen.h"

namespace norva::test {

// A cell as both sides can say it: the text byte, the colours as indexes 0..7 with bold
// apart, and the flags.
struct CellView {
    int ch = ' ';
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const CellView&) const = default;
    bool Blank() const { return ch == ' '; }
};

// How a peer keeps the bytes of 0xA0 and above: whole, or as their low seven bits.
enum class HighBytes { Whole, SevenBits };

inline CellView OurCell(const TScreen& s, int row, int col, HighBytes high = HighBytes::SevenBits) {
    const std::uint8_t b = s.LineAt(row).Text[col];
    const std::uint16_t a = s.LineAt(row).Attr[col];
    CellView v;
    v.ch = b >= 0xA0 && high == HighBytes::SevenBits ? (b & 0x7F) : b;
    v.fg = a & attr::FgMask;
    v.bg = (a & attr::BgMask) >> 4;
    v.bold = (a & attr::Bright) != 0;
    v.blink = (a & attr::Blink) != 0;
    v.reverse = (a & attr::Reverse) != 0;
    v.underline = (a & attr::Underline) != 0;
    return v;
}

inline std::string Describe(const CellView& v) {
    char ch[8];
    if (v.ch > ' ' && v.ch < 0x7F) std::snprintf(ch, sizeof ch, "'%c'", v.ch);
    else std::snprintf(ch, sizeof ch, "0x%02X", static_cast<unsigned>(v.ch));
    std::string s = std::string(ch) + " fg " + std::to_string(v.fg) + " bg " + std::to_string(v.bg);
    if (v.bold) s += " bold";
    if (v.blink) s += " blink";
    if (v.reverse) s += " reverse";
    if (v.underline) s += " underline";
    return s;
}

}  // namespace norva::test
