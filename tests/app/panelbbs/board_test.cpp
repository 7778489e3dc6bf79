// The panel against the scripted board: negotiation, the on-connect text, automatic login
// with Big5 and GB prompts apart, together and split, the after-login pauses, the
// prompts it must not answer, a macro's pause, and Enter on a closed tab.
#include "app/model/screentext.h"
#include "app/session/tnemulvtpanel.h"
#include "common/editsite.h"
#include "common/hex.h"
#include "common/paneltest.h"
#include "platform/fonts/fontalias.h"
#include "term/tnemulvt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace norva;
using paneltest::BoardEvent;
using paneltest::FakeBoard;
using paneltest::RecordingDesktop;

namespace {

bool HaveBoard() { return QFile::exists("/usr/bin/python3"); }

struct Session {
    FakeBoard board;
    RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};

    Session(const QString& scene, const QString& charset, uint8_t kind, const std::string& after = "") :
        board(scene, charset) {
        TSiteRecord r = paneltest::BoardSite(board.Port(), kind);
        if (charset == "gb2312") r.Charset = 134;
        r.AutoLogin = 1;
        r.LoginUser = "guest";
        r.LoginPassword = "pw123";
        r.AfterLoginCmd = after;
        panel.SetSite(r);
        panel.show();
    }
    // When the session connected and when "hello" was handed to the socket (ms).
    qint64 connectedAt = -1, helloAt = -1;
    // When each send of the session was handed to the socket (ms), and its bytes.
    std::vector<std::pair<qint64, std::string>> sends;
    QElapsedTimer clock;

    bool Open() {
        if (board.Port() == 0) return false;
        clock.start();
        auto connected = panel.GetEmulator()->OnSessionConnected;
        panel.GetEmulator()->OnSessionConnected = [this, connected](TTnEmulVT* vt) {
            if (connectedAt < 0) connectedAt = clock.elapsed();
            connected(vt);
        };
        auto send = panel.SendQueue().Write;
        panel.SendQueue().Write = [this, send](const char* d, int n) {
            if (helloAt < 0 && n > 0 && d[0] == 'h') helloAt = clock.elapsed();
            sends.emplace_back(clock.elapsed(), std::string(d, size_t(std::max(n, 0))));
            return send(d, n);
        };
        panel.Connect();
        return board.WaitEvent("CONNECT");
    }
    // The first RECV event of a connection whose bytes hold text.
    const BoardEvent* Recv(const std::vector<BoardEvent>& events, const std::string& text) {
        for (const auto& e : events)
            if (e.what == "RECV" && e.Bytes().find(text) != std::string::npos) return &e;
        return nullptr;
    }
    // When the first send holding text after the password was handed to the socket; -1
    // when none did.
    qint64 SentAfterLogin(const std::string& text) const {
        bool login = false;
        for (const auto& [at, bytes] : sends) {
            if (login && bytes.find(text) != std::string::npos) return at;
            login = login || bytes.find("pw123") != std::string::npos;
        }
        return -1;
    }
};

size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

TEST(Board, NegotiationAndTheOnConnectText) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s("quiet", "big5", 0);
    testsite::EditSite(s.panel, [](TSiteRecord& r) {
        r.AutoLogin = 0;
        r.BeforeLoginCmd = "hello";
    });
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Received().find("hello\r\n") != std::string::npos; }));
    ASSERT_TRUE(s.board.WaitEvent("TTYPE"));
    ASSERT_TRUE(s.board.WaitEvent("NAWS"));
    EXPECT_EQ(s.board.Of("TTYPE")[0].arg, "vt100");
    EXPECT_EQ(s.board.Of("NAWS")[0].arg, "80x24");
    // measured here: the board's accept may come late on a loaded machine
    ASSERT_GE(s.connectedAt, 0);
    ASSERT_GE(s.helloAt, 0);
    EXPECT_GE(s.helloAt - s.connectedAt, 300);
    // the board's greeting is on the screen, in Big5
    s.board.WaitFor([&] { return s.panel.IsDataSeen(); });
    EXPECT_TRUE(s.panel.IsDataSeen());
    EXPECT_EQ(s.panel.TabImage(), TTabImage::Board);
}

TEST(Board, AutomaticLogin) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        const char* scene;
        const char* charset;
        uint8_t kind;
        bool pauses;
    } cases[] = {
        {"apart", "big5", 1, true},    {"together", "big5", 2, true}, {"split", "big5", 1, true},
        {"apart", "gb2312", 2, true},  {"together", "gb2312", 0, false}, {"split", "gb2312", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.charset);
        Session s(c.scene, c.charset, c.kind, "a^Mb^M");
        ASSERT_TRUE(s.Open());
        // The board logs the lines it took after the bytes that held them: both are waited for.
        ASSERT_TRUE(s.board.WaitFor([&] {
            return s.board.Received().find("b\r") != std::string::npos && s.board.Of("LINE").size() >= 2;
        }));
        auto lines = s.board.Of("LINE");
        EXPECT_EQ(lines[0].Bytes(), "guest");
        EXPECT_EQ(lines[1].Bytes(), "pw123");
        const std::string got = s.board.Received();
        EXPECT_EQ(Count(got, "guest\r\n"), 1u);
        EXPECT_EQ(Count(got, "pw123\r\n"), 1u);
        EXPECT_LT(got.find("pw123"), got.find("a\r"));
        auto events = s.board.Events();
        const BoardEvent* a = s.Recv(events, "a\r");
        const BoardEvent* b = s.Recv(events, "b\r");
        ASSERT_TRUE(a && b);
        if (c.pauses) {
            // The 300 ms after ^M on board kinds 1 and 2: "a" CR went out before the pause
            // (the board read it alone), and "b" was handed over at least 300 ms later.
            EXPECT_EQ(a->Bytes().find("b\r"), std::string::npos) << a->arg;
            const qint64 sentA = s.SentAfterLogin("a"), sentB = s.SentAfterLogin("b");
            ASSERT_GE(sentA, 0);
            EXPECT_GE(sentB - sentA, 300);
        }
        EXPECT_FALSE(s.panel.LoginArmed());
    }
}

TEST(Board, PromptsThatGetNoPassword) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    {   // the password prompt comes more than 30 s after the user name
        Session s("late", "big5", 0, "after^M");
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.board.WaitEvent("LINE"));
        s.desk.Offset = 31000;
        ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Of("SEND").size() >= 3; }));
        s.board.WaitFor([] { return false; }, 500);
        EXPECT_EQ(s.board.Received().find("pw123"), std::string::npos);
        EXPECT_EQ(s.board.Received().find("after"), std::string::npos);
        EXPECT_FALSE(s.panel.LoginArmed());
    }
    {   // the user typed after the user name went out
        Session s("late", "big5", 0);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.board.WaitEvent("LINE"));
        QTest::keyClick(s.panel.GetEmulator(), Qt::Key_X);
        ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Of("SEND").size() >= 3; }));
        s.board.WaitFor([] { return false; }, 500);
        EXPECT_NE(s.board.Received().find('x'), std::string::npos);
        EXPECT_EQ(s.board.Received().find("pw123"), std::string::npos);
    }
    {   // a second "password" screen after the login
        Session s("second", "big5", 0);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Of("SEND").size() >= 5; }));
        s.board.WaitFor([] { return false; }, 500);
        EXPECT_EQ(Count(s.board.Received(), "pw123"), 1u);
    }
}

// A macro's pause is a timer: the host's screens are read meanwhile, what was sent after
// the macro (another macro, a key typed) follows it in order, and what waits goes with the
// link and with the tab.
TEST(Board, AMacroPauseLetsTheHostBeRead) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s("quiet", "big5", 0);
    testsite::EditSite(s.panel, [](TSiteRecord& r) { r.AutoLogin = 0; });
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.board.WaitFor([&] { return s.panel.GetEmulator()->IsConnected() && s.panel.IsDataSeen(); }));
    std::string threeSeconds;
    for (int i = 0; i < 30; ++i) threeSeconds += "^~";
    auto sentAt = [&](const std::string& bytes) {
        for (const auto& [at, b] : s.sends)
            if (b == bytes) return at;
        return qint64(-1);
    };
    auto sentSoFar = [&] {
        std::string all;
        for (const auto& send : s.sends) all += send.second;
        return all;
    };
    ASSERT_TRUE(s.panel.SendMacro("a" + threeSeconds + "b", {}));
    ASSERT_TRUE(s.panel.SendMacro("c", {}));
    QTest::keyClick(s.panel.GetEmulator(), Qt::Key_D);
    s.board.Command("send " + testhex::Hex("\x1b[5;1HMARK"));
    ASSERT_TRUE(s.board.WaitFor([&] {
        return TScreenText(s.panel.GetEmulator()->Screen).Row(4).substr(0, 4) == "MARK";
    }));
    EXPECT_EQ(sentSoFar(), "a");
    ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Received() == "abcd"; })) << s.board.Received();
    EXPECT_GE(sentAt("b") - sentAt("a"), 3000);

    // The board hangs up inside a pause: the rest is not sent on the next link.
    ASSERT_TRUE(s.panel.SendMacro("e" + threeSeconds + "f", {}));
    s.board.Command("close");
    ASSERT_TRUE(s.board.WaitFor([&] { return s.panel.GetSessionState() == wsClosed; }));
    EXPECT_FALSE(s.panel.SendQueue().Busy());
    s.panel.Connect();
    ASSERT_TRUE(s.board.WaitFor([&] { return s.panel.GetEmulator()->IsConnected(); }));
    ASSERT_TRUE(s.panel.SendMacro("g", {}));
    ASSERT_TRUE(s.board.WaitFor([&] { return !s.board.Received(2).empty(); }));
    EXPECT_EQ(s.board.Received(2), "g");

    // A tab closed inside a pause: its link goes, nothing more is sent.
    auto tab = std::make_unique<TTnEmulVTPanel>(TheDesktop());
    tab->SetSite(paneltest::BoardSite(s.board.Port(), 0));
    tab->Connect();
    ASSERT_TRUE(s.board.WaitFor([&] { return tab->GetEmulator()->IsConnected(); }));
    ASSERT_TRUE(tab->SendMacro("h^~^~^~i", {}));
    ASSERT_TRUE(s.board.WaitFor([&] { return s.board.Received(3) == "h"; }));
    tab.reset();
    ASSERT_TRUE(s.board.WaitEvent("CLOSE", 3));
    s.board.WaitFor([] { return false; }, 500);  // the pause's end, had it outlived the tab
    EXPECT_EQ(s.board.Received(3), "h");
}

TEST(Board, EnterReconnects) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    Session s("hangup", "big5", 0);
    testsite::EditSite(s.panel, [](TSiteRecord& r) { r.AutoLogin = 0; });
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.board.WaitFor([&] { return s.panel.TabImage() == TTabImage::Closed && s.panel.IsDataSeen(); }));
    EXPECT_EQ(s.panel.GetSessionState(), wsClosed);
    QTest::keyClick(s.panel.GetEmulator(), Qt::Key_Return);
    EXPECT_TRUE(s.board.WaitEvent("CONNECT", 2));
    EXPECT_TRUE(s.board.WaitFor([&] { return s.panel.GetEmulator()->IsConnected(); }));
}

}  // namespace

// A GB2312 tab sends the site's stored (Big5) texts in its own code page, the login's
// account with them; a text with a character that code page lacks is not sent at all, and
// a box names field and character (never a password's). A Chinese face name, stored in
// Big5 as the site dialog keeps it, is found on the GB tab too.
TEST(Board, AGbTabSendsTheSitesTextsInItsCodePage) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    using testhex::FromHex;
    const std::string jinZhan = FromHex("B6 69 AF B8"), duXin = FromHex("C5 AA AB 48");  // 進站, 讀信 in Big5
    const std::string dot = FromHex("A1 45");  // ‧: Big5 has it, GBK does not
    const std::string gbJinZhan = FromHex("DF 4D D5 BE 0D 0A"), gbDuXin = FromHex("D7 78 D0 C5 0D");
    const std::string user = FromHex("A8 CF A5 CE AA CC"), pass = FromHex("B1 4B BD 58");  // 使用者, 密碼
    const std::string gbLogin = FromHex("CA B9 D3 C3 D5 DF 0D 0A C3 DC B4 61 0D 0A");
    const std::string kai = FromHex("BC D0 B7 A2 C5 E9");  // 標楷體
    struct Case {
        std::string before, after;        // the site's macros, Big5
        std::string user, password;       // its account, Big5
        std::string sentBefore, sentLogin, sentAfter;  // what the board gets for them
        const char* refused;              // the field a box names ("": none)
    } cases[] = {
        {jinZhan, duXin + "^M", "guest", "pw123", gbJinZhan, "guest\r\npw123\r\n", gbDuXin, ""},
        {jinZhan + dot, duXin + "^M", "guest", "pw123", "", "guest\r\npw123\r\n", gbDuXin, "登入前命令"},
        {jinZhan, duXin + dot + "^M", "guest", "pw123", gbJinZhan, "guest\r\npw123\r\n", "", "登入後命令"},
        {jinZhan, duXin + "^M", user, pass, gbJinZhan, gbLogin, gbDuXin, ""},
        // An account the tab cannot send stops the login: no password goes to a later prompt.
        {jinZhan, duXin + "^M", user + dot, pass, gbJinZhan, "", "", "自動登入 的「帳號」"},
        {jinZhan, duXin + "^M", user, pass + dot, gbJinZhan, FromHex("CA B9 D3 C3 D5 DF 0D 0A"), "", "自動登入 的「密碼」"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + " " + testhex::Hex(c.user));
        Session s("apart", "gb2312", 1, c.after);
        std::vector<QString> errors;
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        testsite::EditSite(s.panel, [&](TSiteRecord& r) {
            r.BeforeLoginCmd = c.before;
            r.LoginUser = c.user;
            r.LoginPassword = c.password;
            r.FontName = kai;
        });
        ASSERT_TRUE(s.Open());
        const std::string want = c.sentBefore + c.sentLogin + c.sentAfter;
        ASSERT_TRUE(s.board.WaitFor([&] {
            return s.board.Received().size() >= want.size() && errors.size() == (*c.refused ? 1u : 0u);
        })) << s.board.Received();
        s.board.WaitFor([] { return false; }, 500);  // nothing more comes
        EXPECT_EQ(testhex::Hex(s.board.Received()), testhex::Hex(want));
        if (*c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.refused))) << errors[0].toStdString();
            const bool secret = std::string(c.refused).find("密碼") != std::string::npos;
            EXPECT_EQ(errors[0].contains(QString::fromUtf8("‧")), !secret) << errors[0].toStdString();
        }
        // The face the site names (標楷體, stood in for by an installed face), not the GB fallback.
        if (IsFontAvailable(QStringLiteral("標楷體"))) {
            EXPECT_EQ(s.panel.GetEmulator()->Font().family(), MakeTerminalFont(QStringLiteral("標楷體"), 12).family());
        }
    }
}
