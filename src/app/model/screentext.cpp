// Terminal application model: byte helpers for reading board screens.
#include "app/model/screentext.h"

namespace norva {

// Moves both ends inward past every byte at or below 0x20, so tabs, NUL and other control bytes go
// too, while bytes of 0x80 or more are kept; an all-blank input gives an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<uint8_t>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<uint8_t>(s[e - 1]) <= 0x20) --e;
    return std::string(s.substr(b, e - b));
}

// Clipping example: on a 133-byte row, Cols(row, 130, 140) clips last to 132 and gives 3 bytes; an
// empty row makes last -1, so any first of 0 or more gives an empty view.
std::string_view Cols(std::string_view row, int first, int last) {
    if (first < 0) first = 0;
    if (last >= static_cast<int>(row.size())) last = static_cast<int>(row.size()) - 1;
    if (last < first) return {};
    return row.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

// The loop drops only 0x20 bytes anywhere; the Trim call then strips other low bytes, such as a
// tab, that are left at the ends.
std::string NonSpace(std::string_view s) {
    std::string out;
    for (char ch : s)
        if (ch != ' ') out += ch;
    return Trim(out);
}

}  // namespace norva
