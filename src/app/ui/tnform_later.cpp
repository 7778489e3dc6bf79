// Terminal application: the main window's operations that the small dialogs of the
// program fill in. Each one is here under its name and called where the
// window's own steps call it; until then it does the least it can.
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"

namespace norva {

// Small dialogs: quick connect, and the site dialog's colour-scheme and sound buttons.
void TTelnetForm::acQuickConnectExecute() { dialogs::QuickConnect(*this); }
void TTelnetForm::SetupAnsiColor() { dialogs::SetupAnsiColor(*this); }
void TTelnetForm::SetupRing() { dialogs::SetupRing(*this); }

}  // namespace norva
