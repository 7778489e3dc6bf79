// Terminal application: the main window's address-book command.
#include "app/ui/addr.h"
#include "app/ui/tnform.h"

namespace norva {

void TTelnetForm::acAddrBookExecute() {
    if (ExecuteAddrBook(this, CurrentSite, desktop_, [this](TAddBBSForm& dlg) { BindSiteDialog(dlg); }))
        ConnectSite();
}

}  // namespace norva
