// Platform layer: code-page conversions to and from Qt's strings.
#ifndef NORVA_SHOWS_HOST_TEXT
#define NORVA_SHOWS_HOST_TEXT  // the lossy encoder's own definition is here
#endif
#include "platform/qcodepage.h"

namespace norva {

QString ToUnicode(std::string_view bytes, CodePage cp) {
    std::u32string u = Decode(bytes, cp);
    return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
}

std::string FromUnicode(const QString& text, CodePage cp) { return Encode(text.toStdU32String(), cp); }

std::optional<std::string> FromUnicodeStrict(const QString& text, CodePage cp) {
    return EncodeStrict(text.toStdU32String(), cp);
}

}  // namespace norva
