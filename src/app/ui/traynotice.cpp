// Terminal application: tray icon and notices.
#include "app/ui/traynotice.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include "app/model/notices.h"
#include "platform/wmhints.h"

namespace norva {

TTrayNotice::TTrayNotice(QWidget* window, QIcon normal, QIcon message)
    : QObject(window), window_(window), icons_{std::move(normal), std::move(message)} {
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
    if (restoring && window_->windowHandle() && !window_->windowHandle()->isExposed()) {
        // Minimised after a restore before it was ever on the screen: the window manager's
        // late word on the old state, not the user's. The window is shown again (once).
        ShowAsItWas();
        return false;
    }
    // A restore that never reached the screen is over: nothing is asked for it later.
    if (showingAs_ && window_->windowHandle()) window_->windowHandle()->removeEventFilter(this);
    showingAs_.reset();
    tray_->setIcon(icons_[trayImage_]);
    tray_->show();
    testInTray_ = !QSystemTrayIcon::isSystemTrayAvailable();
    window_->hide();
    return true;
}

void TTrayNotice::ShowAsItWas() {
    // Minimising keeps the state under it (maximised, full screen); the window comes
    // back in that state, not at its normal size.
    const Qt::WindowStates kept = window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!window_->isVisible()) {
        PrepareHiddenWindow(window_, kept);
        if (kept && window_->windowHandle()) {
            showingAs_ = kept;
            window_->windowHandle()->installEventFilter(this);
        }
    }
    window_->setWindowState(kept);
    window_->show();
}

bool TTrayNotice::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && showingAs_ && window_ && watched == window_->windowHandle() &&
        window_->windowHandle()->isExposed()) {
        const Qt::WindowStates wanted = *showingAs_;
        showingAs_.reset();
        watched->removeEventFilter(this);
        AskForShownState(window_, wanted);
    }
    return false;
}

void TTrayNotice::Restore() {
    tray_->hide();
    testInTray_ = false;
    if (!window_) return;
    restoring_ = true;
    ShowAsItWas();
    window_->raise();
    window_->activateWindow();
}

void TTrayNotice::BringToFront() {
    if (!window_ || InTray()) return;
    if (window_->isMinimized()) ShowAsItWas();
    window_->raise();
    window_->activateWindow();
}

void TTrayNotice::Activate() {
    if (InTray()) {
        Restore();
        return;
    }
    if (!window_) return;
    if (window_->isMinimized() || !window_->isVisible()) ShowAsItWas();
    window_->raise();
    window_->activateWindow();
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
