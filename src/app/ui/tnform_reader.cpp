// Terminal application: the main window's side of the article reader — the reader follows
// the current tab, and the two capture commands run on it.
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/tnform.h"

namespace norva {

void TTelnetForm::SetReaderPanel(TTnEmulVTPanel* panel) {
    if (TAnsiReadForm* reader = AnsiReadForm()) reader->Panel = panel;
}

void TTelnetForm::acFullReadExecute() {
    if (TTnEmulVTPanel* p = GetCurrentPanel()) p->StartCapture(ActionOf(Act::acFullRead));
}

void TTelnetForm::acFullRead2Execute() {
    if (TTnEmulVTPanel* p = GetCurrentPanel()) {
        p->ForgetRightClick();
        p->StartCapture(ActionOf(Act::acFullRead2));
    }
}

}  // namespace norva
