// Shared views: titles and file names proposed for a shown post or article (Big5 bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norva {

// Posts and articles: at most this many bytes of a title, cut without regard to pairs.
inline constexpr std::size_t kTitleBytes = 60;

// The title cut of both programs: line from its first-th byte (counted from 1) on, at
// most kTitleBytes bytes, bytes up to the space trimmed at both ends. A Big5 pair cut by
// the limit stays cut.
std::string TitleFromLine(std::string_view line, std::size_t first);

// The title of a post from its lines: TitleFromLine(second line, 7); "empty" with fewer
// than 2 lines.
std::string GetPostTitle(const std::vector<std::string>* lines);

// The text without a last lead byte whose trail was cut away, for showing a cut title.
std::string WholePairs(std::string_view text);

// Each of  " * / : < > ? \ |  becomes "_". Pair-aware: the second byte of a Big5 pair
// (閱 is BE 5C) stays as it is.
std::string MakeValidFileName(std::string_view text);
// The same replacement byte by byte, trail bytes included (the digest viewer's rule).
std::string MakeValidFileNameBytewise(std::string_view text);

}  // namespace norva
