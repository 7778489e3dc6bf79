// Shared views: colours and font texts bound to Qt (QColor, QFont).
#pragma once

#include <optional>
#include <string>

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
// The Big5 bytes of a face's name, as settings files and site records store it. When
// Big5 lacks one of its characters: nullopt, and *why (when given) is the refusal, in the
// one form (platform/fieldtext.h), naming the face.
std::optional<std::string> FaceNameBig5(const QString& family, QString* why = nullptr);

// The text form of font: its requested family encoded to Big5 (so a face that is
// missing here is still written back as it was read), its size in points (from the
// pixel size at 96 dpi when it was set in pixels), its style and color; nullopt when
// Big5 cannot hold the family's name.
std::optional<FontSpec> FontSpecOf(const QFont& font, TColor color);

}  // namespace norva
