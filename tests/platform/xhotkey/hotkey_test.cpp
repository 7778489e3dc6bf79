// The activation hot key: Ctrl+Alt+letter grabbed on the root window, pressed by xdotool
// with and without Num Lock and Caps Lock, refused when another program holds it, and
// gone once its owner is destroyed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/hotkey/globalhotkey.h"

using namespace norva;

extern bool g_haveX;

namespace {

bool HaveXdotool() { return access("/usr/bin/xdotool", X_OK) == 0; }

void Xdotool(const QStringList& args) {
    QProcess p;
    p.start("/usr/bin/xdotool", args);
    p.waitForFinished(5000);
}

// Presses the keys and waits up to `ms` for `count` to reach `want`.
bool PressAndWait(const QString& keys, const int& count, int want, int ms = 2000) {
    Xdotool({"key", keys});
    QElapsedTimer t;
    t.start();
    while (count < want && t.elapsed() < ms) QTest::qWait(20);
    return count >= want;
}

}  // namespace

TEST(Hotkey, CtrlAltLetterWithLocks) {
    if (!g_haveX || !HaveXdotool()) GTEST_SKIP() << "needs Xvfb and xdotool";
    ASSERT_TRUE(TGlobalHotkey::Available());
    int pressed = 0;
    {
        TGlobalHotkey key;
        key.OnPressed = [&] { ++pressed; };
        ASSERT_TRUE(key.Register('F'));
        EXPECT_TRUE(PressAndWait("ctrl+alt+f", pressed, 1));
        EXPECT_FALSE(PressAndWait("ctrl+alt+g", pressed, 2, 300)) << "another letter";
        EXPECT_FALSE(PressAndWait("ctrl+f", pressed, 2, 300)) << "without Alt";
        Xdotool({"key", "Num_Lock"});
        EXPECT_TRUE(PressAndWait("ctrl+alt+f", pressed, 2)) << "with Num Lock on";
        Xdotool({"key", "Caps_Lock"});
        EXPECT_TRUE(PressAndWait("ctrl+alt+f", pressed, 3)) << "with Num and Caps Lock on";
        Xdotool({"key", "Num_Lock"});
        EXPECT_TRUE(PressAndWait("ctrl+alt+f", pressed, 4)) << "with Caps Lock on";
        Xdotool({"key", "Caps_Lock"});
        // A new letter replaces the old one.
        ASSERT_TRUE(key.Register('K'));
        EXPECT_FALSE(PressAndWait("ctrl+alt+f", pressed, 5, 300));
        EXPECT_TRUE(PressAndWait("ctrl+alt+k", pressed, 5));
    }
    // Destroyed: the grab is gone, so another program can take the key.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XGrabKey(other, XKeysymToKeycode(other, XK_k), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    TGlobalHotkey second;
    EXPECT_FALSE(second.Register('K')) << "held by another program: refused";
    EXPECT_FALSE(second.Registered());
    EXPECT_TRUE(second.Register('F')) << "a free letter still registers";
    XCloseDisplay(other);
}

TEST(Hotkey, OnlyLetters) {
    TGlobalHotkey key;
    for (char c : {'1', 'f', '@', '[', '\0'}) EXPECT_FALSE(key.Register(c)) << int(c);
    EXPECT_FALSE(key.Registered());
}
