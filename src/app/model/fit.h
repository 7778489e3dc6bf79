// Terminal application model: the main window's fitting arithmetic (window to terminal,
// font to window), without widgets.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace norva {

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double v);

// What the window fit needs to know. Chrome is what the window's client area holds
// besides the terminal control (menu bar, tool bars in the four docks, tab strip, panel
// frame, scroll bar when shown, status bar when shown), measured on the live widgets.
struct TWindowFitInput {
    int CharWidth = 8;
    double CharZoom = 1.0;
    int LineHeight = 12;
    double LineZoom = 1.0;
    int Rows = 24;
    int RowPitch = 12;       // the terminal's real row step, Round(LineHeight * LineZoom)
    int PadWidth = 0;        // the terminal's own margins around the text
    int PadHeight = 0;
    int ChromeWidth = 0;
    int ChromeHeight = 0;
    int CurrentWidth = 0;    // the window's client size now
    int CurrentHeight = 0;
    bool GrowOnly = false;
};

struct TWindowFit {
    int Width = 0, Height = 0;       // the client size that shows the terminal whole
    bool SetWidth = false, SetHeight = false;
};

// Width := Round(CharWidth x 81 x CharZoom) + pad + chrome (81 columns whatever the
// site's column count); Height := Round(LineHeight x Rows x LineZoom), never less than the
// Rows x RowPitch the terminal paints, + pad + chrome. GrowOnly sets a dimension only
// when the window is smaller than it.
TWindowFit FitWindowToTerminalSize(const TWindowFitInput& in);

constexpr int kBaseHeight = 384, kBaseWidth = 648, kBaseFontSize = 12;
// The terminal's pixel size at the base font size: 384 x 648, or x1.25 truncated when
// the screen is not at 96 dpi.
int BaseSize(int base, bool normalDpi);

// The font size that fills a terminal of width x height pixels with Rows rows:
// S = Trunc(min(h / baseH, w / baseW) x baseFont), Size = Trunc(S x 24 / Rows), kept
// within 5..30, the sizes a site record holds.
int FitFontSize(int termWidth, int termHeight, int baseWidth, int baseHeight, int baseFontSize,
                int rows);

// The font name that goes with a fitted size (names are the record's bytes): "Fixedsys"
// at a size other than 12 becomes the first installed of 新宋体 / 宋体 / 仿宋_GB2312
// (GB2312 bytes), else stays; at 12 a name containing 宋体 becomes "Fixedsys"; any other
// name is kept.
std::string FitFontName(std::string_view name, int size,
                        const std::function<bool(std::string_view gbName)>& installed);

}  // namespace norva
