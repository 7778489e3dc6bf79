// Platform keyboard layer: Qt key events to the PC virtual key, scan code, extended flag and shift state.
//
// The function-key tables are keyed on the PC keyboard's set-1 scan code, its extended
// flag and a shift-state byte; the key hook also looks at the virtual-key number. Under
// xcb (and Wayland) `nativeScanCode()` is the evdev code + 8, and evdev codes 1..88 equal
// set-1 codes for keys that are not extended. Where there is no native code (offscreen,
// QTest) the scan code comes from a Qt::Key table, with the keypad modifier choosing the
// keypad's codes.
#pragma once

#include <cstdint>
#include <string>

#include <Qt>

class QKeyEvent;

namespace norva {

// Shift-state bits, one byte.
enum ShiftBit : std::uint8_t {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};

// Virtual-key numbers the terminal looks at.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Capital = 20,
              Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Insert = 45, Delete = 46, Numpad0 = 96, F1 = 112,
              ProcessKey = 229;
}  // namespace vk

// One key press in the terms of the function-key table.
struct KeyInput {
    int VirtKey = 0;        // virtual-key number, 0 = none
    std::uint8_t Scan = 0;  // set-1 scan code
    bool Ext = false;       // extended key (the cursor block, keypad Enter and /, right Ctrl/Alt)
    std::uint8_t Shift = 0; // ShiftBit mask
    bool CapsLock = false;  // Caps Lock toggled on
};

// Virtual key of a Qt key; keypad says the key came from the numeric keypad.
int VirtualKeyFor(int qtKey, bool keypad);

// The set-1 scan code of Enter (the keypad's Enter has it too, as an extended key).
inline constexpr std::uint8_t kScanEnter = 0x1C;

// Set-1 scan code and extended flag of a Qt key (fallback when there is no native code).
struct ScanCode {
    std::uint8_t Code = 0;
    bool Ext = false;
};
ScanCode ScanCodeForQtKey(int qtKey, bool keypad);
// Scan code and extended flag from an xcb/Wayland native scan code (evdev + 8); Code 0
// when the native code is 0 or unknown.
ScanCode ScanCodeForNative(quint32 nativeScanCode);

// Caps Lock as the event carries it: xcb gives the X11 modifier state in
// nativeModifiers(), where the lock bit is 0x2. False where unknown.
bool CapsLockFromEvent(const QKeyEvent& e);

// The whole translation. capsLock overrides what the event says when given (tests).
KeyInput KeyInputFromEvent(const QKeyEvent& e);
KeyInput KeyInputFromEvent(const QKeyEvent& e, bool capsLock);

}  // namespace norva
