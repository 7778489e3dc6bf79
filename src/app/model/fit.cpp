// Terminal application model: the main window's fitting arithmetic.
#include "app/model/fit.h"

#include <algorithm>
#include <cmath>

namespace norva {

namespace {
// GB2312 bytes: 新宋体, 宋体, 仿宋_GB2312.
constexpr std::string_view kNewSongti = "\xD0\xC2\xCB\xCE\xCC\xE5";
// kNewSongti holds kSongti's four bytes at offset 2, after one two-byte character, so
// ContainsAtBoundary finds kSongti in it and a kNewSongti name at size 12 also becomes Fixedsys.
constexpr std::string_view kSongti = "\xCB\xCE\xCC\xE5";
constexpr std::string_view kFangsong = "\xB7\xC2\xCB\xCE_GB2312";
constexpr std::string_view kFixedsys = "Fixedsys";

// True when pattern starts at a character boundary of the double-byte text.
bool ContainsAtBoundary(std::string_view text, std::string_view pattern) {
    // A byte of 0x80 or more steps two bytes, so a match that would start on the second byte of a
    // pair is never tried.
    for (std::size_t i = 0; i + pattern.size() <= text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0) return true;
        i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    }
    return false;
}
}  // namespace

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

TWindowFit FitWindowToTerminalSize(const TWindowFitInput& in) {
    TWindowFit f;
    int textW = RoundHalfEven(in.CharWidth * 81 * in.CharZoom);
    // The max covers a row step that rounds up: LineHeight 12, Rows 24 and LineZoom 1.05 give
    // 302.4 -> 302, but a RowPitch of 13 (Round(12.6)) paints 312, so 312 is used.
    int textH = std::max(RoundHalfEven(in.LineHeight * in.Rows * in.LineZoom), in.Rows * in.RowPitch);
    f.Width = textW + in.PadWidth + in.ChromeWidth;
    f.Height = textH + in.PadHeight + in.ChromeHeight;
    f.SetWidth = !in.GrowOnly || in.CurrentWidth < f.Width;
    f.SetHeight = !in.GrowOnly || in.CurrentHeight < f.Height;
    return f;
}

int BaseSize(int base, bool normalDpi) { return normalDpi ? base : static_cast<int>(base * 1.25); }

int FitFontSize(int termWidth, int termHeight, int baseWidth, int baseHeight, int baseFontSize,
                int rows) {
    if (baseWidth <= 0 || baseHeight <= 0 || rows <= 0) return baseFontSize;
    double ratio = std::min(static_cast<double>(termHeight) / baseHeight,
                            static_cast<double>(termWidth) / baseWidth);
    // At base 648 x 384, an 810 x 480 terminal gives ratio 1.25 and S = 15; with 30 rows, Size =
    // Trunc(15 x 24 / 30) = 12.
    int s = static_cast<int>(std::trunc(ratio * baseFontSize));
    int size = static_cast<int>(std::trunc(static_cast<double>(s) * 24 / rows));
    return std::clamp(size, 5, 30);
}

std::string FitFontName(std::string_view name, int size,
                        const std::function<bool(std::string_view gbName)>& installed) {
    if (name == kFixedsys && size != 12) {
        for (std::string_view c : {kNewSongti, kSongti, kFangsong})
            if (installed && installed(c)) return std::string(c);
        return std::string(name);
    }
    if (size == 12 && ContainsAtBoundary(name, kSongti)) return std::string(kFixedsys);
    return std::string(name);
}

}  // namespace norva
