// Platform keyboard layer: Qt key events to the PC virtual key, scan code, extended flag and shift state.
#include "platform/keys/keymap.h"

#include <QKeyEvent>

namespace norva {
namespace {

// Letters in set-1 order of the three letter rows.
constexpr const char kRowQ[] = "QWERTYUIOP";  // 0x10..
constexpr const char kRowA[] = "ASDFGHJKL";   // 0x1E..
constexpr const char kRowZ[] = "ZXCVBNM";     // 0x2C..

// The scan code of an uppercase Latin letter comes from its row and position: 'E' is third in the
// top row, giving 0x10 + 2 = 0x12. Anything else gives 0.
int LetterScan(char c) {
    for (int i = 0; kRowQ[i]; ++i)
        if (kRowQ[i] == c) return 0x10 + i;
    for (int i = 0; kRowA[i]; ++i)
        if (kRowA[i] == c) return 0x1E + i;
    for (int i = 0; kRowZ[i]; ++i)
        if (kRowZ[i] == c) return 0x2C + i;
    return 0;
}

// The digit a shifted digit key gives on a US layout.
int UnshiftedDigit(int key) {
    // Lets a shifted digit keep the code of its key: Shift+1 arrives as Key_Exclam and maps back
    // to '1'. Other keys give 0.
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

}  // namespace

// Virtual key codes are per key, not per character, so shifted and unshifted punctuation share one
// code; a key with no code gives 0.
int VirtualKeyFor(int key, bool keypad) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    // Keypad digits (keypad modifier set) get the numpad codes, so keypad 3 gives vk::Numpad0 + 3;
    // top-row digits get their ASCII digit.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? vk::Numpad0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    // F1 through F24 are consecutive in both Qt and vk, so F5 gives vk::F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + (key - Qt::Key_F1);
    // Keypad operators get their own codes here, before the main-keyboard punctuation below could
    // claim them.
    if (keypad) {
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        case Qt::Key_Clear: return 12;
        default: break;
        }
    }
    // Checked before the switch so that Shift+digit reports the digit key.
    if (int d = UnshiftedDigit(key)) return d;
    switch (key) {
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

// A set-1 scan code and extended flag derived from the Qt key, for use when the event carries no
// native code.
ScanCode ScanCodeForQtKey(int key, bool keypad) {
    auto plain = [](int c) { return ScanCode{static_cast<std::uint8_t>(c), false}; };
    auto ext = [](int c) { return ScanCode{static_cast<std::uint8_t>(c), true}; };
    // A keypad key has the plain code of its place whatever Num Lock makes it: keypad 7 and keypad
    // Home both give 0x47. Only keypad / and Enter are extended.
    if (keypad) {
        switch (key) {
        case Qt::Key_7: case Qt::Key_Home: return plain(0x47);
        case Qt::Key_8: case Qt::Key_Up: return plain(0x48);
        case Qt::Key_9: case Qt::Key_PageUp: return plain(0x49);
        case Qt::Key_Minus: return plain(0x4A);
        case Qt::Key_4: case Qt::Key_Left: return plain(0x4B);
        case Qt::Key_5: case Qt::Key_Clear: return plain(0x4C);
        case Qt::Key_6: case Qt::Key_Right: return plain(0x4D);
        case Qt::Key_Plus: return plain(0x4E);
        case Qt::Key_1: case Qt::Key_End: return plain(0x4F);
        case Qt::Key_2: case Qt::Key_Down: return plain(0x50);
        case Qt::Key_3: case Qt::Key_PageDown: return plain(0x51);
        case Qt::Key_0: case Qt::Key_Insert: return plain(0x52);
        case Qt::Key_Period: case Qt::Key_Delete: return plain(0x53);
        case Qt::Key_Asterisk: return plain(0x37);
        case Qt::Key_Slash: return ext(0x35);
        case Qt::Key_Enter: case Qt::Key_Return: return ext(kScanEnter);
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return plain(LetterScan(static_cast<char>('A' + key - Qt::Key_A)));
    int digit = (key >= Qt::Key_0 && key <= Qt::Key_9) ? '0' + (key - Qt::Key_0) : UnshiftedDigit(key);
    // '1' to '9' run from 0x02, so '5' gives 0x06; '0' follows '9' at 0x0B.
    if (digit) return plain(digit == '0' ? 0x0B : 0x02 + (digit - '1'));
    // F1 to F10 are consecutive from 0x3B, so F3 gives 0x3D; F11 and F12 are not consecutive and
    // are listed below.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return plain(0x3B + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_F11: return plain(0x57);
    case Qt::Key_F12: return plain(0x58);
    case Qt::Key_Escape: return plain(0x01);
    case Qt::Key_Minus: case Qt::Key_Underscore: return plain(0x0C);
    case Qt::Key_Equal: case Qt::Key_Plus: return plain(0x0D);
    case Qt::Key_Backspace: return plain(0x0E);
    case Qt::Key_Tab: case Qt::Key_Backtab: return plain(0x0F);
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return plain(0x1A);
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return plain(0x1B);
    // Return and Enter share one code; only the extended flag tells the keypad Enter apart.
    case Qt::Key_Return: return plain(kScanEnter);
    case Qt::Key_Enter: return ext(kScanEnter);
    case Qt::Key_Control: return plain(0x1D);
    case Qt::Key_Semicolon: case Qt::Key_Colon: return plain(0x27);
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return plain(0x28);
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return plain(0x29);
    case Qt::Key_Shift: return plain(0x2A);
    case Qt::Key_Backslash: case Qt::Key_Bar: return plain(0x2B);
    case Qt::Key_Comma: case Qt::Key_Less: return plain(0x33);
    case Qt::Key_Period: case Qt::Key_Greater: return plain(0x34);
    case Qt::Key_Slash: case Qt::Key_Question: return plain(0x35);
    case Qt::Key_Alt: return plain(0x38);
    case Qt::Key_AltGr: return ext(0x38);
    case Qt::Key_Space: return plain(0x39);
    case Qt::Key_CapsLock: return plain(0x3A);
    case Qt::Key_NumLock: return plain(0x45);
    case Qt::Key_ScrollLock: return plain(0x46);
    // The dedicated navigation keys reuse the keypad's codes, and the extended flag is what tells
    // them apart.
    case Qt::Key_Home: return ext(0x47);
    case Qt::Key_Up: return ext(0x48);
    case Qt::Key_PageUp: return ext(0x49);
    case Qt::Key_Left: return ext(0x4B);
    case Qt::Key_Right: return ext(0x4D);
    case Qt::Key_End: return ext(0x4F);
    case Qt::Key_Down: return ext(0x50);
    case Qt::Key_PageDown: return ext(0x51);
    case Qt::Key_Insert: return ext(0x52);
    case Qt::Key_Delete: return ext(0x53);
    // No scan code for this key.
    default: return {};
    }
}

// Works from X's native key code, which is the kernel key number plus 8, so native 38 gives scan
// 30 (0x1E).
ScanCode ScanCodeForNative(quint32 native) {
    // Codes below 9 carry no key, and 0 is what Qt reports when there is no native code.
    if (native < 9) return {};
    quint32 ev = native - 8;
    auto ext = [](int c) { return ScanCode{static_cast<std::uint8_t>(c), true}; };
    // Kernel numbers 1 to 88 are used as set-1 scan codes unchanged.
    if (ev <= 88) return ScanCode{static_cast<std::uint8_t>(ev), false};
    // Higher numbers are listed one by one, each mapping to an extended code; anything unlisted
    // gives no code.
    switch (ev) {
    case 96: return ext(kScanEnter);   // keypad Enter
    case 97: return ext(0x1D);   // right Ctrl
    case 98: return ext(0x35);   // keypad /
    case 99: return ext(0x37);   // Print Screen
    case 100: return ext(0x38);  // right Alt
    case 102: return ext(0x47);  // Home
    case 103: return ext(0x48);  // Up
    case 104: return ext(0x49);  // Page Up
    case 105: return ext(0x4B);  // Left
    case 106: return ext(0x4D);  // Right
    case 107: return ext(0x4F);  // End
    case 108: return ext(0x50);  // Down
    case 109: return ext(0x51);  // Page Down
    case 110: return ext(0x52);  // Insert
    case 111: return ext(0x53);  // Delete
    case 125: return ext(0x5B);  // left logo key
    case 126: return ext(0x5C);  // right logo key
    case 127: return ext(0x5D);  // menu key
    default: return {};
    }
}

bool CapsLockFromEvent(const QKeyEvent& e) {
    // Only the X11 state word has a lock bit; without a native code we cannot tell.
    return e.nativeScanCode() != 0 && (e.nativeModifiers() & 0x2) != 0;
}

// Takes the Caps Lock state from the event itself; the two-argument form lets a caller supply it
// from elsewhere.
KeyInput KeyInputFromEvent(const QKeyEvent& e) { return KeyInputFromEvent(e, CapsLockFromEvent(e)); }

namespace {

// The Latin letter a US keyboard has at a scan code's place, 0 for other keys.
int LatinLetterAt(std::uint8_t scan) {
    // The reverse of LetterScan, from scan code to letter; each row is padded to 11 characters
    // with '\0'.
    static constexpr char kRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr std::uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        // i is the offset into a row, and an offset past the row's letters hits '\0' and tries the
        // next row. 0x1F gives 'S', while 0x27 lands on the padding and gives 0.
        const int i = scan - kFirst[r];
        if (i >= 0 && i < static_cast<int>(sizeof kRows[r]) && kRows[r][i] != '\0') return kRows[r][i];
    }
    return 0;
}

}  // namespace

// Fills in the virtual key, scan code, extended flag, shift bits and Caps Lock of one key event,
// using capsLock as given.
KeyInput KeyInputFromEvent(const QKeyEvent& e, bool capsLock) {
    KeyInput k;
    const int key = e.key();
    const Qt::KeyboardModifiers mods = e.modifiers();
    const bool keypad = mods.testFlag(Qt::KeypadModifier);
    k.VirtKey = VirtualKeyFor(key, keypad);
    // Qt names a letter of a non-Latin layout (Greek α, Cyrillic а) by the Latin key at its
    // place, or by the letter itself. Such a key has no virtual key of its own: the text the
    // layout gives it is typed, not the Latin letter. With Ctrl it is the Latin letter at its
    // place, a control code (X gives Ctrl+α the text "α", not a control character).
    const QString text = e.text();
    // A letter above U+007F as the first character of the text marks a key of a non-Latin layout.
    const bool layoutLetter = !text.isEmpty() && text.front().unicode() >= 0x80 && text.front().isLetter();
    if (k.VirtKey >= 'A' && k.VirtKey <= 'Z' && !mods.testFlag(Qt::ControlModifier) && layoutLetter) k.VirtKey = 0;
    // The native code names the physical key whatever the layout; the Qt key is only a fallback
    // for events without one.
    ScanCode sc = ScanCodeForNative(e.nativeScanCode());
    if (sc.Code == 0) sc = ScanCodeForQtKey(key, keypad);
    k.Scan = sc.Code;
    k.Ext = sc.Ext;
    // With Ctrl, a non-Latin letter that Qt named by itself takes the Latin letter at its place,
    // found from the scan code: a Greek key at 0x1E gives 'A'. Extended codes never name a letter.
    if (mods.testFlag(Qt::ControlModifier) && layoutLetter && k.VirtKey == 0 && !sc.Ext) k.VirtKey = LatinLetterAt(sc.Code);
    // Backtab means Shift+Tab, so it sets Shift even when the modifier flag is absent.
    if (mods.testFlag(Qt::ShiftModifier) || key == Qt::Key_Backtab) k.Shift |= ssShift;
    if (mods.testFlag(Qt::ControlModifier)) k.Shift |= ssCtrl;
    if (mods.testFlag(Qt::AltModifier)) k.Shift |= ssAlt;
    k.CapsLock = capsLock;
    return k;
}

}  // namespace norva
