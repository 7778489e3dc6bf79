// Platform layer: the time of the user's last input, from the X screen saver extension
// when the program runs on X11, else from the program's own input events.
#pragma once

#include <cstdint>

namespace norva {

// Milliseconds of a monotonic clock, wrapping after 2^32 (about 49.7 days); compare two
// ticks by their unsigned 32-bit difference.
uint32_t TickCount();

enum class IdleSourceKind {
    None,         // no application yet: nothing to ask
    XScreenSaver, // the X server's idle time (input anywhere on the display)
    OwnInput,     // the program's own key, mouse, wheel and touch events
};

// The source LastInputTick asks; chosen when first needed, once an application exists.
IdleSourceKind IdleSource();

// The tick of the user's last input. The own-input source starts counting from the
// moment it is first asked (an application event filter). False without an application.
bool LastInputTick(uint32_t& tick);

}  // namespace norva
