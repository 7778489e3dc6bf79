// The macro plan: escapes, pauses by board kind, double-byte characters, the lone caret.
#include "app/model/macro.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

// The plan written as text: bytes as they are, a pause as "<ms>".
std::string Trace(const std::vector<TMacroStep>& plan) {
    std::string t;
    for (const auto& s : plan) t += s.PauseMs ? "<" + std::to_string(s.PauseMs) + ">" : s.Bytes;
    return t;
}

TEST(MacroPlan, EscapesAndPauses) {
    struct Case {
        const char* text;
        int kind;
        std::string trace;
    } cases[] = {
        {"^[[A^M", 1, "\x1b[A\r<300>"},
        {"^[[A^M", 2, "\x1b[A\r<300>"},
        {"^[[A^m", 0, "\x1b[A\r"},
        {"^m", 1, "\r<300>"},
        {"^m", 2, "\r<300>"},
        {"^M^M", 3, "\r\r"},
        {"ab^~c", 0, "ab<100>c"},
        {"^c^C^@^^^?", 0, std::string("\x03\x03", 2) + std::string(1, '\0') + "\x1e\xff"},
        {"^~^~", 1, "<100><100>"},
        {"x^", 0, "x^"},
        {"^", 1, "^"},
        {"", 1, ""},
        {"guest^Mpw^M", 1, "guest\r<300>pw\r<300>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace(PlanMacro(c.text, c.kind)), c.trace) << c.text;
}

TEST(MacroPlan, EachCharacterIsItsOwnSend) {
    auto plan = PlanMacro("a^Mb", 0);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].Bytes, "a");
    EXPECT_EQ(plan[1].Bytes, "\r");
    EXPECT_EQ(plan[2].Bytes, "b");
}

TEST(MacroPlan, DoubleByteTrailIsNoEscape) {
    // "匆" in Big5 is A5 5E: its trail byte is the caret, and must stay part of it.
    auto plan = PlanMacro("\xA5\x5EM^M", 1);
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].Bytes, "\xA5\x5E");
    EXPECT_EQ(plan[1].Bytes, "M");
    EXPECT_EQ(plan[2].Bytes, "\r");
    EXPECT_EQ(plan[3].PauseMs, 300);
}

}  // namespace
