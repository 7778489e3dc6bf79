// Runs the article reader's tests inside a Qt widget application, on a private Xvfb
// display when there is one (the screenshots are then of real X windows).
#include "common/xvfbmain.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) { return testkit::RunWidgetTestsOnXvfb(argc, argv, g_haveX); }
