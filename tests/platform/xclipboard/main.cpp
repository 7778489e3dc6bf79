// Clipboard stand-in tests on a real X server: a private Xvfb display and xclip as the
// other program.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QGuiApplication>

#include "common/xdisplay.h"
#include "xpeer.h"

bool g_haveX = false;

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    g_haveX = display.Ok();
    if (g_haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
