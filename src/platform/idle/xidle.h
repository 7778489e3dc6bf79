// Platform layer: the X screen saver extension's idle time, kept apart from Qt's
// headers (the X11 headers' macros clash with them).
#pragma once

#include <cstdint>

namespace norva::xidle {

// A handle for one display: null when the display lacks the extension.
struct Query;
Query* Open(void* display);
void Close(Query* q);
// Milliseconds since the last input anywhere on the display; false when the query fails.
bool IdleMs(Query* q, uint32_t& ms);

}  // namespace norva::xidle
