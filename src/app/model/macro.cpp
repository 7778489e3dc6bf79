// Terminal application model: the macro plan.
#include "app/model/macro.h"

namespace norva {

std::vector<TMacroStep> PlanMacro(std::string_view text, TBoardKind kind) {
    std::vector<TMacroStep> plan;
    // Each input byte yields at most one step: a pair is two bytes and one step, and "^M" is two
    // bytes and at most two steps. So this reserve is never outgrown.
    plan.reserve(text.size());
    auto byte = [&](char c) { plan.push_back({std::string(1, c), 0}); };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A high byte that is the last byte falls through and is sent alone.
        if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < text.size()) {
            plan.push_back({std::string(text.substr(i, 2)), 0});
            ++i;
            continue;
        }
        if (c != '^' || i + 1 == text.size()) {
            byte(c);
            continue;
        }
        const char x = text[++i];
        if (x == 'M' || x == 'm') {
            byte('\r');
            if (kind == TBoardKind::Firebird || kind == TBoardKind::Smth) plan.push_back({{}, 300});
        } else if (x == '[') {
            byte('\x1B');
        } else if (x == '~') {
            plan.push_back({{}, 100});
        } else {
            // For example, "^c" -> 'C' 67 - 64 = 3, "^@" -> 0, and "^?" -> 63 - 64 = -1, masked to
            // 0xFF.
            auto u = static_cast<unsigned char>(x);
            if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
            byte(static_cast<char>((u - 64) & 0xFF));
        }
    }
    return plan;
}

}  // namespace norva
