// Platform layer: last user input through XScreenSaverQueryInfo or an event filter.
#include "platform/idle/idle.h"

#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

#include "platform/idle/xidle.h"

namespace norva {
namespace {

// Records the tick of every key, mouse, wheel, touch, tablet-press or input-method event the
// application sees, starting from construction. Events pass on untouched.
class InputWatch : public QObject {
public:
    explicit InputWatch(QObject* parent) : QObject(parent), last_(TickCount()) {}
    uint32_t last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::InputMethod:
            last_ = TickCount();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    uint32_t last_;
};

// The source chosen for one application; it is reset whenever another application, or none,
// becomes current.
struct Source {
    QCoreApplication* app = nullptr;  // the application the choice was made for
    QPointer<QCoreApplication> alive;  // null once that application is gone
    IdleSourceKind kind = IdleSourceKind::None;
    xidle::Query* query = nullptr;
    InputWatch* watch = nullptr;  // owned by the application
};

Source& State() {
    static Source s;
    return s;
}

// Null unless the application runs on Qt's xcb platform, so that xidle::Open fails and the event
// filter is used instead.
void* X11Display() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

Source& Chosen() {
    Source& s = State();
    QCoreApplication* app = QCoreApplication::instance();
    // Reused while the same application is alive; with no application and none recorded, the None
    // state stays.
    if (s.app == app && (!app || s.alive)) return s;
    // A new (or no) application: choose again.
    xidle::Close(s.query);
    // The old watch is not deleted here, because its parent application deletes it.
    s = Source{};
    s.app = app;
    s.alive = app;
    if (!app) return s;
    // The screen saver extension is preferred because it sees input to every window on the
    // display.
    if ((s.query = xidle::Open(X11Display()))) {
        s.kind = IdleSourceKind::XScreenSaver;
        return s;
    }
    s.watch = new InputWatch(app);
    app->installEventFilter(s.watch);
    s.kind = IdleSourceKind::OwnInput;
    return s;
}

}  // namespace

uint32_t TickCount() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

IdleSourceKind IdleSource() { return Chosen().kind; }

bool LastInputTick(uint32_t& tick) {
    Source& s = Chosen();
    switch (s.kind) {
    case IdleSourceKind::XScreenSaver: {
        uint32_t idle = 0;
        if (!xidle::IdleMs(s.query, idle)) return false;
        // Unsigned arithmetic keeps this right across the wrap: now 1000 and idle 3000 give a tick
        // of 2^32 - 2000, which is still 3000 before now by 32-bit difference.
        tick = TickCount() - idle;
        return true;
    }
    case IdleSourceKind::OwnInput:
        // The own-input source counts from when the watch was made, so input before the first
        // query is not seen.
        tick = s.watch->last();
        return true;
    case IdleSourceKind::None:
        break;
    }
    return false;
}

}  // namespace norva
