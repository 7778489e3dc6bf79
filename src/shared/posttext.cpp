// Shared views: post title and file name helpers.
#include "shared/posttext.h"

namespace norva {

namespace {

// The nine bytes a file name cannot hold; each becomes '_'.
constexpr std::string_view kInvalid("\"*/:<>?\\|");

// A Big5 lead byte: the byte after it is taken as its trail.
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

std::string TitleFromLine(std::string_view line, std::size_t first) {
    // first counts from 1, so 7 starts at index 6; 0 or a start past the line's end gives an empty
    // title.
    std::string_view s = first >= 1 && line.size() >= first ? line.substr(first - 1, kTitleBytes) : std::string_view();
    // Compared unsigned so Big5 bytes of 0x81 and up are never trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string GetPostTitle(const std::vector<std::string>* lines) {
    if (!lines || lines->size() < 2) return "empty";
    return TitleFromLine((*lines)[1], 7);
}

std::string WholePairs(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Steps over whole pairs, so a trail in the lead range is not taken as a lead; "AB"
        // followed by a lone lead byte at the end gives "AB".
        if (!IsLead(static_cast<unsigned char>(text[i]))) ++i;
        else if (i + 1 < text.size()) i += 2;
        else return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string MakeValidFileName(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (IsLead(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i;  // the trail byte belongs to the character
        } else if (kInvalid.find(out[i]) != std::string_view::npos) {
            out[i] = '_';
        }
    }
    return out;
}

std::string MakeValidFileNameBytewise(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (kInvalid.find(c) != std::string_view::npos) c = '_';
    return out;
}

}  // namespace norva
