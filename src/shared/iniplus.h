// Shared views: the settings-file class, an ini file that also keeps colours and fonts as text.
#pragma once

#include <string>
#include <string_view>

#include "shared/inifile.h"
#include "shared/tcolor.h"

namespace norva {

// What a font value text holds: "name,size,BIUS,colour", for example the Big5 bytes of
// the face name, "12", "0000" and "clWhite". A face name cannot hold a comma.
struct FontSpec {
    std::string name;  // Big5 bytes
    int size = 0;      // points, signed
    bool bold = false, italic = false, underline = false, strikeOut = false;
    TColor color = cl::WindowText;
    bool operator==(const FontSpec&) const = default;
};

// The point sizes the font dialogs of both programs offer (the toolkit's standard sizes).
// A stored size outside them is read as the nearest of them, and a size typed into a
// dialog is kept within them, so what is written reads back the same.
inline constexpr int kMinFontSize = 6, kMaxFontSize = 72;
// points within the range; a size of 0 or less (no size: the font keeps its own) as it is.
int ClampFontSize(int points);

class TIniPlus : public TIniFile {
public:
    using TIniFile::TIniFile;

    // The colour of a key; Default when missing or not a colour text.
    TColor ReadColor(std::string_view section, std::string_view ident, TColor def) const;
    bool WriteColor(std::string_view section, std::string_view ident, TColor value);

    static std::string FontToString(const FontSpec& font);
    // Sets font from a font value text step by step; raises EConvertError ("Invalid
    // string to font conversion", or the integer or colour message) on bad text, with
    // the steps before the fault already applied.
    static void StringToFont(std::string_view text, FontSpec& font);
    // The font of a key, its size within the dialogs' range; a copy of def when missing or
    // not a font text.
    void ReadFont(std::string_view section, std::string_view ident, const FontSpec& def,
                  FontSpec& font) const;
    bool WriteFont(std::string_view section, std::string_view ident, const FontSpec& font);
};

}  // namespace norva
