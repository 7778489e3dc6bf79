// Platform layer: the window manager's hints a window carries while it is off the screen.
#pragma once

class QWidget;

namespace norva {

// A window that was minimised and then hidden still says "start iconic" to the window
// manager, until the toolkit corrects it just after mapping the window again; a window
// manager quick enough to read the hint first minimises the window once more. Clears the
// hint on a hidden window before it is shown, in order with the toolkit's own requests.
void ClearIconicStart(QWidget* window);

}  // namespace norva
