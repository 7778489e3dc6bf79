// Shared views: colour identifiers and integer text.
#include "shared/tcolor.h"

#include <array>
#include <cstdio>

namespace norva {
namespace {

struct Ident {
    std::string_view name;
    TColor value;
};

// The table is looked up in both directions. Its values are all distinct, so the order does not
// matter for ColorToIdent. System colour 25 has no entry and is written as "$FF000019".
constexpr std::array<Ident, 52> kIdents = {{
    {"clBlack", cl::Black}, {"clMaroon", cl::Maroon}, {"clGreen", cl::Green},
    {"clOlive", cl::Olive}, {"clNavy", cl::Navy}, {"clPurple", cl::Purple},
    {"clTeal", cl::Teal}, {"clGray", cl::Gray}, {"clSilver", cl::Silver},
    {"clRed", cl::Red}, {"clLime", cl::Lime}, {"clYellow", cl::Yellow},
    {"clBlue", cl::Blue}, {"clFuchsia", cl::Fuchsia}, {"clAqua", cl::Aqua},
    {"clWhite", cl::White},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", cl::None}, {"clDefault", cl::Default},
    {"clScrollBar", cl::System(0)}, {"clBackground", cl::System(1)},
    {"clActiveCaption", cl::System(2)}, {"clInactiveCaption", cl::System(3)},
    {"clMenu", cl::System(4)}, {"clWindow", cl::System(5)},
    {"clWindowFrame", cl::System(6)}, {"clMenuText", cl::System(7)},
    {"clWindowText", cl::System(8)}, {"clCaptionText", cl::System(9)},
    {"clActiveBorder", cl::System(10)}, {"clInactiveBorder", cl::System(11)},
    {"clAppWorkSpace", cl::System(12)}, {"clHighlight", cl::System(13)},
    {"clHighlightText", cl::System(14)}, {"clBtnFace", cl::System(15)},
    {"clBtnShadow", cl::System(16)}, {"clGrayText", cl::System(17)},
    {"clBtnText", cl::System(18)}, {"clInactiveCaptionText", cl::System(19)},
    {"clBtnHighlight", cl::System(20)}, {"cl3DDkShadow", cl::System(21)},
    {"cl3DLight", cl::System(22)}, {"clInfoText", cl::System(23)},
    {"clInfoBk", cl::System(24)}, {"clHotLight", cl::System(26)},
    {"clGradientActiveCaption", cl::System(27)},
    {"clGradientInactiveCaption", cl::System(28)},
    {"clMenuHighlight", cl::System(29)}, {"clMenuBar", cl::System(30)},
}};

// Gives -1 for any non-hex byte, which ParseInteger treats as a failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Only ASCII letters are folded; Big5 bytes must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Trims only spaces and tabs at the ends; inner blanks fail, so "- 5" is nullopt.
std::optional<int32_t> ParseInteger(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    bool neg = false;
    // The sign comes before the prefix: "-$10" is -16, while "$-10" fails.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    bool hex = false;
    if (s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && AsciiLower(s[1]) == 'x') {
        hex = true;
        s.remove_prefix(2);
    }
    // A prefix with no digits ("$" or "0x") fails, as does a lone sign above.
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Checked after each digit so the 64-bit value never overflows. Hex allows 32 full bits,
        // and decimal allows one past INT32_MAX so that -2147483648 parses.
        if (v > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return std::nullopt;
    }
    // Hex is the bit pattern taken as signed: "$FFFFFFFF" is -1, and "-$80000000" wraps to
    // INT32_MIN.
    if (hex) {
        const auto u = static_cast<uint32_t>(v);
        const auto r = static_cast<int32_t>(u);
        return neg ? static_cast<int32_t>(0u - u) : r;
    }
    if (neg) return static_cast<int32_t>(-static_cast<int64_t>(v));
    // A positive 2147483648 passed the digit check but does not fit.
    if (v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(v);
}

int32_t StrToInt(std::string_view text) {
    if (auto v = ParseInteger(text)) return *v;
    // The message quotes the whole text as given, blanks included.
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<std::string> ColorToIdent(TColor c) {
    for (const Ident& i : kIdents)
        if (i.value == c) return std::string(i.name);
    return std::nullopt;
}

// A linear search; the first name equal without regard to ASCII case wins.
std::optional<TColor> IdentToColor(std::string_view ident) {
    for (const Ident& i : kIdents)
        if (SameText(i.name, ident)) return i.value;
    return std::nullopt;
}

// Identifiers win, so clWhite is written by name rather than as "$00FFFFFF". Any value written
// this way reads back through StringToColor to the same value.
std::string ColorToString(TColor c) {
    if (auto id = ColorToIdent(c)) return *id;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(static_cast<uint32_t>(c)));
    return buf;
}

TColor StringToColor(std::string_view text) {
    if (auto c = IdentToColor(text)) return *c;
    // Identifiers are tried first. "$00336699" then parses as 0x336699, and anything else raises
    // StrToInt's EConvertError.
    return StrToInt(text);
}

}  // namespace norva
