// Platform layer: XScreenSaverQueryInfo on the root window.
#include "platform/idle/xidle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace norva::xidle {

struct Query {
    Display* display;
    XScreenSaverInfo* info;
};

// The handle is returned only after one IdleMs query succeeds, so a display where the query fails
// gives null here.
Query* Open(void* display) {
    auto* d = static_cast<Display*>(display);
    int event = 0, error = 0;
    if (!d || !XScreenSaverQueryExtension(d, &event, &error)) return nullptr;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return nullptr;
    auto* q = new Query{d, info};
    uint32_t ms = 0;
    if (!IdleMs(q, ms)) {
        Close(q);
        return nullptr;
    }
    return q;
}

// Null is accepted, since Chosen passes whatever handle it held.
void Close(Query* q) {
    if (!q) return;
    XFree(q->info);
    delete q;
}

bool IdleMs(Query* q, uint32_t& ms) {
    if (!q || !XScreenSaverQueryInfo(q->display, DefaultRootWindow(q->display), q->info)) return false;
    // info->idle is in milliseconds and is truncated to 32 bits.
    ms = static_cast<uint32_t>(q->info->idle);
    return true;
}

}  // namespace norva::xidle
