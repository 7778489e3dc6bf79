// Shared views: the colour-text line store (SGR-coded Big5 lines to text plus one attribute word per byte).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norva {

// Attribute word of one stored character:
// bits 0-2 foreground, 3 bold, 4-6 background, 7 blink, 8 link, 9-15 always 0.
namespace attr {
constexpr uint16_t kDefault = 7;
constexpr uint16_t kFgMask = 0x0007;
constexpr uint16_t kBold = 0x0008;
constexpr uint16_t kBgMask = 0x0070;
constexpr uint16_t kBlink = 0x0080;
constexpr uint16_t kLink = 0x0100;
}  // namespace attr

// One word per stored byte of a line.
using AttrBlock = std::vector<uint16_t>;

// The store of colour text lines. A colour text line is a Big5 byte string without a
// line end in which ESC "[" opens a sequence of decimal parameters separated by ";"
// that ends with "m". Each line added is split into its text (sequences removed) and,
// when anything in it is coloured or a link, an attribute block. The colours, bold and
// blink carry on from one line to the next; links never do.
class TColorStringList {
public:
    // Bytes of text looked at per coloured line, and bytes of it kept.
    static constexpr int kWalkLimit = 140;
    static constexpr int kKeepLimit = 120;

    TColorStringList() = default;

    // Parses one line and appends it. A plain line (no ESC, no link, default running
    // word) is stored whole without a block; any other line is walked up to its 140th
    // text byte and its text cut to 120 bytes.
    void AddLine(std::string_view line);
    // Clear, then AddLine for each line of source (none when source is null).
    void LoadFromStrings(const std::vector<std::string>* source);
    void LoadFromStrings(const std::vector<std::string>& source) { LoadFromStrings(&source); }
    // Empties the store and sets the running word back to 7.
    void Clear();

    int Count() const { return static_cast<int>(lines_.size()); }
    // The stored text of line i (escape sequences removed); i must be in range.
    const std::string& Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The attribute block of line index: one word per stored byte; null when the line
    // has none or index is out of range.
    const AttrBlock* GetAttrs(int index) const;
    uint16_t RunningWord() const { return word_; }

    // The 1-based position of a link scheme in text, or 0. From 1 the schemes are
    // tried in table order over the whole text and the first scheme found wins; from a
    // later position only the (at most 255) bytes from there on are searched.
    static int FindLink(std::string_view text, int from);

private:
    std::vector<std::string> lines_;
    std::vector<std::optional<AttrBlock>> attrs_;
    uint16_t word_ = attr::kDefault;
};

}  // namespace norva
