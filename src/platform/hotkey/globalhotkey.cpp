// Platform layer: the X11 key grab behind TGlobalHotkey.
#include "platform/hotkey/globalhotkey.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>

#include "platform/x11display.h"

namespace norva {

namespace {

// The lock modifiers a grab must also cover: none, Caps Lock, Num Lock (Mod2), both.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Ctrl and Alt (Mod1); every grab adds one of the lock variants to these.
constexpr unsigned kModifiers = ControlMask | Mod1Mask;

// Set by CatchGrabError while Register has it installed; X reports BadAccess when another client
// already holds the same grab.
bool grabFailed = false;
int CatchGrabError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) grabFailed = true;
    return 0;
}

}  // namespace

struct TGlobalHotkey::Impl : QAbstractNativeEventFilter {
    TGlobalHotkey* owner = nullptr;
    Display* display = nullptr;
    unsigned keycode = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // A keycode of 0 means nothing is grabbed; only xcb events are examined.
        if (keycode == 0 || type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The high bit marks a sent event and is masked off.
        if ((ev->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        if (key->detail != keycode) return false;
        // Lock bits are ignored, but Shift must be up, so Ctrl+Alt+Shift+letter is not this hot
        // key.
        if ((key->state & (ControlMask | Mod1Mask | ShiftMask)) != kModifiers) return false;
        if (owner->OnPressed) owner->OnPressed();
        // Returning true consumes the press, so it reaches no window.
        return true;
    }

    void ungrab() {
        if (!display || keycode == 0) return;
        const Window root = DefaultRootWindow(display);
        for (unsigned lock : kLockVariants)
            XUngrabKey(display, static_cast<int>(keycode), kModifiers | lock, root);
        // The sync makes the server apply the ungrabs before keycode is cleared.
        XSync(display, False);
        keycode = 0;
    }
};

TGlobalHotkey::TGlobalHotkey(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
    d_->owner = this;
    d_->display = QtX11Display();
    if (d_->display) QCoreApplication::instance()->installNativeEventFilter(d_.get());
}

TGlobalHotkey::~TGlobalHotkey() {
    d_->ungrab();
    if (d_->display && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d_.get());
}

bool TGlobalHotkey::Available() { return QtX11Display() != nullptr; }

bool TGlobalHotkey::Registered() const { return d_->keycode != 0; }

void TGlobalHotkey::Unregister() { d_->ungrab(); }

bool TGlobalHotkey::Register(char letter) {
    Unregister();
    if (letter < 'A' || letter > 'Z' || !d_->display) return false;
    Display* dpy = d_->display;
    // Lowercase keysyms are consecutive, so 'C' gives XK_c.
    const KeyCode code = XKeysymToKeycode(dpy, XK_a + (letter - 'A'));
    if (code == 0) return false;
    const Window root = DefaultRootWindow(dpy);
    // Earlier errors are flushed to the previous handler before the grab handler takes over.
    XSync(dpy, False);
    grabFailed = false;
    auto previous = XSetErrorHandler(CatchGrabError);
    for (unsigned lock : kLockVariants) XGrabKey(dpy, code, kModifiers | lock, root, True, GrabModeAsync, GrabModeAsync);
    // Grab errors arrive asynchronously; this sync collects them while CatchGrabError is
    // installed.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    // keycode is set before the check, so Unregister also releases the variants that did succeed.
    d_->keycode = code;
    if (grabFailed) {
        Unregister();
        return false;
    }
    return true;
}

}  // namespace norva
