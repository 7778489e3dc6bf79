// Digest viewer: captions between Big5 titles and UTF-16.
#include "digest/tree/captions.h"

#include <optional>

#include "platform/codepage.h"

namespace norva {

namespace {

// A code point above 0xFFFF becomes a surrogate pair. For example, U+20000 minus 0x10000 is
// 0x10000, which gives 0xD840 then 0xDC00. Values past 0x10FFFF become U+FFFD.
std::u16string ToUtf16(std::u32string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c));
        }
    }
    return out;
}

// A high surrogate followed by a low one joins into one code point. Any other surrogate unit
// becomes kReplacementChar, so EncodeStrict never sees a surrogate.
std::u32string ToUtf32(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t u = s[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            out.push_back(kReplacementChar);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

// This walks the Title one character at a time, with a lead byte taking two bytes. whole stops
// before a lead byte whose trail lies past the end. For example, lead, trail, lead gives i = 2 and
// then 4, so whole is 2.
std::u16string TitleText(const DigestNode& node) {
    std::string_view t = node.Data.Title.view();
    std::size_t whole = 0;  // bytes up to the last complete character
    for (std::size_t i = 0; i < t.size();) {
        i += IsLeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
        if (i <= t.size()) whole = i;
    }
    return ToUtf16(Decode(t.substr(0, whole), CodePage::Big5));
}

}  // namespace

std::u16string NodeCaption(const DigestNode& node) { return node.Caption ? *node.Caption : TitleText(node); }

bool SetNodeCaption(DigestNode& node, std::u16string_view caption) {
    // Returning early here keeps an unchanged caption from rewriting, and possibly re-cutting, the
    // Title bytes.
    if (caption == NodeCaption(node)) return false;
    const std::optional<std::string> big5 = EncodeStrict(ToUtf32(caption), CodePage::Big5);
    node.Data.Title.assign(big5 ? *big5 : std::string());
    // The full caption is kept only when the stored Title does not decode back to it, for example
    // a Title cut at 80 bytes or left empty by a failed encode.
    if (TitleText(node) == caption) {
        node.Caption.reset();
    } else {
        node.Caption = std::make_unique<std::u16string>(caption);
    }
    return true;
}

TreeTextHooks DigestTextHooks() {
    return {[](const DigestNode& n) { return NodeCaption(n); },
            [](DigestNode& n, std::u16string_view c) { SetNodeCaption(n, c); }};
}

}  // namespace norva
