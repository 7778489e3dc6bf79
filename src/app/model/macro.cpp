// Terminal application model: the macro plan.
#include "app/model/macro.h"

namespace norva {

std::vector<TMacroStep> PlanMacro(std::string_view text, int bbsType) {
    std::vector<TMacroStep> plan;
    plan.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '^' || i + 1 == text.size()) {
            plan.push_back({c, 0});
            continue;
        }
        char x = text[++i];
        if (x == 'M' || x == 'm') {
            plan.push_back({'\r', 0});
            if (bbsType == 1 || bbsType == 2) plan.push_back({0, 300});
        } else if (x == '[') {
            plan.push_back({'\x1B', 0});
        } else if (x == '~') {
            plan.push_back({0, 100});
        } else {
            auto u = static_cast<unsigned char>(x);
            if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
            plan.push_back({static_cast<char>((u - 64) & 0xFF), 0});
        }
    }
    return plan;
}

}  // namespace norva
