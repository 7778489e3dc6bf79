// Terminal application: the main window's operations that the commands, timers, small
// dialogs and reader of the program fill in. Each one is here under
// its name and called where the window's own steps call it; until then it does nothing.
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"

namespace norva {

// Commands: the function-key commands, the user key bar.
void TTelnetForm::FuncAction(TCustomEmulVT*, const TFuncKey&) {}
void TTelnetForm::BuildUserKeyBar() {}
// Timers.
void TTelnetForm::SetIdleTimerEnabled(bool) {}
void TTelnetForm::StartIdleWatch() {}
void TTelnetForm::StopIdleWatch() {}
// The article reader follows the current tab.
void TTelnetForm::SetReaderPanel(TTnEmulVTPanel*) {}
// Small dialogs: quick connect, and the site dialog's colour-scheme and sound buttons.
void TTelnetForm::acQuickConnectExecute() { dialogs::QuickConnect(*this); }
void TTelnetForm::SetupAnsiColor() { dialogs::SetupAnsiColor(*this); }
void TTelnetForm::SetupRing() { dialogs::SetupRing(*this); }

}  // namespace norva
