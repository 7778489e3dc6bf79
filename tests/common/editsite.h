// Test support: a few fields of a session panel's site record changed before or during a
// session, as a test sets up the case it checks. The panel takes the edited record back
// whole, as the main window stores one (nothing is configured from it).
#pragma once

#include "app/model/siterecord.h"
#include "app/session/tnemulvtpanel.h"

namespace testsite {

// EditSite(panel, [](norva::TSiteRecord& r) { r.IsBBS = 1; });
template <class Edit>
void EditSite(norva::TTnEmulVTPanel& panel, Edit&& edit) {
    norva::TSiteRecord r = panel.GetSite();
    edit(r);
    panel.SetSite(r);
}
template <class Edit>
void EditSite(norva::TTnEmulVTPanel* panel, Edit&& edit) {
    EditSite(*panel, static_cast<Edit&&>(edit));
}

}  // namespace testsite
