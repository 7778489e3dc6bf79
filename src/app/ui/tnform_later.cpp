// Terminal application: the main window's operations that the small dialogs and the
// reader of the program fill in. Each one is here under its name and called where the
// window's own steps call it; until then it does the least it can.
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"

namespace norva {

// The article reader follows the current tab, and captures from it.
void TTelnetForm::SetReaderPanel(TTnEmulVTPanel*) {}
void TTelnetForm::acFullReadExecute() {
    if (TTnEmulVTPanel* p = GetCurrentPanel()) p->StartCapture(ActionOf(Act::acFullRead));
}
void TTelnetForm::acFullRead2Execute() {
    if (TTnEmulVTPanel* p = GetCurrentPanel()) {
        p->RightClickY = -1;
        p->StartCapture(ActionOf(Act::acFullRead2));
    }
}
// Small dialogs: quick connect, and the site dialog's colour-scheme and sound buttons.
void TTelnetForm::acQuickConnectExecute() { dialogs::QuickConnect(*this); }
void TTelnetForm::SetupAnsiColor() { dialogs::SetupAnsiColor(*this); }
void TTelnetForm::SetupRing() { dialogs::SetupRing(*this); }

}  // namespace norva
