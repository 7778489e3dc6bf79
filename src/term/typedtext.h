// Terminal control widget: text the user typed or an input method committed, as bytes of
// the terminal's code page (keys and the input method share it).
#pragma once

#include <QString>

#include <string>

#include "platform/codepage.h"

namespace norva {

// Whole: when the code page lacks one of its characters nothing of it is typed (the host
// would get other text than the user wrote), and one beep says so.
std::string EncodeTyped(const QString& text, CodePage cp);

}  // namespace norva
