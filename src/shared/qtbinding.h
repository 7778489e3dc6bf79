// Shared views: colours and font texts bound to Qt (QColor, QFont).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "shared/iniplus.h"
#include "shared/tcolor.h"

namespace norva {

// A colour as drawn: system colours resolve to the roles of palette (window → Base,
// window text → Text, button face → Button, highlight → Highlight, ...); clNone and
// clDefault give an invalid QColor.
QColor ToQColor(TColor c, const QPalette& palette = QPalette());
// An opaque QColor as a plain 0x00BBGGRR value.
TColor FromQColor(const QColor& c);

// Applies name (decoded from Big5), size (kept when <= 0), style and colour to font.
void ApplyFontSpec(const FontSpec& spec, QFont& font, TColor* color = nullptr);
// The text form of font: its requested family encoded to Big5 (so a face that is
// missing here is still written back as it was read), its size in points (from the
// pixel size at 96 dpi when it was set in pixels), its style and color.
FontSpec FontSpecOf(const QFont& font, TColor color);

}  // namespace norva
