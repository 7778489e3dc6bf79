// Test support: a window's property changes (the X headers stay in this file).
#include "propertywatch.h"

#include <X11/Xlib.h>

namespace desktopkit {

// Selects only PropertyNotify on the window, over a connection of its own, and XSync has the
// server take that selection before construction ends. If the display does not open, display_
// stays null, Ok() is false and every count stays 0.
PropertyWatch::PropertyWatch(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XSelectInput(d, window, PropertyChangeMask);
    XSync(d, False);
    display_ = d;
}

PropertyWatch::~PropertyWatch() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void PropertyWatch::Pump() {
    if (!display_) return;
    Display* d = static_cast<Display*>(display_);
    // XSync first, so that events the server has already sent are queued before XPending counts
    // them; each PropertyNotify adds one under its atom's name, or "?" when there is none.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != PropertyNotify) continue;
        char* name = XGetAtomName(d, e.xproperty.atom);
        ++counts_[name ? name : "?"];
        if (name) XFree(name);
    }
}

int PropertyWatch::Changes(const std::string& property) {
    Pump();
    const auto it = counts_.find(property);
    return it == counts_.end() ? 0 : it->second;
}

int PropertyWatch::AllChanges() {
    Pump();
    int n = 0;
    for (const auto& [name, count] : counts_) n += count;
    return n;
}

std::string PropertyWatch::Summary() {
    Pump();
    std::string s;
    for (const auto& [name, count] : counts_) s += (s.empty() ? "" : " ") + name + "=" + std::to_string(count);
    return s;
}

}  // namespace desktopkit
