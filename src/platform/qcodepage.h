// Platform layer: code-page conversions to and from Qt's strings.
#pragma once

#include "platform/codepage.h"

#include <optional>
#include <string>

#include <QString>

namespace norva {

QString ToUnicode(std::string_view bytes, CodePage cp);

// The code page's bytes for text, or nullopt when a character has none, so that a caller
// refuses the text instead of storing or sending something the user did not type.
std::optional<std::string> FromUnicodeStrict(const QString& text, CodePage cp);

inline QString Big5ToUnicode(std::string_view bytes) { return ToUnicode(bytes, CodePage::Big5); }
inline QString GB2312ToUnicode(std::string_view bytes) { return ToUnicode(bytes, CodePage::GB2312); }

#ifdef NORVA_SHOWS_HOST_TEXT
// The lossy encoder ('?' for a character the code page lacks), for code that paints or
// shows host text only: elsewhere these names are undeclared (see Encode in codepage.h).
std::string FromUnicode(const QString& text, CodePage cp);
inline std::string UnicodeToBig5(const QString& text) { return FromUnicode(text, CodePage::Big5); }
inline std::string UnicodeToGB2312(const QString& text) { return FromUnicode(text, CodePage::GB2312); }
#endif

}  // namespace norva
