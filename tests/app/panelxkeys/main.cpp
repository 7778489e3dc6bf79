// The panel under a user's keyboard layouts on a real X server: a private Xvfb display
// whose layout setxkbmap switches, xdotool as the hand, the scripted board as the host.
// No input method runs here: it would translate keys by a layout of its own.
#include "common/xvfbmain.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) { return testkit::RunWidgetTestsOnXvfb(argc, argv, g_haveX); }
