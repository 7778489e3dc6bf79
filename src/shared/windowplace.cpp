// Shared units: stored window places fitted to the screen.
#include "shared/windowplace.h"

#include <algorithm>
#include <cstdint>

namespace norva {

TScreenRect FitToScreen(const TScreenRect& stored, const TScreenRect& screen, int minWidth, int minHeight) {
    // In 64 bits: a stored left of 2147483647 plus any width stays a number.
    auto fit = [](std::int64_t at, std::int64_t size, std::int64_t minSize, std::int64_t areaAt, std::int64_t areaSize,
                  int& outAt, int& outSize) {
        areaSize = std::max<std::int64_t>(areaSize, 1);
        size = std::clamp(size, std::min(minSize, areaSize), areaSize);
        at = std::clamp(at, areaAt, areaAt + areaSize - size);
        outAt = static_cast<int>(at);
        outSize = static_cast<int>(size);
    };
    TScreenRect r;
    fit(stored.Left, stored.Width, minWidth, screen.Left, screen.Width, r.Left, r.Width);
    fit(stored.Top, stored.Height, minHeight, screen.Top, screen.Height, r.Top, r.Height);
    return r;
}

}  // namespace norva
