// Qt key events to virtual key, scan code, extended flag and shift state, with and without native codes.
#include "platform/keys/keymap.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace norva;

namespace {

struct MapCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers mods;
    quint32 native;  // 0: none (offscreen, QTest)
    int vk, scan;
    bool ext;
    int shift;
    const char* text = "";  // what the layout gives the key (UTF-8)
};

class KeyMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(KeyMapping, Translates) {
    const MapCase& c = GetParam();
    QKeyEvent e(QEvent::KeyPress, c.qtKey, c.mods, c.native, 0, 0, QString::fromUtf8(c.text));
    KeyInput k = KeyInputFromEvent(e, false);
    EXPECT_EQ(k.VirtKey, c.vk);
    EXPECT_EQ(k.Scan, c.scan);
    EXPECT_EQ(k.Ext, c.ext);
    EXPECT_EQ(k.Shift, c.shift);
}

const auto None = Qt::NoModifier;
const auto Kp = Qt::KeypadModifier;
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMapping,
    ::testing::Values(
        // Without native codes: the Qt::Key table.
        MapCase{"up", Qt::Key_Up, None, 0, vk::Up, 0x48, true, 0},
        MapCase{"keypad_up", Qt::Key_Up, Kp, 0, vk::Up, 0x48, false, 0},
        MapCase{"keypad_8", Qt::Key_8, Kp, 0, vk::Numpad0 + 8, 0x48, false, 0},
        MapCase{"digit_8", Qt::Key_8, None, 0, '8', 0x09, false, 0},
        MapCase{"shifted_digit", Qt::Key_Asterisk, Qt::ShiftModifier, 0, '8', 0x09, false, ssShift},
        MapCase{"keypad_star", Qt::Key_Asterisk, Kp, 0, 106, 0x37, false, 0},
        MapCase{"enter", Qt::Key_Return, None, 0, vk::Return, 0x1C, false, 0},
        MapCase{"keypad_enter", Qt::Key_Enter, Kp, 0, vk::Return, 0x1C, true, 0},
        MapCase{"keypad_slash", Qt::Key_Slash, Kp, 0, 111, 0x35, true, 0},
        MapCase{"backtab", Qt::Key_Backtab, Qt::ShiftModifier, 0, vk::Tab, 0x0F, false, ssShift},
        MapCase{"backtab_without_modifier", Qt::Key_Backtab, None, 0, vk::Tab, 0x0F, false, ssShift},
        MapCase{"shift_insert", Qt::Key_Insert, Qt::ShiftModifier, 0, vk::Insert, 0x52, true, ssShift},
        MapCase{"ctrl_c", Qt::Key_C, Qt::ControlModifier, 0, 'C', 0x2E, false, ssCtrl},
        MapCase{"alt_f4", Qt::Key_F4, Qt::AltModifier, 0, vk::F1 + 3, 0x3E, false, ssAlt},
        MapCase{"f11", Qt::Key_F11, None, 0, vk::F1 + 10, 0x57, false, 0},
        MapCase{"f12", Qt::Key_F12, None, 0, vk::F1 + 11, 0x58, false, 0},
        MapCase{"escape", Qt::Key_Escape, None, 0, vk::Escape, 0x01, false, 0},
        MapCase{"backspace", Qt::Key_Backspace, None, 0, vk::Back, 0x0E, false, 0},
        MapCase{"letter_p", Qt::Key_P, None, 0, 'P', 0x19, false, 0},
        MapCase{"letter_m", Qt::Key_M, None, 0, 'M', 0x32, false, 0},
        // xcb native codes (evdev + 8) win over the Qt key.
        MapCase{"native_up", Qt::Key_Up, None, 103 + 8, vk::Up, 0x48, true, 0},
        MapCase{"native_keypad_8_numlock_off", Qt::Key_Up, Kp, 72 + 8, vk::Up, 0x48, false, 0},
        MapCase{"native_delete", Qt::Key_Delete, None, 111 + 8, vk::Delete, 0x53, true, 0},
        MapCase{"native_keypad_enter", Qt::Key_Enter, Kp, 96 + 8, vk::Return, 0x1C, true, 0},
        MapCase{"native_f1", Qt::Key_F1, None, 59 + 8, vk::F1, 0x3B, false, 0},
        MapCase{"native_right_ctrl", Qt::Key_Control, None, 97 + 8, vk::Control, 0x1D, true, ssCtrl},
        // A non-Latin layout's letter comes named by the Latin key at its place: it has no
        // virtual key, its text is typed. With Ctrl it is the Latin key.
        MapCase{"latin_a", Qt::Key_A, None, 38, 'A', 0x1E, false, 0, "a"},
        MapCase{"greek_alpha", Qt::Key_A, None, 38, 0, 0x1E, false, 0, "α"},
        MapCase{"cyrillic_a", Qt::Key_F, None, 41, 0, 0x21, false, 0, "а"},
        MapCase{"hebrew_aleph", Qt::Key_T, None, 28, 0, 0x14, false, 0, "א"},
        MapCase{"ctrl_on_greek_alpha", Qt::Key_A, Qt::ControlModifier, 38, 'A', 0x1E, false, ssCtrl, "\x01"},
        // ... and as X gives it: the text is the layout's letter, not a control character.
        MapCase{"ctrl_on_greek_alpha_as_x_gives_it", Qt::Key_A, Qt::ControlModifier, 38, 'A', 0x1E, false, ssCtrl,
                "α"},
        MapCase{"ctrl_on_cyrillic_a", Qt::Key_F, Qt::ControlModifier, 41, 'F', 0x21, false, ssCtrl, "а"},
        // Under a layout with no Latin group X names the key by the letter itself.
        MapCase{"greek_alpha_by_its_letter", 0x391, None, 38, 0, 0x1E, false, 0, "α"},
        MapCase{"ctrl_on_greek_alpha_by_its_letter", 0x391, Qt::ControlModifier, 38, 'A', 0x1E, false, ssCtrl, "α"},
        MapCase{"ctrl_on_cyrillic_a_by_its_letter", 0x410, Qt::ControlModifier, 41, 'F', 0x21, false, ssCtrl, "а"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyMapping, CapsLockFromTheX11State) {
    QKeyEvent withLock(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0x2, QString("A"));
    QKeyEvent without(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QString("a"));
    QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString("a"));
    EXPECT_TRUE(KeyInputFromEvent(withLock).CapsLock);
    EXPECT_FALSE(KeyInputFromEvent(without).CapsLock);
    EXPECT_FALSE(KeyInputFromEvent(synthetic).CapsLock);
    EXPECT_TRUE(KeyInputFromEvent(synthetic, true).CapsLock);
}

}  // namespace
