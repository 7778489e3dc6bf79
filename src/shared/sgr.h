// Shared views: the one SGR encoder that turns attribute words back into colour text.
//
// Every place that writes colour text (the view's copy and save, the terminal's copy
// with colours and its article capture) goes through these functions, so the text
// they write always parses back into the same attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norva {

// The rendition a colour line has reached while it is written.
struct SgrState {
    bool blink = false;
    bool bold = false;
    uint8_t bg = 0;  // 0-7
    uint8_t fg = 7;  // 0-7
    bool operator==(const SgrState&) const = default;
};

// Appends to out the sequence that moves state to the rendition of word (bits 0-2
// foreground, 3 bold, 4-6 background, 7 blink; other bits play no part) and updates
// state. Nothing is appended when nothing changes. With underline, ESC "[4m" goes in
// front of it. A run that blinks without bold after bold was on is written with a
// reset head, ESC "[0;5;", and its colours in full.
void AppendSgr(std::string& out, uint16_t word, SgrState& state, bool underline = false);
std::string BuildSgr(uint16_t word, SgrState& state, bool underline = false);

// Which trailing bytes of code 32 and below a coloured line loses at its end.
enum class TrimTail { WhenBgOff, Never };

// Colour text of the cells [start, end) of a line whose byte i has the attribute word
// words[i] (end is lowered to the line's length). The leading cells of word 7 are
// copied as they are; when they reach the end of the range the result is that text
// with trailing bytes <= 0x20 removed and no sequence. Otherwise each run of equal
// words (all 16 bits compared) gets its sequence and its bytes, trailing bytes <= 0x20
// are removed when trim says so and the background is off at the end, and ESC "[m"
// closes the line. underlineBit, when not 0, is the word bit that asks for ESC "[4m".
std::string EncodeColorLine(std::string_view text, const uint16_t* words, std::size_t start,
                            std::size_t end, TrimTail trim = TrimTail::WhenBgOff,
                            uint16_t underlineBit = 0);

}  // namespace norva
