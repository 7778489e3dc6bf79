// Digest viewer: titles and file names proposed for a shown post (Big5 bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norva {

// The title of a post from its lines: the second line from its 7th byte on, at most 60
// bytes, spaces and control characters trimmed at both ends; "empty" with fewer than 2
// lines.
std::string GetPostTitle(const std::vector<std::string>* lines);

// Each of  " * / : < > ? \ |  becomes "_", byte by byte (Big5 trail bytes included).
std::string MakeValidFileName(std::string_view text);

}  // namespace norva
