// Terminal application: the main window's notification-area icon, its balloon notices,
// minimising to it and restoring from it, and bringing the window forward on a message.
// The icon exists only where the desktop has a notification area; without one a
// minimised window simply stays minimised.
#pragma once

#include <functional>

#include <QIcon>
#include <QObject>
#include <QPointer>

class QEvent;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace norva {

class TWindowRestore;

class TTrayNotice : public QObject {
    Q_OBJECT
public:
    // window: the main window; icons: AppIcons 0 (normal) and 1 (new message).
    TTrayNotice(QWidget* window, QIcon normal, QIcon message);
    ~TTrayNotice() override;

    // TrayPop; its default item restores.
    void SetMenu(QMenu* menu);
    // MiniToTray: minimising hides the window into the notification area.
    void SetMiniToTray(bool on);
    bool MiniToTray() const { return miniToTray_; }
    // Whether a notification area exists (tests may pretend either way).
    bool TrayAvailable() const;
    void SetTrayAvailableForTest(int available) { availableOverride_ = available; }

    // The window was minimised: into the tray when minimise-to-tray is on and a tray
    // exists. True when it went into the tray.
    bool WindowMinimized();
    // The icon is shown: the window is in the notification area.
    bool InTray() const;

    // mnRestoreClick: hide the icon, show the window in the state it had (maximised stays
    // maximised), raise and focus it.
    void Restore();
    // Restores from minimised and brings the window to the front; a window in the tray
    // stays there (a new message with acMsgJump).
    void BringToFront();
    // The hot key and a hand-over: from the tray by Restore, else restore, raise, focus.
    void Activate();

    // Image 0 or 1 on the window and the tray icon; SetTrayImage on the tray icon only.
    void SetImage(int image);
    void SetTrayImage(int image);
    int Image() const { return image_; }

    // A balloon at the icon (only while in the tray), remembering the tab it is for.
    // False when nothing was shown.
    bool ShowBalloon(QWidget* sheet, const QString& title, const QString& text);
    QWidget* BalloonSheet() const { return balloonSheet_; }
    // The balloon was clicked: restore, then the tab (when it still exists).
    std::function<void(QWidget* sheet)> OnBalloonSheet;
    void BalloonClicked();

    QSystemTrayIcon* Icon() const { return tray_; }

private:
    QPointer<QWidget> window_;
    TWindowRestore* restore_ = nullptr;  // the window's way back, as the user left it
    QIcon icons_[2];
    QSystemTrayIcon* tray_ = nullptr;
    bool miniToTray_ = true;
    int availableOverride_ = -1;
    bool testInTray_ = false;  // the icon's state where no tray exists to show it
    // Restored from the tray and not yet on the screen: a minimise now is the window
    // manager's late word on the old state, not the user's.
    bool restoring_ = false;
    int image_ = 0, trayImage_ = 0;
    QPointer<QWidget> balloonSheet_;
};

}  // namespace norva
