// The panel's copy and paste on a real X server: a private Xvfb display, xclip as the
// other program, the scripted board as the host.
#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "common/xdisplay.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    g_haveX = display.Ok();
    if (g_haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
