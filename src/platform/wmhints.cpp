// Platform layer: WM_HINTS and _NET_WM_STATE on X11, through the toolkit's own connection.
#include "platform/wmhints.h"

#include <QWidget>

#include <vector>

// Before the X11 headers, whose macros (None and the like) Qt's headers do not survive.
#include "platform/x11display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace norva {

namespace {

void StartNormal(Display* display, Window id) {
    XWMHints* hints = XGetWMHints(display, id);
    if (!hints) return;
    if ((hints->flags & StateHint) && hints->initial_state == IconicState) {
        hints->initial_state = NormalState;
        XSetWMHints(display, id, hints);
    }
    XFree(hints);
}

// The window's _NET_WM_STATE, without the states that say how it is shown, with those of
// `states` instead; other states (above, sticky and the like) are kept.
void WriteShownState(Display* display, Window id, Qt::WindowStates states) {
    const Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    const Atom vert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, netState, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success && data && format == 32) {
        const Atom* old = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
            if (old[i] != hidden && old[i] != vert && old[i] != horz && old[i] != full) atoms.push_back(old[i]);
    }
    if (data) XFree(data);
    if (states & Qt::WindowMaximized) atoms.insert(atoms.end(), {vert, horz});
    if (states & Qt::WindowFullScreen) atoms.push_back(full);
    XChangeProperty(display, id, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

}  // namespace

void PrepareHiddenWindow(QWidget* window, Qt::WindowStates states) {
    Display* display = QtX11Display();
    if (!display || !window || window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return;
    const Window id = static_cast<Window>(window->winId());
    StartNormal(display, id);
    WriteShownState(display, id, states);
    XFlush(display);
}

}  // namespace norva
