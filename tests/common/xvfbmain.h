// Test support: the body of main for widget test programs that run on a private Xvfb
// display when there is one (on xcb then, else on the platform CTest set).
#pragma once

#include "common/xdisplay.h"

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

namespace testkit {

// haveX tells the tests whether they run on the private X display.
inline int RunWidgetTestsOnXvfb(int argc, char** argv, bool& haveX) {
    XvfbDisplay display;
    haveX = display.Ok();
    if (haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace testkit
