// Platform layer: the window manager's hints a window carries while it is off the screen.
#pragma once

#include <Qt>

class QWidget;

namespace norva {

// A window that was minimised and then hidden still says "start iconic" to the window
// manager, and Qt maps it again on its way out of the minimised state before it writes
// the state it comes back in; a window manager quick enough to read the window first
// minimises it once more, or shows it at its old size without the maximised state.
// Writes the hints of a hidden window for the state it is to be shown in (normal start,
// maximised or full screen), in order with Qt's own requests. Nothing where the window is
// on the screen or the program does not run on X11.
void PrepareHiddenWindow(QWidget* window, Qt::WindowStates states);

// Once such a window is on the screen: asks the window manager again for the maximised or
// full-screen state it was shown in (it may have taken the window in without it).
// True when it asked.
bool AskForShownState(QWidget* window, Qt::WindowStates states);

}  // namespace norva
