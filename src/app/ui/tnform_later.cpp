// Terminal application: the main window's operations that the commands, timers, tray,
// small dialogs, reader and start targets of the program fill in. Each one is here under
// its name and called where the window's own steps call it; until then it does nothing.
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"

namespace norva {

bool ActivateOtherInstance() { return false; }

// Instant messages: a bell on a board site (sounds and notices).
void TTelnetForm::SessionMoreBeep(TTnEmulVTPanel*) {}
// Commands: the function-key commands, the user key bar, the activation hot key.
void TTelnetForm::FuncAction(TCustomEmulVT*, const TFuncKey&) {}
void TTelnetForm::BuildUserKeyBar() {}
void TTelnetForm::RegisterActivateHotKey() {}
// Timers, tray and notices.
void TTelnetForm::AppActivate() {}
void TTelnetForm::ResetTrayIcon() {}
void TTelnetForm::SetIdleTimerEnabled(bool) {}
void TTelnetForm::StartIdleWatch() {}
void TTelnetForm::StopIdleWatch() {}
void TTelnetForm::ApplyMiniToTray() {}
// The article reader follows the current tab.
void TTelnetForm::SetReaderPanel(TTnEmulVTPanel*) {}
// Small dialogs: quick connect, and the site dialog's colour-scheme and sound buttons.
void TTelnetForm::acQuickConnectExecute() { dialogs::QuickConnect(*this); }
void TTelnetForm::SetupAnsiColor() { dialogs::SetupAnsiColor(*this); }
void TTelnetForm::SetupRing() { dialogs::SetupRing(*this); }
// Start targets: a command-line text opened as an address or a site name.
void TTelnetForm::OpenTarget(const std::string&) {}

}  // namespace norva
