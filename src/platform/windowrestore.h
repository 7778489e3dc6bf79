// Platform layer: bringing a top-level window back as the user left it, the one rule both
// programs follow when something other than the user brings their window back (the tray,
// the hot key, a hand-over, a message).
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <Qt>

class QEvent;
class QWidget;

namespace norva {

// A window minimised from maximised or full screen comes back in that state, not at its
// normal size; so does one hidden after it was minimised (into the notification area).
// The state under a minimise is taken when the window goes minimised, while it is still
// shown: once it is hidden the window manager's late words on it (a withdrawn window
// loses its state properties) are not taken for the user's.
class TWindowRestore : public QObject {
public:
    explicit TWindowRestore(QWidget* window);
    ~TWindowRestore() override;

    // The maximised or full-screen state the window comes back in.
    Qt::WindowStates Kept() const;
    // Shows the window out of minimised or hidden in the state it had; a window on the
    // screen keeps its state.
    void ShowAsItWas();
    // Out of minimised or hidden as it was, then raised and focused.
    void BringBack();
    // A show out of minimised or hidden has not yet reached the screen.
    bool Showing() const { return showing_; }
    // That show is over without reaching the screen (the window went off it again): it is
    // not checked later.
    void Drop();
    // Called once a show out of minimised or hidden is on the screen.
    std::function<void()> OnOnScreen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnTheScreen() const;
    void Watch(bool on);
    void ReachedScreen();

    QPointer<QWidget> window_;
    Qt::WindowStates under_;  // maximised or full screen, as the window was last shown
    bool showing_ = false;
    bool watching_ = false;
    // Shown out of hidden in these states: once on the screen, asked for again where the
    // window manager took the window in without them.
    std::optional<Qt::WindowStates> ask_;
};

}  // namespace norva
