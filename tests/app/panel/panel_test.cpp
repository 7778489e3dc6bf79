// The session panel on recording seams: site application on a closed and a live link,
// host lookup results, macros and their pauses, the wheel, Enter, links.
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/urlform.h"
#include "common/editsite.h"
#include "common/paneltest.h"
#include "net/telnet/netpeers.h"
#include "platform/files.h"
#include "term/tnemulvt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace norva;
using paneltest::BoardSite;
using paneltest::RecordingDesktop;

namespace {

struct Live {
    peers::LoopHost host;
    RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    std::vector<TTabImage> images;

    explicit Live(TSiteRecord site = {}) {
        host.Listen();
        if (site.Host.empty()) site = BoardSite(host.Port());
        panel.SetSite(site);
        panel.OnTabImageChanged = [this](TTnEmulVTPanel*, TTabImage i) { images.push_back(i); };
    }
    bool Open() {
        panel.Connect();
        return peers::WaitFor([&] { return panel.GetEmulator()->IsConnected() && host.Accepted > 0; });
    }
    TSSHWSocket* Sock() { return panel.GetEmulator()->TelnetCnx()->Socket(); }
    // What the host got, once at least n bytes came.
    std::string Got(size_t n) {
        peers::WaitFor([&] { return host.Received.size() >= n; }, 5000);
        return host.Received;
    }
};

TEST(Panel, StartsClosedWithItsParts) {
    TTnEmulVTPanel p{TheDesktop()};
    EXPECT_EQ(p.GetSessionState(), wsClosed);
    EXPECT_EQ(p.TabImage(), TTabImage::Closed);
    ASSERT_NE(p.GetEmulator(), nullptr);
    EXPECT_EQ(p.GetScrollBar()->width(), 16);
    EXPECT_EQ(p.GetEmulator()->VScrollBar(), p.GetScrollBar());
    EXPECT_EQ(p.GetRightClickY(), -1);
    EXPECT_FALSE(p.IsResolving());
}

// Slot 1 is given level 2, yet the socket and the global slot itself are both expected to read
// level 4, so applying a site rewrites the shared SocksSettings; the copy taken here is put back
// at the end so later tests see the old slots.
TEST(Panel, ApplyOnAClosedLink) {
    RecordingDesktop desk;
    auto savedSlots = SocksSettings;
    SocksSettings[1] = {"127.0.0.9", "1081", 2, true, "bob", "s3cret"};
    TTnEmulVTPanel p{TheDesktop()};
    TSiteRecord r = BoardSite(0);
    // With host, port and name emptied, the emulator gets the default host and port "23". The
    // stored site keeps its empty host and takes the default name.
    r.Host = "";
    r.Port = "";
    r.Name = "";
    r.UseProxy = 1;
    r.ProxySlot = 1;
    r.UseSSH = 1;
    r.SSHVersion = 1;
    r.AutoLogin = 1;
    r.SSHUser = "alice";
    r.SSHPassword = "pw";
    // 9 columns with 51 rows are expected to come back as 80×24 on both the emulator and the
    // stored site.
    r.Cols = 9;
    r.Rows = 51;
    r.FontName = "No Such Face";
    r.Charset = 134;
    r.FontSize = 13;
    // The probe is stubbed so the line height checked below does not depend on the machine's
    // screen.
    p.NormalDpiProbe = [] { return false; };
    p.ApplySiteRecord(r, p.GetEmulator());
    TSSHWSocket* s = p.GetEmulator()->TelnetCnx()->Socket();
    EXPECT_EQ(p.GetEmulator()->HostName(), std::string(DefaultSiteHost()));
    EXPECT_EQ(p.GetEmulator()->Port(), "23");
    EXPECT_EQ(p.GetSite().Host.str(), "");
    EXPECT_EQ(p.GetSite().Name.str(), std::string(DefaultSiteName()));
    EXPECT_EQ(s->SocksServer(), "127.0.0.9");
    EXPECT_EQ(s->SocksPort(), "1081");
    EXPECT_EQ(s->SocksLevel(), "4");
    EXPECT_EQ(SocksSettings[1].Level, 4);
    EXPECT_EQ(s->SocksAuthentication, socksAuthenticateUsercode);
    EXPECT_EQ(s->SocksUsercode, "bob");
    EXPECT_TRUE(s->SSHEnabled());
    EXPECT_EQ(s->VersionPreference, TSSHProtocol::SSH2);
    EXPECT_EQ(s->UserName, "alice");
    EXPECT_EQ(p.GetSite().AutoLogin, 0);
    EXPECT_EQ(p.GetEmulator()->Cols(), 80);
    EXPECT_EQ(p.GetEmulator()->Rows(), 24);
    EXPECT_EQ(p.GetSite().Cols, 80);
    // a missing face leaves the charset: the text is still read as GB
    EXPECT_EQ(p.GetSite().Charset, 134);
    EXPECT_EQ(p.GetEmulator()->TextCodePage(), CodePage::GBK);
    EXPECT_EQ(p.GetEmulator()->LineHeight(), 16);
    EXPECT_EQ(p.GetEmulator()->TelnetCnx()->DownloadPath(), ProgramFolder() + "zdownload/");
    EXPECT_EQ(p.GetEmulator()->TelnetCnx()->TermType(), "vt100");
    EXPECT_TRUE(p.GetEmulator()->Xlat());
    EXPECT_FALSE(p.GetEmulator()->Screen.AutoWrap());
    SocksSettings = savedSlots;
}

// Starting from the panel's own site, only the listed fields differ. Host, proxy and SSH must
// leave the open link alone, while the new size still reaches the emulator and the telnet window
// size.
TEST(Panel, ApplyOnALiveLinkKeepsItsSetup) {
    Live t;
    ASSERT_TRUE(t.Open());
    TSiteRecord r = t.panel.GetSite();
    r.Host = "elsewhere.test";
    r.Port = "2323";
    r.UseProxy = 1;
    r.ProxySlot = 0;
    r.UseSSH = 1;
    r.Cols = 100;
    r.Rows = 30;
    // none of the socket's setters may run on a live link (they raise there)
    ASSERT_NO_THROW(t.panel.ApplySiteRecord(r, t.panel.GetEmulator()));
    // The loopback address of the open link stays, not "elsewhere.test".
    EXPECT_EQ(t.panel.GetEmulator()->HostName(), "127.0.0.1");
    EXPECT_FALSE(t.Sock()->SSHEnabled());
    EXPECT_TRUE(t.panel.GetEmulator()->IsConnected());
    EXPECT_EQ(t.panel.GetEmulator()->Cols(), 100);
    EXPECT_EQ(t.panel.GetEmulator()->TelnetCnx()->WindowSize(), (TWindowSize{100, 30}));
    // SSH ticked while connected: still the same telnet link, still usable
    t.panel.SendMacro("ok", {});
    EXPECT_NE(t.Got(2).find("ok"), std::string::npos);
}

// A lookup error code is fed straight to the tab's handler. The cancel code closes silently; each
// of the other two codes also closes but shows one box.
TEST(Panel, LookupResults) {
    {   // found: the session opens
        Live t;
        ASSERT_TRUE(t.Open());
        EXPECT_EQ(t.panel.GetSessionState(), wsConnected);
        EXPECT_TRUE(t.desk.boxes.empty());
        EXPECT_EQ(t.images, std::vector<TTabImage>{TTabImage::Board});
    }
    struct Case {
        uint16_t error;
        bool box;
    } cases[] = {{WSAEINTR, false}, {11001, true}, {11004, true}};
    for (const auto& c : cases) {
        Live t;
        t.panel.Connect();
        ASSERT_TRUE(t.panel.IsResolving());
        EXPECT_EQ(t.panel.GetSessionState(), wsConnecting);
        t.Sock()->CancelDnsLookup();     // stops the real lookup; its report is replaced:
        // The second Connect installs the tab's lookup handler again, and the test then calls it
        // by hand with each case's error.
        t.panel.Connect();
        // The handler is copied before it is called, because the tab clears OnDnsLookupDone while
        // handling the result, as checked just below.
        auto done = t.Sock()->OnDnsLookupDone;
        ASSERT_TRUE(done);
        done(t.Sock(), c.error);
        EXPECT_FALSE(t.panel.IsResolving()) << c.error;
        EXPECT_EQ(t.panel.GetSessionState(), wsClosed) << c.error;
        EXPECT_FALSE(t.Sock()->OnDnsLookupDone) << c.error;
        std::vector<QString> want;
        if (c.box) want.push_back(QStringLiteral("主機域名錯誤|無法解析域名!"));
        EXPECT_EQ(t.desk.boxes, want) << c.error;
        // A predicate that never holds makes this a 100 ms wait with events still processed, so a
        // stray connection would show up in Accepted.
        peers::WaitFor([] { return false; }, 100);
        EXPECT_EQ(t.host.Accepted, 0) << c.error;
    }
    {   // Abort while resolving: cancelled, silent
        Live t;
        t.panel.Connect();
        t.panel.Abort();
        EXPECT_FALSE(t.panel.IsResolving());
        EXPECT_TRUE(t.desk.boxes.empty());
        peers::WaitFor([] { return false; }, 100);
        EXPECT_EQ(t.host.Accepted, 0);
    }
}

// An empty host falls back to DefaultSiteHost when connecting. The real lookup is let run but its
// result is swallowed, so the test never leaves this machine.
TEST(Panel, ConnectUsesTheDefaultHostForARecordWithout) {
    RecordingDesktop desk;
    TTnEmulVTPanel p{TheDesktop()};
    TSiteRecord site = BoardSite(23);
    site.Host = "";
    p.SetSite(site);
    p.Connect();
    EXPECT_TRUE(p.IsResolving());
    EXPECT_EQ(p.GetEmulator()->HostName(), std::string(DefaultSiteHost()));
    // Whatever the lookup finds, nothing connects outside this machine: its answer never
    // reaches the tab, which still looks up when the user disconnects it.
    TSSHWSocket* s = p.GetEmulator()->TelnetCnx()->Socket();
    auto tabDone = s->OnDnsLookupDone;
    // The wrapper forwards only WSAEINTR, which is the code the Abort below is expected to
    // produce. Any real answer is dropped, so the panel stays in its resolving state.
    s->OnDnsLookupDone = [tabDone](TCustomWSocket* sock, uint16_t error) {
        if (error != WSAEINTR) return;  // only the cancel goes through
        auto done = tabDone;            // the tab drops this handler while it runs
        done(sock, error);
    };
    // Waits up to 5 s for the real lookup to finish. Whether it found the host or not, the panel
    // must still be resolving afterwards.
    peers::WaitFor([&] { return !s->DnsLookupRunning(); }, 5000);
    EXPECT_TRUE(p.IsResolving());
    p.Abort();
    EXPECT_FALSE(p.IsResolving());
    EXPECT_EQ(p.GetSessionState(), wsClosed);
    EXPECT_TRUE(desk.boxes.empty());
}

// Expected bytes and pause totals come from the cases. On kinds 1 and 2 each ^M costs 300 ms, and
// on kind 0 it costs nothing. ^~ is 100 ms, ^c gives 0x03 and ^@ gives NUL. A trailing lone ^
// stays literal.
TEST(Panel, MacrosAndPauses) {
    struct Case {
        uint8_t kind;
        const char* macro;
        std::string sent;
        int pauseMs;   // the macro's pauses together
    } cases[] = {
        {1, "^[[A^M", "\x1b[A\r", 300},
        {2, "a^Mb", "a\rb", 300},
        {0, "ab^~c^M", "ab" "c\r", 100},
        {0, "^c^@x^", std::string("\x03\0x^", 4), 0},
    };
    for (const auto& c : cases) {
        // The fixture is built first so its host has a port, and the site is then set again with
        // that port.
        Live t(BoardSite(0, c.kind));
        t.panel.SetSite(BoardSite(t.host.Port(), c.kind));
        ASSERT_TRUE(t.Open());
        // A mark sent after the macro leaves only when its pauses are over, even the one
        // after its last CR; the call itself does not wait for them.
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(t.panel.SendMacro(c.macro, {}));
        // The queue is busy right after the call exactly when the macro has pauses. For "^c^@x^"
        // it is idle at once.
        EXPECT_EQ(t.panel.SendQueue().Busy(), c.pauseMs > 0) << c.macro;
        t.panel.SendMacro("|", {});
        // Got waits for the macro's bytes plus the one-byte mark.
        EXPECT_EQ(t.Got(c.sent.size() + 1), c.sent + "|") << c.macro;
        // The mark comes after every pause. For "ab^~c^M" on kind 0 that is one ^~, so at least
        // 100 ms.
        EXPECT_GE(clock.elapsed(), c.pauseMs) << c.macro;
        EXPECT_FALSE(t.panel.SendQueue().Busy()) << c.macro;
    }
    // not connected: nothing sent, no pause
    RecordingDesktop desk;
    TTnEmulVTPanel p{TheDesktop()};
    p.SetSite(BoardSite(1, 1));
    // A closed tab refuses the macro: false is returned and nothing is queued, so the queue stays
    // idle.
    EXPECT_FALSE(p.SendMacro("abc^M^~", {}));
    EXPECT_FALSE(p.SendQueue().Busy());
}

TEST(Panel, ConnectTextWaitsThenGoes) {
    Live t;
    // BeforeLoginCmd "hi" is expected to reach the host as "hi\r\n", no sooner than 300 ms after
    // the clock starts. It is then cleared from the connect text, and the automatic login is
    // armed.
    testsite::EditSite(t.panel, [](TSiteRecord& r) { r.BeforeLoginCmd = "hi"; });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.Got(4), "hi\r\n");
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(t.panel.GetConnectText().empty());
    EXPECT_TRUE(t.panel.LoginArmed());
}

// Wheel deltas add up, and each full 120 sends one cursor key. For example, 15+15+45 stays below
// 120 and sends nothing; the next 45 makes 120 and sends one up key. After +60, a -120 turn gives
// exactly one down key because the leftover 60 is dropped.
TEST(Panel, Wheel) {
    Live t;
    ASSERT_TRUE(t.Open());
    struct Step {
        int delta;
        std::string sent;
    } steps[] = {
        {240, "\x1bOA\x1bOA"}, {-60, ""}, {-60, "\x1bOB"}, {15, ""}, {15, ""}, {45, ""}, {45, "\x1bOA"},
        {60, ""}, {-120, "\x1bOB"},   // a turn the other way starts afresh
    };
    for (const auto& s : steps) {
        // Received is cleared before each step, so Got compares only that step's bytes.
        t.host.Received.clear();
        EXPECT_TRUE(t.panel.DoMouseWheel(Qt::NoModifier, s.delta, {}));
        EXPECT_EQ(t.Got(s.sent.size()), s.sent) << s.delta;
    }
    // a Unix site scrolls the view one line a message
    testsite::EditSite(t.panel, [](TSiteRecord& r) { r.IsBBS = 0; });
    t.panel.GetEmulator()->SetNoScrollBar(false);
    t.panel.GetEmulator()->SetBackRows(100);
    for (int i = 0; i < 40; ++i) t.host.Write("line\r\n");
    peers::WaitFor([&] { return t.panel.GetEmulator()->Screen.OldestRow() < -5; }, 5000);
    // The scroll range is refreshed first so the scroll bar's value matches the new scrollback.
    t.panel.GetEmulator()->UpdateScrollRange();
    const int top = t.panel.GetScrollBar()->value();
    t.host.Received.clear();
    EXPECT_TRUE(t.panel.DoMouseWheel(Qt::NoModifier, 120, {}));
    // One notch of 120 moves both the bar and the top line up by exactly one row.
    EXPECT_EQ(t.panel.GetScrollBar()->value(), top - 1);
    EXPECT_EQ(t.panel.GetEmulator()->TopLine(), top - 1);
    EXPECT_TRUE(t.panel.DoMouseWheel(Qt::NoModifier, -120, {}));
    EXPECT_EQ(t.panel.GetEmulator()->TopLine(), top);
    EXPECT_EQ(t.Got(0), "");
    // not connected: left to the default handling
    TTnEmulVTPanel closed{TheDesktop()};
    // A closed panel reports the wheel as unhandled.
    EXPECT_FALSE(closed.DoMouseWheel(Qt::NoModifier, 120, {}));
}

TEST(Panel, EnterReconnectsAClosedTab) {
    Live t;
    ASSERT_TRUE(t.Open());
    // A bell with no message behind it, then the host hangs up: the tab still waits for
    // the message.
    t.host.Write("\a");
    // A bare bell leaves a message pending, and the hang-up does not clear it.
    ASSERT_TRUE(peers::WaitFor([&] { return t.panel.IsMsgPending(); }));
    t.host.Drop();
    ASSERT_TRUE(peers::WaitFor([&] { return t.panel.GetSessionState() == wsClosed; }));
    EXPECT_EQ(t.images.back(), TTabImage::Closed);
    EXPECT_TRUE(t.panel.IsMsgPending());
    // Enter on the closed tab resets capture, clears the pending message and opens a second
    // connection, as Accepted == 2 shows.
    QTest::keyClick(t.panel.GetEmulator(), Qt::Key_Return);
    EXPECT_EQ(t.panel.GetCaptureState(), TCaptureState::Idle);
    EXPECT_FALSE(t.panel.IsMsgPending());
    ASSERT_TRUE(peers::WaitFor([&] { return t.host.Accepted == 2 && t.panel.GetEmulator()->IsConnected(); }));
    // a connected tab's Enter goes to the host, it does not reconnect
    QTest::keyClick(t.panel.GetEmulator(), Qt::Key_Return);
    EXPECT_EQ(t.Got(1), "\r");
    EXPECT_EQ(t.host.Accepted, 2);
}

// Each case drives TUrlForm through the desktop's Dialog hook. A launched program is recorded as
// program and arguments joined by "|", and an opened URL as its text. A refused link adds one box.
TEST(Panel, LinksGoThroughTheDialog) {
    const QString exe = QCoreApplication::applicationFilePath();
    // FtpApp is global, so it is saved here and restored after the loop.
    const std::string savedFtp = FtpApp;
    struct Case {
        const char* link;
        const char* edit;        // replaces the text when set
        const char* button;      // the button pressed; nullptr closes the dialog
        const char* ftpApp;
        QString started, opened;
        bool refused;
    } cases[] = {
        {"http://ptt.cc", nullptr, "btnGo", "", "", "http://ptt.cc", false},
        {"bbs.test", nullptr, "btntelnet", "", exe + "|--|telnet://bbs.test", "", false},
        {"mailto:a@b.test", nullptr, "btnGo", "", "", "mailto:a@b.test", false},
        {"x.test/f", nullptr, "btnFTP", "/usr/bin/ftpclient", "/usr/bin/ftpclient|ftp://x.test/f", "", false},
        {"x.test", nullptr, "btnNewIE", "", "", "http://x.test", false},
        {"http://ptt.cc", nullptr, "btnCancel", "", "", "", false},
        {"http://ptt.cc", nullptr, nullptr, "", "", "", false},
        {"http://ptt.cc", "file:///etc/passwd", "btnGo", "", "", "", true},
        {"http://ptt.cc", "   ", "btnhttp", "", "", "http://", false},
    };
    for (const auto& c : cases) {
        RecordingDesktop desk;
        FtpApp = c.ftpApp;
        QString shown;
        // The hook stands in for the modal run. It checks the title and the shown URL, optionally
        // edits the text, then presses the named button and returns the form's result.
        desk.Dialog = [&](QDialog* dlg) {
            auto* form = qobject_cast<TUrlForm*>(dlg);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("連接"));
            shown = form->edUrl->text();
            if (c.edit) form->edUrl->setText(c.edit);
            // No button means the dialog is closed, which is reported as Rejected.
            if (!c.button) return int(QDialog::Rejected);
            form->findChild<QPushButton*>(c.button)->click();
            return form->result();
        };
        ConfirmAndOpenLink(TheDesktop(), c.link);
        EXPECT_EQ(shown, c.link);
        EXPECT_EQ(desk.started, c.started.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.started}) << c.link;
        EXPECT_EQ(desk.opened, c.opened.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.opened}) << c.link;
        EXPECT_EQ(desk.boxes.size(), c.refused ? 1u : 0u) << c.link;
    }
    FtpApp = savedFtp;
}

TEST(Panel, ScreenSizeAndCellErase) {
    Live t;
    ASSERT_TRUE(t.Open());
    // 80×5 is taken as given, both on the emulator and as the window size sent over telnet.
    t.panel.SetScreenSize(80, 5);
    EXPECT_EQ(t.panel.GetEmulator()->Rows(), 5);
    EXPECT_EQ(t.panel.GetSite().Rows, 5);
    EXPECT_EQ(t.panel.GetEmulator()->TelnetCnx()->WindowSize(), (TWindowSize{80, 5}));
    // 9×4 is not kept; the site falls back to 80×24.
    t.panel.SetScreenSize(9, 4);
    EXPECT_EQ(t.panel.GetSite().Cols, 80);
    EXPECT_EQ(t.panel.GetSite().Rows, 24);
    // ESC [ H homes the cursor, so "AB" lands in columns 0 and 1 of row 0.
    t.host.Write("\x1b[HAB");
    ASSERT_TRUE(peers::WaitFor([&] { return t.panel.GetEmulator()->Screen.LineAt(0).Text[1] == 'B'; }));
    const uint16_t attr = t.panel.GetEmulator()->Screen.LineAt(0).Attr[1];
    // One pixel past the left edge of column 1, margin included, and one pixel below the top
    // margin, lands inside the cell holding 'B'.
    const int x = t.panel.GetEmulator()->Geo().ColX[1] + t.panel.GetEmulator()->Geo().MarginLeft + 1;
    t.panel.EraseCellAt(x, t.panel.GetEmulator()->Geo().MarginTop + 1);
    // The cell becomes a space but keeps its attribute, and 'A' in column 0 is untouched.
    EXPECT_EQ(t.panel.GetEmulator()->Screen.LineAt(0).Text[1], ' ');
    EXPECT_EQ(t.panel.GetEmulator()->Screen.LineAt(0).Text[0], 'A');
    EXPECT_EQ(t.panel.GetEmulator()->Screen.LineAt(0).Attr[1], attr);
    t.host.Received.clear();
    // After Received is cleared, Got(0) returns at once, showing nothing was sent for an erase
    // below the last row.
    t.panel.EraseCellAt(x, 100000);   // below the last row: nothing
    EXPECT_EQ(t.Got(0), "");
}

}  // namespace

namespace {

TEST(Panel, FontFacesThroughTheAliasTable) {
    struct Case {
        std::string requested;
        uint8_t charset;
        bool found;
        QString face;   // empty: any face
    } cases[] = {
        {"\xB2\xD3\xA9\xFA\xC5\xE9", 136, true, QStringLiteral("細明體")},   // an aliased Windows face counts
        {"No Such Face", 136, false, QStringLiteral("細明體")},
        {"No Such Face", 134, false, QStringLiteral("宋体")},              // the fallback follows the charset
        {"", 136, false, QStringLiteral("細明體")},
    };
    for (const auto& c : cases) {
        // found starts at the opposite of the expected value, so the check proves PickFontName
        // wrote it.
        bool found = !c.found;
        const std::string face = TTnEmulVTPanel::PickFontName(c.requested, c.charset, found);
        EXPECT_EQ(found, c.found) << c.requested;
        EXPECT_EQ(QString::fromStdString(face), c.face) << c.requested;
    }
    // ApplyFont keeps the charset of a site whose face is missing, and the size unclamped
    RecordingDesktop desk;
    TTnEmulVTPanel p{TheDesktop()};
    TSiteRecord site = BoardSite(23);
    site.FontName = "No Such Face";
    site.FontSize = 31;
    site.Charset = 136;
    p.SetSite(site);
    // With the probe reporting normal DPI, the font size of 31 is expected to come through
    // unchanged as the line height. Charset 136 is kept and reads the text as Big5.
    p.NormalDpiProbe = [] { return true; };
    p.ApplyFont();
    EXPECT_EQ(p.GetSite().Charset, 136);
    EXPECT_EQ(p.GetEmulator()->LineHeight(), 31);
    EXPECT_EQ(p.GetEmulator()->TextCodePage(), CodePage::Big5);
}

}  // namespace
