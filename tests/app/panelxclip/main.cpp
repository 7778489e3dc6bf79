// The panel's copy and paste on a real X server: a private Xvfb display, xclip as the
// other program, the scripted board as the host.
#include "common/xvfbmain.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) { return testkit::RunWidgetTestsOnXvfb(argc, argv, g_haveX); }
