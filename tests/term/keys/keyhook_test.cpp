// The key hook over the function-key table: what each key press sends, fires or passes on.
#include "term/keyhook.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

struct Outcome {
    KeyHookResult result;
    std::string sent;     // function-key texts
    std::string pressed;  // bytes given to KeyPress
    std::string action;   // command fired
};

Outcome RunHook(const KeyInput& k, const TFuncKeyTable& table = DefaultFuncKeys(), TKeyDownEvent onKeyDown = {}) {
    Outcome o{};
    KeyHookSteps steps;
    steps.ProcessFuncKey = [&](std::uint8_t scan, std::uint8_t shift, bool ext) {
        const TFuncKey* f = FindFuncKey(table, scan, shift, ext);
        if (!f) return false;
        if (f->Action == faSend) o.sent += f->Value.str();
        else o.action = FuncKeyCommandName(*f).toStdString();
        return true;
    };
    steps.KeyPress = [&](std::uint8_t b) { o.pressed += static_cast<char>(b); };
    steps.OnKeyDown = std::move(onKeyDown);
    o.result = KeyMessageHook(k, steps);
    return o;
}

KeyInput Key(int vkey, int scan, bool ext, int shift = 0, bool caps = false) {
    KeyInput k;
    k.VirtKey = vkey;
    k.Scan = static_cast<std::uint8_t>(scan);
    k.Ext = ext;
    k.Shift = static_cast<std::uint8_t>(shift);
    k.CapsLock = caps;
    return k;
}

struct HookCase {
    const char* name;
    KeyInput key;
    KeyHookResult result;
    std::string sent, pressed, action;
};

class KeyHook : public ::testing::TestWithParam<HookCase> {};

TEST_P(KeyHook, Dispatches) {
    const HookCase& c = GetParam();
    Outcome o = RunHook(c.key);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.sent, c.sent);
    EXPECT_EQ(o.pressed, c.pressed);
    EXPECT_EQ(o.action, c.action);
    // The shortcut claim agrees with what the hook does.
    EXPECT_EQ(KeyHookWouldConsume(c.key, DefaultFuncKeys()), c.result == KeyHookResult::Handled);
}

using R = KeyHookResult;
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyHook,
    ::testing::Values(
        HookCase{"up_cursor_block", Key(vk::Up, 0x48, true), R::Handled, "\x1bOA", "", ""},
        HookCase{"keypad_8_numlock_off_retries", Key(vk::Up, 0x48, false), R::Handled, "\x1bOA", "", ""},
        HookCase{"keypad_8_numlock_on_is_a_digit", Key(104, 0x48, false), R::PassedOn, "", "", ""},
        HookCase{"ctrl_up_has_no_entry", Key(vk::Up, 0x48, true, ssCtrl), R::PassedOn, "", "", ""},
        HookCase{"ctrl_c", Key('C', 0x2E, false, ssCtrl), R::Handled, "", "\x03", ""},
        HookCase{"a", Key('A', 0x1E, false), R::Handled, "", "a", ""},
        HookCase{"a_caps", Key('A', 0x1E, false, 0, true), R::Handled, "", "A", ""},
        HookCase{"a_shift_caps", Key('A', 0x1E, false, ssShift, true), R::Handled, "", "A", ""},
        HookCase{"a_shift", Key('A', 0x1E, false, ssShift), R::Handled, "", "A", ""},
        HookCase{"alt_f4_left_alone", Key(vk::F1 + 3, 0x3E, false, ssAlt), R::LeftAlone, "", "", ""},
        HookCase{"alt_x_left_alone", Key('X', 0x2D, false, ssAlt), R::LeftAlone, "", "", ""},
        HookCase{"ime_key_left_alone", Key(vk::ProcessKey, 0x1E, false), R::LeftAlone, "", "", ""},
        HookCase{"shift_f1", Key(vk::F1, 0x3B, false, ssShift), R::Handled, "\x1b[V", "", ""},
        HookCase{"ctrl_enter", Key(vk::Return, 0x1C, false, ssCtrl), R::Handled, "\r\n", "", ""},
        HookCase{"enter", Key(vk::Return, 0x1C, false), R::Handled, "", "\r", ""},
        HookCase{"keypad_enter", Key(vk::Return, 0x1C, true), R::Handled, "", "\r", ""},
        HookCase{"escape", Key(vk::Escape, 0x01, false), R::Handled, "", "\x1b", ""},
        HookCase{"backspace", Key(vk::Back, 0x0E, false), R::Handled, "", "\x08", ""},
        HookCase{"tab_from_table", Key(vk::Tab, 0x0F, false), R::Handled, "\t", "", ""},
        HookCase{"shift_tab", Key(vk::Tab, 0x0F, false, ssShift), R::Handled, "", "\t", ""},
        HookCase{"f12_fires_address_book", Key(vk::F1 + 11, 0x58, false), R::Handled, "", "", "站台列表"},
        HookCase{"shift_insert_fires_paste", Key(vk::Insert, 0x52, true, ssShift), R::Handled, "", "", "貼上"},
        // Ctrl+Insert of the cursor block is extended and has no entry: it stays the
        // window's copy shortcut.
        HookCase{"ctrl_insert_passes", Key(vk::Insert, 0x52, true, ssCtrl), R::PassedOn, "", "", ""},
        HookCase{"digit_passes", Key('1', 0x02, false), R::PassedOn, "", "", ""},
        HookCase{"shift_key_alone", Key(vk::Shift, 0x2A, false, ssShift), R::PassedOn, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyHookEvents, OnKeyDownRewritesOrConsumes) {
    // Rewrite F1 into Shift+F1.
    Outcome o = RunHook(Key(vk::F1, 0x3B, false), DefaultFuncKeys(),
                    [](int&, std::uint8_t& shift, bool&, std::uint8_t&, bool&) { shift = ssShift; });
    EXPECT_EQ(o.sent, "\x1b[V");
    // A virtual key of 0 consumes the key untouched.
    o = RunHook(Key(vk::F1, 0x3B, false), DefaultFuncKeys(),
            [](int& v, std::uint8_t&, bool&, std::uint8_t&, bool&) { v = 0; });
    EXPECT_EQ(o.result, KeyHookResult::Handled);
    EXPECT_EQ(o.sent, "");
    // A key that has no virtual key (a letter of a Greek or Cyrillic layout) is not
    // consumed by a handler that leaves it so: its text goes on to the character path.
    o = RunHook(Key(0, 0x1E, false), DefaultFuncKeys(), [](int&, std::uint8_t&, bool&, std::uint8_t&, bool&) {});
    EXPECT_EQ(o.result, KeyHookResult::PassedOn);
    EXPECT_EQ(o.pressed, "");
    // Turning Caps Lock on makes the letter upper case.
    o = RunHook(Key('Q', 0x10, false), DefaultFuncKeys(),
            [](int&, std::uint8_t&, bool& caps, std::uint8_t&, bool&) { caps = true; });
    EXPECT_EQ(o.pressed, "Q");
}

TEST(KeyHookEvents, TableEntryWinsOverLetters) {
    TFuncKeyTable t = DefaultFuncKeys();
    ReadKeyMapText(t, "1E, ssCtrl, FALSE, FASEND, 'home'\n");  // Ctrl+A
    EXPECT_EQ(RunHook(Key('A', 0x1E, false, ssCtrl), t).sent, "home");
    EXPECT_EQ(RunHook(Key('A', 0x1E, false, ssCtrl), t).pressed, "");
}

}  // namespace
