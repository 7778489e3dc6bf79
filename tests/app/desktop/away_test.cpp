// Away mode in the real window, on its own timers and the X server's idle time: a board tab
// and a shell tab connected, the shell tab in front. Idle, the board tab answers messages;
// at the user's first input (xdotool) away mode ends, and the board answers no more.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "common/paneltest.h"
#include "desktopkit.h"
#include "platform/files.h"
#include "platform/idle/idle.h"
#include "term/tnemulvt.h"

using namespace norva;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

TEST(DesktopAway, AwayModeEndsAtTheUsersInputWhileAShellTabIsInFront) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    paneltest::RecordingDesktop desk;
    const QString home = QString::fromStdString(ProgramFolder());
    QFile::remove(home + "norva.str");
    {
        // The defaults (automatic away on, after 3 minutes) with a reply of our own.
        QFile ini(home + "norva.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[AutoReply]\r\nText=away\r\n");
    }
    paneltest::FakeBoard board("messages");
    paneltest::FakeBoard shell("quiet");
    ASSERT_GT(board.Port(), 0);
    ASSERT_GT(shell.Port(), 0);
    TTelnetForm w{TheDesktop()};
    // The X server's last input; what came before the test counts as three minutes old, so
    // the window is away at once and the test's own input is the user's return.
    const uint32_t start = TickCount();
    w.SetIdleSource([start](uint32_t& tick) {
        if (!LastInputTick(tick)) return false;
        if (static_cast<int32_t>(tick - start) <= 0) tick = start - 3 * 60000;
        return true;
    });
    w.show();
    ASSERT_TRUE(testkit::WaitFor([&] { return w.isVisible() && w.windowHandle()->isExposed(); }, 20000));
    ASSERT_EQ(IdleSource(), IdleSourceKind::XScreenSaver);
    ASSERT_TRUE(HookReply);
    ASSERT_EQ(IdleMinutes, 3);

    w.CurrentSite = paneltest::BoardSite(board.Port(), 1);
    w.ConnectSite();
    QPointer<TTnEmulVTPanel> boardTab = w.GetCurrentPanel();
    w.CurrentSite = testsite::Site("Shell host", "127.0.0.1", std::to_string(shell.Port()), w.CurrentSite);
    w.CurrentSite.IsBBS = 0;
    w.ConnectSite();
    ASSERT_EQ(w.TermPage()->count(), 2);
    QPointer<TTnEmulVTPanel> shellTab = w.GetCurrentPanel();
    ASSERT_TRUE(boardTab && shellTab && boardTab != shellTab);
    ASSERT_TRUE(board.WaitFor([&] {
        return boardTab->IsDataSeen() && shellTab->IsDataSeen() && shellTab->GetEmulator()->IsConnected();
    }));
    auto away = [&] { return w.Actions().Checked(Act::acAutoReply) && boardTab->IsAutoReplyOn() && w.AutoAwayActive(); };
    ASSERT_TRUE(board.WaitFor(away, 10000)) << "idle: away";
    EXPECT_FALSE(shellTab->IsAutoReplyOn()) << "board tabs only";
    board.Command("ring 1 bob first");
    ASSERT_TRUE(board.WaitFor([&] { return board.Received().find("away") != std::string::npos; }))
        << "the board tab answers for the user";

    // The user is back: the pointer moves.
    Xdotool({"mousemove_relative", "--", "9", "9"});
    EXPECT_TRUE(board.WaitFor([&] {
        return !w.Actions().Checked(Act::acAutoReply) && !boardTab->IsAutoReplyOn() && !w.AutoAwayActive();
    }, 10000)) << "back: away mode ends in the board tab too";
    EXPECT_EQ(w.GetCurrentPanel(), shellTab) << "the shell tab stayed in front";

    // A message now is recorded and not answered (what the tab sent after it: only the mark).
    const size_t had = board.Received().size();
    board.Command("ring 1 carol second");
    ASSERT_TRUE(board.WaitFor([&] { return boardTab->GetMsgList().size() == 2; }));
    boardTab->GetEmulator()->SendStr("#");
    ASSERT_TRUE(board.WaitFor([&] { return board.Received().size() > had && board.Received().back() == '#'; }));
    EXPECT_EQ(board.Received().substr(had), "#");
    EXPECT_FALSE(boardTab->IsAutoReplyOn());
    for (TTnEmulVTPanel* p : {boardTab.data(), shellTab.data()})
        if (p) p->Abort();
}
