// Platform layer: the desktop clipboard as code-page bytes.
//
// Copies go out as text with LF line ends, as Linux programs expect (decoded leniently
// from the code page), and as the exact bytes under the code page's own type
// ("application/x-big5-text", or "application/x-gbk-text" for the GB code pages), so a
// paste inside the program gets back every byte. Reading takes that type when it is
// there, else encodes the text.
#pragma once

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
// when present, else the text encoded ('?' for a character cp lacks) with line ends
// given as CR LF (a lone LF becomes CR LF, as the Windows clipboard gave them).
std::string ClipboardBytes(CodePage cp);

// The line-end conversions of the two directions.
std::string CrLfToLf(std::string_view s);
std::string LfToCrLf(std::string_view s);

}  // namespace norva
