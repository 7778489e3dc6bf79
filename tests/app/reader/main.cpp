// Runs the article reader's tests inside a Qt widget application, on a private Xvfb
// display when there is one (the screenshots are then of real X windows).
#include <QApplication>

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
