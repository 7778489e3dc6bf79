// Terminal application: the main window's notices — the notification-area icon and its
// balloons, the sound and the jump after a board's bell, the window and tray images, and
// the system-wide activation hot key.
#include <QApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>

#include "app/model/global.h"
#include "app/model/notices.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_res.h"
#include "app/ui/traynotice.h"
#include "platform/hotkey/globalhotkey.h"
#include "platform/sound/soundsink.h"
#include "ui_tnform.h"

namespace norva {

void TTelnetForm::CreateNotices() {
    tray_ = new TTrayNotice(this, AppIcon(0), AppIcon(1));
    tray_->SetMiniToTray(MiniToTray);
    tray_->OnBalloonSheet = [this](QWidget* sheet) {
        const int index = ui_->TermPage->indexOf(sheet);
        if (index >= 0) ui_->TermPage->setCurrentIndex(index);
    };
    sound_ = new TSoundSink(this);
    hotkey_ = new TGlobalHotkey(this);
    hotkey_->OnPressed = [this] { HotKeyPressed(); };
    beepCheckTimer_ = new QTimer(this);
    beepCheckTimer_->setObjectName(QStringLiteral("BeepCheckTimer"));
    beepCheckTimer_->setInterval(kBeepCheckInterval);
    connect(beepCheckTimer_, &QTimer::timeout, this, &TTelnetForm::BeepCheckTimerTimer);
}

// --- the bell ------------------------------------------------------------------------

void TTelnetForm::SessionMoreBeep(TTnEmulVTPanel* sender) {
    if (!sender || !sender->GetSite().IsBBS) return;
    tray_->SetImage(1);
    sender->TakeMsgArrived();  // a flag from before this bell is dropped
    // The sound, if one follows, plays at the check's end: the player is loaded meanwhile.
    sound_->Prepare();
    // Several bells within the check's time give one sound: a running check goes on.
    if (!beepCheckTimer_->isActive()) beepCheckTimer_->start();
}

void TTelnetForm::BeepCheckTimerTimer() {
    beepCheckTimer_->stop();
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel || !panel->GetSite().IsBBS) return;
    // The current tab's message flag is read once: a later bell of another tab does not
    // play the message sound again.
    const bool arrived = panel->TakeMsgArrived();
    const TBellSound sound = BellSound(arrived, panel->GetSite().RingType, MsgFile, WaveFile1, WaveFile2,
                                       [](const std::string& p) { return QFileInfo(QString::fromLocal8Bit(p.c_str())).isFile(); });
    switch (sound.K) {
    case TBellSound::Silence: break;
    case TBellSound::Beep: sound_->Beep(); break;
    case TBellSound::File: {
        const QString path = QString::fromLocal8Bit(sound.Path.c_str());
        // A board that keeps ringing restarts nothing: the same sound still playing plays on.
        if (sound_->Playing(path)) break;
        if (!sound_->Play(path)) sound_->Beep();
        break;
    }
    }
    if (ui_->acMsgJump->isChecked()) tray_->BringToFront();
}

// --- images --------------------------------------------------------------------------

void TTelnetForm::AppActivate() { tray_->SetImage(0); }

void TTelnetForm::ResetTrayIcon() { tray_->SetTrayImage(0); }

// --- the tray ------------------------------------------------------------------------

void TTelnetForm::ApplyMiniToTray() {
    if (tray_->MiniToTray() != MiniToTray) tray_->SetMiniToTray(MiniToTray);
}

void TTelnetForm::WindowStateChanged() {
    if (!isMinimized() || !tray_->MiniToTray()) return;
    // TnTrayIconMinimizeToTray, once the window manager has finished minimising; without a
    // notification area the window stays minimised.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized()) tray_->WindowMinimized();
    });
}

void TTelnetForm::mnRestoreClick() { tray_->Restore(); }

void TTelnetForm::ShowMessageBalloon(QWidget* sheet, const QString& title, const QString& text) {
    if (tray_->ShowBalloon(sheet, title, text)) balloonSheet_ = sheet;
}

// --- the activation hot key ----------------------------------------------------------

void TTelnetForm::RegisterActivateHotKey() {
    hotkey_->Unregister();
    const char upper = (HotKeyChar >= 'a' && HotKeyChar <= 'z') ? static_cast<char>(HotKeyChar - 'a' + 'A') : HotKeyChar;
    if (upper < 'A' || upper > 'Z') return;
    HotKeyChar = upper;
    hotkey_->Register(upper);  // a key another program holds is not reported
}

void TTelnetForm::HotKeyPressed() { tray_->Activate(); }

}  // namespace norva
