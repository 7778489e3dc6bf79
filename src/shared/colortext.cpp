// Shared views: colour-text line parsing.
#include "shared/colortext.h"

#include <array>
#include <cstdint>

namespace norva {
namespace {

constexpr std::array<std::string_view, 7> kSchemes = {
    "http://", "ftp://", "mailto:", "gopher://", "news://", "telnet://", "wais://"};

// Bytes searched when FindLink starts past position 1.
constexpr int kWindow = 255;

bool EndsLink(unsigned char c) { return c == ' ' || c == '"' || c == ',' || c == ';'; }

// Changes the running word for one SGR parameter; other numbers leave it unchanged. 0 resets the
// low byte to 7 but keeps bit 8, the link bit; 34 sets foreground 4, 41 sets the background bits
// to 0x10.
void ApplyParam(uint16_t& word, uint32_t p) {
    if (p == 0) {
        word = static_cast<uint16_t>((word & 0xFF00) | attr::kDefault);
    } else if (p >= 30 && p <= 37) {
        word = static_cast<uint16_t>((word & ~attr::kFgMask) | (p - 30));
    } else if (p >= 40 && p <= 47) {
        word = static_cast<uint16_t>((word & ~attr::kBgMask) | ((p - 40) << 4));
    } else if (p == 1) {
        word |= attr::kBold;
    } else if (p == 5) {
        word |= attr::kBlink;
    }
}

}  // namespace

int TColorStringList::FindLink(std::string_view text, int from) {
    if (from < 1) from = 1;
    std::string_view area = text;
    if (from > 1) {
        const auto skip = static_cast<size_t>(from - 1);
        // A start past the last byte finds nothing.
        if (skip >= text.size()) return 0;
        area = text.substr(skip, kWindow);
    }
    for (std::string_view scheme : kSchemes) {
        const size_t at = area.find(scheme);
        if (at != std::string_view::npos) return from + static_cast<int>(at);
    }
    return 0;
}

void TColorStringList::AddLine(std::string_view line) {
    // The fast path also needs the default running word, since a colour carried from an earlier
    // line must be recorded for this one.
    const bool plain = word_ == attr::kDefault && line.find('\x1b') == std::string_view::npos;
    const int link0 = FindLink(line, 1);
    if (plain && link0 == 0) {
        lines_.emplace_back(line);
        attrs_.emplace_back();
        return;
    }

    char text[kWalkLimit];
    uint16_t words[kWalkLimit];
    int stored = 0;
    bool block = word_ != attr::kDefault;
    int link = link0;
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        auto c = static_cast<unsigned char>(line[i]);
        // An ESC not followed by '[' is kept as a text byte.
        if (c == 0x1B && i + 1 < n && line[i + 1] == '[') {
            i += 2;
            // Digits accumulate until ';' or 'm'; a value past 0x7FFFFFFF is applied as 0, and so
            // is an empty parameter, as in ESC "[m", so both reset.
            uint64_t acc = 0;
            bool overflow = false;
            while (i < n) {
                c = static_cast<unsigned char>(line[i++]);
                if (c >= '0' && c <= '9') {
                    if (!overflow) {
                        acc = acc * 10 + (c - '0');
                        if (acc > 0x7FFFFFFFu) overflow = true;
                    }
                } else if (c == ';' || c == 'm') {
                    ApplyParam(word_, overflow ? 0 : static_cast<uint32_t>(acc));
                    if (word_ != attr::kDefault) block = true;
                    acc = 0;
                    overflow = false;
                    if (c == 'm') break;
                } else {
                    break;  // any other final byte: the sequence is dropped
                }
            }
            continue;
        }
        // Once the walk stops, later colour sequences in the line are not read and do not change
        // the word handed to the next line.
        if (stored == kWalkLimit) break;  // the 141st text byte ends the walk
        const int pos = static_cast<int>(i) + 1;
        // pos is the byte's 1-based place in line, the scale FindLink returns. From the link's
        // start each byte gets bit 8 until a blank, quote, comma or semicolon, which is stored
        // without it and starts the search for the next link just after it.
        if (link != 0 && pos >= link) {
            if (EndsLink(c)) {
                link = FindLink(line, pos + 1);
                word_ = static_cast<uint16_t>(word_ & ~attr::kLink);
            } else {
                word_ |= attr::kLink;
                block = true;
            }
        }
        text[stored] = static_cast<char>(c);
        words[stored] = word_;
        ++stored;
        ++i;
    }
    const int kept = stored < kKeepLimit ? stored : kKeepLimit;
    lines_.emplace_back(text, size_t(kept));
    if (block && kept > 0)
        attrs_.emplace_back(std::in_place, words, words + kept);
    else
        attrs_.emplace_back();
    word_ &= 0x00FF;
}

void TColorStringList::LoadFromStrings(const std::vector<std::string>* source) {
    // Clear also resets the running word, so each load starts in default colours.
    Clear();
    if (!source) return;
    lines_.reserve(source->size());
    attrs_.reserve(source->size());
    for (const std::string& s : *source) AddLine(s);
}

void TColorStringList::Clear() {
    lines_.clear();
    attrs_.clear();
    word_ = attr::kDefault;
}

const AttrBlock* TColorStringList::GetAttrs(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    const auto& a = attrs_[static_cast<size_t>(index)];
    return a ? &*a : nullptr;
}

}  // namespace norva
