// Platform: which characters of a text a code page lacks (for a refusal that names them).
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace norva {

// The characters of text the code page has no mapping for, each once, in the order they
// first occur. One pass over the text: each distinct character is looked up once.
std::u32string LackedChars(std::u32string_view text, CodePage cp);

}  // namespace norva
