// Terminal application model: reading board screens — the rows a rule looks at, their
// bytes and attribute words, and the byte tests the board rules are written in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/screen/screen.h"

namespace norva {

// Rows of a screen as a rule reads them: row 0 is the top row shown, so with a view
// scrolled back (topLine < 0) the rows of the scroll-back are read. A row has 133 bytes.
class TScreenText {
public:
    explicit TScreenText(const TScreen& screen, int topLine = 0) : screen_(screen), top_(topLine) {}

    int Rows() const { return screen_.RowCount(); }
    int Cols() const { return screen_.ColCount(); }
    int Last() const { return screen_.RowCount() - 1; }
    // The row's 133 bytes.
    std::string_view Row(int r) const {
        return {reinterpret_cast<const char*>(screen_.LineAt(r + top_).Text), TLine::Cells};
    }
    // Byte and attribute word of a cell; columns outside 0..132 read as a blank of word 7.
    uint8_t T(int r, int c) const {
        return c < 0 || c >= TLine::Cells ? 0x20 : screen_.LineAt(r + top_).Text[c];
    }
    uint16_t A(int r, int c) const {
        return c < 0 || c >= TLine::Cells ? attr::Normal : screen_.LineAt(r + top_).Attr[c];
    }
    const TLine& Line(int r) const { return screen_.LineAt(r + top_); }

private:
    const TScreen& screen_;
    int top_;
};

inline bool Contains(std::string_view row, std::string_view pattern) {
    return row.find(pattern) != std::string_view::npos;
}
inline bool BeginsWith(std::string_view row, std::string_view pattern) {
    return row.substr(0, pattern.size()) == pattern;
}
// Leading and trailing bytes at or below the space removed.
std::string Trim(std::string_view s);
// Columns first..last (inclusive, clipped to the row) of a row.
std::string_view Cols(std::string_view row, int first, int last);
// The bytes of s that are not spaces, then trimmed.
std::string NonSpace(std::string_view s);
// '0'-'9', 'A'-'Z', 'a'-'z' and '_'; no byte of 0x80 or more.
constexpr bool IsWordChar(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

}  // namespace norva
