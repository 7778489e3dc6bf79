// Terminal application model: the macro sender's text — escapes and pauses as a plan.
//
// "^M"/"^m" CR (then 300 ms on board kinds 1 and 2), "^[" ESC, "^~" a 100 ms pause,
// "^x" the control code of upper(x) - 64 kept to 8 bits; every other byte as it is.
// A "^" with nothing after it is sent as "^".
#pragma once

#include <string_view>
#include <vector>

namespace norva {

// One step: a byte to send by itself, or a pause.
struct TMacroStep {
    char Byte = 0;
    int PauseMs = 0;   // > 0: a pause, no byte
    bool operator==(const TMacroStep&) const = default;
};

std::vector<TMacroStep> PlanMacro(std::string_view text, int bbsType);

}  // namespace norva
