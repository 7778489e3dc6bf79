// Terminal key hook: what the focused terminal does with one key press, before any character translation.
#include "term/keyhook.h"

namespace norva {
namespace {

bool IsModifierKey(int v) { return v == vk::Shift || v == vk::Control || v == vk::Menu; }

}  // namespace

KeyHookResult KeyMessageHook(KeyInput key, const KeyHookSteps& steps) {
    const int received = key.VirtKey;
    if (received == vk::ProcessKey) return KeyHookResult::LeftAlone;
    if (key.Shift & ssAlt) return KeyHookResult::LeftAlone;
    if (steps.OnKeyDown) {
        steps.OnKeyDown(key.VirtKey, key.Shift, key.CapsLock, key.Scan, key.Ext);
        // Only a handler that clears the virtual key consumes it. A key that has none (a
        // letter of a Greek or Cyrillic layout, an accented letter) goes on to the
        // character path with the text the layout gives it.
        if (key.VirtKey == 0 && received != 0) return KeyHookResult::Handled;
    }
    auto process = [&](bool ext) { return steps.ProcessFuncKey && steps.ProcessFuncKey(key.Scan, key.Shift, ext); };
    auto press = [&](std::uint8_t b) {
        if (steps.KeyPress) steps.KeyPress(b);
    };
    if (!IsModifierKey(received) && process(key.Ext)) return KeyHookResult::Handled;
    switch (received) {
    case vk::Escape: press(27); return KeyHookResult::Handled;
    case vk::Back: press(8); return KeyHookResult::Handled;
    case vk::Tab: press(9); return KeyHookResult::Handled;
    case vk::Return: press(13); return KeyHookResult::Handled;
    default: break;
    }
    if (received >= vk::Prior && received <= vk::Down)
        return process(true) ? KeyHookResult::Handled : KeyHookResult::PassedOn;
    if (received >= 'A' && received <= 'Z') {
        std::uint8_t b = static_cast<std::uint8_t>(key.VirtKey & 0xFF);
        if (key.Shift & ssCtrl) b &= 0x1F;
        else if (!key.CapsLock && !(key.Shift & ssShift)) b = static_cast<std::uint8_t>(b | 0x20);
        else b = static_cast<std::uint8_t>(b & ~0x20);
        press(b);
        return KeyHookResult::Handled;
    }
    return KeyHookResult::PassedOn;
}

bool KeyHookWouldConsume(const KeyInput& key, const TFuncKeyTable& keys) {
    // The hook itself, with a table look-up in place of sending and no OnKeyDown.
    KeyHookSteps lookOnly;
    lookOnly.ProcessFuncKey = [&keys](std::uint8_t scan, std::uint8_t shift, bool ext) {
        return FindFuncKey(keys, scan, shift, ext) != nullptr;
    };
    return KeyMessageHook(key, lookOnly) == KeyHookResult::Handled;
}

}  // namespace norva
