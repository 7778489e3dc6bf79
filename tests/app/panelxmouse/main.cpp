// The panel under a user's mouse and input method on a real X server: a private Xvfb
// display with openbox, xdotool as the hand, xclip as the other program, fcitx5 as the
// input method (when installed), the scripted board as the host.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/panelxmouse/fcitxpeer.h"
#include "common/xdisplay.h"

bool g_haveX = false;
bool g_haveIm = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end, and
// so does the fcitx input context.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libFcitx5Qt6DBusAddons.so\nleak:libfcitx5platforminputcontextplugin.so\n";
}

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    g_haveX = display.Ok();
    if (g_haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The input method comes up on the display before the application, which finds it.
    char home[] = "/tmp/norva-fcitx-XXXXXX";
    std::optional<testkit::FcitxPeer> im;
    if (g_haveX && mkdtemp(home)) im.emplace(home);
    g_haveIm = im && im->Ok();
    int rc = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (im) {
        im.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
