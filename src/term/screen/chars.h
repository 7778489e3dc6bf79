// Terminal core: where the characters of a screen line lie (sans-I/O, no Qt).
#pragma once

#include <cstdint>

#include "term/screen/screen.h"

namespace norva {

// Where the characters of a line lie. Counted from column 0: a byte of 0x81 or more that
// is no line-drawing glyph begins a double-byte character over its cell and the next (the
// last cell holds one byte only); every other byte is a character of one cell. The painter
// joins halves by this rule and a copy takes whole characters by it.
inline bool BeginsPair(const std::uint8_t* text, const std::uint16_t* attrs, int col) {
    return text[col] >= 0x81 && !(attrs[col] & attr::LineDraw) && col + 1 < TLine::Cells;
}
// The first and the last column of the character that covers col (0..132).
inline int CharStartAt(const std::uint8_t* text, const std::uint16_t* attrs, int col) {
    col = col < 0 ? 0 : col >= TLine::Cells ? TLine::Cells - 1 : col;
    int c = 0;
    for (int next = 0; (next = c + (BeginsPair(text, attrs, c) ? 2 : 1)) <= col;) c = next;
    return c;
}
inline int CharEndAt(const std::uint8_t* text, const std::uint16_t* attrs, int col) {
    const int s = CharStartAt(text, attrs, col);
    return BeginsPair(text, attrs, s) ? s + 1 : s;
}

}  // namespace norva
