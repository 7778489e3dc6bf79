// Shared views: TColor and font texts to and from Qt.
#include "shared/qtbinding.h"

#include <cmath>

#include "platform/fieldtext.h"
#include "platform/qcodepage.h"

namespace norva {

QColor ToQColor(TColor c, const QPalette& pal) {
    const auto u = static_cast<uint32_t>(c);
    if (c == cl::None || c == cl::Default) return QColor();
    // System colours: only the low byte picks the palette role, in the numbering of the clXxx
    // identifiers (5, clWindow, gives Base; 8, clWindowText, gives Text).
    if ((u & 0xFF000000u) == 0xFF000000u) {
        using R = QPalette::ColorRole;
        static constexpr R kRoles[31] = {
            R::Button,      R::Window,          R::Highlight,    R::Window,     R::Window,
            R::Base,        R::WindowText,      R::WindowText,   R::Text,       R::HighlightedText,
            R::Button,      R::Button,          R::Dark,         R::Highlight,  R::HighlightedText,
            R::Button,      R::Mid,             R::PlaceholderText, R::ButtonText, R::WindowText,
            R::Light,       R::Shadow,          R::Midlight,     R::ToolTipText, R::ToolTipBase,
            R::Window,      R::Link,            R::Highlight,    R::Window,     R::Highlight,
            R::Window};
        const unsigned index = u & 0xFFu;
        // Numbers past the table fall back to the window colour.
        if (index > 30) return pal.color(R::Window);
        // Grey text (17) is taken from the Disabled group's Text rather than from the table.
        if (index == 17) return pal.color(QPalette::Disabled, R::Text);
        return pal.color(kRoles[index]);
    }
    // Plain colour: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the high byte plays no
    // part.
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// Alpha is dropped.
TColor FromQColor(const QColor& c) { return RGBToColor(c.red(), c.green(), c.blue()); }

void ApplyFontSpec(const FontSpec& spec, QFont& font, TColor* color) {
    font.setFamily(Big5ToUnicode(spec.name));
    // A size of 0 or less keeps the font's current size, the same rule ClampFontSize keeps.
    if (spec.size > 0) font.setPointSize(spec.size);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    if (color) *color = spec.color;
}

std::optional<std::string> FaceNameBig5(const QString& family, QString* why) {
    return FieldBytes(QStringLiteral("字型「%1」的名稱").arg(family), family, CodePage::Big5, why);
}

std::optional<FontSpec> FontSpecOf(const QFont& font, TColor color) {
    std::optional<std::string> name = FaceNameBig5(font.family());
    if (!name) return std::nullopt;
    FontSpec s;
    s.name = std::move(*name);
    s.size = font.pointSize();
    // pointSize() is not positive when the font was set in pixels; 16 px gives 16 × 72 / 96 = 12
    // pt, and 13 px gives 9.75, rounded to 10. With neither set, the non-positive size is kept.
    if (s.size <= 0 && font.pixelSize() > 0) s.size = int(std::lround(font.pixelSize() * 72.0 / 96.0));
    s.bold = font.bold();
    s.italic = font.italic();
    s.underline = font.underline();
    s.strikeOut = font.strikeOut();
    s.color = color;
    return s;
}

}  // namespace norva
