// The dialogs laid out on a real X server (a private Xvfb display), with the fonts the
// program gets there.
#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "common/xdisplay.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end;
// fontconfig keeps the fallback faces it loaded for the Chinese captions.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    g_haveX = display.Ok();
    if (g_haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
