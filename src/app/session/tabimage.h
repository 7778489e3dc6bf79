// Terminal application session: the picture a tab shows for its session. The values are
// the places of the pictures in the main window's tab image list.
#pragma once

#include <cstdint>

namespace norva {

enum class TTabImage : uint8_t {
    Board = 0,      // connected board site
    Other = 1,      // connected other site
    Opening = 3,    // a new tab, or opening or connecting
    Closed = 4,
    Message = 5,    // a message waits
    BoardSsh = 6,   // connected board site over SSH
    OtherSsh = 7,   // connected other site over SSH
};

}  // namespace norva
