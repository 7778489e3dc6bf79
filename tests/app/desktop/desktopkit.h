// Test support: openbox and trayer on the test's display, xdotool and screen pictures.
#pragma once

#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "common/qtwait.h"

namespace desktopkit {

// True when this process may execute the file at path, by access with X_OK.
inline bool Have(const char* path) { return access(path, X_OK) == 0; }

// Where a test's screen pictures go (beside the build's programs).
inline QString Shot(const QString& name) {
    // mkpath's result is not checked, so a folder that cannot be made shows up only as a failed
    // save in Picture.
    QDir().mkpath(NORVA_BIN_DIR "/../shots");
    return QStringLiteral(NORVA_BIN_DIR "/../shots/") + name;
}

// Waits at most five seconds and returns the trimmed standard output; the exit code and standard
// error are dropped, so any failure reads as an empty string.
inline QString Xdotool(const QStringList& args) {
    QProcess p;
    p.start("/usr/bin/xdotool", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class Desktop {
public:
    // Ok stays false unless X, openbox, trayer and xdotool are all present, openbox starts within
    // five seconds and StartTray succeeds.
    explicit Desktop(bool haveX) {
        if (!haveX || !Have("/usr/bin/openbox") || !Have("/usr/bin/trayer") || !Have("/usr/bin/xdotool")) return;
        wm_.start("/usr/bin/openbox", {"--sm-disable"});
        if (!wm_.waitForStarted(5000)) return;
        ok_ = StartTray();
    }
    ~Desktop() {
        StopTray();
        Stop(wm_);
    }
    bool Ok() const { return ok_; }
    qint64 WindowManagerPid() const { return wm_.processId(); }

    // True only once Qt sees a system tray, which may take up to twenty seconds after trayer
    // starts.
    bool StartTray() {
        tray_.start("/usr/bin/trayer", {"--edge", "top", "--align", "right", "--widthtype", "request",
                                        "--height", "24", "--transparent", "false", "--SetDockType", "true"});
        if (!tray_.waitForStarted(5000)) return false;
        return testkit::WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    }
    bool StopTray() {
        Stop(tray_);
        return testkit::WaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    }

    // The whole screen, as a user sees it.
    static bool Picture(const QString& path) {
        QScreen* s = QGuiApplication::primaryScreen();
        // Window 0 is the root window, so the grab is the whole screen.
        return s && s->grabWindow(0).save(path);
    }

private:
    // Terminate first, then kill after three seconds; the last wait lets a killed process be
    // reaped.
    static void Stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(3000)) p.kill();
        p.waitForFinished(2000);
    }
    QProcess wm_, tray_;
    bool ok_ = false;
};

}  // namespace desktopkit
