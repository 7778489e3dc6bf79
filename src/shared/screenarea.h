// Shared units: a top-level window placed where its settings say, on the screen.
#pragma once

#include "shared/windowplace.h"

class QWidget;

namespace norva {

// The available area (without panels) of the screen that holds the point, or of the
// primary screen when none does. Empty when there is no screen at all.
TScreenRect ScreenAreaAt(int x, int y);

// Places a top-level window as stored (Left and Top: its frame's top-left corner; Width
// and Height: its client size), fitted to the screen there with its frame where the
// frame is known already (FitToScreen): with takeSize, at the stored size (at least
// minWidth x minHeight); without, at its current size.
void PlaceWindow(QWidget* window, const TScreenRect& stored, bool takeSize, int minWidth = 1, int minHeight = 1);

}  // namespace norva
