// Reader and capture tests: the window on a private Xvfb display with openbox as the window manager
// and trayer as the notification area; xdotool is the user's keyboard and mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>

#include "common/qtwait.h"
#include "common/xdisplay.h"
#include "app/desktop/desktopkit.h"

desktopkit::Desktop* g_desktop = nullptr;

// The toolkit's desktop-bus probe keeps a buffer of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    testkit::XvfbDisplay display;
    const bool haveX = display.Ok();
    if (haveX) setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the tray is the XEmbed one trayer offers
    QApplication app(argc, argv);
    desktopkit::Desktop desktop(haveX);
    g_desktop = &desktop;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
