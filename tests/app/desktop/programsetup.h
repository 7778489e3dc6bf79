// Desktop tests: a test that starts the programs themselves on the test desktop, each with
// the test's program folder and instance channel and the X display, as a user's start
// gives them.
#pragma once

#include <gtest/gtest.h>

#include "app/instance/instancekit.h"
#include "desktopkit.h"

extern desktopkit::Desktop* g_desktop;

namespace desktopkit {

class ProgramsOnDesktop : public instancekit::InstanceTest {
protected:
    void SetUp() override {
        if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
        InstanceTest::SetUp();
        if (IsSkipped()) return;
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("NORVA_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    }
};

}  // namespace desktopkit
