// Digest viewer: post title and file name helpers.
#include "digest/posttext.h"

namespace norva {

std::string GetPostTitle(const std::vector<std::string>* lines) {
    if (!lines || lines->size() < 2) return "empty";
    std::string_view s = (*lines)[1];
    // This takes bytes 7 to 66 of the second line. For example, "Title: abcd" (11 bytes) gives "
    // abcd", which is trimmed to "abcd". A line of 6 bytes or fewer gives an empty title.
    s = s.size() > 6 ? s.substr(6, 60) : std::string_view();
    // Bytes are compared as unsigned, so bytes with the high bit set are never trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string MakeValidFileName(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    return out;
}

}  // namespace norva
