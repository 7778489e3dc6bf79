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

struct StateAtoms {
    Atom netState, hidden, vert, horz, full;
    explicit StateAtoms(Display* d)
        : netState(XInternAtom(d, "_NET_WM_STATE", False)), hidden(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False)),
          vert(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
          horz(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
          full(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)) {}
};

std::vector<Atom> ReadState(Display* display, Window id, const StateAtoms& a) {
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, a.netState, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success && data && format == 32) {
        const Atom* old = reinterpret_cast<const Atom*>(data);
        atoms.assign(old, old + n);
    }
    if (data) XFree(data);
    return atoms;
}

// The window's _NET_WM_STATE, without the states that say how it is shown, with those of
// `states` instead; other states (above, sticky and the like) are kept.
void WriteShownState(Display* display, Window id, Qt::WindowStates states) {
    const StateAtoms a(display);
    std::vector<Atom> atoms;
    for (Atom old : ReadState(display, id, a))
        if (old != a.hidden && old != a.vert && old != a.horz && old != a.full) atoms.push_back(old);
    if (states & Qt::WindowMaximized) atoms.insert(atoms.end(), {a.vert, a.horz});
    if (states & Qt::WindowFullScreen) atoms.push_back(a.full);
    XChangeProperty(display, id, a.netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// _NET_WM_STATE's request to add one or two states to a mapped window.
void AskToAdd(Display* display, Window id, Atom netState, Atom one, Atom two) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = netState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(one);
    e.xclient.data.l[2] = static_cast<long>(two);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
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

bool AskForShownState(QWidget* window, Qt::WindowStates states) {
    Display* display = QtX11Display();
    // Exposed is on the screen, whatever the toolkit still makes of the window's last minimise.
    if (!display || !window || !window->isVisible()) return false;
    const Window id = static_cast<Window>(window->winId());
    const StateAtoms a(display);
    // Asked whatever the property says now: at the first exposure it may still hold what
    // this program wrote before the show, not yet the window manager's own answer, which
    // can come without the state (the window then sits at the maximised size, not
    // maximised). Adding a state the window has changes nothing.
    bool asked = false;
    if (states & Qt::WindowMaximized) {
        AskToAdd(display, id, a.netState, a.vert, a.horz);
        asked = true;
    }
    if (states & Qt::WindowFullScreen) {
        AskToAdd(display, id, a.netState, a.full, 0);
        asked = true;
    }
    if (asked) XFlush(display);
    return asked;
}

}  // namespace norva
