// Hot key tests on a private Xvfb display, with xdotool as the user's keyboard.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "common/xdisplay.h"

bool g_haveX = false;

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    g_haveX = display.Ok();
    if (g_haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
