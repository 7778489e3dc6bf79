// Platform layer: WM_HINTS on X11, through the toolkit's own display connection.
#include "platform/wmhints.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11display.h"

namespace norva {

void ClearIconicStart(QWidget* window) {
    Display* display = QtX11Display();
    if (!display || !window || window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return;
    const Window id = static_cast<Window>(window->winId());
    XWMHints* hints = XGetWMHints(display, id);
    if (!hints) return;
    if ((hints->flags & StateHint) && hints->initial_state == IconicState) {
        hints->initial_state = NormalState;
        XSetWMHints(display, id, hints);
        XFlush(display);
    }
    XFree(hints);
}

}  // namespace norva
