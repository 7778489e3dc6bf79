// Terminal application model: the macro sender's text — escapes and pauses as a plan.
//
// "^M"/"^m" CR (then 300 ms on Firebird and Smth boards), "^[" ESC, "^~" a 100 ms pause,
// "^x" the control code of upper(x) - 64 kept to 8 bits; every other character as it is.
// A double-byte character (a lead byte of 0x80 or more and the byte after it) is one
// character: its trail byte is never an escape, though Big5 trail bytes include "^".
// A "^" with nothing after it is sent as "^".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/model/siterecord.h"

namespace norva {

// One step: a character to send by itself, or a pause.
struct TMacroStep {
    std::string Bytes;
    int PauseMs = 0;   // > 0: a pause, nothing sent
    bool operator==(const TMacroStep&) const = default;
};

std::vector<TMacroStep> PlanMacro(std::string_view text, TBoardKind kind);

}  // namespace norva
