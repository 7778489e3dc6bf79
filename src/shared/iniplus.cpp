// Shared views: colour and font value texts of the settings file.
#include "shared/iniplus.h"

#include <algorithm>

namespace norva {
namespace {

// The message of every format fault StringToFont raises itself; faults in the size or colour part
// carry StrToInt's message instead.
constexpr const char* kBadFont = "Invalid string to font conversion";

}  // namespace

// Falls back to def's own text, so a missing key parses back to def; text that is neither an
// identifier nor an integer also gives def.
TColor TIniPlus::ReadColor(std::string_view section, std::string_view ident, TColor def) const {
    const std::string text = ReadString(section, ident, ColorToString(def));
    try {
        return StringToColor(text);
    } catch (const EConvertError&) {
        return def;
    }
}

bool TIniPlus::WriteColor(std::string_view section, std::string_view ident, TColor value) {
    return WriteString(section, ident, ColorToString(value));
}

// Fields are joined in the order StringToFont reads them, with the style as four '0'/'1' digits: a
// 12-point bold face in the default colour gives "name,12,1000,clWindowText".
std::string TIniPlus::FontToString(const FontSpec& f) {
    std::string s = f.name;
    s += ',';
    s += std::to_string(f.size);
    s += ',';
    for (bool b : {f.bold, f.italic, f.underline, f.strikeOut}) s += b ? '1' : '0';
    s += ',';
    s += ColorToString(f.color);
    return s;
}

void TIniPlus::StringToFont(std::string_view text, FontSpec& font) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) throw EConvertError(kBadFont);
    font.name = std::string(text.substr(0, comma));
    text.remove_prefix(comma + 1);
    comma = text.find(',');
    if (comma == std::string_view::npos) throw EConvertError(kBadFont);
    font.size = StrToInt(text.substr(0, comma));
    text.remove_prefix(comma + 1);
    // The style part must be exactly four characters followed by a comma; everything after that
    // comma is the colour.
    if (text.find(',') != 4) throw EConvertError(kBadFont);
    font.bold = text[0] == '1';
    font.italic = text[1] == '1';
    font.underline = text[2] == '1';
    font.strikeOut = text[3] == '1';
    text.remove_prefix(5);
    font.color = StringToColor(text);
}

int ClampFontSize(int points) {
    // Example: 100 gives 72 and 3 gives 6, while 0 and -1 pass through untouched.
    return points <= 0 ? points : std::clamp(points, kMinFontSize, kMaxFontSize);
}

void TIniPlus::ReadFont(std::string_view section, std::string_view ident, const FontSpec& def,
                        FontSpec& font) const {
    const std::string text = ReadString(section, ident, FontToString(def));
    try {
        StringToFont(text, font);
    } catch (const EConvertError&) {
        // Replaces whatever fields the failed parse had already set; def's size is then clamped
        // too.
        font = def;
    }
    // A size no dialog offers would be drawn (and measured) at any size it says.
    font.size = ClampFontSize(font.size);
}

bool TIniPlus::WriteFont(std::string_view section, std::string_view ident, const FontSpec& font) {
    return WriteString(section, ident, FontToString(font));
}

}  // namespace norva
