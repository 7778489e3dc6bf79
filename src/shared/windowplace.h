// Shared units: a window's place and size as a settings file keeps them, brought onto the
// screen when read.
#pragma once

namespace norva {

// A rectangle in screen pixels.
struct TScreenRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TScreenRect&) const = default;
};

// A stored window (its top-left corner and size, any integers a file may hold) fitted
// to the screen area `screen`: the size is brought within [minWidth, the area's width]
// and [minHeight, the area's height], then the window is moved just as far as it takes
// to lie on the area whole. A window that already does is left as it is.
TScreenRect FitToScreen(const TScreenRect& stored, const TScreenRect& screen, int minWidth = 1, int minHeight = 1);

}  // namespace norva
