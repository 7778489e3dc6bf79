// Platform layer: code-page conversions to and from Qt's strings.
#pragma once

#include "platform/codepage.h"

#include <optional>
#include <string>

#include <QString>

namespace norva {

QString ToUnicode(std::string_view bytes, CodePage cp);
std::string FromUnicode(const QString& text, CodePage cp);

// The code page's bytes for text, or nullopt when a character has none. Where
// FromUnicode (and UnicodeToBig5) would quietly write "?", this lets a caller refuse
// the text instead of storing something the user did not type.
std::optional<std::string> FromUnicodeStrict(const QString& text, CodePage cp);

inline QString Big5ToUnicode(std::string_view bytes) { return ToUnicode(bytes, CodePage::Big5); }
inline std::string UnicodeToBig5(const QString& text) { return FromUnicode(text, CodePage::Big5); }
inline QString GB2312ToUnicode(std::string_view bytes) { return ToUnicode(bytes, CodePage::GB2312); }
inline std::string UnicodeToGB2312(const QString& text) { return FromUnicode(text, CodePage::GB2312); }

}  // namespace norva
