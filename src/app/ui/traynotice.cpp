// Terminal application: tray icon and notices.
#include "app/ui/traynotice.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include "app/model/notices.h"
#include "platform/windowrestore.h"

namespace norva {

TTrayNotice::TTrayNotice(QWidget* window, QIcon normal, QIcon message)
    : QObject(window), window_(window), icons_{std::move(normal), std::move(message)} {
    restore_ = new TWindowRestore(window);
    // A restore's moment ends when the window is on the screen.
    restore_->OnOnScreen = [this] { restoring_ = false; };
    tray_ = new QSystemTrayIcon(icons_[0], this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A double click restores the window (a single click too, where the desktop sends only that).
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) Restore();
    });
    connect(tray_, &QSystemTrayIcon::messageClicked, this, &TTrayNotice::BalloonClicked);
}

TTrayNotice::~TTrayNotice() = default;

void TTrayNotice::SetMenu(QMenu* menu) { tray_->setContextMenu(menu); }

void TTrayNotice::SetMiniToTray(bool on) { miniToTray_ = on; }

bool TTrayNotice::TrayAvailable() const {
    if (availableOverride_ >= 0) return availableOverride_ != 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayNotice::InTray() const { return tray_->isVisible() || testInTray_; }

bool TTrayNotice::WindowMinimized() {
    if (!miniToTray_ || !TrayAvailable() || !window_) return false;
    const bool restoring = restoring_;
    restoring_ = false;
    if (restoring) {
        // Minimised after a restore before it was ever on the screen: the window manager's
        // late word on the old state, not the user's. The window is shown again (once).
        restore_->ShowAsItWas();
        return false;
    }
    // A restore that never reached the screen is over: nothing is asked for it later.
    restore_->Drop();
    tray_->setIcon(icons_[trayImage_]);
    tray_->show();
    testInTray_ = !QSystemTrayIcon::isSystemTrayAvailable();
    window_->hide();
    return true;
}

void TTrayNotice::Restore() {
    tray_->hide();
    testInTray_ = false;
    if (!window_) return;
    // Only a window that is off the screen has a moment of coming back.
    restoring_ = !window_->isVisible() || window_->isMinimized();
    restore_->BringBack();
    if (!restore_->Showing()) restoring_ = false;
}

void TTrayNotice::BringToFront() {
    if (!window_ || InTray()) return;
    restore_->BringBack();
}

void TTrayNotice::Activate() {
    if (InTray()) {
        Restore();
        return;
    }
    if (window_) restore_->BringBack();
}

// Each new icon is a property the window manager and the notification area read again:
// a board that rings all the time must not tell them the same one for every bell.
void TTrayNotice::SetImage(int image) {
    image = image == 1 ? 1 : 0;
    if (image != image_) {
        image_ = image;
        if (window_) window_->setWindowIcon(icons_[image_]);
    }
    SetTrayImage(image);
}

void TTrayNotice::SetTrayImage(int image) {
    image = image == 1 ? 1 : 0;
    if (image == trayImage_) return;
    trayImage_ = image;
    tray_->setIcon(icons_[trayImage_]);
}

bool TTrayNotice::ShowBalloon(QWidget* sheet, const QString& title, const QString& text) {
    if (!InTray()) return false;
    tray_->showMessage(BalloonTitle(title), BalloonText(text), QSystemTrayIcon::Information, kBalloonTimeout);
    balloonSheet_ = sheet;
    return true;
}

void TTrayNotice::BalloonClicked() {
    if (InTray()) Restore();
    if (balloonSheet_ && OnBalloonSheet) OnBalloonSheet(balloonSheet_);
}

}  // namespace norva
