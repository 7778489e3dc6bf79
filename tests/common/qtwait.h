// Test support (Qt event loop): waiting on a condition while the loop runs, and free loopback ports.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <functional>

namespace testkit {

// Serves the event loop until done() holds or limitMs pass (a ceiling, not a measure);
// returns done(). done() is looked at after every batch of events, so a waiter sees a
// reply as soon as it is handled; a steady tick wakes the loop when nothing happens.
// Objects the handlers deleteLater() go, as they would under the running loop.
inline bool WaitFor(const std::function<bool()>& done, int limitMs) {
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

// A loopback port nobody listens on at the moment of asking.
inline quint16 FreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace testkit
