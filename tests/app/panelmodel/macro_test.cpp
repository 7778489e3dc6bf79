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
    using enum TBoardKind;
    struct Case {
        const char* text;
        TBoardKind kind;
        std::string trace;
    } cases[] = {
        {"^[[A^M", Firebird, "\x1b[A\r<300>"},
        {"^[[A^M", Smth, "\x1b[A\r<300>"},
        {"^[[A^m", Maple, "\x1b[A\r"},
        {"^m", Firebird, "\r<300>"},
        {"^m", Smth, "\r<300>"},
        {"^M^M", Other, "\r\r"},
        {"ab^~c", Maple, "ab<100>c"},
        {"^c^C^@^^^?", Maple, std::string("\x03\x03", 2) + std::string(1, '\0') + "\x1e\xff"},
        {"^~^~", Firebird, "<100><100>"},
        {"x^", Maple, "x^"},
        {"^", Firebird, "^"},
        {"", Firebird, ""},
        {"guest^Mpw^M", Firebird, "guest\r<300>pw\r<300>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace(PlanMacro(c.text, c.kind)), c.trace) << c.text;
}

TEST(MacroPlan, EachCharacterIsItsOwnSend) {
    auto plan = PlanMacro("a^Mb", TBoardKind::Maple);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].Bytes, "a");
    EXPECT_EQ(plan[1].Bytes, "\r");
    EXPECT_EQ(plan[2].Bytes, "b");
}

TEST(MacroPlan, DoubleByteTrailIsNoEscape) {
    // "匆" in Big5 is A5 5E: its trail byte is the caret, and must stay part of it.
    auto plan = PlanMacro("\xA5\x5EM^M", TBoardKind::Firebird);
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].Bytes, "\xA5\x5E");
    EXPECT_EQ(plan[1].Bytes, "M");
    EXPECT_EQ(plan[2].Bytes, "\r");
    EXPECT_EQ(plan[3].PauseMs, 300);
}

}  // namespace
