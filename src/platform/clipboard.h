// Platform layer: the desktop clipboard as code-page bytes.
//
// Copies go out as text with LF line ends, as Linux programs expect (decoded leniently
// from the code page), and as the exact bytes under the code page's own type
// ("application/x-big5-text", or "application/x-gbk-text" for the GB code pages), so a
// paste inside the program gets back every byte. Reading takes that type when it is
// there, else encodes the text, whole or not at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"

namespace norva {

QString ClipboardBytesType(CodePage cp);

// Where a copy goes: the clipboard, or the clipboard and the X primary selection (where
// the platform has one).
enum class ClipboardTarget { Clipboard, ClipboardAndPrimary };

// Replaces the clipboard's contents by bytes (nothing happens without an application).
void PutClipboardBytes(std::string_view bytes, CodePage cp, ClipboardTarget target = ClipboardTarget::Clipboard);

// The clipboard's text as bytes of cp, up to the first NUL: the code page's own type
// when present, else the text encoded whole with line ends given as CR LF (a lone LF
// becomes CR LF, as the Windows clipboard gave them). Text with a character cp lacks is
// not taken in part: nullopt, and *why (when given) is the refusal naming the
// characters, in the one form of platform/fieldtext.h.
std::optional<std::string> ClipboardBytes(CodePage cp, QString* why = nullptr);

// The line-end conversions of the two directions.
std::string CrLfToLf(std::string_view s);
std::string LfToCrLf(std::string_view s);

}  // namespace norva
