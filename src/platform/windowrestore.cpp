// Platform layer: bringing a window back as the user left it.
#include "platform/windowrestore.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/wmhints.h"

namespace norva {

namespace {
constexpr Qt::WindowStates kShownStates = Qt::WindowMaximized | Qt::WindowFullScreen;
}

TWindowRestore::TWindowRestore(QWidget* window) : QObject(window), window_(window) {
    under_ = window->windowState() & kShownStates;
    window->installEventFilter(this);
}

TWindowRestore::~TWindowRestore() = default;

Qt::WindowStates TWindowRestore::Kept() const {
    if (window_ && window_->isVisible() && !window_->isMinimized()) return window_->windowState() & kShownStates;
    return under_;
}

void TWindowRestore::ShowAsItWas() {
    if (!window_) return;
    const Qt::WindowStates kept = Kept();
    const bool hidden = !window_->isVisible();
    const bool away = hidden || window_->isMinimized();
    if (hidden) PrepareHiddenWindow(window_, kept);
    if (away) {
        showing_ = true;
        ask_.reset();
        if (hidden && kept) ask_ = kept;
    }
    window_->setWindowState(kept);
    window_->show();
    if (!away) return;
    Watch(true);
    // Where nothing takes the window off the screen when it is minimised, it is there now.
    if (OnTheScreen()) ReachedScreen();
}

void TWindowRestore::BringBack() {
    if (!window_) return;
    if (window_->isMinimized() || !window_->isVisible()) ShowAsItWas();
    window_->raise();
    window_->activateWindow();
}

void TWindowRestore::Drop() {
    showing_ = false;
    ask_.reset();
    Watch(false);
}

void TWindowRestore::Watch(bool on) {
    QWindow* handle = window_ ? window_->windowHandle() : nullptr;
    if (!handle || on == watching_) return;
    watching_ = on;
    if (on) handle->installEventFilter(this);
    else handle->removeEventFilter(this);
}

// Exposed, and no longer minimised by the toolkit's reading of the window manager's words:
// a window shown out of hidden can be exposed while the toolkit still reads the minimise
// it had before it was hidden, and the window manager's own answer on its state comes
// after that.
bool TWindowRestore::OnTheScreen() const {
    return window_ && window_->windowHandle() && window_->windowHandle()->isExposed() && !window_->isMinimized();
}

void TWindowRestore::ReachedScreen() {
    const std::optional<Qt::WindowStates> ask = ask_;
    showing_ = false;
    ask_.reset();
    Watch(false);
    if (ask) AskForShownState(window_, *ask);
    if (OnOnScreen) OnOnScreen();
}

bool TWindowRestore::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) return false;
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
        // Only a shown window's state is the user's, and a minimise changes nothing under
        // it: the window manager's words on a minimised or hidden window are not taken.
        const Qt::WindowStates st = window_->windowState();
        if (window_->isVisible() && !(st & Qt::WindowMinimized)) under_ = st & kShownStates;
        if (showing_ && OnTheScreen()) ReachedScreen();
    } else if (event->type() == QEvent::Expose && showing_ && watched == window_->windowHandle() && OnTheScreen()) {
        ReachedScreen();
    }
    return false;
}

}  // namespace norva
