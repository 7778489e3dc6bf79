// Test support (Qt event loop): waiting on a condition while the loop runs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testkit {

// The ceiling of a wait given none: long enough for a loaded machine.
inline constexpr int kWaitLimitMs = 20000;

// Serves the event loop until done() holds or limitMs pass (a ceiling, not a measure);
// returns done(). done() is looked at after every batch of events, so a waiter sees a
// reply as soon as it is handled; a steady tick wakes the loop when nothing happens.
// Objects the handlers deleteLater() go, as they would under the running loop.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = kWaitLimitMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > limitMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace testkit
