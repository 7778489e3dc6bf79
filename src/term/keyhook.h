// Terminal key hook: what the focused terminal does with one key press, before any character translation.
//
// Order: the input method's key and Alt combinations are left alone; OnKeyDown may rewrite
// the key (clearing its virtual key consumes it; a key without one, such as a letter of
// a non-Latin layout, goes on); the function-key table is tried; Escape,
// Backspace, Tab and Enter become their control bytes; the cursor keys retry the table as
// extended keys (the keypad with Num Lock off); letters become control codes with Ctrl,
// else lower or upper case by Caps Lock and Shift (Shift with Caps Lock gives upper case).
// Everything else goes on to the character path.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/keys/keymap.h"
#include "term/funckeys.h"

namespace norva {

// May rewrite any field; setting VirtKey to 0 marks the key handled.
using TKeyDownEvent =
    std::function<void(int& virtKey, std::uint8_t& shift, bool& shiftLock, std::uint8_t& scanCode, bool& ext)>;

enum class KeyHookResult {
    LeftAlone,  // not the terminal's: menus, shortcuts and the input method see it as usual
    Handled,    // consumed; no character follows
    PassedOn,   // goes on to the character path (the event's text reaches KeyPress)
};

struct KeyHookSteps {
    // Looks the key up and sends or fires it; true on a match.
    std::function<bool(std::uint8_t scan, std::uint8_t shift, bool ext)> ProcessFuncKey;
    std::function<void(std::uint8_t key)> KeyPress;
    TKeyDownEvent OnKeyDown;
};

KeyHookResult KeyMessageHook(KeyInput key, const KeyHookSteps& steps);

// Whether the hook would consume the key (without running it or OnKeyDown): used to claim
// keys that are also window shortcuts, and only those.
bool KeyHookWouldConsume(const KeyInput& key, const TFuncKeyTable& keys);

}  // namespace norva
