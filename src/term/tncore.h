// Telnet terminal core: link finder state machines and X10 mouse reports (no Qt, no sockets).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norva {

// Tried in this order.
inline constexpr std::string_view kLinkSchemes[] = {"http://", "ftp://",    "mailto:", "mms://",
                                                   "news://", "telnet://", "rtsp://", "https://"};

struct TLinkHit {
    int Start = 0, End = 0;  // columns Start..End-1
    bool IsLink = false;
};

// The word around column col of a line of cols cells, and whether it is a link. Words end
// at SP " ( ) , ; < > [ ] { } and at any byte of 0x80 or more; on a delimiter the word after
// it is taken.
TLinkHit FindLinkInLine(const std::uint8_t* text, int cols, int col);

// Whether a whole word is a link: a scheme at its start is removed first; "mailto:" and words
// with "@" after the first byte are checked as e-mail addresses, the rest as host names with
// an optional port and path (an "ftp://" word may carry user:password@).
bool IsLinkWord(std::string_view word);
bool LooksLikeEmail(std::string_view s);
bool LooksLikeHost(std::string_view s, bool ftp);

enum class TMouseButton { Left = 0, Middle = 1, Right = 2 };
// ESC [ M, 32 + button + modifiers (8 Alt, 16 Ctrl), 33 + col, 33 + row; a release sends
// button 3. Columns and rows are view positions, 0-based.
std::string MouseReport(bool press, TMouseButton button, bool alt, bool ctrl, int col, int row);

}  // namespace norva
