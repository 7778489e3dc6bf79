// Shared views: the 32-bit colour value of settings files (0x00BBGGRR, system colours
// 0xFF0000nn) and its text form.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace norva {

// A colour: red in the low byte, then green, then blue. 0xFF000000 + n is system colour
// n (window, window text, ...), resolved against the widget's palette when drawn.
using TColor = int32_t;

// Raised by the text conversions when a text is no valid value.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace cl {
constexpr TColor Black = 0x000000, Maroon = 0x000080, Green = 0x008000, Olive = 0x008080,
                 Navy = 0x800000, Purple = 0x800080, Teal = 0x808000, Gray = 0x808080,
                 Silver = 0xC0C0C0, Red = 0x0000FF, Lime = 0x00FF00, Yellow = 0x00FFFF,
                 Blue = 0xFF0000, Fuchsia = 0xFF00FF, Aqua = 0xFFFF00, White = 0xFFFFFF;
constexpr TColor None = 0x1FFFFFFF, Default = 0x20000000;
constexpr TColor System(int index) { return static_cast<TColor>(0xFF000000u | unsigned(index)); }
constexpr TColor Window = System(5), WindowText = System(8), Highlight = System(13),
                 HighlightText = System(14), BtnFace = System(15), BtnText = System(18);
}  // namespace cl

constexpr TColor RGBToColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

// ASCII letters to lower case; every other byte (Big5 included) stays as it is.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Equal without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);

// Integer text: optional sign, decimal, or hexadecimal after "$" or "0x" (up to 32
// bits, taken as the signed value). nullopt for anything else, overflow included.
std::optional<int32_t> ParseInteger(std::string_view text);
// The same, raising EConvertError.
int32_t StrToInt(std::string_view text);

// The colour's identifier ("clBlack", "clWindow", ...; 52 of them), or nullopt.
std::optional<std::string> ColorToIdent(TColor c);
// The colour of an identifier, matched without regard to ASCII case.
std::optional<TColor> IdentToColor(std::string_view ident);

// The identifier, else "$" and eight upper-case hexadecimal digits.
std::string ColorToString(TColor c);
// An identifier or an integer text; EConvertError otherwise.
TColor StringToColor(std::string_view text);

}  // namespace norva
