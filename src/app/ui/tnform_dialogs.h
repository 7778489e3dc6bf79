// Terminal application: the main window's commands that open the small dialogs and the
// tool windows, each run as its action's handler.
#pragma once

namespace norva {

class TTelnetForm;

namespace dialogs {

void QuickConnect(TTelnetForm& form);   // acQuickConnect: the dialog kept for the run
void SocksProxy(TTelnetForm& form);     // acSocskProxy
void SetupAnsiColor(TTelnetForm& form); // acSetupAnsiColor
void SetupRing(TTelnetForm& form);      // acSetupRing
void ExecPath(TTelnetForm& form);       // acExecPath
void OptSet(TTelnetForm& form);         // acOptSet
void About(TTelnetForm& form);          // acAbout
void Script(TTelnetForm& form);         // acScript: then the key bar is rebuilt
void InputWnd(TTelnetForm& form);       // acInputWnd: a new modeless input window
void MsgLog(TTelnetForm& form);         // acMsgLog: the current tab's messages

}  // namespace dialogs
}  // namespace norva
