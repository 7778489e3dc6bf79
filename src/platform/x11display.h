// Platform layer: the toolkit's own X11 connection, so that requests of ours are ordered
// with its requests.
#pragma once

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace norva {

// Null where the program does not run on X11.
inline Display* QtX11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace norva
