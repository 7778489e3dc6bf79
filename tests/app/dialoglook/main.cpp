// The dialogs laid out on a real X server (a private Xvfb display), with the fonts the
// program gets there.
#include "common/xvfbmain.h"

bool g_haveX = false;

// The widget application on xcb keeps a D-Bus connection buffer of its own to the end;
// fontconfig keeps the fallback faces it loaded for the Chinese captions.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv) { return testkit::RunWidgetTestsOnXvfb(argc, argv, g_haveX); }
