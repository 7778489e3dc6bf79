// Platform stand-in: code-page conversions to and from Qt's strings.
#pragma once

#include "platform/codepage.h"

#include <optional>
#include <string>

#include <QString>

namespace norva {

// The code page's bytes for text, or nullopt when a character has none. Where
// FromUnicode (and UnicodeToBig5) would quietly write "?", this lets a caller refuse
// the text instead of storing something the user did not type.
std::optional<std::string> FromUnicodeStrict(const QString& text, CodePage cp);

}  // namespace norva
