// Errors a connection raises inside its own events (after the host lookup, where no
// command is left to catch them) reach the user in the window's error box, and the tab
// stays closed, as a refused connect leaves it.
#include "app/model/global.h"
#include "app/model/targets.h"
#include "common/qtwait.h"
#include "platform/owntexts.h"
#include "fixture.h"

using namespace norva;
using wintest::Window;

TEST_F(Window, ConnectErrorsAfterTheLookupAreShownInABox) {
    const TSocksSetting savedSlot = SocksSettings[0];
    const struct {
        const char* what;
        std::function<void(TTelnetForm&)> open;
        std::string shown;  // the error's text
    } cases[] = {
        {"a port that is no number", [](TTelnetForm& f) { f.OpenTarget("telnet://127.0.0.1:abc"); },
         FillOwnText(owntext::PortNotUsable, {"abc"})},
        {"a proxy port that is no number",
         [](TTelnetForm& f) {
             SocksSettings[0].Host = "127.0.0.1";
             SocksSettings[0].Port = "xyz";
             SocksSettings[0].Level = 5;
             ApplyTelnetTarget(f.CurrentSite, "127.0.0.1", "23");
             f.CurrentSite.UseProxy = 1;
             f.CurrentSite.ProxySlot = 0;
             f.ConnectSite();
         },
         "connect: " + FillOwnText(owntext::PortNotUsable, {"xyz"})},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        boxes.clear();
        c.open(*form);
        TTnEmulVTPanel* panel = form->GetCurrentPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(testkit::WaitFor([&] { return !errors.empty(); }, 10000)) << "no box";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], QString::fromStdString(c.shown));
        EXPECT_TRUE(boxes.empty()) << "not a lookup failure";
        EXPECT_EQ(panel->GetSessionState(), wsClosed);
    }
    SocksSettings[0] = savedSlot;
}
